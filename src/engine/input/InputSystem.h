#pragma once

#include "engine/input/InputBackend.h"
#include "engine/scene/EngineSystem.h"

namespace engine {

/// Samples the active input backend at the start of every frame (frame step 1) and publishes
/// the result through Input::SetFrame, so game code sees one consistent InputFrame for the
/// whole frame. Add it to the engine before the other systems. Main thread only.
///
/// A scene loaded once frames have run (a reload) gets no pointer press or release that came
/// in before its first frame: until that frame's picture is drawn the player still sees the
/// scene before, so a tap queued behind the one that asked for the reload, or made while the
/// new scene was being built, belongs to the old scene. The pointer's position and whether it
/// is down carry over; keys pass as usual.
class InputSystem : public EngineSystem {
public:
    /// `backend` is not owned and may be null (then the pointer stays where it was and the
    /// per-frame flags, keys and text read empty).
    explicit InputSystem(InputBackend* backend = nullptr) : backend_(backend) {}

    /// Switches the source of input from the next frame on. Not owned; null for none.
    void SetBackend(InputBackend* backend) { backend_ = backend; }
    InputBackend* backend() const { return backend_; }

    /// Calls backend->Sample(Time::unscaledTime(), Time::unscaledDeltaTime()) and
    /// Input::SetFrame: input runs on while the game is paused. Cost: the backend's (a few
    /// queued events).
    void BeginFrame() override;
    void AfterSceneLoad() override;

private:
    InputBackend* backend_ = nullptr;
    bool sampled_ = false;        // a frame has run: a load from now on is a reload
    bool settlePointer_ = false;  // the next frame is a reloaded scene's first
};

}  // namespace engine
