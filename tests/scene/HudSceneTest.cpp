// The heads-up display and the level flow around it in the real main scene: the progress-bar
// pins, the analytics start-up, a start level chosen from outside, and the ambient motion of
// the decoration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/core/EventManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ui/HudReadout.h"
#include "game/ui/UserInterface.h"
#include "scene/MainSceneFixture.h"

using namespace game;

namespace {

class HudSceneTest : public scenetest::MainSceneFixture {
protected:
    static std::filesystem::path Assets() {
        return std::filesystem::path(POPFILL_SOURCE_DIR) / "assets";
    }

    /// Loads the scene with `level` stored (after the first start) and runs its first frame.
    GameManager& LoadStored(int level) {
        EncryptedPlayerPrefs::InstallKeys();
        EncryptedPlayerPrefs::SetInt("game_count", 1);
        EncryptedPlayerPrefs::SetInt("level", level);
        engine.LoadSceneNow(0);
        Frames(1);
        return *GameManager::instance;
    }
    /// Presses a developer key for one frame; the reload it asks for follows in the next.
    void PressKey(engine::Key key) {
        scripted.KeyPress(key);
        Frames(2);
    }
    engine::GameObject& Object(const std::string& name) {
        engine::GameObject* o = engine.scene().Find(name);
        if (o == nullptr) throw std::runtime_error("no object " + name);
        return *o;
    }
};

TEST_F(HudSceneTest, TheAnalyticsClientStartsOnTheFirstLoadOnly) {
    engine.LoadSceneNow(0);
    Frames(2);
    EXPECT_EQ(analytics.startCount, 1);
    for (int i = 0; i < 2; ++i) {
        UserInterface::ins->Restart();
        Frames(2);
    }
    EXPECT_EQ(analytics.startCount, 1) << "a reload starts it no more";
}

TEST_F(HudSceneTest, PinsMarkTheFillRatiosThatRemoveTheLevelsEnemies) {
    // The first shipped level of each enemy-slot count, and the looped first picture, which
    // counts two slots only once the level flow has added them.
    const int pictures = LoadStored(0).pictureCount();
    std::vector<int> levelOfSlots(4, -1);
    for (int level = 0; level < pictures; ++level) {
        const int slots = GameManager::instance->enemyPositionsParent->GetChild(level).childCount();
        if (slots < 4 && levelOfSlots[static_cast<std::size_t>(slots)] < 0)
            levelOfSlots[static_cast<std::size_t>(slots)] = level;
    }
    struct Case {
        int level;
        std::vector<float> marks;
    };
    const std::vector<Case> cases = {
        {levelOfSlots[0], {}},           {levelOfSlots[1], {0.6f}},
        {levelOfSlots[2], {0.4f, 0.7f}}, {levelOfSlots[3], {0.25f, 0.55f, 0.8f}},
        {pictures, {0.4f, 0.7f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        ASSERT_GE(c.level, 0) << "the shipped levels have every slot count";
        LoadStored(c.level);
        const engine::ui::Rect bar =
            Object("Progress").GetComponent<engine::ui::RectTransform>()->CanvasRect();
        UserInterface& ui = *UserInterface::ins;
        const engine::ui::RectTransform* pins[] = {ui.pin1.get(), ui.pin2.get(), ui.pin3.get()};
        for (std::size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE("pin " + std::to_string(k + 1));
            const bool used = k < c.marks.size();
            EXPECT_EQ(pins[k]->gameObject().activeSelf(), used);
            if (!used) continue;
            const engine::ui::Rect pin = pins[k]->CanvasRect();
            EXPECT_GT(pin.width, 10.0f) << "a pin is a visible tick";
            // Half its width comes rounded to whole screen pixels (two units at 540 pixels).
            EXPECT_NEAR(pin.width, 2 * ui.width, 2.0f);
            EXPECT_NEAR(pin.center().x, bar.x + c.marks[k] * bar.width, 2.0f);
            EXPECT_GT(pin.height, bar.height) << "it stands out over the bar";
            EXPECT_LT(pin.width, 0.03f * bar.width) << "and is thin, as a tick";
        }
    }
}

TEST_F(HudSceneTest, ALevelChosenAtStartIsShownOnceAndTheGameGoesOnFromIt) {
    // As `--level 5 --dev` hands it over: level 4 counted from 0, to the first load only.
    engine.RegisterScene(0, MainSceneBuilder({Assets(), 4, /*dev=*/true}));
    engine.LoadSceneNow(0);
    Frames(2);
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("game_count"), 1)
        << "the first start wrote its defaults";
    EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level", -1), 4) << "and then the chosen level";
    const auto expectPlaying = [&](const char* after, int level) {
        ASSERT_NE(GameManager::instance, nullptr) << after;
        EXPECT_EQ(GameManager::instance->currentLevel, level) << after;
        const UserInterface& ui = *UserInterface::ins;
        EXPECT_EQ(engine::Color32::FromColor(ui.cam->backgroundColor),
                  ui.backgroundColors[static_cast<std::size_t>(level) % ui.backgroundColors.size()])
            << after << ": the level's own theme";
    };
    expectPlaying("the first load", 4);

    EventManager::ins->UpdateStateRun(GameState::game);
    EventManager::ins->UpdateStateRun(GameState::done);
    UserInterface::ins->Restart();  // NEXT
    Frames(2);
    expectPlaying("NEXT after a win", 5);

    scripted.Down(0.5f, 0.5f);
    Frames(5);
    GameManager::instance->Died();  // as an enemy touching the growing shape would
    scripted.Up(0.5f, 0.5f);
    Frames(2);
    ASSERT_EQ(state(), GameState::fail);
    PressKey(engine::Key::R);
    expectPlaying("R after a loss", 5);

    PressKey(engine::Key::N);
    expectPlaying("N", 6);
    PressKey(engine::Key::P);
    PressKey(engine::Key::P);
    expectPlaying("P twice", 4);
}

TEST_F(HudSceneTest, TheDisplayShowsLevelAndFillWithAStarUnderEachTickThatLightsWithItsEnemy) {
    GameManager& gm = LoadStored(15);  // three enemies
    EventManager::ins->UpdateStateRun(GameState::game);
    Frames(1);
    const auto text = [&](const char* name) {
        return Object(name).GetComponent<engine::ui::Text>()->text;
    };
    EXPECT_EQ(text("Level Label"), "LEVEL 16");
    EXPECT_EQ(text("Fill Amount"), "0%");

    UserInterface& ui = *UserInterface::ins;
    const engine::ui::RectTransform* pins[] = {ui.pin1.get(), ui.pin2.get(), ui.pin3.get()};
    engine::Transform& stars = *gm.stars;
    ASSERT_EQ(stars.childCount(), 3);
    const auto image = [&](int k) {
        return stars.GetChild(k).gameObject().GetComponent<engine::ui::Image>();
    };
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const engine::ui::Rect star =
            stars.GetChild(k).gameObject().GetComponent<engine::ui::RectTransform>()->CanvasRect();
        const engine::ui::Rect pin = pins[k]->CanvasRect();
        EXPECT_NEAR(star.center().x, pin.center().x, 2.0f) << "right under its tick";
        EXPECT_LT(star.y + star.height, pin.y) << "below the bar";
        EXPECT_LT(image(k)->color.a, 0.9f) << "dim while its enemy is in the field";
    }

    // A release past the first threshold: the bar's figure and the first star follow.
    gm.levelCurrentCubeCounter = std::ceil(gm.levelTotalCubeCounter * 0.3f);
    Frames(2);  // the level flow's ratio, then its figure
    EXPECT_EQ(text("Fill Amount"),
              std::to_string(HudReadout::ShownPercent(gm.screenFillRatio)) + "%");
    EXPECT_GE(HudReadout::ShownPercent(gm.screenFillRatio), 30);
    gm.WinCondition();
    Frames(30);
    EXPECT_FLOAT_EQ(image(0)->color.a, 1.0f) << "lit: its enemy is beaten";
    EXPECT_GT(image(0)->color.r, 0.9f);
    EXPECT_LT(image(0)->color.b, 0.4f) << "in gold";
    EXPECT_LT(image(1)->color.a, 0.9f) << "the next enemy is still there";
}

TEST_F(HudSceneTest, WithoutDevThereAreNoDeveloperControlsAndTheKeysChangeNothing) {
    for (const bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "--dev" : "a player");
        devMode = dev;
        GameManager& gm = LoadStored(5);
        EXPECT_EQ(engine.scene().Find("Developer") != nullptr, dev);
        EXPECT_EQ(engine.scene().Find("Developer Panel") != nullptr, dev);
        if (dev) continue;

        for (engine::Key key : {engine::Key::N, engine::Key::P, engine::Key::R}) PressKey(key);
        ASSERT_EQ(GameManager::instance, &gm) << "no reload";
        EXPECT_EQ(gm.currentLevel, 5);
        EXPECT_EQ(EncryptedPlayerPrefs::GetInt("level"), 5);
        EXPECT_EQ(ads.CountOf("ShowInterstitial"), 0) << "no restart";

        // After a loss R neither resumes nor restarts.
        EventManager::ins->UpdateStateRun(GameState::game);
        gm.Died();
        Frames(2);
        ASSERT_EQ(state(), GameState::fail);
        PressKey(engine::Key::R);
        EXPECT_EQ(state(), GameState::fail);
        EXPECT_EQ(GameManager::instance, &gm);
    }
}

