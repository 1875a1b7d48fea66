#include "game/ui/HoldHint.h"

#include "engine/scene/GameObject.h"
#include "game/core/GameManager.h"
#include "game/playfield/InputController.h"
#include "game/ui/FirstTimeHints.h"

namespace game {

void HoldHint::Start() {
    // The level flow has taken the level (stored or --level) by now: its Awake ran first.
    const GameManager* gm = GameManager::instance;
    const bool firstLevel = gm != nullptr && gm->currentLevel == 0;
    if (!firstLevel || FirstTimeHints::Seen(FirstTimeHints::kHold)) gameObject().SetActive(false);
}

void HoldHint::Update() {
    const InputController* input = InputController::ins;
    if (input == nullptr || !input->isClicked) return;
    FirstTimeHints::MarkSeen(FirstTimeHints::kHold);
    gameObject().SetActive(false);
}

}  // namespace game
