#include "game/scene/MainScene.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/scene/Transform.h"
#include "game/core/EventManager.h"

namespace game {

void BuildMainScene(engine::Scene& scene, const SceneData& /*data*/) {
    engine::GameObject& camera = scene.CreateObject("Main Camera");
    camera.tag = "MainCamera";
    camera.transform().SetPosition({0, 20, -6});
    camera.transform().LookAt({0, 0, 0});
    auto& cam = camera.AddComponent<engine::Camera>();
    cam.backgroundColor = engine::Color(0.55f, 0.78f, 0.93f);

    engine::GameObject& sun = scene.CreateObject("Directional Light");
    sun.transform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<engine::Light>();

    engine::GameObject& hub = scene.CreateObject("EventManager");
    hub.AddComponent<EventManager>();
}

}  // namespace game
