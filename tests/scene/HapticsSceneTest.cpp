// The rumble in the real main scene, on the game's own haptics: a hold buzzes the controller,
// a loss stops the buzz and plays its pattern, and the vibration setting silences both.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/platform/HapticsBackend.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/GameManager.h"
#include "scene/MainSceneFixture.h"

using namespace game;

namespace {

struct Case {
    const char* name;
    const char* vibration;  // the stored setting
    bool plays;
};

class HapticsSceneTest : public scenetest::MainSceneFixture,
                         public ::testing::WithParamInterface<Case> {};

bool AnyRumble(const std::vector<engine::HapticsCall>& calls) {
    for (const engine::HapticsCall& c : calls)
        if (!c.stop && (c.low > 0 || c.high > 0)) return true;
    return false;
}

TEST_P(HapticsSceneTest, AHoldBuzzesAndALossPlaysItsPattern) {
    const Case& c = GetParam();
    EncryptedPlayerPrefs::InstallKeys();
    EncryptedPlayerPrefs::SetInt("game_count", 1);
    EncryptedPlayerPrefs::SetInt("level", 0);
    EncryptedPlayerPrefs::SetString("vibration", c.vibration);
    engine.LoadSceneNow(0);
    Frames(10);

    scripted.Down(0.5f, 0.5f);
    Frames(5);
    ASSERT_EQ(state(), GameState::game);
    EXPECT_EQ(runtime.haptics().isContinuousPlaying(), c.plays);
    if (c.plays) {
        EXPECT_TRUE(rumble.WaitFor(AnyRumble, std::chrono::seconds(5)))
            << "the buzz reaches the controller";
    }

    GameManager::instance->Died();  // as an enemy touching the growing shape would
    Frames(1);
    ASSERT_EQ(state(), GameState::fail);
    EXPECT_FALSE(runtime.haptics().isContinuousPlaying());
    EXPECT_EQ(runtime.haptics().isPatternPlaying(), c.plays);
    if (!c.plays) {
        EXPECT_FALSE(AnyRumble(rumble.calls())) << "nothing ever reached the controller";
    }
    scripted.Up(0.5f, 0.5f);
    Frames(2);
}

INSTANTIATE_TEST_SUITE_P(Setting, HapticsSceneTest,
                         ::testing::Values(Case{"On", "on", true}, Case{"Off", "off", false}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
