#include "engine/input/InputSystem.h"

#include "engine/time/Time.h"

namespace engine {

void InputSystem::BeginFrame() {
    const bool settle = settlePointer_;
    settlePointer_ = false;
    sampled_ = true;
    if (backend_ == nullptr) {
        InputFrame frame = Input::frame();
        frame.pressed = false;
        frame.released = false;
        frame.keysDown.clear();
        frame.typedText.clear();
        Input::SetFrame(std::move(frame));
        return;
    }
    // The frame clock, not game time: input goes on while the game is paused.
    if (settle) backend_->SettlePointer(Time::unscaledTime());
    Input::SetFrame(backend_->Sample(Time::unscaledTime(), Time::unscaledDeltaTime()));
}

void InputSystem::AfterSceneLoad() {
    // The first scene has no scene before it: input made during start-up is its own.
    settlePointer_ = sampled_;
}

}  // namespace engine
