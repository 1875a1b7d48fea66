// The haptics library: how patterns are built, when their steps reach the device, and the
// continuous haptic on its own thread or, without one, sent from the frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "engine/platform/Haptics.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"

using namespace engine;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

namespace {

// The tests build patterns and compare their steps, then play them and compare the calls that
// reach a recording device. Pattern playback runs on a clock that moves only with Advance or an
// engine frame, so those tests are exact and need no waiting. The continuous haptic runs on real
// time, sent from its own thread or, in thread-free mode, from inside the calls and from
// BeginFrame. Tests with the thread therefore wait for a condition on the recorded calls, and
// sleep only to show that nothing more arrives. A pattern holds the continuous haptic back until
// it ends, which ties the two halves together.
MATCHER_P4(Step, time, duration, low, high, "") {
    return std::abs(arg.time - time) < 1e-5 && std::abs(arg.duration - duration) < 1e-5 &&
           std::abs(arg.low - low) < 1e-5 && std::abs(arg.high - high) < 1e-5;
}

// The argument order differs from Step: the duration comes last here and second there. The
// tolerance is wider because the recorded times are sums of many frame steps. A stop is refused,
// so it can't pass for a rumble at level zero.
MATCHER_P4(Call, time, low, high, duration, "") {
    return !arg.stop && std::abs(arg.time - time) < 1e-4 && std::abs(arg.low - low) < 1e-4 &&
           std::abs(arg.high - high) < 1e-4 && std::abs(arg.duration - duration) < 1e-4;
}

MATCHER(IsStop, "") {
    return arg.stop;
}

TEST(HapticPatternTest, RumbleLevelsSplitIntensityBetweenTheMotorsBySharpness) {
    struct Case {
        float intensity, sharpness, low, high;
    };
    // The expected values fit low = intensity * min(1, 2 * (1 - sharpness)) and high = intensity *
    // min(1, 2 * sharpness). For 0.6 and 0.2 that is 0.6 * min(1, 1.6) = 0.6 and 0.6 * 0.4 = 0.24.
    // Inputs outside 0 to 1 are clamped first, so 2 and -1 act as 1 and 0, and an intensity that
    // is not a number gives silence.
    const Case cases[] = {
        {1, 0, 1, 0},
        {1, 0.5f, 1, 1},
        {1, 1, 0, 1},
        {0.6f, 0.2f, 0.6f, 0.24f},
        {0.5f, 0.75f, 0.25f, 0.5f},
        {2, -1, 1, 0},
        {std::nanf(""), 0.5f, 0, 0},
        {0, 0.5f, 0, 0},
    };
    for (const Case& c : cases) {
        auto [low, high] = RumbleLevels(c.intensity, c.sharpness);
        EXPECT_NEAR(low, c.low, 1e-6) << c.intensity << " " << c.sharpness;
        EXPECT_NEAR(high, c.high, 1e-6) << c.intensity << " " << c.sharpness;
    }
}

TEST(HapticPatternTest, OverlappingSegmentsCombineToTheStrongerLevelOfEachMotor) {
    // A long dull rumble with a crisp tap on top, given out of order.
    HapticPattern p = HapticPattern::FromSegments({
        {0.10f, 0.10f, 1.0f, 1.0f},  // high motor only
        {0.00f, 0.40f, 0.5f, 0.0f},  // low motor only
    });
    // The starts and ends cut the time at 0, 0.1, 0.2 and 0.4, and each piece takes the higher
    // level per motor. The low motor holds 0.5 throughout, while the high one runs only in the
    // middle piece.
    EXPECT_THAT(p.steps(), ElementsAre(Step(0.0, 0.1, 0.5f, 0.0f), Step(0.1, 0.1, 0.5f, 1.0f),
                                       Step(0.2, 0.2, 0.5f, 0.0f)));
    EXPECT_NEAR(p.length(), 0.4, 1e-6);
}

TEST(HapticPatternTest, WaveformsBecomeConsecutiveStepsWithSilenceLeftOut) {
    // A single amplitude drives both motors. The last two entries share 51 / 255 = 0.2, so they
    // merge into one step of 120 + 60 = 180 ms, starting after 0 + 80 + 40 = 120 ms.
    HapticPattern vib = HapticPattern::FromWaveform({0, 80, 40, 120, 60}, {0, 255, 0, 51, 51});
    EXPECT_THAT(vib.steps(),
                ElementsAre(Step(0.0, 0.08, 1.0f, 1.0f), Step(0.12, 0.18, 0.2f, 0.2f)));

    // An entry counts as silence only when both motors are at 0. The middle 50 ms qualifies, so
    // the next step starts at 0.15.
    HapticPattern rumble = HapticPattern::FromRumble({100, 50, 100}, {255, 0, 0}, {0, 0, 255});
    EXPECT_THAT(rumble.steps(),
                ElementsAre(Step(0.0, 0.1, 1.0f, 0.0f), Step(0.15, 0.1, 0.0f, 1.0f)));

    // Out-of-range values are clamped; mismatched lists play as far as both go.
    HapticPattern odd = HapticPattern::FromRumble({-5, 100, 100}, {999, 999, 0}, {0, -3});
    EXPECT_THAT(odd.steps(), ElementsAre(Step(0.0, 0.1, 1.0f, 0.0f)));
}

TEST(HapticPatternTest, EveryPredefinedTypeButNoneIsAShortTap) {
    // The loop relies on none being the last enumerator and on the values running from 0 without
    // gaps; a type added after none would go unchecked.
    for (int i = 0; i <= static_cast<int>(HapticType::none); ++i) {
        auto type = static_cast<HapticType>(i);
        SCOPED_TRACE(HapticTypeName(type));
        const HapticPattern& p = PredefinedPattern(type);
        if (type == HapticType::none) {
            EXPECT_TRUE(p.empty());
            continue;
        }
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(p.steps().front().time, 0.0);  // starts at once
        EXPECT_LT(p.length(), 0.5);
        for (const HapticStep& s : p.steps()) EXPECT_GE(s.duration, 0.02 - 1e-6);
    }
}

/// Haptics driven by hand, recording against its own pattern clock.
struct PatternRig {
    // The device is declared before the haptics that refer to it, so it is also destroyed after
    // them.
    RecordingHapticsBackend device;
    Haptics haptics{device};
    PatternRig() {
        // Calls are stamped with the pattern clock, not real time, so expected times can be
        // written as plain numbers. The lambda keeps this, so a rig has to stay where it was
        // built.
        device.SetClock([this] { return haptics.playbackTime(); });
    }
    void Run(double seconds, float dt) {
        // Rounding matters: 0.3 / 0.1f comes out just under 3, because 0.1f is slightly more than
        // 0.1, and truncating would lose a frame.
        int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) haptics.Advance(dt);
    }
};

