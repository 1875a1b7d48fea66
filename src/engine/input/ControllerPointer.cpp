/*
 * Turns stick readings into a pointer position in pixels, held inside the screen. Raw axis values
 * become units, the dead zone removes small deflections, and Advance adds the result to the
 * position for each step of time. The last screen size is kept so that a change of size rescales
 * the position before the step is taken.
 */
#include "engine/input/ControllerPointer.h"

#include <algorithm>
#include <cmath>

namespace engine {

float ControllerPointer::AxisToUnit(int value) {
    return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

Vec2 ControllerPointer::ApplyDeadZone(Vec2 stick) {
    float length = std::sqrt(stick.x * stick.x + stick.y * stick.y);
    if (!(length > kDeadZone)) return {};  // also catches NaN
    // A length of 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5; a corner reading of about 1.41 is cut to 1,
    // so diagonals are no faster.
    float scaled = std::min(1.0f, (length - kDeadZone) / (1.0f - kDeadZone));
    return stick * (scaled / length);
}

bool ControllerPointer::Advance(float dt, int width, int height) {
    if (width_ != width || height_ != height) OnScreenSize(width, height);
    Vec2 v = ApplyDeadZone(stick_);
    if (v == Vec2{} || !(dt > 0)) return false;
    // At speed 0.75 and height 1080, full deflection for 1/60 s moves 13.5 pixels.
    float step = speed * static_cast<float>(std::max(height, 0)) * dt;
    Vec2 before = position_;
    position_.x =
        std::clamp(position_.x + v.x * step, 0.0f, static_cast<float>(std::max(width, 0)));
    position_.y =
        std::clamp(position_.y + v.y * step, 0.0f, static_cast<float>(std::max(height, 0)));
    return !(position_ == before);
}

void ControllerPointer::SetPosition(Vec2 position) {
    position_.x = std::clamp(position.x, 0.0f, static_cast<float>(std::max(width_, 0)));
    position_.y = std::clamp(position.y, 0.0f, static_cast<float>(std::max(height_, 0)));
}

void ControllerPointer::OnScreenSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width_ > 0 && height_ > 0) {
        position_.x = position_.x / static_cast<float>(width_) * static_cast<float>(width);
        position_.y = position_.y / static_cast<float>(height_) * static_cast<float>(height);
    } else {
        position_ = {static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f};
    }
    width_ = width;
    height_ = height;
    SetPosition(position_);
}

}  // namespace engine
