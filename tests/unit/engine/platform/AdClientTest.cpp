// The ad client: callbacks only between frames, the local client's countdowns, close button
// and pointer swallowing, the off / nofill modes, and the recording twin.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/platform/LocalAdClient.h"
#include "engine/platform/RecordingAdClient.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/UiDrawList.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Runs the ad clients inside a real Engine and reads the outcome from one shared journal. Ad
// callbacks and the Player component both append to it, so the order of its entries is the order
// in which events and updates happened. A typical test calls Use, shows an ad, sets pointer
// frames, lets the engine run and then compares the journal and the overlay. Use has to come
// before anything touches ads; tests that build their own client on the stack and add it to the
// engine take it out again before it dies.
constexpr int kW = 540, kH = 960;

// Shared by free functions, lambdas and Player, and kept between tests, so each test that reads it
// starts by clearing it.
std::vector<std::string> journal;

// Builds the text the tests compare, for example "rewarded video reward @Continue continuex1". An
// empty placement or error text leaves its part out, and the reward is added for reward events
// alone.
std::string Describe(const AdEvent& e) {
    std::string s = std::string(AdKindName(e.adKind)) + " " + AdEventName(e.kind);
    if (!e.placement.empty()) s += " @" + e.placement;
    if (!e.errorText.empty()) s += ": " + e.errorText;
    if (e.kind == AdEventKind::reward)
        s += " " + e.reward.name + "x" + std::to_string(e.reward.amount);
    return s;
}

AdCallback Recorder() {
    return [](const AdEvent& e) { journal.push_back(Describe(e)); };
}

/// Logs its Update and what the pointer looks like to the game; runs a scripted action on
/// a chosen frame.
class Player : public Component {
public:
    std::function<void()> action;
    // Time::Reset starts the count over, so the first frame after it is number 1.
    std::int64_t actionFrame = 1;
    void Update() override {
        std::string line = "update " + std::to_string(Time::frameCount());
        if (Input::GetMouseButtonDown(0)) line += " down";
        if (Input::GetMouseButton(0)) line += " held";
        if (Input::GetMouseButtonUp(0)) line += " up";
        journal.push_back(line);
        // Runs after the line above is recorded, so whatever the action journals stands behind its
        // own update.
        if (Time::frameCount() == actionFrame && action) action();
    }
};

// Takes the position in screen fractions: (0.5, 0.5) becomes pixel (270, 480). held is the state
// during the frame, while pressed and released mark the frame in which it changes, so a quick tap
// sets both of those and not held.
InputFrame Pointer(float nx, float ny, bool held, bool pressed, bool released) {
    InputFrame f;
    f.pointer = {nx * kW, ny * kH};
    f.pointerHeld = held;
    f.pressed = pressed;
    f.released = released;
    f.screenWidth = kW;
    f.screenHeight = kH;
    return f;
}

InputFrame Idle() {
    return Pointer(0.5f, 0.5f, false, false, false);
}

class LocalAdTest : public ::testing::Test {
protected:
    // The journal, clock, input and draw list are global, so leftovers of one test would reach the
    // next.
    void SetUp() override {
        journal.clear();
        Time::Reset();
        Input::SetFrame(Idle());
        CurrentUiDrawList().Clear();
    }
    void TearDown() override { Input::SetFrame({}); }