// Each tap has its own motor mix, so it can be told apart in the recorded calls: both at 1, then
// low at 0.5, then high at 0.5. The last one ends at 0.4 s.
const HapticPattern kThreeTaps = HapticPattern::FromSegments({
    {0.00f, 0.05f, 1.0f, 0.5f},
    {0.10f, 0.05f, 0.5f, 0.0f},
    {0.30f, 0.10f, 0.5f, 1.0f},
});

TEST(HapticsPatternPlaybackTest, StepsReachTheDeviceInOrderAtTheirTimes) {
    PatternRig rig;
    rig.haptics.PlayPattern(kThreeTaps);
    EXPECT_EQ(rig.device.calls().size(), 1u);  // the first step goes out inside the call
    EXPECT_TRUE(rig.haptics.isPatternPlaying());
    rig.Run(0.5, 0.01f);
    // Each step is one call carrying its own duration. The gaps send no stop, since the rumble
    // runs out by itself.
    EXPECT_THAT(rig.device.calls(),
                ElementsAre(Call(0.0, 1.0f, 1.0f, 0.05f), Call(0.1, 0.5f, 0.0f, 0.05f),
                            Call(0.3, 0.0f, 0.5f, 0.10f)));
    EXPECT_FALSE(rig.haptics.isPatternPlaying());
}

