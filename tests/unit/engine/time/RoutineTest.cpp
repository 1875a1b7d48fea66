// Timed routines: waits in game time, next frame, end of frame, stop, and stop on deactivation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scene/Engine.h"
#include "engine/time/Time.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

// Entries carry the frame number they were made in, so the tests check when a routine resumed as
// well as in what order.
std::vector<std::string> events;

class Waiter : public Component {
public:
    // The tag is taken by value because the routine outlives the call that starts it; a reference
    // could dangle once it resumes after the wait.
    Routine WaitThenLog(float seconds, std::string tag) {
        events.push_back(tag + ":begin@" + std::to_string(Time::frameCount()));
        co_await WaitSeconds{seconds};
        events.push_back(tag + ":end@" + std::to_string(Time::frameCount()));
    }
    Routine Frames() {
        for (int i = 0; i < 3; ++i) {
            co_await NextFrame{};
            events.push_back("tick@" + std::to_string(Time::frameCount()));
        }
    }
    Routine EndOfFrameTwice() {
        co_await EndOfFrame{};
        events.push_back("eof@" + std::to_string(Time::frameCount()));
        // Waits for the end of the following frame, not the same one again, so the two entries lie
        // one frame apart.
        co_await EndOfFrame{};
        events.push_back("eof@" + std::to_string(Time::frameCount()));
    }
    Routine Throws() {
        // Waiting first makes the exception come out while the engine resumes the routine in a
        // frame, not inside StartRoutine.
        co_await NextFrame{};
        throw std::runtime_error("boom");
    }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        Time::Reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02f);
    }
    Engine engine;
    Scene& scene = engine.scene();
    // Depends on engine and scene being declared above, since members are set up in that order.
    // The object is made before SetUp resets the clock.
    Waiter& w = scene.CreateObject("w").AddComponent<Waiter>();
};

TEST_F(RoutineTest, WaitSecondsUsesGameTime) {
    w.StartRoutine(w.WaitThenLog(0.1f, "a"));  // started before frame 1, at time 0
    w.StartRoutine(w.WaitThenLog(0.0f, "zero"));
    w.StartRoutine(w.WaitThenLog(-1.0f, "neg"));
    EXPECT_THAT(events, ElementsAre("a:begin@0", "zero:begin@0", "neg:begin@0"))
        << "the first step runs at once";
    events.clear();
    Frames(6);
    // 0.1 s is five frames of 0.02 s; waits of zero or less end at the next frame.
    EXPECT_THAT(events, ElementsAre("zero:end@1", "neg:end@1", "a:end@5"));
}

TEST_F(RoutineTest, NextFrameAndEndOfFrame) {
    w.StartRoutine(w.Frames());
    w.StartRoutine(w.EndOfFrameTwice());
    Frames(4);
    // Within a frame the NextFrame routine resumes before the end-of-frame one. The fourth frame
    // adds nothing, as both have finished by then.
    EXPECT_THAT(events, ElementsAre("tick@1", "eof@1", "tick@2", "eof@2", "tick@3"));
}

TEST_F(RoutineTest, StopAndDeactivationEndRoutinesForGood) {
    RoutineHandle h = w.StartRoutine(w.WaitThenLog(0.05f, "stopped"));
    w.StartRoutine(w.WaitThenLog(0.05f, "deactivated"));
    EXPECT_TRUE(h);
    w.StopRoutine(h);
    w.StopRoutine(h);                // twice is harmless
    w.StopRoutine(RoutineHandle{});  // so is an empty handle
    // Only the second routine is left: stopping takes effect at once and does not touch the
    // owner's other routines.
    EXPECT_EQ(scene.runningRoutineCount(), 1u);
    engine.Frame(0.02f);
    w.gameObject().SetActive(false);
    EXPECT_EQ(scene.runningRoutineCount(), 0u);
    w.gameObject().SetActive(true);
    // Ten frames are 0.2 s, well past the 0.05 s waits, so a routine that had survived would have
    // logged its end.
    Frames(10);
    EXPECT_THAT(events, ElementsAre("stopped:begin@0", "deactivated:begin@0"))
        << "reactivation does not restart routines";
}

TEST_F(RoutineTest, DeactivatingAParentStopsChildRoutinesAndInactiveObjectsCannotStart) {
    GameObject& parent = scene.CreateObject("parent");
    // Moved under the parent so that w is switched off only through the hierarchy; its own flag
    // stays set.
    w.transform().SetParent(&parent.transform());
    w.StartRoutine(w.Frames());
    parent.SetActive(false);
    EXPECT_EQ(scene.runningRoutineCount(), 0u);
    // On an inactive object StartRoutine gives back an empty handle, which tests false, and
    // nothing is left running.
    RoutineHandle h = w.StartRoutine(w.Frames());
    EXPECT_FALSE(h);
    Frames(3);
    EXPECT_TRUE(events.empty());
}

TEST_F(RoutineTest, AThrowingRoutineIsLoggedAndEnds) {
    std::vector<std::string> lines;
    engine::Logger::SetSink([&](std::string_view l) { lines.emplace_back(l); });
    engine::Logger::SetEchoToStderr(false);
    w.StartRoutine(w.Throws());
    // The throw comes in the first frame. The second shows that the routine is not resumed again,
    // which would log another line.
    Frames(2);
    // Undone before the local list goes out of scope, because the sink writes into it by
    // reference.
    engine::Logger::SetSink(nullptr);
    engine::Logger::SetEchoToStderr(true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr("boom"));
    EXPECT_EQ(scene.runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutines) {
    w.StartRoutine(w.Frames());
    // Deferred to the end of the next frame, so the routine gets one tick before it is stopped;
    // the other two frames add none.
    Destroy(w.gameObject());
    Frames(3);
    EXPECT_THAT(events, ElementsAre("tick@1")) << "the frame of the Destroy still runs routines";
}

}  // namespace
