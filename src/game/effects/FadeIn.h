#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/CanvasGroup.h"

namespace game {

/// Fades the UI below its object in whenever the object is switched on: invisible for
/// `delay` seconds, then up to full over `duration` seconds (game time), through the
/// CanvasGroup on the same object (made at Awake when there is none). Only the drawing fades;
/// buttons below take presses as soon as they show. Main thread.
class FadeIn : public engine::Component {
public:
    FadeIn() = default;
    FadeIn(float delay_, float duration_) : delay(delay_), duration(duration_) {}

    float delay = 0;
    float duration = 0.3f;

    /// The group's alpha `seconds` after the object was switched on: 0 to `delay`, then a
    /// smooth rise to 1 at `delay` + `duration`.
    float AlphaAt(float seconds) const;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    engine::Ref<engine::ui::CanvasGroup> group_;
    float time_ = 0;
};

}  // namespace game
