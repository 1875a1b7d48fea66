/*
 * Runs the click listeners, but only while the button is interactable.
 */
#include "engine/ui/Button.h"

namespace engine::ui {

void Button::Click() {
    if (!IsInteractable()) return;
    onClick.Invoke(*this, "onClick");
}

}  // namespace engine::ui
