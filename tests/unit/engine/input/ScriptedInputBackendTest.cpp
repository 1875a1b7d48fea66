// The scripted backend driven by a replay through the engine's frame loop: events fire in the
// first frame whose game time reaches them, fractions become pixels, nothing is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"

using namespace engine;

namespace {

// One visible effect of the input: the frame it showed up in, what it was, and the pointer
// position in pixels, which stays zero for keys.
struct Happening {
    std::int64_t frame;
    std::string what;
    Vec2 at;
    // Lets whole lists be compared at once. Positions are compared exactly, so the expected values
    // must be free of rounding.
    bool operator==(const Happening&) const = default;
};

// GoogleTest uses this to print readable entries when two lists differ.
std::ostream& operator<<(std::ostream& os, const Happening& h) {
    return os << "{frame " << h.frame << " " << h.what << " (" << h.at.x << ", " << h.at.y << ")}";
}

class ScriptedInputBackendTest : public ::testing::Test {
protected:
    // Time and Input are shared by the whole process. Resetting both makes the first frame of each
    // test number 1 and keeps a press from an earlier test out of it.
    void SetUp() override {
        Time::Reset();
        Input::SetFrame({});
        engine.AddSystem(system);
    }
    void TearDown() override { Input::SetFrame({}); }

    /// Runs `frames` frames of 0.02 s and lists the frames in which something happened.
    std::vector<Happening> Run(int frames) {
        std::vector<Happening> out;
        for (int i = 0; i < frames; ++i) {
            engine.Frame(0.02f);
            // Read after the frame has run, so it is that frame's own number. It goes on counting
            // over several Run calls in one test.
            std::int64_t n = Time::frameCount();
            // Within a frame the list has presses first, then releases, then keys; expected lists
            // must keep that order.
            if (Input::GetMouseButtonDown(0)) out.push_back({n, "pressed", Input::mousePosition()});
            if (Input::GetMouseButtonUp(0)) out.push_back({n, "released", Input::mousePosition()});
            for (Key k : Input::frame().keysDown) out.push_back({n, "key " + KeyName(k), {}});
        }
        return out;
    }

    Replay Parse(const std::string& text) {
        std::string error;
        auto r = ParseReplay(text, "test.json", error);
        // Not an ASSERT, which cannot be used in a function that returns a value. A bad text
        // therefore records a failure and gives an empty replay.
        EXPECT_TRUE(r) << error;
        return r ? *r : Replay{};
    }

    ScriptedInputBackend script;
    // The order of these members matters: system takes the address of script, and engine, declared
    // last, is destroyed before both.
    InputSystem system{&script};
    Engine engine;
};

TEST_F(ScriptedInputBackendTest, ReplayEventsFireInTheFirstFrameThatReachesTheirTime) {
    script.SetReplay(Parse(R"({"events": [
        {"t": 0, "type": "key", "key": "A"},
        {"t": 0.5, "type": "down", "x": 0.5, "y": 0.4},
        {"t": 0.51, "type": "move", "x": 0.25, "y": 0.5},
        {"t": 1.0, "type": "up", "x": 0.25, "y": 0.5},
        {"t": 1.001, "type": "key", "key": "N"},
        {"t": 2.0, "type": "down", "x": 1, "y": 1},
        {"t": 2.0, "type": "up", "x": 0, "y": 0}
    ]})"));
    EXPECT_EQ(script.replayEventsLeft(), 7u);
    // Frame n covers game time up to n * 0.02 s: t = 0.5 is frame 25, 1.001 is frame 51,
    // and a down and an up at the same time take two frames.
    std::vector<Happening> expected = {
        {1, "key A", {}},  {25, "pressed", {270, 384}},  {50, "released", {135, 480}},
        {51, "key N", {}}, {100, "pressed", {540, 960}}, {101, "released", {0, 0}},
    };
    // 0.02f is slightly below 0.02, yet an event on an exact multiple must not slip a frame. The
    // move at 0.51 makes no entry of its own.
    EXPECT_EQ(Run(120), expected);
    EXPECT_TRUE(script.replayFinished());
}

TEST_F(ScriptedInputBackendTest, PositionsUseTheScreenSizeWhenTheEventFires) {
    script.SetReplay(Parse(R"({"events": [{"t": 0.1, "type": "down", "x": 0.5, "y": 0.25}]})"));
    Run(2);
    script.SetScreenSize(1080, 1920);
    // Frames 3 to 12 run here, and 0.1 s is frame 5. With the new size the position is 0.5 * 1080
    // = 540 and 0.25 * 1920 = 480; the old size would give 270 and 240.
    EXPECT_EQ(Run(10), (std::vector<Happening>{{5, "pressed", {540, 480}}}));
    EXPECT_EQ(Input::screenWidth(), 1080);
    EXPECT_EQ(Input::screenHeight(), 1920);
}

TEST_F(ScriptedInputBackendTest, HeadlessDefaultsAndTheDirectTestApi) {
    Run(1);
    EXPECT_EQ(Input::screenWidth(), 540);
    EXPECT_EQ(Input::screenHeight(), 960);
    script.Down(0.5f, 0.5f);
    script.Up(0.5f, 0.1f);
    script.KeyPress(Key::escape);
    // All three calls come before frame 2. The press and the key share that frame, while the
    // release waits for frame 3 so that both edges can be seen.
    EXPECT_EQ(Run(3),
              (std::vector<Happening>{
                  {2, "pressed", {270, 480}}, {2, "key Escape", {}}, {3, "released", {270, 96}}}));
    script.Type("42");
    Run(1);
    EXPECT_EQ(Input::inputString(), "42");
}

TEST_F(ScriptedInputBackendTest, AReplayDownWhileDownDoesNotPressAgain) {
    script.SetReplay(Parse(R"({"events": [
        {"t": 0.02, "type": "down", "x": 0.1, "y": 0.5},
        {"t": 0.04, "type": "down", "x": 0.2, "y": 0.5},
        {"t": 0.06, "type": "up", "x": 0.3, "y": 0.5},
        {"t": 0.08, "type": "up", "x": 0.4, "y": 0.5}
    ]})"));
    EXPECT_EQ(Run(6),
              (std::vector<Happening>{{1, "pressed", {54, 480}}, {3, "released", {162, 480}}}));
    // The second up causes no release but still moves the pointer: 0.4 * 540 = 216.
    EXPECT_EQ(Input::mousePosition(), (Vec2{216, 480}));
}

}  // namespace
