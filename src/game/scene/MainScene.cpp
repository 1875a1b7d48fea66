#include "game/scene/MainScene.h"

#include "engine/scene/Transform.h"
#include "game/core/EventManager.h"

namespace game {

void BuildMainScene(engine::Scene& scene, const SceneData& /*data*/) {
    engine::GameObject& camera = scene.CreateObject("Main Camera");
    camera.tag = "MainCamera";
    camera.transform().SetPosition({0, 20, -6});
    camera.transform().LookAt({0, 0, 0});

    engine::GameObject& hub = scene.CreateObject("EventManager");
    hub.AddComponent<EventManager>();
}

}  // namespace game
