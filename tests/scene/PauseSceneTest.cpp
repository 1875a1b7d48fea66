// The game pause in the real main scene: the pause button and Escape stop the level's time and
// go back to it as it was; the pause screen's switches; the music from the menu on through
// restarts.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/core/Motion.h"
#include "game/playfield/InputController.h"
#include "game/ui/UserInterface.h"
#include "scene/MainSceneFixture.h"

using namespace game;

namespace {

class PauseSceneTest : public scenetest::MainSceneFixture {
protected:
    /// Loads the level counted from 0 as `level`, after a first start that wrote the
    /// defaults, and runs a few frames.
    void LoadLevel(int level) {
        engine.LoadSceneNow(0);
        Frames(1);
        EncryptedPlayerPrefs::SetInt("level", level);
        engine.LoadSceneNow(0);
        Frames(5);
    }
    engine::GameObject& Object(const std::string& name) {
        engine::GameObject* o = engine.scene().Find(name);
        if (o == nullptr) throw std::runtime_error("no object " + name);
        return *o;
    }
    bool Shown(const std::string& name) { return Object(name).activeInHierarchy(); }
    /// A press and a release on the middle of the UI object `name`.
    void Click(const std::string& name) {
        const engine::ScreenRect r =
            Object(name).GetComponent<engine::ui::RectTransform>()->ScreenRect();
        const engine::Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
        scripted.DownAt(at);
        Frames(1);
        scripted.UpAt(at);
        Frames(1);
    }
    void Escape() {
        scripted.KeyPress(engine::Key::escape);
        Frames(1);
    }
    std::string StateOf(const std::string& switchName) {
        return Object(switchName + " State").GetComponent<engine::ui::Text>()->text;
    }
    engine::MusicPlayer& music() { return runtime.audio().music(); }
};

TEST_F(PauseSceneTest, PauseStopsGameTimeAndResumes) {
    LoadLevel(1);  // one bouncing enemy
    EXPECT_FALSE(Shown("Pause Button")) << "not in the menu";
    Escape();
    EXPECT_FALSE(engine.paused()) << "nor does Escape pause the menu";

    scripted.Down(0.3f, 0.35f);  // starts the level and a hold
    Frames(10);
    ASSERT_EQ(state(), GameState::game);
    ASSERT_TRUE(Shown("Pause Button"));
    GameManager& gm = *GameManager::instance;
    InputController& input = *InputController::ins;
    ASSERT_TRUE(input.currentInstantiated);
    engine::Transform& cylinder = input.currentInstantiated->transform();
    engine::Transform& enemy = *gm.enemies.at(0);

    Escape();  // still holding
    const double time = engine::Time::time();
    const float size = cylinder.localScale().x;
    const engine::Vec3 enemyAt = enemy.position();
    const float popped = gm.levelCurrentCubeCounter;
    EXPECT_TRUE(Shown("Pause Screen"));
    Frames(100);
    EXPECT_TRUE(engine::Time::paused());
    EXPECT_EQ(engine::Time::time(), time) << "no game time passes";
    EXPECT_EQ(cylinder.localScale().x, size) << "the shape stops growing";
    EXPECT_EQ(enemy.position(), enemyAt) << "the enemy stands still";
    EXPECT_TRUE(music().isPlaying());

    // Letting go and pressing the field while paused reach nothing but the pause screen.
    scripted.Up(0.3f, 0.35f);
    Frames(3);
    scripted.Down(0.6f, 0.4f);
    Frames(3);
    scripted.Up(0.6f, 0.4f);
    Frames(3);
    EXPECT_TRUE(input.touched) << "the hold waits for the resume";
    EXPECT_EQ(&input.currentInstantiated->transform(), &cylinder) << "no new shape";
    EXPECT_EQ(gm.levelCurrentCubeCounter, popped);

    Click("Resume");
    EXPECT_FALSE(Shown("Pause Screen"));
    EXPECT_FALSE(input.touched) << "the pointer is up: the hold ended as that release would";
    EXPECT_FALSE(input.currentInstantiated);
    Frames(10);
    EXPECT_FALSE(engine::Time::paused());
    EXPECT_NEAR(engine::Time::time(), time + 10 * 0.02, 0.03) << "time goes on from where it was";
    EXPECT_NE(enemy.position(), enemyAt) << "and so does the enemy";
    ASSERT_EQ(state(), GameState::game);

    // The pause button, then Escape to go back; a hold still held goes on after the pause.
    Click("Pause Button");
    Frames(1);
    EXPECT_TRUE(engine::Time::paused());
    Escape();
    Frames(1);
    EXPECT_FALSE(engine::Time::paused());
    EXPECT_FALSE(Shown("Pause Screen"));
    scripted.Down(0.3f, 0.35f);
    Frames(5);
    Escape();
    Frames(5);
    Escape();
    Frames(5);
    EXPECT_TRUE(input.touched) << "held all along: the hold goes on";
    EXPECT_GT(input.currentInstantiated->transform().localScale().x, 0.2f);
    scripted.Up(0.3f, 0.35f);
    Frames(2);
    EXPECT_FALSE(input.touched);
}

// The window pauses the engine when it loses focus: a level in play comes back on the pause
// screen, the menu simply goes on.
TEST_F(PauseSceneTest, APauseFromOutsideShowsThePauseScreenOnlyInPlay) {
    LoadLevel(0);
    engine.SetPaused(true);
    Frames(2);
    EXPECT_FALSE(engine.paused()) << "the menu has nothing to pause";
    EXPECT_FALSE(Shown("Pause Screen"));

    scripted.Down(0.5f, 0.5f);
    Frames(1);
    scripted.Up(0.5f, 0.5f);
    Frames(2);
    ASSERT_EQ(state(), GameState::game);
    engine.SetPaused(true);
    Frames(2);
    EXPECT_TRUE(engine::Time::paused());
    EXPECT_TRUE(Shown("Pause Screen"));
    EXPECT_FALSE(InputController::ins->enabled()) << "presses are the pause screen's";
    Click("Resume");
    Frames(1);
    EXPECT_FALSE(engine::Time::paused());
    EXPECT_TRUE(InputController::ins->enabled());
}

TEST_F(PauseSceneTest, ARestartEndsThePause) {
    LoadLevel(0);
    scripted.Down(0.5f, 0.5f);
    Frames(1);
    scripted.Up(0.5f, 0.5f);
    Frames(2);
    Escape();
    Frames(1);
    ASSERT_TRUE(engine::Time::paused());
    UserInterface::ins->Restart();  // as the developer keys do
    Frames(2);
    EXPECT_FALSE(engine::Time::paused());
    EXPECT_EQ(state(), GameState::menu);
    EXPECT_FALSE(Shown("Pause Screen"));
}

TEST_F(PauseSceneTest, ThePauseScreensSwitchesChangeTheSettingsAndTheirIndicators) {
    LoadLevel(0);
    struct Case {
        const char* name;
        std::function<bool()> stored;  // the setting, as the game reads it
        const char* menuIndicator;     // the settings panel's button for it, if any
    };
    const Case cases[] = {
        {"SOUND", [] { return EncryptedPlayerPrefs::GetString("sound") == "on"; }, "Sound"},
        {"VIBRATION", [] { return EncryptedPlayerPrefs::GetString("vibration") == "on"; },
         "Vibration"},
        {"MUSIC",
         [this] { return engine::PlayerPrefs::GetInt("music", 1) == 1 && !music().mute(); },
         "Music"},
        {"REDUCED MOTION", [] { return Motion::reduced(); }, nullptr},
    };
    scripted.Down(0.5f, 0.5f);
    Frames(1);
    scripted.Up(0.5f, 0.5f);
    Frames(2);
    Click("Pause Button");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool before = c.stored();
        for (const bool on : {!before, before}) {
            Click(c.name);
            EXPECT_EQ(c.stored(), on);
            EXPECT_EQ(StateOf(c.name), on ? "ON" : "OFF");
            EXPECT_EQ(Object(c.name).transform().GetChild(0).gameObject().activeSelf(), !on)
                << "its darker fill";
            if (c.menuIndicator != nullptr) {
                EXPECT_EQ(Object(c.menuIndicator).transform().GetChild(1).gameObject().activeSelf(),
                          !on)
                    << "the settings panel shows it too";
            }
        }
        EXPECT_TRUE(engine::Time::paused()) << "switching keeps the game paused";
    }
    Click("Resume");
    EXPECT_FALSE(Shown("Pause Screen"));
}

