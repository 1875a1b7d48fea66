#include "game/effects/CameraShake.h"

#include <cmath>

#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/Motion.h"

namespace game {

void CameraShake::Shake(float seconds, float amplitude) {
    if (Motion::reduced() || !(seconds > 0) || !(amplitude > 0)) return;
    if (!shaking()) rest_ = transform().localPosition();
    total_ = seconds;
    left_ = seconds;
    amplitude_ = amplitude;
}

void CameraShake::Update() {
    if (!shaking()) return;
    left_ -= engine::Time::deltaTime();
    if (left_ <= 0) {
        Stop();
        return;
    }
    // Two sines of unrelated frequencies along the view's own right and up: a rattle that
    // reads as an impact, the same in every run, dying away quadratically.
    const float t = total_ - left_;
    const float fade = left_ / total_;
    const float a = amplitude_ * fade * fade;
    const engine::Vec3 offset = transform().right() * (a * std::sin(t * 83.0f)) +
                                transform().up() * (a * std::sin(t * 61.0f + 1.3f));
    transform().SetLocalPosition(rest_ + offset);
}

void CameraShake::OnDisable() {
    if (shaking()) Stop();
}

void CameraShake::Stop() {
    left_ = 0;
    transform().SetLocalPosition(rest_);
}

}  // namespace game
