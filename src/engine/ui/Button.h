#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

/// A push button: the pointer goes down on it and comes up on it again → `onClick` runs
/// (in the frame of the release, during input handling, before Update). Releasing elsewhere
/// cancels. While pressed its target graphic shows `colors.pressedColor`. Main thread only.
class Button final : public Selectable {
public:
    UiEvent<> onClick;

    /// Runs the click listeners as a click would (when interactable); for keyboard shortcuts
    /// and tests.
    void Click();

protected:
    void OnPointerClick() override { Click(); }
};

}  // namespace engine::ui