// How far a value moved over 2.5 s, longer than every period of the decoration.
struct Range {
    float lo = 1e9f, hi = -1e9f;
    void Add(float v) { lo = std::min(lo, v), hi = std::max(hi, v); }
    float span() const { return hi - lo; }
};
constexpr int kWatchFrames = 125;

TEST_F(HudSceneTest, TheDecorationMovesOnItsOwn) {
    GameManager& gm = LoadStored(15);  // three enemies: the star group holds three stars
    EventManager::ins->UpdateStateRun(GameState::game);
    engine::Transform& hint = Object("Tap To Fill").transform();
    hint.gameObject().SetActive(true);  // as the last threshold does
    engine::Transform& stars = *gm.stars;
    Frames(1);
    Range hintScale, starsY;
    for (int i = 0; i < kWatchFrames; ++i) {
        Frames(1);
        hintScale.Add(hint.localScale().x);
        starsY.Add(stars.position().y);
    }
    ASSERT_EQ(state(), GameState::game);
    EXPECT_GT(hintScale.span(), 0.1f) << "the tap-to-fill hint pulses";
    EXPECT_GT(starsY.span(), 8.0f) << "the stars bob";

    gm.showLightnings();  // the win
    engine::Transform& rays = Object("Sunburst").transform();
    ASSERT_TRUE(rays.gameObject().activeInHierarchy());
    Frames(1);
    const auto yaw = [&] { return std::atan2(rays.right().z, rays.right().x); };
    float turned = 0, last = yaw();
    for (int i = 0; i < kWatchFrames; ++i) {
        Frames(1);
        turned += std::remainder(last - yaw(), 2 * 3.14159265f) * 57.29578f;
        last = yaw();
        EXPECT_NEAR(rays.up().y, 1.0f, 1e-4f) << "the rays stay flat";
    }
    EXPECT_NEAR(turned, 100.0f * kWatchFrames * 0.02f, 1.0f) << "the rays spin about the vertical";

    UserInterface::ins->Restart();  // back to the menu, whose hint pulses too
    Frames(2);
    engine::Transform& menuHint = Object("Hint").transform();
    Range menuScale;
    for (int i = 0; i < kWatchFrames; ++i) {
        Frames(1);
        menuScale.Add(menuHint.localScale().x);
    }
    EXPECT_GT(menuScale.span(), 0.05f) << "the menu hint pulses";
}

}  // namespace