    // Call it once per test: the engine is handed a reference to the client, and a second call
    // would destroy the first client while it is still registered.
    void Use(AdMode mode, LocalAdSettings settings = {}) {
        ads = std::make_unique<LocalAdClient>(mode, std::move(settings));
        engine.AddSystem(*ads);
        ads->Start();
        ads->SetBannerCallback(Recorder());
        ads->SetInterstitialCallback(Recorder());
        ads->SetRewardedVideoCallback(Recorder());
    }
    /// Runs frames of `dt` seconds until `seconds` have passed.
    void Run(float seconds, float dt = 0.5f) {
        // The small tolerance keeps rounding in t from adding a frame. Run(4.5f) makes nine frames
        // of 0.5 s.
        for (float t = 0; t < seconds - 1e-4f; t += dt) engine.Frame(dt);
    }
    /// One frame with a tap (press and release) at a point, in screen fractions.
    void TapAt(float nx, float ny) {
        // Press and release fall in the same frame, which lasts 0.02 s and so also moves a
        // countdown on a little. The idle frame set afterwards stops later frames from repeating
        // the tap.
        Input::SetFrame(Pointer(nx, ny, false, true, true));
        engine.Frame(0.02f);
        Input::SetFrame(Idle());
    }
    void TapClose() {
        // closeRect is in screen fractions, as TapAt expects, so the tap lands in the middle of
        // the button at whatever size the screen has.
        const NormRect& r = ads->overlay().closeRect;
        TapAt(r.x + r.width / 2, r.y + r.height / 2);
    }

    Engine engine;
    std::unique_ptr<LocalAdClient> ads;
};

TEST_F(LocalAdTest, CallbacksComeBetweenFramesNeverInsideTheShowCall) {
    Use(AdMode::local);
    auto& player = engine.scene().CreateObject("player").AddComponent<Player>();
    player.action = [&] {
        // The ad is shown from inside an Update. "shown" has to come ahead of "opened", which
        // proves that the show call returned before the callback ran.
        ads->ShowInterstitial("Next");
        journal.push_back("shown");
    };
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("update 1", "shown", "interstitial opened @Next", "update 2"));
}

TEST_F(LocalAdTest, TheCallbackIsTheOneSetWhenTheEventIsDelivered) {
    // The game shows first and registers the callback right after; it must get the answer.
    Use(AdMode::nofill);
    ads->SetInterstitialCallback({});
    // The answer waits in the client until the next frame, so the callback is looked up on
    // delivery: neither the empty one nor "first" gets it.
    ads->ShowInterstitial("No");
    ads->SetInterstitialCallback(
        [](const AdEvent& e) { journal.push_back("first " + Describe(e)); });
    ads->SetInterstitialCallback(
        [](const AdEvent& e) { journal.push_back("newest " + Describe(e)); });
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("newest interstitial error @No: no fill"));
}

TEST_F(LocalAdTest, RewardedVideoPaysWhenItsCountdownEndsThenClosesOnThePlayersPress) {
    LocalAdSettings settings;
    settings.reward = {"continue", 1};
    Use(AdMode::local, settings);
    ads->ShowRewardedVideo("Continue");
    ASSERT_TRUE(ads->overlay().fullScreen);
    EXPECT_EQ(ads->overlay().kind, AdKind::rewardedVideo);
    EXPECT_TRUE(ads->blocksInput());

    // Nine frames use 4.5 of the 5 seconds. The half second left is shown as 1, so the number is
    // rounded up and does not reach 0 before the reward is due.
    Run(4.5f);
    EXPECT_THAT(journal, ElementsAre("rewarded video opened @Continue"));
    EXPECT_FALSE(ads->overlay().closeShown);
    EXPECT_EQ(ads->overlay().secondsShown, 1);
    EXPECT_EQ(ads->overlay().caption, "Reward in 1");

    TapClose();  // the close button is not there yet: nothing happens
    EXPECT_TRUE(ads->overlay().fullScreen);

    // With the 0.02 s of the tap the total is now 5.02 s, just past the end of the countdown.
    Run(0.5f);
    EXPECT_THAT(journal, ElementsAre("rewarded video opened @Continue",
                                     "rewarded video reward @Continue continuex1"));
    EXPECT_TRUE(ads->overlay().closeShown);
    EXPECT_TRUE(ads->overlay().rewardGranted);
    EXPECT_TRUE(ads->overlay().fullScreen);  // paying out does not close it

    // Long enough for a second countdown or an automatic close to show up as a third entry.
    Run(10.0f);  // nothing more happens until the player closes it
    EXPECT_EQ(journal.size(), 2u);
    TapAt(0.5f, 0.5f);  // a press away from the button is ignored
    EXPECT_TRUE(ads->overlay().fullScreen);

    TapClose();
    EXPECT_FALSE(ads->overlay().fullScreen);
    EXPECT_FALSE(ads->blocksInput());
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("rewarded video opened @Continue",
                                     "rewarded video reward @Continue continuex1",
                                     "rewarded video closed @Continue"));
}

