#pragma once

#include "engine/input/Input.h"

namespace engine {

/// A source of input: the SDL window events, a replay script, a test. InputSystem asks the
/// active backend for one InputFrame at the start of every frame. Main thread only.
class InputBackend {
public:
    virtual ~InputBackend() = default;

    /// Returns what the game sees during the frame that starts now. `time` is the frame's time
    /// in seconds (Time::unscaledTime(), the game time plus any time spent paused), `dt` the
    /// seconds it covers (Time::unscaledDeltaTime()).
    /// Called once per frame; pressed/released flags and keys are consumed by the call.
    virtual InputFrame Sample(double time, float dt) = 0;

    /// The drawable size in pixels (what Input::screenWidth/Height report).
    virtual void SetScreenSize(int width, int height) = 0;

    /// Called right before the Sample of a reloaded scene's first frame, `time` being that
    /// frame's time as above: every pointer change that came in up to now (for a script, the
    /// events due at `time` too) is applied without a press or release. Keys and text pass.
    virtual void SettlePointer(double /*time*/) {}
};

}  // namespace engine
