#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "game/ui/UiBuilder.h"

namespace game {

/// The first-time hints' roots.
struct Hints {
    engine::GameObject* hold = nullptr;   // "Hold Hint": the hand of the first level
    engine::ui::Button* cards = nullptr;  // "Enemy Card": the full-screen button of the cards
};

/// Builds, under `canvas`, the hand that presses and holds on the board (a HoldHint, animated
/// by a looping clip) and the enemy cards ("Enemy Cards", an EnemyCards that shows a
/// full-screen button dimming the screen, with the card itself in the column below the
/// board). Both decide in their first frame whether they are needed.
Hints BuildHints(UiBuilder& ui, engine::Transform& canvas);

}  // namespace game