TEST_F(LocalAdTest, InterstitialCanBeClosedOnlyAfterItsCountdownAndPaysNothing) {
    Use(AdMode::local);
    ads->ShowInterstitial("Next");
    // The interstitial counts 3 seconds: 2.5 here plus 0.02 for the early tap is not enough, and
    // the 0.5 below takes it to 3.02.
    Run(2.5f);
    EXPECT_FALSE(ads->overlay().closeShown);
    TapClose();
    EXPECT_TRUE(ads->overlay().fullScreen);
    Run(0.5f);
    EXPECT_TRUE(ads->overlay().closeShown);
    EXPECT_EQ(ads->overlay().caption, "Tap X to close");
    TapClose();
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("interstitial opened @Next", "interstitial closed @Next"));
}

TEST_F(LocalAdTest, CountdownRunsOnTheFrameClockGivenEvenWhenGameTimeStands) {
    LocalAdSettings settings;
    // When set, this supplies the seconds for the countdown in place of the engine's frame time.
    // Five frames of 0 therefore still count as 5 s and earn the reward.
    settings.frameSeconds = [] { return 1.0f; };  // the app's wall-clock frame time
    Use(AdMode::local, settings);
    ads->ShowRewardedVideo();
    for (int i = 0; i < 5; ++i) engine.Frame(0.0f);  // the game is paused
    EXPECT_TRUE(ads->overlay().rewardGranted);
    EXPECT_THAT(journal, ElementsAre("rewarded video opened", "rewarded video reward continuex1"));
}

TEST_F(LocalAdTest, BadFrameTimesDoNotRunTheCountdown) {
    Use(AdMode::local);
    ads->ShowInterstitial();
    // NaN needs its own guard: it compares false with everything, so a plain test for dt <= 0
    // would let it through, and one subtraction would make secondsLeft NaN for good.
    for (float dt : {-5.0f, std::nanf(""), 0.0f}) ads->Advance(dt);
    EXPECT_FLOAT_EQ(ads->overlay().secondsLeft, 3.0f);
    EXPECT_FALSE(ads->overlay().closeShown);
}

TEST_F(LocalAdTest, OffAndNofillAnswerEveryShowWithAnErrorAndShowNothing) {
    struct Case {
        AdMode mode;
        const char* text;
    };
    for (Case c : {Case{AdMode::off, "ads are off"}, Case{AdMode::nofill, "no fill"}}) {
        SCOPED_TRACE(AdModeName(c.mode));
        journal.clear();
        LocalAdClient client(c.mode);
        engine.AddSystem(client);
        client.Start();
        client.SetBannerCallback(Recorder());
        client.SetInterstitialCallback(Recorder());
        client.SetRewardedVideoCallback(Recorder());
        // Loading is tried first, so the false answers below come from the mode and not from a
        // missing load.
        client.LoadInterstitial();
        client.LoadRewardedVideo();
        EXPECT_FALSE(client.IsInterstitialReady());
        EXPECT_FALSE(client.IsRewardedVideoReady());
        client.ShowBanner();
        client.ShowInterstitial("Next");
        client.ShowRewardedVideo("Continue");
        EXPECT_FALSE(client.overlay().fullScreen);
        EXPECT_FALSE(client.overlay().banner);
        EXPECT_FALSE(client.blocksInput());
        // The three errors are queued, not delivered from within the show calls. One frame then
        // hands them out in the order of the calls.
        EXPECT_TRUE(journal.empty());
        engine.Frame(0.02f);
        std::string t = c.text;
        EXPECT_THAT(journal, ElementsAre("banner error: " + t, "interstitial error @Next: " + t,
                                         "rewarded video error @Continue: " + t));
        // The client lives for one pass of the loop, while the engine lives on and must not keep a
        // reference to it.
        engine.RemoveSystem(client);
    }
}

