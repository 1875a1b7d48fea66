/*
 * Shows the level once on enabling and the fill on each update, rewriting the fill label only when
 * its whole percentage changes.
 */
#include "game/ui/HudReadout.h"

#include <cmath>
#include <string>

#include "engine/i18n/Translate.h"
#include "game/core/GameManager.h"

namespace game {

int HudReadout::ShownPercent(float ratio) {
    // Casting NaN or infinity to int is undefined, so they leave before the guess.
    if (!std::isfinite(ratio) || ratio <= 0) return 0;
    if (ratio >= 1) return 100;
    // From the rounded-down guess, step to the last p whose threshold p / 100 (single
    // precision, as 0.6f is) the ratio reaches: 0.99f * 100 is 98.99999.
    int p = static_cast<int>(std::floor(ratio * 100.0f));
    while (p < 100 && ratio >= static_cast<float>(p + 1) / 100.0f) ++p;
    while (p > 0 && ratio < static_cast<float>(p) / 100.0f) --p;
    return p;
}

void HudReadout::OnEnable() {
    if (engine::ui::Text* level = levelLabel.get()) {
        // Levels count from 0, so 2 reads "LEVEL 3"; widening before adding 1 avoids int overflow.
        if (const GameManager* gm = GameManager::instance)
            level->text =
                engine::Substitute(engine::Tr("LEVEL {0}"),
                                   {std::to_string(static_cast<long long>(gm->currentLevel) + 1)});
    }
    // No percentage is -1, so the next ShowFill writes the label even for an unchanged value.
    shown_ = -1;
    ShowFill();
}

void HudReadout::Update() {
    ShowFill();
}

void HudReadout::ShowFill() {
    const GameManager* gm = GameManager::instance;
    engine::ui::Text* label = fillLabel.get();
    // Leaves shown_ alone, so the text is written once both exist.
    if (gm == nullptr || label == nullptr) return;
    const int p = ShownPercent(gm->screenFillRatio);
    if (p == shown_) return;
    shown_ = p;
    label->text = std::to_string(p) + "%";
}

}  // namespace game
