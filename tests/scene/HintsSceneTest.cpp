// The first-time hints in the real main scene: the hand on the first level until the first
// hold, and the enemy cards, each shown once and remembered in the plain store, whose
// dismissing tap never starts a hold.
#include <gtest/gtest.h>

#include <string>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/playfield/InputController.h"
#include "game/ui/EnemyCards.h"
#include "game/ui/FirstTimeHints.h"
#include "game/ui/UserInterface.h"
#include "scene/MainSceneFixture.h"

using namespace game;

namespace {

class HintsSceneTest : public scenetest::MainSceneFixture {
protected:
    /// Loads the scene with `level` (counted from 0) stored after the first start and runs
    /// its first frame.
    void Load(int level) {
        EncryptedPlayerPrefs::InstallKeys();
        EncryptedPlayerPrefs::SetInt("game_count", 1);
        EncryptedPlayerPrefs::SetInt("level", level);
        engine.LoadSceneNow(0);
        Frames(1);
    }
    static void Forget(const char* hint) {
        engine::PlayerPrefs::DeleteKey(FirstTimeHints::SeenKey(hint));
    }
    bool Shown(const char* name) const {
        const engine::GameObject* o = engine.scene().Find(name);
        return o != nullptr && o->activeInHierarchy();
    }
    std::string CardLine() const {
        return engine.scene().Find("Card Text")->GetComponent<engine::ui::Text>()->text;
    }
    void Tap(float x, float y) {
        scripted.Down(x, y);
        Frames(1);
        scripted.Up(x, y);
        Frames(1);
    }
    bool Holding() const { return InputController::ins->touched; }
    static int Stored(const char* hint) {
        return engine::PlayerPrefs::GetInt(FirstTimeHints::SeenKey(hint), 0);
    }
};

TEST_F(HintsSceneTest, TheHandPressesAndHoldsOnTheFirstLevelUntilTheFirstHold) {
    Load(1);
    EXPECT_FALSE(Shown("Hold Hint")) << "only the first level shows it";

    Load(0);
    ASSERT_TRUE(Shown("Hold Hint"));
    const auto& hand = *engine.scene().Find("Hand")->GetComponent<engine::ui::RectTransform>();
    const engine::Vec2 before = hand.anchoredPosition;
    Frames(20);
    EXPECT_NE(hand.anchoredPosition, before) << "the hand moves in to press";
    EXPECT_EQ(Stored(FirstTimeHints::kHold), 0);

    // The hand takes no presses: a press right on it starts the level and its first hold.
    const engine::ScreenRect at = hand.ScreenRect();
    scripted.DownAt({at.x + at.width * 0.4f, at.y + at.height * 0.9f});
    Frames(2);
    EXPECT_EQ(state(), GameState::game);
    EXPECT_TRUE(Holding());
    EXPECT_FALSE(Shown("Hold Hint"));
    EXPECT_EQ(Stored(FirstTimeHints::kHold), 1);

    Load(0);
    EXPECT_FALSE(Shown("Hold Hint")) << "a player who has held needs it no more";
}

TEST_F(HintsSceneTest, AnEnemyCardShowsOnceAndTheTapThatDismissesItStartsNothing) {
    Forget("bouncing");
    Load(1);  // the first level with an enemy: one bouncer
    ASSERT_TRUE(Shown("Enemy Card"));
    EXPECT_EQ(CardLine(), "BOUNCER — FILL 60% TO POP IT");
    EXPECT_EQ(Stored("bouncing"), 1);

    Tap(0.5f, 0.5f);  // on the board, where a tap would otherwise start the level
    EXPECT_FALSE(Shown("Enemy Card"));
    EXPECT_EQ(state(), GameState::menu);
    EXPECT_FALSE(Holding());
    EXPECT_FALSE(InputController::ins->currentInstantiated) << "no cylinder grew";
    scripted.Down(0.5f, 0.5f);
    Frames(2);
    EXPECT_EQ(state(), GameState::game) << "the next tap plays";
    EXPECT_TRUE(Holding());
    scripted.Up(0.5f, 0.5f);
    Frames(1);

    for (int level : {1, 2}) {  // the same kind again, here and in the next level
        Load(level);
        EXPECT_FALSE(Shown("Enemy Card")) << level;
        Tap(0.5f, 0.5f);
        EXPECT_EQ(state(), GameState::game) << level;
    }
}

TEST_F(HintsSceneTest, CardsGoOneAfterAnotherByThemselvesOneTapPutsAllAwayAndNoneOutlastsTheMenu) {
    Forget("toggling");
    Forget("bouncing");
    Load(7);  // a toggler in slot 0, a bouncer in slot 1
    ASSERT_TRUE(Shown("Enemy Card"));
    const auto* cards = engine.scene().Find("Enemy Cards")->GetComponent<EnemyCards>();
    const int perCard = static_cast<int>(cards->showSeconds / 0.02f);
    EXPECT_EQ(CardLine(), "BLINKER — FILL 40% TO POP IT");
    EXPECT_EQ(Stored("toggling"), 1);
    EXPECT_EQ(Stored("bouncing"), 0) << "a card counts as seen once shown";
    Frames(perCard - 2);
    EXPECT_EQ(CardLine(), "BLINKER — FILL 40% TO POP IT");
    Frames(3);
    EXPECT_EQ(CardLine(), "BOUNCER — FILL 70% TO POP IT");
    EXPECT_EQ(Stored("bouncing"), 1);
    Frames(perCard + 1);
    EXPECT_FALSE(Shown("Enemy Card"));
    EXPECT_FALSE(Shown("Enemy Cards")) << "nothing left to run each frame";
    EXPECT_EQ(state(), GameState::menu);

    // One tap puts every card away; one that had not come yet waits for its kind's next
    // level.
    Forget("toggling");
    Forget("bouncing");
    Load(7);
    EXPECT_EQ(CardLine(), "BLINKER — FILL 40% TO POP IT");
    Tap(0.5f, 0.5f);
    EXPECT_FALSE(Shown("Enemy Card"));
    EXPECT_EQ(state(), GameState::menu);
    EXPECT_EQ(Stored("bouncing"), 0);
    Load(1);
    ASSERT_TRUE(Shown("Enemy Card"));
    EXPECT_EQ(CardLine(), "BOUNCER — FILL 60% TO POP IT");

    // A level that leaves the menu while its card is up: the card goes with the menu.
    Forget("firing");
    Load(12);
    ASSERT_TRUE(Shown("Enemy Card"));
    UserInterface::ins->StartGame();
    Frames(1);
    EXPECT_FALSE(Shown("Enemy Card"));
}

}  // namespace