TEST_F(LocalAdTest, ShowingBeforeStartOrOverAnotherAdIsAnError) {
    LocalAdClient client(AdMode::local);
    engine.AddSystem(client);
    client.SetRewardedVideoCallback(Recorder());
    client.SetInterstitialCallback(Recorder());
    // Before Start a show fails, yet its error still goes through the queue and arrives with the
    // next frame.
    client.ShowRewardedVideo("Continue");
    EXPECT_FALSE(client.overlay().fullScreen);
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("rewarded video error @Continue: ad client not started"));

    journal.clear();
    client.Start();
    client.ShowRewardedVideo("Continue");
    // The second show is refused and leaves the first ad in place: one "opened", one error, and
    // the overlay still holds the rewarded video.
    client.ShowInterstitial("Next");
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("rewarded video opened @Continue",
                                     "interstitial error @Next: another ad is on screen"));
    EXPECT_EQ(client.overlay().kind, AdKind::rewardedVideo);
    engine.RemoveSystem(client);
}

// This client is not added to the engine, so readiness has to change within the calls themselves,
// without a frame passing.
TEST_F(LocalAdTest, ReadinessFollowsLoadAndShow) {
    LocalAdClient client(AdMode::local);
    client.LoadInterstitial();
    EXPECT_FALSE(client.IsInterstitialReady());  // not started
    client.Start();
    // The load asked for before Start was dropped, not remembered.
    EXPECT_FALSE(client.IsInterstitialReady());
    client.LoadInterstitial();
    client.LoadRewardedVideo();
    EXPECT_TRUE(client.IsInterstitialReady());
    EXPECT_TRUE(client.IsRewardedVideoReady());
    client.ShowInterstitial();
    EXPECT_FALSE(client.IsInterstitialReady());
    EXPECT_FALSE(client.IsRewardedVideoReady());  // cached, but an ad is on screen
}

TEST_F(LocalAdTest, TheGameNeverSeesThePointerWhileAnAdIsUpNorTheRestOfTheClosingPress) {
    Use(AdMode::local);
    auto& player = engine.scene().CreateObject("player").AddComponent<Player>();
    player.action = [&] { ads->ShowInterstitial(); };
    engine.Frame(0.02f);  // frame 1: the ad opens
    Input::SetFrame(Pointer(0.5f, 0.5f, true, true, false));
    engine.Frame(0.02f);  // a press on the ad
    Input::SetFrame(Pointer(0.5f, 0.5f, false, false, true));
    // One long frame brings the total past 3 s, so the button is up and the next press can close
    // the ad.
    engine.Frame(3.0f);  // its release; the countdown runs out
    const NormRect& r = ads->overlay().closeRect;
    float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    // The press closes the ad, not the release. "interstitial closed" stands before "update 4", so
    // the client handles the pointer ahead of the game's Update in the same frame.
    Input::SetFrame(Pointer(cx, cy, true, true, false));
    engine.Frame(0.02f);  // the press that closes it
    EXPECT_FALSE(ads->overlay().fullScreen);
    // The ad is gone, but this press belonged to it. Updates 5 and 6 therefore show neither held
    // nor up; an up without a down could set off something in the game.
    Input::SetFrame(Pointer(cx, cy, true, false, false));
    engine.Frame(0.02f);  // still held
    Input::SetFrame(Pointer(cx, cy, false, false, true));
    engine.Frame(0.02f);  // released
    // A fresh press after the release goes through, which shows that the swallowing ends with the
    // press that began it.
    Input::SetFrame(Pointer(0.5f, 0.5f, true, true, false));
    engine.Frame(0.02f);  // the game's own press again
    EXPECT_THAT(journal, ElementsAre("update 1", "interstitial opened", "update 2", "update 3",
                                     "interstitial closed", "update 4", "update 5", "update 6",
                                     "update 7 down held"));
}

