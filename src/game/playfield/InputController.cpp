/*
 * Runs one hold from press to release. A press whose ray hits spawns a cylinder, every held frame
 * scales it and sends the colour event with true, and a release or a full board ends the hold in
 * MouseUp. MouseUp sends the event with false and puts the growth back to its start for the next
 * press. CubeMover reaches this object through ins and shuts canClick when an enemy knocks down a
 * cube of the current hold.
 */
#include "game/playfield/InputController.h"

#include "engine/input/Input.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/time/Random.h"
#include "engine/time/Time.h"
#include "engine/ui/UiSystem.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/services/VibrationController.h"
#include "game/ui/UserInterface.h"

namespace game {
namespace {

void StopContinuousHaptic() {
    if (VibrationController::ins != nullptr) VibrationController::ins->StopContinuous();
}

bool RaycastFrom(const engine::Camera& camera, engine::Vec2 screenPoint, engine::RaycastHit& hit) {
    engine::Ray ray = camera.ScreenPointToRay(screenPoint);
    return engine::Physics::Raycast(ray.origin, ray.direction, hit);
}

}  // namespace

void InputController::Awake() {
    ins = this;
    ComputeBottom();
}

void InputController::OnDestroy() {
    // A newer instance may have taken ins over by now; clearing it then would cut that one off.
    if (ins == this) ins = nullptr;
}

void InputController::ComputeBottom() {
    const int h = engine::Input::screenHeight();
    const int w = engine::Input::screenWidth();
    // Integer division: a screen 1920 pixels high gives a strip 192 high that starts at 1728.
    bottom = {0.0f, static_cast<float>(h - h / 10), static_cast<float>(w),
              static_cast<float>(h / 10)};
    bottomFor_ = {w, h};
}

void InputController::Update() {
    // The screen size is first known once input has been sampled, and changes when the
    // window is resized; the ignored strip follows it.
    if (bottomFor_.first != engine::Input::screenWidth() ||
        bottomFor_.second != engine::Input::screenHeight())
        ComputeBottom();

    const engine::Vec2 p = engine::Input::mousePosition();
    const float h = static_cast<float>(engine::Input::screenHeight());
    const float tx = p.x, ty = h - p.y;  // measured down from the top edge
    if (tx >= bottom.x && tx < bottom.x + bottom.width && ty >= bottom.y &&
        ty < bottom.y + bottom.height)
        return;

    // A press on a button, the developer panel or any other UI element is the UI's: it
    // neither starts the level nor grows a cylinder. Growth and releases go on as usual.
    const bool pressed =
        engine::Input::GetMouseButtonDown(0) && !engine::UiSystem::IsPointerOverUi();
    EventManager* hub = EventManager::ins;
    if (hub == nullptr) return;
    if (hub->currentState == GameState::menu && pressed && canClick &&
        UserInterface::ins != nullptr)
        UserInterface::ins->StartGame();
    // Read again after StartGame, so if that has already switched the state, the same press goes
    // on to spawn a cylinder.
    if (hub->currentState != GameState::game) return;

    if (pressed && canClick) {
        DisableCylinderCollider();
        touched = true;
        // MouseUp empties vib, so until then another press starts no second routine.
        if (!vib) vib = StartRoutine(Vibration());
        StopContinuousHaptic();
        engine::Camera* camera = engine::Camera::main();
        engine::RaycastHit hit;
        // A miss spawns nothing, yet touched is already set, so the release still runs MouseUp and
        // its win check.
        if (camera != nullptr && cylinder && RaycastFrom(*camera, p, hit)) {
            userClickedPositionVector = {hit.point.x, 1.0f, hit.point.z};
            currentInstantiated = engine::Instantiate(
                *cylinder, engine::Vec3{hit.point.x, 0.2f, hit.point.z}, engine::Quat::Identity());
            isClicked = true;
            canDie = true;
        }
    }

    if (isClicked && canDie) {
        // Scaled before growing, so the first frame shows 0.2; at speed 1, half a second of
        // holding brings it to 0.7.
        if (currentInstantiated)
            currentInstantiated->transform().SetLocalScale(
                {increaseModifier, 0.4f, increaseModifier});
        hub->ColorEventRun(true, false);
        increaseModifier += increaseSpeed * engine::Time::deltaTime();
        if (GameManager::instance != nullptr && GameManager::instance->screenFillRatio == 1.0f) {
            // Clears touched, so the release that follows does not end the same hold twice.
            MouseUp(true);
            StopContinuousHaptic();
        }
    }

    if (engine::Input::GetMouseButtonUp(0) && touched) MouseUp(true);
}

void InputController::DisableCylinderCollider() {
    if (!currentInstantiated) return;
    if (auto* capsule = currentInstantiated->GetComponent<engine::CapsuleCollider>())
        capsule->SetEnabled(false);
    // Drops only the reference: the object stays in the scene, and a repeated call returns early.
    currentInstantiated.reset();
}

void InputController::MouseUp(bool normal) {
    StopContinuousHaptic();
    if (vib) {
        StopRoutine(vib);
        vib = {};
    }
    StartRoutine(StopVibration());
    touched = false;
    isClicked = false;
    canDie = false;
    DisableCylinderCollider();  // the cylinder stays at its last size, no longer touching
    if (EventManager::ins != nullptr) EventManager::ins->ColorEventRun(false, normal);
    // Only a call with false reopens canClick; a normal end leaves it as it was.
    if (normal) {
        if (GameManager::instance != nullptr) GameManager::instance->WinCondition();
    } else {
        canClick = true;
    }
    increaseModifier = 0.2f;
}

void InputController::StopOverride() {
    StartRoutine(StopVibration());
}

engine::Routine InputController::StopVibration() {
    co_await engine::WaitSeconds{engine::Random::Range(0.1f, 0.4f)};
    StopContinuousHaptic();
}

engine::Routine InputController::Vibration() {
    // Update stops the haptics right after starting this routine; waiting for the end of the frame
    // keeps that stop from cancelling the new start.
    co_await engine::EndOfFrame{};
    if (VibrationController::ins != nullptr) VibrationController::ins->StartContinuous();
}

}  // namespace game
