/*
 * Eases a CanvasGroup's alpha in from a clock that OnEnable restarts; Update stops counting once
 * the alpha reaches 1.
 */
#include "game/effects/FadeIn.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace game {

float FadeIn::AlphaAt(float seconds) const {
    if (seconds < delay) return 0;
    if (!(duration > 0)) return 1;
    // With delay 0 and duration 0.3, 0.075 s gives u = 0.25 and an alpha of 0.0625 * 2.5 =
    // 0.15625.
    const float u = std::clamp((seconds - delay) / duration, 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

void FadeIn::Awake() {
    auto* group = gameObject().GetComponent<engine::ui::CanvasGroup>();
    group_ = group != nullptr ? *group : gameObject().AddComponent<engine::ui::CanvasGroup>();
}

void FadeIn::OnEnable() {
    time_ = 0;
    if (group_) group_->alpha = AlphaAt(0);
}

void FadeIn::Update() {
    if (!group_ || group_->alpha >= 1) return;
    time_ += engine::Time::deltaTime();
    group_->alpha = AlphaAt(time_);
}

}  // namespace game
