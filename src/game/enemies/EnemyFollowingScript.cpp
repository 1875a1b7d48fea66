#include "game/enemies/EnemyFollowingScript.h"

#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/playfield/InputController.h"

namespace game {

void EnemyFollowingScript::Start() {}

void EnemyFollowingScript::Update() {
    const InputController* input = InputController::ins;
    if (input == nullptr || !input->isClicked) return;
    engine::Transform& t = transform();
    // Standing on the target leaves the facing as it is (LookAt ignores a zero direction).
    t.LookAt(input->userClickedPositionVector, engine::Vec3::Up());
    t.Translate(engine::Vec3::Forward() * (enemySpeed * engine::Time::deltaTime()),
                engine::Space::self);
}

}  // namespace game
