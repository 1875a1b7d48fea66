#pragma once

#include "engine/scene/Ref.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

enum class SliderDirection { leftToRight, rightToLeft, bottomToTop, topToBottom };

/// A value between `minValue()` and `maxValue()` shown as a fill: the fill rectangle's anchors
/// span the filled part of its parent (put the fill under a full-size "fill area"), and the
/// optional handle sits at the value. With `interactable` the pointer sets the value by
/// pressing and dragging along the slider's own rectangle. Values are always clamped to the
/// range; a NaN is ignored. Main thread only.
class Slider final : public Selectable {
public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::leftToRight;
    /// Round values to whole numbers.
    bool wholeNumbers = false;
    /// Called with the new value whenever it changes.
    UiEvent<float> onValueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    float value() const { return value_; }
    /// Sets the range and clamps the value into it (a reversed range is allowed: the fill
    /// then grows as the value falls).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    /// Clamps `v` into the range; changes the fill and notifies onValueChanged when it moved.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    /// The value as a fraction of the range, 0..1 (0 for an empty range).
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    /// Moves the fill and the handle to the value (done on every change and before every draw).
    void UpdateVisuals();

    void OnEnable() override { UpdateVisuals(); }

protected:
    void OnPointerDown(Vec2 pointer, const engine::ScreenRect& rect) override;
    void OnPointerDrag(Vec2 pointer, const engine::ScreenRect& rect) override;

private:
    float Clamp(float v) const;
    bool Set(float v, bool notify);
    void SetFromPointer(Vec2 pointer, const engine::ScreenRect& rect);

    float minValue_ = 0;
    float maxValue_ = 1;
    float value_ = 0;
};

}  // namespace engine::ui
