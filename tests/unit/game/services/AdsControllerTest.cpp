// The ads controller: client start-up once per process, interstitial pacing across scene
// reloads, the rewarded continue, what every ad callback mutes, reports and logs, and
// callbacks that arrive after their controller's scene is gone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/log/Log.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/HapticsBackend.h"
#include "engine/platform/RecordingAdClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/services/AdsController.h"
#include "game/services/InitChecker.h"
#include "game/services/Services.h"
#include "game/services/VibrationController.h"
#include "game/ui/UserInterface.h"

using engine::AdEventKind;
using engine::AdKind;
using engine::AnalyticsAdAction;
using engine::AnalyticsAdType;
using engine::AnalyticsRecord;
using game::AdsController;
using game::InitChecker;
using game::Services;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The tests run an AdsController in a small registered scene against recording ad, analytics and
// haptics clients. ads.Fire queues an event, and the controller's callback sees it once Deliver
// hands it on, so checks of mutes, reports and log lines come after Deliver. InitChecker's flag
// and count, the Services pointers and the static `ins` pointers outlive a scene, which lets
// LoadLevel show what carries over from one level to the next. SetUp and TearDown reset that state
// so that one test cannot affect another.
constexpr const char* kTag = "[RecordingAds] ";

// Builds the record expected for a rewarded video. Its placement is fixed, because ShowVideoReward
// takes none from its caller.
AnalyticsRecord Rewarded(AnalyticsAdAction action) {
    return AnalyticsRecord::Ad(action, AnalyticsAdType::rewardedVideo, "recording", "Continue");
}
// Builds the record expected for an interstitial, whose placement is the text given to
// ShowInterstitial.
AnalyticsRecord Interstitial(AnalyticsAdAction action, const std::string& placement) {
    return AnalyticsRecord::Ad(action, AnalyticsAdType::interstitial, "recording", placement);
}

class AdsControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        InitChecker::initFinished = false;
        InitChecker::watched = 0;
        engine::PlayerPrefs::Install(&store);
        Services::ads = &ads;
        Services::analytics = &analytics;
        game::VibrationController::haptics = &haptics;
        engine.AddSystem(ads);
        // The sink captures the fixture and writes into `logs`, so it must be removed before the
        // fixture is destroyed; TearDown does that first.
        engine::Logger::SetSink([this](std::string_view line) { logs.emplace_back(line); });
        engine::Logger::SetEchoToStderr(false);
        // One level scene: the controller with two game sounds, and the haptics controller.
        engine.RegisterScene(0, [](engine::Scene& s) {
            // The builder runs on each load, so each LoadLevel makes new sources that start with
            // their own mute state.
            auto& music = s.CreateObject("music").AddComponent<engine::AudioSource>();
            auto& pop = s.CreateObject("pop").AddComponent<engine::AudioSource>();
            // Here `ads` is the controller component, which hides the fixture's ad client of the
            // same name.
            auto& ads = s.CreateObject("ads").AddComponent<AdsController>();
            ads.sounds = {music, pop};
            s.CreateObject("vibration").AddComponent<game::VibrationController>();
        });
    }
    void TearDown() override {
        engine::Logger::SetSink({});
        engine::Logger::SetEchoToStderr(true);
        Services::ads = nullptr;
        Services::analytics = nullptr;
        game::VibrationController::haptics = nullptr;
        engine::PlayerPrefs::Install(nullptr);
        InitChecker::initFinished = false;
        InitChecker::watched = 0;
        // The scene goes with the engine; no singleton may point into it afterwards.
        AdsController::ins = nullptr;
        game::GameManager::instance = nullptr;
        game::VibrationController::ins = nullptr;
    }

    // Loads (or reloads) the level scene and runs its first frame.
    AdsController& LoadLevel() {
        // The reference returned below holds until the next LoadLevel, which replaces the
        // controller; tests that reload go through AdsController::ins again.
        engine.LoadSceneNow(0);
        engine.Frame(0.02f);
        return *AdsController::ins;
    }

    // Reads the sources through `ins`, so after a reload Muted and SetMuted work on the new
    // scene's sounds. The order is that of the scene builder: music, then pop.
    std::vector<engine::AudioSource*> Sounds() const {
        std::vector<engine::AudioSource*> out;
        for (auto& ref : AdsController::ins->sounds) out.push_back(ref.get());
        return out;
    }
    std::vector<bool> Muted() const {
        std::vector<bool> out;
        for (auto* s : Sounds()) out.push_back(s->mute());
        return out;
    }
    void SetMuted(bool mute) {
        for (auto* s : Sounds()) s->SetMute(mute);
    }

    // Delivers queued ad events and returns the log lines they wrote.
    std::vector<std::string> Deliver() {
        // Cleared first so that the result holds only what this delivery wrote. The lines also
        // stay in `logs`, where CountLog can search them afterwards.
        logs.clear();
        ads.DeliverPending();
        return logs;
    }

    // Counts exact matches of the whole line, so "COPPA AGREE" is not found inside another text.
    // Each comparison adds 0 or 1.
    int CountLog(const std::string& line) const {
        int n = 0;
        for (auto& l : logs) n += l == line;
        return n;
    }

    engine::MemoryPrefsStore store;
    engine::RecordingAdClient ads;
    engine::RecordingAnalyticsClient analytics;
    engine::RecordingHapticsBackend device;
    engine::Haptics haptics{device};
    // Members are destroyed in reverse order, so the engine and its scene go before the ad client,
    // the haptics and the store declared above it.
    engine::Engine engine;
    std::vector<std::string> logs;
};

