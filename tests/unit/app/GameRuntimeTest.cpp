// The game's one set-up as the app, the scene tests and the benchmarks run it: what it installs
// for its lifetime, an audio system made beforehand, when the store commits, and an ad on
// screen over the game.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/GameRuntime.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/Component.h"
#include "engine/time/Routine.h"
#include "engine/ui/UiDrawList.h"
#include "game/services/Services.h"
#include "game/services/VibrationController.h"

using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

/// Writes the number of its Update calls to the store as "frame", and again as "late" at the
/// end of each frame; notes the presses it sees and what is installed when it goes.
class Probe : public engine::Component {
public:
    static inline std::vector<bool> pressesSeen;
    static inline bool hapticsAtDisable = false;
    static inline bool adsAtDisable = false;

    void Start() override { StartRoutine(WriteLate()); }
    void Update() override {
        engine::PlayerPrefs::SetInt("frame", ++updates_);
        pressesSeen.push_back(engine::Input::GetMouseButtonDown(0));
    }
    void OnDisable() override {
        hapticsAtDisable = game::VibrationController::haptics != nullptr;
        adsAtDisable = game::Services::ads != nullptr;
    }

private:
    engine::Routine WriteLate() {
        for (;;) {
            co_await engine::EndOfFrame{};
            engine::PlayerPrefs::SetInt("late", updates_);
        }
    }
    int updates_ = 0;
};

void ProbeScene(engine::Scene& s) {
    s.CreateObject("Probe").AddComponent<Probe>();
}

/// Notes "frame" and "late" at every commit.
class CommitLog : public engine::MemoryPrefsStore {
public:
    void Flush() override { commits.emplace_back(GetInt("frame", 0), GetInt("late", 0)); }
    std::vector<std::pair<int, int>> commits;
};

class GameRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Probe::pressesSeen.clear();
        Probe::hapticsAtDisable = Probe::adsAtDisable = false;
    }
    app::RecordingClients recording;
};

TEST_F(GameRuntimeTest, TheServicesAndTheStoreAreInstalledForItsLifetimeOnly) {
    {
        app::GameRuntime runtime(recording.clients(), ProbeScene);
        EXPECT_EQ(game::Services::ads, &recording.ads);
        EXPECT_EQ(game::Services::analytics, &recording.analytics);
        EXPECT_EQ(game::Services::attribution, &recording.attribution);
        EXPECT_EQ(game::VibrationController::haptics, &runtime.haptics());
        EXPECT_EQ(engine::PlayerPrefs::Installed(), &recording.store);
        runtime.LoadFirstScene();
        runtime.Frame(0.02f);
        EXPECT_GT(recording.haptics.pollCount(), 0) << "the haptics run in the frame";
    }
    EXPECT_TRUE(Probe::hapticsAtDisable && Probe::adsAtDisable)
        << "the scene goes while its services are still there (a buzz is stopped on the way out)";
    EXPECT_EQ(game::Services::ads, nullptr);
    EXPECT_EQ(game::Services::analytics, nullptr);
    EXPECT_EQ(game::Services::attribution, nullptr);
    EXPECT_EQ(game::VibrationController::haptics, nullptr);
    EXPECT_EQ(engine::PlayerPrefs::Installed(), nullptr);
}

TEST_F(GameRuntimeTest, AnAudioSystemMadeBeforehandIsTheOnlyOneAndOutlivesTheRuntime) {
    // The app opens the sound device while the window opens and hands it over.
    engine::AudioSystem made(engine::AudioSystem::Mode::loopback);
    {
        app::GameRuntimeOptions options;
        options.audio = engine::AudioSystem::Mode::off;  // not used: one is given
        options.madeAudio = &made;
        app::GameRuntime runtime(recording.clients(), ProbeScene, options);
        EXPECT_EQ(&runtime.audio(), &made);
        EXPECT_EQ(engine::AudioSystem::current(), &made) << "the runtime made one of its own";
        runtime.LoadFirstScene();
        runtime.Frame(0.02f);
    }
    EXPECT_EQ(engine::AudioSystem::current(), &made);
    EXPECT_EQ(made.mode(), engine::AudioSystem::Mode::loopback);
}

TEST_F(GameRuntimeTest, TheStoreCommitsAfterEachWholeFrameAndOnceMoreAtTheEnd) {
    CommitLog store;
    {
        app::GameRuntime runtime({recording.input, recording.ads, recording.analytics,
                                  recording.attribution, recording.haptics, store},
                                 ProbeScene);
        runtime.LoadFirstScene();
        for (int i = 0; i < 3; ++i) runtime.Frame(0.02f);
        // Each commit holds its frame's end-of-frame writes too.
        EXPECT_THAT(store.commits, ElementsAre(Pair(1, 1), Pair(2, 2), Pair(3, 3)));
    }
    EXPECT_THAT(store.commits, ElementsAre(Pair(1, 1), Pair(2, 2), Pair(3, 3), Pair(3, 3)));
}

TEST_F(GameRuntimeTest, ALocalAdOnScreenTakesThePressAndIsDrawnOverTheUi) {
    engine::LocalAdSettings settings;
    settings.drawToUiDrawList = false;
    engine::LocalAdClient ads(engine::AdMode::local, settings);
    ads.Start();
    app::GameRuntime runtime({recording.input, ads, recording.analytics, recording.attribution,
                              recording.haptics, recording.store},
                             ProbeScene);
    runtime.LoadFirstScene();
    recording.input.Down(0.5f, 0.5f);
    runtime.Frame(0.02f);
    EXPECT_TRUE(engine::CurrentUiDrawList().quads.empty()) << "no ad, nothing drawn";
    recording.input.Up(0.5f, 0.5f);
    runtime.Frame(0.02f);

    ads.ShowInterstitial("test");
    recording.input.Down(0.5f, 0.5f);
    runtime.Frame(0.02f);
    EXPECT_THAT(Probe::pressesSeen, ElementsAre(true, false, false))
        << "the press under the ad never reaches the game";
    engine::UiDrawList shapes;
    engine::AppendAdQuads(ads.overlay(), shapes, app::GameRuntime::kHeadlessWidth,
                          app::GameRuntime::kHeadlessHeight);
    ASSERT_FALSE(shapes.quads.empty());
    EXPECT_EQ(engine::CurrentUiDrawList().quads.size(), shapes.quads.size() + 2)
        << "the ad's shapes, its title and its caption";
}

}  // namespace