TEST_F(PauseSceneTest, TheMusicPlaysFromTheMenuOnThroughRestartsAndWaitsOutThePause) {
    engine::PlayerPrefs::SetInt("music", 0);
    LoadLevel(0);
    ASSERT_TRUE(music().isPlaying());
    EXPECT_NE(music().clip()->name().find("music.wav"), std::string::npos);
    EXPECT_TRUE(music().mute()) << "switched off by the player";

    // The settings panel's music button.
    Click("Settings");
    Frames(15);
    Click("Music");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("music", -1), 1);
    EXPECT_FALSE(music().mute());

    const auto clip = music().clip();
    const double at = music().position();
    UserInterface::ins->Restart();
    Frames(2);
    EXPECT_EQ(music().clip(), clip) << "the same clip, not read again";
    EXPECT_NEAR(music().position(), at + 2 * 0.02, 1e-3) << "on from where it was";

    scripted.Down(0.5f, 0.5f);
    Frames(1);
    scripted.Up(0.5f, 0.5f);
    Frames(2);
    Escape();
    Frames(1);
    const double paused = music().position();
    Frames(50);
    EXPECT_EQ(music().position(), paused) << "held while paused";
    Escape();
    Frames(5);
    EXPECT_NEAR(music().position(), paused + 5 * 0.02, 0.03);
}

}  // namespace
