/*
 * Gives graphics their tinted colour and their rectangle in pixels or in pixel-snapped reference
 * units.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

Color Graphic::drawColor() const {
    return {color.r * stateTint_.r, color.g * stateTint_.g, color.b * stateTint_.b,
            color.a * stateTint_.a};
}

RectTransform* Graphic::rectTransform() const {
    return gameObject().GetComponent<RectTransform>();
}

Rect Graphic::GetPixelAdjustedRect() const {
    RectTransform* rt = rectTransform();
    if (rt == nullptr) return {};
    Canvas* canvas = nullptr;
    UiNode node = rt->ComputeNode(&canvas);
    float scale = canvas != nullptr ? canvas->scaleFactor() : 1.0f;
    // Pixels per own reference unit on each axis (canvas scale times the transform scales).
    float sx = scale * node.space.scale.x;
    float sy = scale * node.space.scale.y;
    // A zero scale would divide by zero below, so the unsnapped rectangle is returned.
    if (sx == 0 || sy == 0) return rt->rect();
    Rect c = node.CanvasRect();
    // The edges are rounded, not the size, so rectangles sharing an edge still meet. With a canvas
    // scale of 1.5 and no other scaling, x 1 and width 3 give edges 2 and 6, so a width of 4 / 1.5
    // = 2.67 units.
    float x0 = std::round(c.x * scale), x1 = std::round((c.x + c.width) * scale);
    float y0 = std::round(c.y * scale), y1 = std::round((c.y + c.height) * scale);
    float w = (x1 - x0) / std::abs(sx);
    float h = (y1 - y0) / std::abs(sy);
    return {-w * rt->pivot.x, -h * rt->pivot.y, w, h};
}

engine::ScreenRect Graphic::PixelRect(const UiDrawContext& ctx, const UiNode& node) {
    Rect c = node.CanvasRect();
    return {c.x * ctx.scale, c.y * ctx.scale, c.width * ctx.scale, c.height * ctx.scale};
}

}  // namespace engine::ui
