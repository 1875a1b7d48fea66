#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

/// The root of a screen-space UI overlay. Everything below its object with a RectTransform
/// is laid out in reference units and scaled to the drawable: the canvas is
/// `referenceResolution` scaled by `scaleFactor()`. With ScaleMode::matchWidthOrHeight that
/// factor is a blend (in log space) of the width ratio and the height ratio chosen by
/// `matchWidthOrHeight` (0 width, 1 height, 0.5 both alike); with ScaleMode::expand it is the
/// smaller ratio, so the whole reference area always fits on screen and the canvas grows
/// beyond it along the other side (a landscape window gets a wider canvas of the full
/// reference height). On a screen of the reference proportions both modes agree.
/// Canvases draw in ascending `sortOrder` (equal orders in the order they were enabled);
/// within a canvas, depth first, later siblings on top. The canvas object's own RectTransform,
/// if any, always covers the whole canvas. A canvas below another canvas is drawn as part of
/// the outer one. Main thread only.
class Canvas final : public Component {
public:
    enum class ScaleMode { matchWidthOrHeight, expand };

    Vec2 referenceResolution{1080, 1920};
    ScaleMode scaleMode = ScaleMode::matchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;

    /// Pixels per reference unit for the current screen size (Input::screenWidth/Height);
    /// 1 while the screen size is unknown (zero).
    float scaleFactor() const;
    /// The canvas size in reference units (screen size / scaleFactor).
    Vec2 size() const;
    /// The drawable size in pixels that the canvas covers.
    Vec2 screenSize() const;

    /// Canvases that are enabled and active, in the order they were enabled (any scene).
    static const std::vector<Canvas*>& Enabled();

    ~Canvas() override;
    void OnEnable() override;
    void OnDisable() override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace engine::ui
