#pragma once

#include "engine/scene/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/UiDrawList.h"

namespace engine::ui {

class Canvas;

/// An axis-aligned rectangle: lower-left corner and size. Units depend on the use (canvas
/// reference units or pixels); y grows upwards.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool operator==(const Rect&) const = default;
};

/// Maps a node's local layout units into canvas units: canvas = scale * local + offset
/// (per axis). Composes the local position and scale of every RectTransform up the chain.
struct UiSpace {
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
    constexpr Vec2 ToCanvas(Vec2 p) const {
        return {scale.x * p.x + offset.x, scale.y * p.y + offset.y};
    }
    /// The rectangle's image (a negative scale flips it; the result has a non-negative size
    /// when `r` has one).
    Rect ToCanvas(const Rect& r) const;
    /// This map applied after `inner` (inner first).
    constexpr UiSpace Then(const UiSpace& inner) const {
        return {{scale.x * inner.scale.x, scale.y * inner.scale.y},
                {scale.x * inner.offset.x + offset.x, scale.y * inner.offset.y + offset.y}};
    }
};

/// A laid-out UI node: its rectangle in its parent's local units and the map of those units
/// into canvas units.
struct UiNode {
    Rect rect;
    UiSpace space;
    Rect CanvasRect() const { return space.ToCanvas(rect); }
};

/// The layout rectangle of a UI object, placed inside the rectangle of the nearest parent
/// that has one (or the whole canvas). The anchors are fractions of the parent rectangle
/// (0,0 lower-left, 1,1 upper-right); the offsets are distances in canvas reference units from
/// the anchor corners to this rectangle's corners. `anchoredPosition` is the pivot's
/// position relative to the anchors' reference point and `sizeDelta` the size beyond the
/// anchor span; they are another view of the same two offsets.
///
/// The object's Transform still counts: its local position (x, y) moves the rectangle in
/// reference units and its local scale (x, y) scales it, and everything below it, about the
/// pivot (animations use both). Rotation is ignored: UI quads stay axis-aligned.
///
/// Cost: rect queries walk up to the canvas (O(depth)); the UI system lays out whole canvases
/// in one pass. Main thread only.
class RectTransform final : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec2 pivot{0.5f, 0.5f};

    /// Lower-left corner relative to the lower-left anchor, in reference units.
    Vec2 offsetMin() const;
    /// Upper-right corner relative to the upper-right anchor, in reference units.
    Vec2 offsetMax() const;
    /// Moves the lower-left corner; the upper-right corner stays where it is.
    void SetOffsetMin(Vec2 value);
    /// Moves the upper-right corner; the lower-left corner stays where it is.
    void SetOffsetMax(Vec2 value);
    /// Anchors and offsets in one call.
    void Set(Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin, Vec2 offsetMax);
    /// Stretches over the whole parent rectangle (anchors 0..1, zero offsets).
    void Stretch() { Set({0, 0}, {1, 1}, {0, 0}, {0, 0}); }

    /// The rectangle in its own reference units, relative to the pivot (x = -width * pivot.x).
    /// Not affected by the Transform's scale. On the canvas object: the whole canvas.
    Rect rect() const;
    /// The rectangle in canvas reference units (origin lower-left of the canvas), after the
    /// local positions and scales up the chain.
    Rect CanvasRect() const;
    /// The rectangle on screen in pixels, origin lower-left of the drawable. Outside a canvas
    /// the parent is an empty rectangle at the origin and one unit is one pixel.
    engine::ScreenRect ScreenRect() const;
    /// The canvas this rectangle is laid out in (nearest in itself or above), or nullptr.
    Canvas* canvas() const;

    /// Lays this rectangle out inside `parent`.
    UiNode Layout(const UiNode& parent) const;
    /// The node of this rectangle, laid out from its canvas down.
    UiNode ComputeNode(Canvas** canvasOut = nullptr) const;

    bool WantsUpdate() const override { return false; }
};

}  // namespace engine::ui