TEST(HapticsPatternPlaybackTest, LateStepsAreShortenedToEndOnTimeAndMissedOnesDropped) {
    PatternRig rig;
    rig.haptics.PlayPattern(kThreeTaps);
    // The tap spans 0.10 to 0.15, so at 0.12 only 0.03 s of it is left to send. The next frame
    // lands on 0.40, exactly where the third tap ends.
    rig.haptics.Advance(0.12f);  // 20 ms into the second tap
    rig.haptics.Advance(0.28f);  // a long frame jumps over the whole third tap
    EXPECT_THAT(rig.device.calls(),
                ElementsAre(Call(0.0, 1.0f, 1.0f, 0.05f), Call(0.12, 0.5f, 0.0f, 0.03f)));
    EXPECT_FALSE(rig.haptics.isPatternPlaying());
}

TEST(HapticsPatternPlaybackTest, ANewPatternReplacesTheOnePlaying) {
    PatternRig rig;
    rig.haptics.PlayPattern(kThreeTaps);
    // At 0.2 the first two taps are out and the third, due at 0.3, is still pending; the
    // replacement must drop it.
    rig.Run(0.2, 0.01f);
    rig.haptics.Play(HapticType::heavyImpact);
    rig.Run(0.5, 0.01f);
    auto calls = rig.device.calls();
    ASSERT_EQ(calls.size(), 3u);  // two taps of the first pattern, then the impact only
    const HapticStep& heavy = PredefinedPattern(HapticType::heavyImpact).steps().front();
    // The clock isn't restarted by a new pattern: its steps are placed from the current playback
    // time, here 0.2.
    EXPECT_THAT(calls[2], Call(0.2, heavy.low, heavy.high, heavy.duration));

    rig.device.Clear();
    rig.haptics.Play(HapticType::none);
    rig.haptics.PlayPattern(HapticPattern{});  // nothing was playing: nothing to stop
    EXPECT_TRUE(rig.device.calls().empty());
}

TEST(HapticsPatternPlaybackTest, APredefinedHapticKeptOffTheRumblePlaysNothingAndCutsNothing) {
    PatternRig rig;
    // This device doesn't report itself as phone haptics, so a haptic kept off the rumble has
    // nowhere to play.
    rig.haptics.Play(HapticType::heavyImpact, /*onRumble=*/false);
    EXPECT_TRUE(rig.device.calls().empty());
    EXPECT_FALSE(rig.haptics.isPatternPlaying());

    rig.haptics.PlayPattern(kThreeTaps);
    rig.Run(0.2, 0.01f);
    // The call comes between the second and third tap, where replacing the pattern would lose the
    // third.
    rig.haptics.Play(HapticType::heavyImpact, /*onRumble=*/false);
    rig.Run(0.5, 0.01f);
    EXPECT_THAT(rig.device.calls(),  // the three taps of the pattern, untouched
                ElementsAre(Call(0.0, 1.0f, 1.0f, 0.05f), Call(0.1, 0.5f, 0.0f, 0.05f),
                            Call(0.3, 0.0f, 0.5f, 0.10f)));
}

// A phone's own vibration (the browser's) also plays the taps that a rumble leaves out.
TEST(HapticsPatternPlaybackTest, APhonesOwnVibrationPlaysThePredefinedHapticsMeantForIt) {
    struct PhoneVibration final : HapticsBackend {
        int rumbles = 0;
        void Rumble(float, float, float) override { ++rumbles; }
        void Stop() override {}
        bool isPhoneHaptics() const override { return true; }
    } phone;
    Haptics haptics(phone, HapticsSettings{.frameSeconds = [] { return 0.0f; }});
    haptics.Play(HapticType::heavyImpact, /*onRumble=*/false);
    // The count is left open, as the number of steps in the predefined pattern is not what is
    // tested.
    EXPECT_GE(phone.rumbles, 1);
    EXPECT_TRUE(haptics.isPatternPlaying());
}

