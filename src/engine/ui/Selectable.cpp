/*
 * Chooses the graphic that shows a widget's state and gives it the tint for the current flags,
 * worked out afresh on each call.
 */
#include "engine/ui/Selectable.h"

#include "engine/scene/GameObject.h"

namespace engine::ui {

Graphic* Selectable::ResolvedTargetGraphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return gameObject().GetComponent<Graphic>();
}

void Selectable::ApplyTint() {
    Graphic* g = ResolvedTargetGraphic();
    if (g == nullptr) return;
    // Disabled outranks pressed, so switching interactable off during a press shows at once.
    const Color& tint = !IsInteractable() ? colors.disabledColor
                        : pressed_        ? colors.pressedColor
                                          : colors.normalColor;
    g->SetStateTint(tint);
}

void Selectable::OnDisable() {
    pressed_ = false;
    if (Graphic* g = ResolvedTargetGraphic()) g->SetStateTint(colors.normalColor);
}

}  // namespace engine::ui