TEST_F(LocalAdTest, AHoldTheGameHadSeenIsEndedWhenAnAdCoversIt) {
    Use(AdMode::local);
    auto& player = engine.scene().CreateObject("player").AddComponent<Player>();
    player.actionFrame = 2;
    player.action = [&] { ads->ShowRewardedVideo(); };
    Input::SetFrame(Pointer(0.5f, 0.5f, true, true, false));
    engine.Frame(0.02f);
    // This pointer frame stays set for three engine frames, so the finger is never lifted. Update
    // 3 still reads "up": the client makes up a release, so the game does not wait for one it
    // would never see.
    Input::SetFrame(Pointer(0.5f, 0.5f, true, false, false));
    engine.Frame(0.02f);  // the ad opens while the player holds
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("update 1 down held", "update 2 held", "rewarded video opened",
                                     "update 3 up", "update 4"));
}

TEST_F(LocalAdTest, PointerIsLeftAloneWhenSwallowingIsOff) {
    LocalAdSettings settings;
    // The press then reaches the game, but blocksInput still says that an ad is up, so a game can
    // decide for itself.
    settings.swallowPointer = false;
    Use(AdMode::local, settings);
    ads->ShowInterstitial();
    Input::SetFrame(Pointer(0.5f, 0.5f, true, true, false));
    engine.Frame(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(ads->blocksInput());
}

TEST_F(LocalAdTest, BannerOpensOnceAndClosesWhenHidden) {
    Use(AdMode::local);
    ads->ShowBanner();
    // The second ShowBanner and the second HideBanner change nothing and must not add an event.
    ads->ShowBanner();
    EXPECT_TRUE(ads->overlay().banner);
    EXPECT_FALSE(ads->blocksInput());
    engine.Frame(0.02f);
    ads->HideBanner();
    ads->HideBanner();
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("banner opened", "banner closed"));
    EXPECT_FALSE(ads->overlay().banner);
}

TEST_F(LocalAdTest, ACallbackThatThrowsOrReplacesItselfDoesNotStopTheOthers) {
    Use(AdMode::local);
    std::vector<std::string> logged;
    // Collects the log in a local vector, so the sink has to be taken off again before the test
    // returns.
    Logger::SetSink([&](std::string_view line) { logged.emplace_back(line); });
    // Throws for both interstitial events. Each must be caught and logged, and later events must
    // still be delivered.
    ads->SetInterstitialCallback([](const AdEvent&) { throw std::runtime_error("boom"); });
    // Takes "opened" and puts another callback in its own place, which then gets "reward". The
    // client has to keep the running one alive until it returns.
    ads->SetRewardedVideoCallback([this](const AdEvent& e) {
        journal.push_back("old " + Describe(e));
        // Replacing the running callback must not pull it from under itself.
        ads->SetRewardedVideoCallback(
            [](const AdEvent& e2) { journal.push_back("new " + Describe(e2)); });
    });
    ads->ShowInterstitial();
    engine.Frame(0.02f);
    Run(3.0f);
    TapClose();
    ads->ShowRewardedVideo();
    engine.Frame(0.02f);
    Run(5.0f);
    Logger::SetSink({});
    EXPECT_THAT(journal,
                ElementsAre("old rewarded video opened", "new rewarded video reward continuex1"));
    EXPECT_THAT(logged,
                testing::Contains(HasSubstr("interstitial callback failed on opened: boom")));
    EXPECT_THAT(logged,
                testing::Contains(HasSubstr("interstitial callback failed on closed: boom")));
}