TEST(HapticsPatternPlaybackTest, APatternThatOpensWithSilenceCutsWhatPlayed) {
    PatternRig rig;
    rig.haptics.PlayPattern(HapticPattern::FromSegments({{0, 1.0f, 1, 0.5f}}));
    rig.haptics.Advance(0.1f);
    // The first rumble was sent with a full second to run. As the new pattern is silent for its
    // first 0.2 s, only an explicit stop can end the old one; the new step then falls at 0.1 + 0.2
    // = 0.3.
    rig.haptics.PlayPattern(HapticPattern::FromSegments({{0.2f, 0.1f, 1, 0.5f}}));
    rig.Run(0.3, 0.1f);
    EXPECT_THAT(rig.device.calls(),
                ElementsAre(Call(0.0, 1, 1, 1.0f), IsStop(), Call(0.3, 1, 1, 0.1f)));
}

TEST(HapticsPatternPlaybackTest, TheEngineFrameAdvancesPlaybackAndPollsTheDevice) {
    // Time is shared between tests, so it is reset before the engine runs its frames.
    Time::Reset();
    Engine engine;
    PatternRig rig;
    engine.AddSystem(rig.haptics);
    rig.haptics.PlayPattern(kThreeTaps);
    // 25 frames of 0.02 s make 0.5 s, past the end of the pattern at 0.4. The device is polled
    // once in each.
    for (int i = 0; i < 25; ++i) engine.Frame(0.02f);
    EXPECT_EQ(rig.device.calls().size(), 3u);
    EXPECT_EQ(rig.device.pollCount(), 25);
    EXPECT_NEAR(rig.haptics.playbackTime(), 0.5, 1e-5);
    // The rig is declared after the engine and so destroyed first; it has to be taken out while it
    // still exists.
    engine.RemoveSystem(rig.haptics);
}

// --- the continuous haptic --------------------------------------------------------------------

constexpr auto kWait = 5s;  // generous: only reached when something is broken

HapticsSettings FastRefresh() {
    HapticsSettings s;
    // Each send lasts 30 ms and the next follows after 20 ms, so they overlap by 10 ms and leave
    // no gap. If the sends cease, the motors fall silent soon after.
    s.continuousRefresh = 0.02;
    s.continuousWindow = 0.03;
    return s;
}

auto LastIs(float low, float high) {
    // Only the last call is looked at, since how many repeats came before depends on thread
    // scheduling. The levels are captured by value, as the predicate outlives this function's
    // arguments.
    return [=](const std::vector<HapticsCall>& c) {
        return !c.empty() && !c.back().stop && std::abs(c.back().low - low) < 1e-5f &&
               std::abs(c.back().high - high) < 1e-5f;
    };
}

auto CountAtLeast(std::size_t n) {
    return [=](const std::vector<HapticsCall>& c) { return c.size() >= n; };
}

