#pragma once

#include <cstddef>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/core/GameState.h"
#include "game/ui/FirstTimeHints.h"

namespace game {

/// The first time a level brings a kind of enemy the player has not met, a one-line card
/// names it and says at which fill a release pops it (FirstTimeHints). Cards show in the menu
/// before play, one at a time, each for `showSeconds`. A tap anywhere puts them all away (the
/// cards lie on a full-screen button, `card`, so that tap never reaches the field and starts
/// no hold): one tap, whatever the level brings, and then the level is the player's. Leaving
/// the menu takes them away too. A card counts as seen once shown ("hint_seen_<kind>"); one
/// put away before its turn comes with the next level of its kind. Sits on the cards' root,
/// which it switches off when nothing is left to show: then it costs nothing per frame.
/// Main thread.
class EnemyCards : public engine::Component {
public:
    engine::Ref<engine::GameObject> card;  // the full-screen button with the card; starts hidden
    engine::Ref<engine::ui::Text> label;   // the card's line
    float showSeconds = 4;

    /// Puts every card away (the button's click).
    void Dismiss();
    /// The cards still to show after the current one.
    std::size_t waiting() const { return waiting_.size(); }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    void UpdateState(GameState state);
    void ShowNext();

    std::vector<EnemyCard> waiting_;
    float left_ = 0;
};

}  // namespace game