TEST_F(LocalAdTest, DrawsTheAdOverTheUiWithTheCloseButtonOnlyOnceItCounts) {
    Use(AdMode::local);
    engine.Frame(0.02f);
    EXPECT_TRUE(CurrentUiDrawList().quads.empty());

    // Looks for a quad whose left, top and width match closeRect once that is scaled to pixels.
    // The tolerance of 0.01 pixel covers float rounding.
    auto hasCloseButton = [&] {
        const NormRect& r = ads->overlay().closeRect;
        for (const UiQuad& q : CurrentUiDrawList().quads)
            if (std::abs(q.rect.x - r.x * kW) < 0.01f && std::abs(q.rect.y - r.y * kH) < 0.01f &&
                std::abs(q.rect.width - r.width * kW) < 0.01f)
                return true;
        return false;
    };
    ads->ShowInterstitial();
    // Cleared before the frame under test, so that quads from earlier frames cannot satisfy the
    // checks.
    CurrentUiDrawList().Clear();
    engine.Frame(0.5f);
    ASSERT_FALSE(CurrentUiDrawList().quads.empty());
    // The first quad in the list covers the whole screen, 540 by 960, and the rest of the ad comes
    // after it.
    const ScreenRect& backdrop = CurrentUiDrawList().quads.front().rect;
    EXPECT_EQ(backdrop.width, static_cast<float>(kW));
    EXPECT_EQ(backdrop.height, static_cast<float>(kH));
    EXPECT_FALSE(hasCloseButton());

    Run(3.0f);
    CurrentUiDrawList().Clear();
    engine.Frame(0.02f);
    EXPECT_TRUE(hasCloseButton());
}

// This client runs no countdown and opens nothing by itself: show calls are written down, and
// events come from Fire and FireReward. It does without the fixture, so it resets the journal and
// the clock here.
TEST(RecordingAdClientTest, RecordsCallsAndDeliversFiredEventsAtTheNextFrame) {
    journal.clear();
    Time::Reset();
    Engine engine;
    RecordingAdClient ads;
    engine.AddSystem(ads);
    ads.Start({"key", true});
    ads.ShowInterstitial("Next");
    ads.ShowRewardedVideo();
    // Set after the show calls and before the events are fired. It does not appear in the call
    // list checked below, which holds just Start and the two shows.
    ads.SetRewardedVideoCallback(Recorder());
    ads.Fire(AdKind::rewardedVideo, AdEventKind::opened);
    ads.FireReward({"coins", 5});
    ads.Fire(AdKind::rewardedVideo, AdEventKind::error, "timeout");
    EXPECT_TRUE(journal.empty());
    // Fired events pile up until a frame passes, then arrive in the order they were fired.
    EXPECT_EQ(ads.pendingCount(), 3u);
    engine.Frame(0.02f);
    EXPECT_THAT(journal, ElementsAre("rewarded video opened", "rewarded video reward coinsx5",
                                     "rewarded video error: timeout"));
    EXPECT_THAT(ads.calls(), ElementsAre(AdCall{"Start", ""}, AdCall{"ShowInterstitial", "Next"},
                                         AdCall{"ShowRewardedVideo", ""}));
    EXPECT_EQ(ads.CountOf("ShowInterstitial"), 1);
    EXPECT_EQ(ads.lastSettings().appKey, "key");
}

TEST(AdModeTest, ParsesTheCommandLineNames) {
    EXPECT_EQ(ParseAdMode("local"), AdMode::local);
    EXPECT_EQ(ParseAdMode("off"), AdMode::off);
    EXPECT_EQ(ParseAdMode("nofill"), AdMode::nofill);
    // Names must match exactly, including case and spelling; anything else gives an empty result
    // and not a default mode.
    for (const char* bad : {"", "Local", "no-fill", "on"}) EXPECT_FALSE(ParseAdMode(bad)) << bad;
}

}  // namespace
