/*
 * Makes an enemy blink through a chain of routine runs, each of which jumps to a random spot,
 * switches the phase and starts the next run. The body renderer's enabled flag carries the phase
 * from run to run. Awake starts the chain and OnDisable stops it through run_, which holds the
 * newest run. A missing body renderer also ends the chain.
 */
#include "game/enemies/EnemyToggleScript.h"

#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Random.h"
#include "game/core/GameManager.h"

namespace game {

void EnemyToggleScript::Init(float time, float randomRange) {
    toggleTime = time;
    range = randomRange;
}

// Awake, not OnEnable: a continue switches the enemy back on, and its blinking must not
// start over then. Awake runs once per enemy, clones included.
void EnemyToggleScript::Awake() {
    run_ = StartRoutine(waitAndToggleFunc());
}

void EnemyToggleScript::OnDisable() {
    StopRoutine(run_);
    run_ = {};
}

engine::Routine EnemyToggleScript::waitAndToggleFunc() {
    // Parts are looked up afresh after every wait: the scene may have changed meanwhile.
    auto bodyRenderer = [this]() -> engine::MeshRenderer* {
        engine::Transform& t = transform();
        if (t.childCount() <= kBodyChild) return nullptr;
        return t.GetChild(kBodyChild).gameObject().GetComponent<engine::MeshRenderer>();
    };
    auto setCollider = [this](bool on) {
        if (auto* collider = gameObject().GetComponent<engine::Collider>())
            collider->SetEnabled(on);
    };
    engine::MeshRenderer* renderer = bodyRenderer();
    if (renderer == nullptr) {
        engine::Log("EnemyToggleScript on '" + name() +
                    "': child 4 with a MeshRenderer is missing, the enemy does not toggle");
        co_return;
    }

    const engine::Vec3 c = engine::Random::insideUnitCircle();
    // The circle's y becomes world z: a draw of (0.5, -0.25) gives the offset (2, 0.1, -1).
    random = engine::Vec3{kJumpRadius * c.x, kJumpHeight, kJumpRadius * c.y};
    engine::Vec3 centre{};
    if (GameManager::instance != nullptr && GameManager::instance->centerObj)
        centre = GameManager::instance->centerObj->position();
    transform().SetPosition(centre + random);

    // With toggleTime 5 a shown enemy hides for 3.5 s, then the next run makes it pending for 1.5
    // s and shows it for 3.5 s, a cycle of 8.5 s.
    if (renderer->enabled()) {
        renderer->SetEnabled(false);
        setCollider(false);
        renderer->gameObject().SetActive(false);
        co_await engine::WaitSeconds{toggleTime - kPendingSeconds};
    } else {
        renderer->gameObject().SetActive(true);
        co_await engine::WaitSeconds{kPendingSeconds};
        if ((renderer = bodyRenderer()) == nullptr) co_return;
        renderer->SetEnabled(true);
        setCollider(true);
        co_await engine::WaitSeconds{toggleTime - kPendingSeconds};
    }
    // Storing the successor's handle lets OnDisable stop the run that is then waiting.
    run_ = StartRoutine(waitAndToggleFunc());
}

}  // namespace game
