/*
 * Keeps the enabled lights listed in the order they were enabled.
 */
#include "engine/render/Light.h"

#include "engine/scene/Transform.h"

namespace engine {

// `liveIndex_` is not copied: the copy is not in the list until its own OnEnable.
Light::Light(const Light& o) : Component(o), color(o.color), intensity(o.intensity) {}

Light::~Light() {
    OnDisable();
}

void Light::OnEnable() {
    if (liveIndex_ >= 0) return;
    liveIndex_ = static_cast<std::ptrdiff_t>(live_.size());
    live_.push_back(this);
}

void Light::OnDisable() {
    if (liveIndex_ < 0) return;
    // Erasing keeps the order main() relies on; later lights move down one, so their indices are
    // rewritten.
    live_.erase(live_.begin() + liveIndex_);
    for (std::size_t i = static_cast<std::size_t>(liveIndex_); i < live_.size(); ++i)
        live_[i]->liveIndex_ = static_cast<std::ptrdiff_t>(i);
    liveIndex_ = -1;
}

Vec3 Light::direction() const {
    Vec3 d = transform().forward().Normalized();
    return d.SqrLength() > 0 ? d : Vec3::Forward();
}

}  // namespace engine