TEST(ContinuousHapticsTest, StartsUpdatesAndStopsOnItsThread) {
    RecordingHapticsBackend device;
    Haptics haptics(device, FastRefresh());
    haptics.PlayContinuous(0.6f, 0.2f, 10.0f);
    EXPECT_TRUE(haptics.isContinuousPlaying());
    ASSERT_TRUE(device.WaitFor(LastIs(0.6f, 0.24f), kWait));
    // It keeps being sent again, each send short.
    ASSERT_TRUE(device.WaitFor(CountAtLeast(3), kWait));
    // The requested 10 s never goes to the device in one piece: each send is limited to the
    // window.
    for (const HapticsCall& c : device.calls()) EXPECT_LE(c.duration, 0.03f + 1e-6f);

    haptics.UpdateContinuous(1.0f, 1.0f);
    ASSERT_TRUE(device.WaitFor(LastIs(0.0f, 1.0f), kWait));

    haptics.StopContinuous();
    EXPECT_FALSE(haptics.isContinuousPlaying());
    // StopContinuous returns only after its stop is recorded, so this copy must already end with
    // it, and the count must not grow afterwards.
    auto atStop = device.calls();
    ASSERT_FALSE(atStop.empty());
    EXPECT_TRUE(atStop.back().stop);
    std::this_thread::sleep_for(100ms);  // five refresh periods
    EXPECT_EQ(device.calls().size(), atStop.size());

    haptics.UpdateContinuous(0.5f, 0.5f);  // nothing runs: nothing happens
    haptics.StopContinuous();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(device.calls().size(), atStop.size());

    haptics.PlayContinuous(0.5f, 0.5f, 10.0f);  // the same thread picks it up again
    ASSERT_TRUE(device.WaitFor(LastIs(0.5f, 0.5f), kWait));
}

TEST(ContinuousHapticsTest, EndsByItselfWhenItsDurationIsOver) {
    RecordingHapticsBackend device;
    Haptics haptics(device, FastRefresh());
    haptics.PlayContinuous(1.0f, 0.5f, 0.1f);
    ASSERT_TRUE(device.WaitFor([](const auto& c) { return !c.empty() && c.back().stop; }, kWait));
    // Once the stop can be seen on the device, the playing flag must already be down.
    EXPECT_FALSE(haptics.isContinuousPlaying());
    auto calls = device.calls();
    double first = calls.front().time, last = calls.back().time;
    // The 10 ms of slack allows for timing differences between the requested duration and the
    // recorded times.
    EXPECT_GE(last - first, 0.1 - 0.01);
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_FALSE(calls[i].stop);
}

