#pragma once

#include <utility>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/math/Math.h"
#include "engine/time/Routine.h"

namespace game {

/// Turns the player's touch into the game's one action: a press in the menu starts the game,
/// a press in play spawns the cylinder where the touch ray hits and grows it while held.
class InputController : public engine::Component {
public:
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
    };

    static inline InputController* ins = nullptr;

    engine::Ref<engine::GameObject> cylinder;  // template with a capsule collider, tag "cylinder"
    engine::Ref<engine::GameObject> currentInstantiated;
    bool isClicked = false;
    bool canDie = false;
    bool canClick = true;
    bool touched = false;
    float increaseModifier = 0.2f;
    float increaseSpeed = 1.0f;  // per second; the scene sets it
    engine::Vec3 userClickedPositionVector;
    Rect bottom;  // ignored strip, y measured down from the top edge
    engine::RoutineHandle vib;

    void MouseUp(bool normal);
    void StopOverride();
    engine::Routine StopVibration();
    engine::Routine Vibration();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void DisableCylinderCollider();
    void ComputeBottom();

    std::pair<int, int> bottomFor_{-1, -1};  // screen size the strip was computed for
};

}  // namespace game
