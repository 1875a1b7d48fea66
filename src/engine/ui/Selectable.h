#pragma once

#include "engine/image/Color.h"
#include "engine/scene/Component.h"
#include "engine/math/Math.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Graphic.h"

namespace engine {
class UiSystem;
}

namespace engine::ui {

/// Tints of a widget's target graphic by state (multiplied with the graphic's own colour).
struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

/// Base of the widgets that take the pointer (Button, Slider, InputField). A press lands on
/// the topmost raycast-target graphic under the pointer and goes to the nearest active
/// Selectable in that graphic's object or above it. A widget that is not interactable still
/// blocks the press but does nothing. The UI system drives it; game code reads the state.
/// Main thread only.
class Selectable : public Component {
public:
    bool interactable = true;
    /// The graphic tinted by state; empty: the Graphic on this object.
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    /// Interactable, enabled and active in the hierarchy.
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    /// The pointer went down on this widget and is still held.
    bool isPressed() const { return pressed_; }
    /// The graphic that shows the state, or nullptr.
    Graphic* ResolvedTargetGraphic() const;
    /// Sets the target graphic's tint from the current state (done by the UI system before
    /// every draw).
    void ApplyTint();

    void OnDisable() override;
    bool WantsUpdate() const override { return false; }

protected:
    Selectable() = default;
    Selectable(const Selectable& o)
        : Component(o),
          interactable(o.interactable),
          targetGraphic(o.targetGraphic),
          colors(o.colors) {}

    friend class engine::UiSystem;
    /// The pointer went down on this widget at `pointer` (pixels); `rect` is its screen rect.
    virtual void OnPointerDown(Vec2 /*pointer*/, const engine::ScreenRect& /*rect*/) {}
    /// The pointer moved while held after going down here.
    virtual void OnPointerDrag(Vec2 /*pointer*/, const engine::ScreenRect& /*rect*/) {}
    /// The pointer went down and came up on this widget.
    virtual void OnPointerClick() {}

private:
    bool pressed_ = false;
};

}  // namespace engine::ui
