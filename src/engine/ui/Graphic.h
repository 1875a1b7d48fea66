#pragma once

#include "engine/image/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDrawList.h"

namespace engine::ui {

/// What a graphic needs to turn its node into quads.
struct UiDrawContext {
    float scale = 1;  // pixels per canvas reference unit
};

/// Base of the UI components that draw (Image, Text). A graphic fills the rectangle of the
/// RectTransform on its object (without one: its parent's rectangle). Drawn colour = `color`
/// times the state tint that a Selectable sets (pressed, disabled looks).
/// `raycastTarget` graphics take pointer hits: they block the game below and route presses
/// to the nearest Selectable in their object or above it. Main thread only.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    /// The tint a Selectable applies to its target graphic; white when none.
    const Color& stateTint() const { return stateTint_; }
    void SetStateTint(const Color& tint) { stateTint_ = tint; }
    /// `color` times the state tint, channel by channel.
    Color drawColor() const;

    /// The RectTransform on this object, or nullptr.
    RectTransform* rectTransform() const;
    /// The rectangle (relative to the pivot, reference units, as RectTransform::rect) with its
    /// corners snapped to whole screen pixels at the current canvas scale.
    Rect GetPixelAdjustedRect() const;

    /// Appends this graphic's quads for `node` (already laid out) to `out`.
    virtual void Populate(const UiDrawContext& ctx, const UiNode& node, UiDrawList& out) = 0;

    bool WantsUpdate() const override { return false; }

protected:
    Graphic() = default;
    Graphic(const Graphic&) = default;

    /// The node's rectangle in pixels.
    static engine::ScreenRect PixelRect(const UiDrawContext& ctx, const UiNode& node);

private:
    Color stateTint_ = Color::White();
};

}  // namespace engine::ui
