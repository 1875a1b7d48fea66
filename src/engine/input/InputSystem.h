#pragma once

#include "engine/input/InputBackend.h"
#include "engine/scene/EngineSystem.h"

namespace engine {

/// Samples the active input backend at the start of every frame (frame step 1) and publishes
/// the result through Input::SetFrame, so game code sees one consistent InputFrame for the
/// whole frame. Add it to the engine before the other systems. Main thread only.
class InputSystem : public EngineSystem {
public:
    /// `backend` is not owned and may be null (then the pointer stays where it was and the
    /// per-frame flags, keys and text read empty).
    explicit InputSystem(InputBackend* backend = nullptr) : backend_(backend) {}

    /// Switches the source of input from the next frame on. Not owned; null for none.
    void SetBackend(InputBackend* backend) { backend_ = backend; }
    InputBackend* backend() const { return backend_; }

    /// Calls backend->Sample(Time::time(), Time::deltaTime()) and Input::SetFrame. Cost: the
    /// backend's (a few queued events).
    void BeginFrame() override;

private:
    InputBackend* backend_ = nullptr;
};

}  // namespace engine
