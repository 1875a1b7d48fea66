/*
 * Keeps a slider's value inside its range and mirrors it in the anchors of the fill and handle.
 * Pointer input becomes a fraction of the slider's extent, then a value, and ends in Set, the one
 * place that stores value_. Set redraws before it notifies, so a listener sees the new value and
 * the moved fill together.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

float Slider::Clamp(float v) const {
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = std::clamp(v, lo, hi);
    // Rounding can step outside a fractional range, hence the second clamp: with 0.5..2.5, 2.5
    // rounds to 3 and comes back to 2.
    if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
    return v;
}

bool Slider::Set(float v, bool notify) {
    // A NaN would pass through the clamp and compare unequal to every value, so it is dropped
    // first.
    if (std::isnan(v)) return false;
    float next = Clamp(v);
    if (next == value_) {
        UpdateVisuals();
        return false;
    }
    value_ = next;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(*this, "onValueChanged", value_);
    return true;
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::SetMinValue(float v) {
    if (!std::isfinite(v)) return;
    minValue_ = v;
    if (!Set(value_, true)) UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    if (!std::isfinite(v)) return;
    maxValue_ = v;
    if (!Set(value_, true)) UpdateVisuals();
}

float Slider::normalizedValue() const {
    float span = maxValue_ - minValue_;
    if (span == 0 || !std::isfinite(span)) return 0;
    // Also holds for a reversed range: from 10 to 0, the value 3 gives (3 - 10) / -10 = 0.7.
    return std::clamp((value_ - minValue_) / span, 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    if (std::isnan(t)) return;
    t = std::clamp(t, 0.0f, 1.0f);
    SetValue(minValue_ + (maxValue_ - minValue_) * t);
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    bool reverse =
        direction == SliderDirection::rightToLeft || direction == SliderDirection::topToBottom;
    bool vertical =
        direction == SliderDirection::bottomToTop || direction == SliderDirection::topToBottom;
    int axis = vertical ? 1 : 0;
    auto setAxis = [axis](Vec2& v, float value) { (axis == 0 ? v.x : v.y) = value; };
    if (RectTransform* fill = fillRect.get()) {
        Vec2 aMin = fill->anchorMin, aMax = fill->anchorMax;
        // The offsets are read before the anchors change and handed back to Set, so the margins
        // survive the move.
        Vec2 oMin = fill->offsetMin(), oMax = fill->offsetMax();
        // At t = 0.3 the fill spans 0..0.3, or 0.7..1 when reversed.
        setAxis(aMin, reverse ? 1 - t : 0);
        setAxis(aMax, reverse ? 1 : t);
        fill->Set(aMin, aMax, oMin, oMax);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vec2 aMin = handle->anchorMin, aMax = handle->anchorMax;
        Vec2 oMin = handle->offsetMin(), oMax = handle->offsetMax();
        float at = reverse ? 1 - t : t;
        setAxis(aMin, at);
        setAxis(aMax, at);
        handle->Set(aMin, aMax, oMin, oMax);
    }
}

void Slider::SetFromPointer(Vec2 pointer, const engine::ScreenRect& rect) {
    bool vertical =
        direction == SliderDirection::bottomToTop || direction == SliderDirection::topToBottom;
    bool reverse =
        direction == SliderDirection::rightToLeft || direction == SliderDirection::topToBottom;
    float extent = vertical ? rect.height : rect.width;
    // Written as a negation so that a NaN extent is refused along with zero and negative ones,
    // before the division.
    if (!(extent > 0)) return;
    float t = vertical ? (pointer.y - rect.y) / extent : (pointer.x - rect.x) / extent;
    t = std::clamp(t, 0.0f, 1.0f);
    SetNormalizedValue(reverse ? 1 - t : t);
}

void Slider::OnPointerDown(Vec2 pointer, const engine::ScreenRect& rect) {
    SetFromPointer(pointer, rect);
}
void Slider::OnPointerDrag(Vec2 pointer, const engine::ScreenRect& rect) {
    SetFromPointer(pointer, rect);
}

}  // namespace engine::ui