TEST_F(AdsControllerTest, StartsTheClientOncePerProcessAndLogsTheConsentLine) {
    struct Case {
        const char* name;
        bool stored;
        int coppa;
        const char* line;
    };
    // Only a stored 1 counts as consent. The row with 2 tells a comparison with 1 apart from a
    // test for any nonzero value.
    const Case cases[] = {
        {"absent", false, 0, "SDK initialized, COPPA NOT AGREE"},
        {"zero", true, 0, "SDK initialized, COPPA NOT AGREE"},
        {"one", true, 1, "SDK initialized, COPPA AGREE"},
        {"two", true, 2, "SDK initialized, COPPA NOT AGREE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitChecker::initFinished = false;  // a fresh process
        // CountOf adds up over the whole fixture, so without this the second case would already
        // find two starts.
        ads.ClearCalls();
        store.DeleteAll();
        if (c.stored) store.SetInt("COPPA", c.coppa);
        logs.clear();

        LoadLevel();
        EXPECT_EQ(ads.CountOf("Start"), 1);
        EXPECT_TRUE(ads.started());
        EXPECT_TRUE(InitChecker::initFinished);
        EXPECT_EQ(CountLog(c.line), 1);
        // The sum over both texts must be 1 as well, which rules out that the opposite line was
        // logged beside the expected one.
        EXPECT_EQ(
            CountLog("SDK initialized, COPPA AGREE") + CountLog("SDK initialized, COPPA NOT AGREE"),
            1);

        // Later loads in the same process start nothing and log nothing.
        LoadLevel();
        // `logs` is not cleared between the loads, so a second consent line from either reload
        // would raise the count to 2.
        LoadLevel();
        EXPECT_EQ(ads.CountOf("Start"), 1);
        EXPECT_EQ(CountLog(c.line), 1);
    }
    // The last case stored 2. The default of -1 would show if the key had been deleted.
    EXPECT_EQ(store.GetInt("COPPA", -1), 2) << "the game never writes it";
    EXPECT_THAT(analytics.records, IsEmpty());
}

TEST_F(AdsControllerTest, EveryFifthInterstitialRequestShowsAcrossSceneReloads) {
    // Each level: a win asks with "Next", then the restart asks with "No" and reloads.
    std::vector<AnalyticsRecord> expected;
    for (int request = 1; request <= 20; ++request) {
        // Odd requests load a new level, so the 20 requests are spread over ten scenes. The fifth
        // request falls in the third scene, which works only if the count lives outside the
        // controller.
        if (request % 2 == 1) LoadLevel();
        const std::string placement = request % 2 == 1 ? "Next" : "No";
        // Started again on each pass, because a shown ad has stopped it; otherwise the request
        // after a shown one would begin without a buzz to observe.
        haptics.PlayContinuous(0.5f, 0.5f, 10.0f);
        ASSERT_TRUE(haptics.isContinuousPlaying());

        AdsController::ins->ShowInterstitial(placement);

        const bool shows = request % 5 == 0;
        SCOPED_TRACE("request " + std::to_string(request));
        EXPECT_EQ(InitChecker::watched, request);
        // Integer division gives the number of ads shown so far: 0 for requests 1 to 4, 1 for 5 to
        // 9, and 4 at request 20.
        EXPECT_EQ(ads.CountOf("ShowInterstitial"), request / 5);
        EXPECT_EQ(haptics.isContinuousPlaying(), !shows) << "a shown ad stops the buzz";
        if (shows) expected.push_back(Interstitial(AnalyticsAdAction::request, placement));
        // The whole list is compared on each pass, so a report for a request that showed nothing
        // would fail here too.
        EXPECT_EQ(analytics.records, expected);
    }
    // Requests 5 and 15 fall on a win, 10 and 20 on a restart; the client gets no placement.
    EXPECT_EQ(expected[0].placement, "Next");
    EXPECT_EQ(expected[1].placement, "No");
    for (const auto& call : ads.calls()) {
        if (call.op == "ShowInterstitial") {
            EXPECT_EQ(call.placement, "");
        }
    }
}

TEST_F(AdsControllerTest, RewardedContinueRestartsTheInterstitialCount) {
    AdsController& c = LoadLevel();
    // Brings the count to 3, short of the five that show an ad, so the reset by the rewarded video
    // can be seen.
    for (int i = 0; i < 3; ++i) c.ShowInterstitial("Next");
    haptics.PlayContinuous(0.5f, 0.5f, 10.0f);

    c.ShowVideoReward();
    EXPECT_EQ(InitChecker::watched, 0);
    EXPECT_FALSE(haptics.isContinuousPlaying());
    EXPECT_EQ(ads.CountOf("ShowRewardedVideo"), 1);
    EXPECT_THAT(analytics.records, ElementsAre(Rewarded(AnalyticsAdAction::request)));

    // Two more would have made five; the count restarted, so the fifth after it shows.
    for (int i = 0; i < 4; ++i) c.ShowInterstitial("No");
    EXPECT_EQ(ads.CountOf("ShowInterstitial"), 0);
    c.ShowInterstitial("No");
    EXPECT_EQ(ads.CountOf("ShowInterstitial"), 1);
    EXPECT_EQ(analytics.records.back(), Interstitial(AnalyticsAdAction::request, "No"));
}

// One row of the callback tables: the event to fire, the mute state before and after it, and the
// report and log line it must cause. Where an event changes the mute state, `mutedBefore` is the
// opposite of `mutedAfter`, so a callback that does nothing fails the row.
struct CallbackCase {
    const char* name;
    AdEventKind event;
    const char* errorText;
    bool mutedBefore;
    bool mutedAfter;
    AnalyticsAdAction action;
    const char* line;  // the text after the tag
};

TEST_F(AdsControllerTest, RewardedVideoCallbackMutesReportsAndLogsPerEvent) {
    const CallbackCase cases[] = {
        {"opened", AdEventKind::opened, "", false, true, AnalyticsAdAction::clicked,
         "Reward video ad has shown successful."},
        {"reward", AdEventKind::reward, "", true, false, AnalyticsAdAction::rewardReceived,
         "Reward video ad reward, give rewards to the player."},
        {"closed", AdEventKind::closed, "", true, false, AnalyticsAdAction::show,
         "Reward video ad has been closed."},
        {"error", AdEventKind::error, "no fill", true, false, AnalyticsAdAction::failedShow,
         "Reward video ad error, no fill"},
    };
    AdsController& c = LoadLevel();
    // One request serves all four rows: the callback stays registered after an event has been
    // delivered.
    c.ShowVideoReward();
    for (const CallbackCase& k : cases) {
        SCOPED_TRACE(k.name);
        SetMuted(k.mutedBefore);
        // On the first pass this also drops the request record that ShowVideoReward left, so only
        // the event's own report remains.
        analytics.records.clear();
        if (k.event == AdEventKind::reward)
            ads.FireReward();
        else
            ads.Fire(AdKind::rewardedVideo, k.event, k.errorText);

        auto lines = Deliver();
        // Each event writes two lines: the raw event with its error text after a line break, then
        // the readable text. An event without an error still has the line break, with nothing
        // after it.
        EXPECT_THAT(lines, ElementsAre(std::string(kTag) + "RewardVideoDelegate:" +
                                           engine::AdEventName(k.event) + "\n" + k.errorText,
                                       std::string(kTag) + k.line));
        EXPECT_THAT(analytics.records, ElementsAre(Rewarded(k.action)));
        EXPECT_THAT(Muted(), ElementsAre(k.mutedAfter, k.mutedAfter));
    }
}

TEST_F(AdsControllerTest, InterstitialCallbackUsesThePlacementOfItsRequest) {
    const CallbackCase cases[] = {
        {"opened", AdEventKind::opened, "", false, true, AnalyticsAdAction::clicked,
         "Interstital ad has been shown."},
        {"closed", AdEventKind::closed, "", true, false, AnalyticsAdAction::show,
         "Interstital ad has been closed."},
        // An error leaves the sounds as they are, muted or not.
        {"error while unmuted", AdEventKind::error, "no fill", false, false,
         AnalyticsAdAction::failedShow, "Interstital ad error, no fill"},
        {"error while muted", AdEventKind::error, "timeout", true, true,
         AnalyticsAdAction::failedShow, "Interstital ad error, timeout"},
    };
    AdsController& c = LoadLevel();
    // The second pass shows that a later request replaces the callback: after "Next" has been
    // used, its events must report "No".
    for (const std::string placement : {"Next", "No"}) {
        // Five requests register a fresh callback, bound to the fifth one's placement.
        for (int i = 0; i < 4; ++i) c.ShowInterstitial("other");
        // The first pass ends with the count at 5 and the second at 10, so both times this call is
        // the one that shows. The placement "other" of the four before it must not turn up in a
        // report.
        c.ShowInterstitial(placement);
        for (const CallbackCase& k : cases) {
            SCOPED_TRACE(placement + " " + k.name);
            SetMuted(k.mutedBefore);
            analytics.records.clear();
            // The client sends a placement of its own with the event; the report must carry the
            // one from the request instead.
            ads.Fire(AdKind::interstitial, k.event, k.errorText, "client's own");

            auto lines = Deliver();
            EXPECT_THAT(lines, ElementsAre(std::string(kTag) + "InterstitialAdDelegate:" +
                                               engine::AdEventName(k.event) + "\n" + k.errorText,
                                           std::string(kTag) + k.line));
            EXPECT_THAT(analytics.records, ElementsAre(Interstitial(k.action, placement)));
            EXPECT_THAT(Muted(), ElementsAre(k.mutedAfter, k.mutedAfter));
        }
    }
}

TEST_F(AdsControllerTest, BannerLogsOnlyAndRewardEventsOfOtherKindsDoNothingMore) {
    AdsController& c = LoadLevel();
    c.ShowBanner();
    c.ShowBanner();  // registering again reuses the one callback
    EXPECT_EQ(ads.CountOf("ShowBanner"), 2);
    SetMuted(false);
    analytics.records.clear();

    ads.Fire(AdKind::banner, AdEventKind::opened);
    ads.Fire(AdKind::banner, AdEventKind::closed);
    ads.Fire(AdKind::banner, AdEventKind::error, "no fill");
    ads.Fire(AdKind::banner, AdEventKind::reward);
    // Four events give seven lines, as a reward on a banner has only its raw line. If the second
    // ShowBanner had added another callback, the lines would appear twice.
    EXPECT_THAT(Deliver(), ElementsAre(std::string(kTag) + "BannerdDelegate:opened\n",
                                       std::string(kTag) + "Banner ad has been shown.",
                                       std::string(kTag) + "BannerdDelegate:closed\n",
                                       std::string(kTag) + "Banner ad has been closed.",
                                       std::string(kTag) + "BannerdDelegate:error\nno fill",
                                       std::string(kTag) + "Banner ad error, no fill",
                                       std::string(kTag) + "BannerdDelegate:reward\n"));
    EXPECT_THAT(analytics.records, IsEmpty());
    EXPECT_THAT(Muted(), ElementsAre(false, false));

    // A stray reward on an interstitial is only logged.
    for (int i = 0; i < 5; ++i) c.ShowInterstitial("Next");
    analytics.records.clear();
    ads.Fire(AdKind::interstitial, AdEventKind::reward);
    EXPECT_THAT(Deliver(), ElementsAre(std::string(kTag) + "InterstitialAdDelegate:reward\n"));
    EXPECT_THAT(analytics.records, IsEmpty());
}

TEST_F(AdsControllerTest, CallbackAfterItsSceneIsGoneStillReportsAndLeavesNewSoundsAlone) {
    // The rewarded video comes first because it sets the count to 0, so the fifth request below is
    // the one that shows and registers its callback.
    LoadLevel().ShowVideoReward();
    for (int i = 0; i < 5; ++i) AdsController::ins->ShowInterstitial("No");
    // The restart reloads the scene: the registering controller and its sources are gone.
    AdsController* old = AdsController::ins;
    // From here on `old` may only be compared, never dereferenced, since the reload destroys the
    // controller it points to.
    LoadLevel();
    ASSERT_NE(AdsController::ins, nullptr);
    EXPECT_NE(AdsController::ins, old);
    // Gives the new sounds a known state. If a late callback reached them, the opened events or
    // the reward would act on them.
    SetMuted(false);
    analytics.records.clear();

    ads.Fire(AdKind::interstitial, AdEventKind::opened);
    ads.Fire(AdKind::rewardedVideo, AdEventKind::opened);
    ads.FireReward();
    ads.Fire(AdKind::rewardedVideo, AdEventKind::error, "late");
    auto lines = Deliver();

    EXPECT_THAT(analytics.records, ElementsAre(Interstitial(AnalyticsAdAction::clicked, "No"),
                                               Rewarded(AnalyticsAdAction::clicked),
                                               Rewarded(AnalyticsAdAction::rewardReceived),
                                               Rewarded(AnalyticsAdAction::failedShow)));
    // Four events with two lines each: losing the scene suppresses none of the logging.
    EXPECT_EQ(lines.size(), 8u);
    EXPECT_EQ(CountLog(std::string(kTag) + "Interstital ad has been shown."), 1);
    EXPECT_EQ(CountLog(std::string(kTag) + "Reward video ad error, late"), 1);
    for (auto& l : lines) EXPECT_EQ(l.find("callback failed"), std::string::npos) << l;
    EXPECT_THAT(Muted(), ElementsAre(false, false))
        << "the new scene's sounds are not the old ones";

    // The new controller's own registrations act on its own sounds again.
    AdsController::ins->ShowVideoReward();
    ads.Fire(AdKind::rewardedVideo, AdEventKind::opened);
    Deliver();
    EXPECT_THAT(Muted(), ElementsAre(true, true));
}

TEST_F(AdsControllerTest, TheMusicIsSilentWhileAnAdIsOpenAlsoOneThatOutlivesItsScene) {
    // The controller is not handed this audio system, yet its callbacks act on the system's music,
    // so it must exist before the first event is delivered.
    engine::AudioSystem audio(engine::AudioSystem::Mode::off);
    const engine::MusicPlayer& music = audio.music();
    AdsController& c = LoadLevel();
    // Fires one event, delivers it and checks the music at once. The calls below depend on their
    // order, as each starts from the state the previous one left.
    const auto expectAfter = [&](AdKind kind, AdEventKind event, bool silent) {
        ads.Fire(kind, event);
        Deliver();
        EXPECT_EQ(music.interrupted(), silent)
            << engine::AdKindName(kind) << " " << engine::AdEventName(event);
    };
    c.ShowVideoReward();
    expectAfter(AdKind::rewardedVideo, AdEventKind::opened, true);
    // A reward ends the silence by itself, with no closed event needed; further down an error does
    // the same for a rewarded video.
    expectAfter(AdKind::rewardedVideo, AdEventKind::reward, false);
    c.ShowVideoReward();
    expectAfter(AdKind::rewardedVideo, AdEventKind::opened, true);
    expectAfter(AdKind::rewardedVideo, AdEventKind::error, false);
    for (int i = 0; i < 5; ++i) c.ShowInterstitial("Next");
    expectAfter(AdKind::interstitial, AdEventKind::opened, true);
    expectAfter(AdKind::interstitial, AdEventKind::closed, false);

    // A restart asks for an interstitial and reloads in the same frame: the ad opens over the
    // new scene, whose music is the one that was playing all along.
    for (int i = 0; i < 5; ++i) AdsController::ins->ShowInterstitial("No");
    // The reload comes between the request and its opened event, so the callback belongs to a
    // controller that is gone. Its mute of the sources has no target any more, but the
    // interruption is held by the music player, which outlives the scene.
    LoadLevel();
    expectAfter(AdKind::interstitial, AdEventKind::opened, true);
    EXPECT_THAT(Muted(), ElementsAre(false, false)) << "the new scene's sources stay as they are";
    expectAfter(AdKind::interstitial, AdEventKind::closed, false);
}

TEST_F(AdsControllerTest, RewardResumesTheLevelAndAClosedVideoDoesNot) {
    // The key source and the keys are static, so the source is set to an empty one for this test
    // and the keys are cleared at its end.
    game::EncryptedPlayerPrefs::SetKeySource({});
    AdsController& c = LoadLevel();
    // A level manager with one switched-off enemy, as a loss leaves it.
    auto& managerObject = engine.scene().CreateObject("manager");
    // Adding the component is enough to set GameManager::instance, as the assertion below
    // confirms, and the manager is there before any reward arrives.
    auto& manager = managerObject.AddComponent<game::GameManager>();
    auto& enemy = engine.scene().CreateObject("enemy");
    enemy.SetActive(false);
    manager.enemies = {enemy.transform()};
    ASSERT_EQ(game::GameManager::instance, &manager);

    c.ShowVideoReward();
    ads.Fire(AdKind::rewardedVideo, AdEventKind::opened);
    // Closing unmutes the sounds just as a reward does, so the mute state cannot tell the two
    // apart; only the enemy shows whether the level went on.
    ads.Fire(AdKind::rewardedVideo, AdEventKind::closed);
    Deliver();
    EXPECT_FALSE(enemy.activeSelf()) << "closed without a reward stays lost";
    EXPECT_THAT(Muted(), ElementsAre(false, false));

    c.ShowVideoReward();
    ads.Fire(AdKind::rewardedVideo, AdEventKind::opened);
    // The reward is fired without a closed event, so the enemy can only have been switched on by
    // the reward itself.
    ads.FireReward();
    Deliver();
    EXPECT_TRUE(enemy.activeSelf()) << "the reward continues the level";
    EXPECT_THAT(Muted(), ElementsAre(false, false));
    game::EncryptedPlayerPrefs::keys.clear();
}

TEST_F(AdsControllerTest, AbsentClientsAreSkipped) {
    // Both pointers must be cleared before LoadLevel, because the controller starts the ad client
    // while the scene loads.
    Services::ads = nullptr;
    Services::analytics = nullptr;
    AdsController& c = LoadLevel();
    // The flag is set even when there was no client to start, so a client installed later in the
    // process is not started by the next load.
    EXPECT_TRUE(InitChecker::initFinished);
    EXPECT_EQ(CountLog("SDK initialized, COPPA NOT AGREE"), 0) << "nothing was started";
    for (int i = 0; i < 5; ++i) c.ShowInterstitial("Next");
    // The count rises without a client and is not reset when it reaches five; ShowVideoReward
    // below still sets it to 0.
    EXPECT_EQ(InitChecker::watched, 5);
    c.ShowVideoReward();
    c.ShowBanner();
    EXPECT_EQ(InitChecker::watched, 0);
    EXPECT_THAT(ads.calls(), IsEmpty());

    // An ad client without analytics still shows and logs.
    Services::ads = &ads;
    // The client is looked up at the time of the call, so the controller loaded without one can
    // use it now.
    c.ShowVideoReward();
    ads.Fire(AdKind::rewardedVideo, AdEventKind::opened);
    // The two log lines and the muting do not depend on analytics; only the report is left out.
    EXPECT_EQ(Deliver().size(), 2u);
    EXPECT_THAT(Muted(), ElementsAre(true, true));
}

}  // namespace
