#pragma once

#include <array>

#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/scene/BoardBuilder.h"
#include "game/ui/UserInterface.h"

namespace game {

/// The parts of the screens that the screens component, the level flow and the buttons'
/// listeners need. Every screen root is a child of "Canvas". The developer controls exist
/// only in developer mode (DevMode); without it their fields stay null.
struct Screens {
    engine::ui::Image* topGradient = nullptr;
    engine::ui::Image* bottomGradient = nullptr;

    engine::GameObject* menu = nullptr;
    engine::ui::Text* levelText = nullptr;      // the big number at the top
    engine::ui::Text* levelTextMenu = nullptr;  // the small one in the bottom strip
    engine::ui::Button* settingsButton = nullptr;
    engine::Animator* settingsAnimator = nullptr;
    engine::ui::Button* soundButton = nullptr;      // child 1: the off indicator
    engine::ui::Button* vibrationButton = nullptr;  // child 1: the off indicator

    engine::GameObject* game = nullptr;      // the heads-up display while a level runs
    engine::GameObject* progress = nullptr;  // carries the slider
    engine::ui::Text* fillText = nullptr;    // the fill in per cent, beside the bar
    engine::ui::Text* levelLabel = nullptr;  // "LEVEL n" during play
    engine::ui::Text* tapToFill = nullptr;
    std::array<engine::ui::RectTransform*, 3> pins{};
    engine::GameObject* targetEnemies = nullptr;  // the star groups

    engine::GameObject* done = nullptr;
    engine::ui::Button* nextButton = nullptr;

    engine::GameObject* fail = nullptr;
    engine::ui::Button* continueButton = nullptr;
    engine::ui::Button* noThanksButton = nullptr;

    engine::GameObject* holdHint = nullptr;    // the hand of the first level
    engine::ui::Button* enemyCards = nullptr;  // the first-time enemy cards (their root)

    engine::GameObject* developerPanel = nullptr;
    engine::ui::Text* levelFieldText = nullptr;
    engine::ui::Text* levelMessage = nullptr;
    engine::ui::Button* setLevelButton = nullptr;
    engine::ui::Button* enemiesOnButton = nullptr;
    engine::ui::Button* enemiesOffButton = nullptr;
    engine::ui::Button* developerButton = nullptr;
};

/// Builds "Canvas" and, in this order, the screen gradients, the menu with its settings, the
/// heads-up display with the progress bar and the enemy stars, the won and lost screens, the
/// first-time hints and, in developer mode only, the developer panel and the button that
/// opens it. Every screen but the menu starts inactive. The canvas always holds the whole
/// 1080 × 1920 reference area and each screen lays its content out in the centred column of
/// that width: in a landscape window they stay above and below the board, with backdrop on
/// either side.
Screens BuildScreens(engine::Scene& scene);

/// Hands `screens`, the board parts the theme recolours and every theme to the screens
/// component `ui`.
void WireScreens(UserInterface& ui, const Screens& screens, const Board& board);

/// Connects the screens' buttons to `ui`; a click after `ui` is gone does nothing.
void ConnectScreenButtons(const Screens& screens, UserInterface& ui);

}  // namespace game
