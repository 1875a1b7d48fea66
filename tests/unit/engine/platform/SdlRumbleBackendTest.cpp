// Controller rumble through SDL, checked on SDL's virtual game controller.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/platform/Haptics.h"
#include "engine/platform/SdlRumbleBackend.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// A virtual pad is attached to SDL, the rumble backend is driven directly or through Haptics, and
// the motor values SDL passes to the pad are compared. SDL reports them through a plain function
// pointer, so they are collected in this shared list, which the fixture clears before each test.
// The backend either reaches every open controller or, given a function that lists them, those it
// picked up at the last Poll. The final test runs without the fixture, as it needs the controller
// subsystem to be off.
std::vector<std::pair<Uint16, Uint16>> rumbles;

int SDLCALL RecordRumble(void*, Uint16 low, Uint16 high) {
    rumbles.emplace_back(low, high);
    return 0;
}

/// A virtual game controller that records what SDL asks its motors to do.
class VirtualController : public ::testing::Test {
protected:
    void SetUp() override {
        rumbles.clear();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "popfill test pad";
        desc.Rumble = RecordRumble;
        deviceIndex_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(deviceIndex_, 0) << SDL_GetError();
        // A device index can shift as devices come and go, so the instance ID is kept to find this
        // pad again when detaching.
        instance_ = SDL_JoystickGetDeviceInstanceID(deviceIndex_);
        ASSERT_TRUE(SDL_IsGameController(deviceIndex_));
        pad = SDL_GameControllerOpen(deviceIndex_);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        // The pad is null when setup failed early or the test closed it itself; closing it twice
        // must be avoided.
        if (pad != nullptr) SDL_GameControllerClose(pad);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_) SDL_JoystickDetachVirtual(i);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    SDL_GameController* pad = nullptr;
    int deviceIndex_ = -1;
    SDL_JoystickID instance_ = -1;
};

TEST_F(VirtualController, RumblesEveryOpenControllerWhenNoListIsGiven) {
    SdlRumbleBackend backend;
    backend.Rumble(1.0f, 0.5f, 0.1f);
    EXPECT_EQ(backend.lastReached(), 1);
    backend.Rumble(2.0f, -1.0f, 0.1f);  // clamped
    backend.Rumble(0.25f, std::nanf(""), 0.1f);
    backend.Stop();
    // Levels are scaled by 65535 and rounded: 0.5 gives 32767.5 and so 32768, 0.25 gives 16383.75
    // and so 16384. Not a number becomes 0, and Stop arrives as a pair of zeros.
    EXPECT_THAT(rumbles,
                ElementsAre(Pair(65535, 32768), Pair(65535, 0), Pair(16384, 0), Pair(0, 0)));
}

TEST_F(VirtualController, RumblesOnlyTheControllersTheInputLayerLists) {
    std::vector<SDL_GameController*> listed;
    // The list is captured by reference, so later changes to it are seen at the next Poll. While
    // it is empty nothing is reached, although the pad is open.
    SdlRumbleBackend backend([&] { return listed; });
    backend.Poll();
    backend.Rumble(1.0f, 1.0f, 0.1f);
    EXPECT_EQ(backend.lastReached(), 0);
    EXPECT_TRUE(rumbles.empty());

    // The null entry is skipped and the repeated pad is driven once, so one controller is reached
    // and one pair recorded.
    listed = {pad, nullptr, pad};
    backend.Poll();
    backend.Rumble(1.0f, 1.0f, 0.1f);
    EXPECT_EQ(backend.lastReached(), 1);
    EXPECT_THAT(rumbles, ElementsAre(Pair(65535, 65535)));

    // Closed by the input layer before the next Poll: skipped, never touched.
    SDL_GameControllerClose(pad);  // SDL stops its motors as it closes
    pad = nullptr;
    // Closing may itself record a motor stop, so the count is taken afterwards.
    std::size_t afterClose = rumbles.size();
    backend.Rumble(0.5f, 0.5f, 0.1f);
    EXPECT_EQ(backend.lastReached(), 0);
    EXPECT_EQ(rumbles.size(), afterClose);
}

TEST_F(VirtualController, HapticsPlayThroughTheController) {
    SdlRumbleBackend backend;
    Haptics haptics(backend);
    haptics.Play(HapticType::heavyImpact);
    const HapticStep& step = PredefinedPattern(HapticType::heavyImpact).steps().front();
    // The same scaling and rounding as the backend's, so that the values can be compared exactly.
    auto level = [](float v) { return static_cast<Uint16>(std::lround(v * 65535.0f)); };
    EXPECT_THAT(rumbles, ElementsAre(Pair(level(step.low), level(step.high))));
    EXPECT_GT(step.high, 0.0f);
}

TEST(SdlRumbleBackendTest, DoesNothingWithoutTheControllerSubsystem) {
    // The subsystem is shared by the whole process; if it is still running, the condition under
    // test can't be set up.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0)
        GTEST_SKIP() << "another test left SDL's controllers running";
    SdlRumbleBackend backend;
    backend.Poll();
    backend.Rumble(1.0f, 1.0f, 1.0f);
    backend.Stop();
    EXPECT_EQ(backend.lastReached(), 0);
}

}  // namespace