TEST(ContinuousHapticsTest, OddDurationsAreClampedOrStopIt) {
    RecordingHapticsBackend device;
    Haptics haptics(device, FastRefresh());
    haptics.PlayContinuous(1.0f, 0.5f, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(haptics.isContinuousPlaying());
    ASSERT_TRUE(device.WaitFor(LastIs(1.0f, 1.0f), kWait));
    // Not a number stops the haptic that is running. The negative duration below comes when
    // nothing runs and must not start one.
    haptics.PlayContinuous(1.0f, 0.5f, std::nanf(""));
    EXPECT_FALSE(haptics.isContinuousPlaying());
    haptics.PlayContinuous(1.0f, 0.5f, -1.0f);
    EXPECT_FALSE(haptics.isContinuousPlaying());
}

TEST(ContinuousHapticsTest, APatternTakesOverAndTheContinuousHapticResumesAfterIt) {
    RecordingHapticsBackend device;
    Haptics haptics(device, FastRefresh());
    haptics.PlayContinuous(0.5f, 0.0f, 10.0f);
    ASSERT_TRUE(device.WaitFor(LastIs(0.5f, 0.0f), kWait));

    haptics.PlayPattern(HapticPattern::FromSegments({{0, 0.1f, 1.0f, 1.0f}}));
    // The pattern's first step goes out inside PlayPattern, so any later growth of this count
    // would come from the continuous thread breaking in.
    std::size_t atPattern = device.calls().size();
    std::this_thread::sleep_for(100ms);  // the pattern's clock stands: it is still playing
    auto during = device.calls();
    ASSERT_EQ(during.size(), atPattern);
    EXPECT_TRUE(LastIs(0.0f, 1.0f)(during));

    haptics.Advance(0.1f);  // the pattern ends
    EXPECT_FALSE(haptics.isPatternPlaying());
    // The last call so far was the pattern's, high motor only, so a match here has to be a new
    // send by the thread.
    ASSERT_TRUE(device.WaitFor(LastIs(0.5f, 0.0f), kWait));
    // Stop ends the continuous haptic as well as a pattern.
    haptics.Stop();
    EXPECT_FALSE(haptics.isContinuousPlaying());
    EXPECT_TRUE(device.calls().back().stop);
}

TEST(ContinuousHapticsTest, DestroyingWhileItRunsJoinsAndSilencesTheDevice) {
    RecordingHapticsBackend device;
    {
        Haptics haptics(device, FastRefresh());
        haptics.PlayContinuous(1.0f, 0.5f, 10.0f);
        // Waiting for a second send makes sure the thread is in the middle of its work when the
        // scope ends. The device lives outside the scope, so its calls can be read after the
        // destructor.
        ASSERT_TRUE(device.WaitFor(CountAtLeast(2), kWait));
    }
    auto calls = device.calls();
    EXPECT_TRUE(calls.back().stop);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(device.calls().size(), calls.size());
}

TEST(ContinuousHapticsTest, NothingContinuousReachesTheDeviceOnceStopReturns) {
    // Start, change and stop as fast as the main thread can while the thread sends.
    RecordingHapticsBackend device;
    HapticsSettings s;
    s.continuousRefresh = 0.005;
    s.continuousWindow = 0.005;
    Haptics haptics(device, s);
    for (int i = 0; i < 300; ++i) {
        haptics.PlayContinuous(0.9f, 0.5f, 5.0f);
        // A pause in every third round gives the thread time to send in between; the other rounds
        // race straight through. Combined with the alternating stop below, both ways of stopping
        // meet both timings.
        if (i % 3 == 0) std::this_thread::sleep_for(1ms);
        haptics.UpdateContinuous(0.3f, 0.5f);
        if (i % 2 == 0)
            haptics.StopContinuous();
        else
            haptics.Stop();
        auto calls = device.calls();
        ASSERT_FALSE(calls.empty());
        // A send that slipped out after the stop would be the last entry, so checking the last
        // call is enough.
        ASSERT_TRUE(calls.back().stop) << "iteration " << i;
    }
    std::this_thread::sleep_for(30ms);
    EXPECT_TRUE(device.calls().back().stop);
}

// Without a thread (the browser build): each change goes out inside the call, and the
// refreshes and the end come with the frames, never between them.
TEST(ContinuousHapticsTest, ThreadFreeItIsSentInsideTheCallsAndAgainFromTheFrames) {
    RecordingHapticsBackend device;
    HapticsSettings s = FastRefresh();
    s.threadFree = true;
    s.frameSeconds = [] { return 0.0f; };
    Haptics haptics(device, s);
    haptics.PlayContinuous(0.6f, 0.2f, 0.2f);
    ASSERT_EQ(device.calls().size(), 1u) << "sent at once";
    EXPECT_TRUE(LastIs(0.6f, 0.24f)(device.calls()));

    // Real time passes the 20 ms refresh, yet without a thread nothing can be sent until
    // BeginFrame runs.
    std::this_thread::sleep_for(50ms);  // past the refresh, but no frame came
    EXPECT_EQ(device.calls().size(), 1u);
    haptics.BeginFrame();
    ASSERT_EQ(device.calls().size(), 2u) << "the frame sends it again";
    haptics.BeginFrame();
    EXPECT_EQ(device.calls().size(), 2u) << "not again before the next refresh";

    // A change doesn't wait for the next refresh or frame; it is sent inside the call.
    haptics.UpdateContinuous(1.0f, 1.0f);
    EXPECT_TRUE(LastIs(0.0f, 1.0f)(device.calls()));

    // With the 50 ms above, this goes past the 0.2 s duration. The flag stays up until BeginFrame
    // notices the end and sends the stop.
    std::this_thread::sleep_for(200ms);  // past its end
    EXPECT_TRUE(haptics.isContinuousPlaying()) << "it ends with a frame";
    haptics.BeginFrame();
    EXPECT_FALSE(haptics.isContinuousPlaying());
    ASSERT_FALSE(device.calls().empty());
    EXPECT_TRUE(device.calls().back().stop);
}

}  // namespace
