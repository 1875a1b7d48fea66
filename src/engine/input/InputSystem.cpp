#include "engine/input/InputSystem.h"

#include "engine/time/Time.h"

namespace engine {

void InputSystem::BeginFrame() {
    if (backend_ == nullptr) {
        InputFrame frame = Input::frame();
        frame.pressed = false;
        frame.released = false;
        frame.keysDown.clear();
        frame.typedText.clear();
        Input::SetFrame(std::move(frame));
        return;
    }
    Input::SetFrame(backend_->Sample(Time::time(), Time::deltaTime()));
}

}  // namespace engine
