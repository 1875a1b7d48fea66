#include "game/services/AdsController.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "engine/log/Log.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "game/core/GameManager.h"
#include "game/services/InitChecker.h"
#include "game/services/MusicController.h"
#include "game/services/Services.h"
#include "game/services/VibrationController.h"

namespace game {

namespace {

using engine::AdEvent;
using engine::AdEventKind;
using engine::AnalyticsAdAction;
using engine::AnalyticsAdType;

constexpr const char* kContinuePlacement = "Continue";
constexpr std::int32_t kInterstitialPace = 5;

// What a callback needs of the ad service, taken when it is registered so that the callback
// never has to reach the client (or this controller) again.
struct AdService {
    std::string network;  // short name reported to analytics
    std::string tag;      // "[LocalAds]": first word of every callback log line
};

AdService DescribeService(const engine::AdClient& client) {
    AdService s;
    s.network = client.networkName();
    std::string word = s.network;
    if (!word.empty())
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    s.tag = "[" + word + "Ads]";
    return s;
}

void LogTagged(const AdService& service, const std::string& text) {
    engine::Log(service.tag + " " + text);
}

void LogDelegate(const AdService& service, const char* label, const AdEvent& event) {
    engine::Log(service.tag + " " + label + engine::AdEventName(event.kind) + "\n" +
                event.errorText);
}

void SendAd(const AdService& service, AnalyticsAdAction action, AnalyticsAdType type,
            const std::string& placement) {
    if (Services::analytics != nullptr)
        Services::analytics->SendAdEvent(action, type, service.network, placement);
}

// Mutes or unmutes the sounds of the controller that registered a callback. The callback
// holds a handle, not the controller itself: after a scene reload the controller (and its
// sources) are gone and the sound step is skipped, while the rest of the callback still runs.
// The music is no scene's: it plays on through the reload (an interstitial at a restart), so
// it follows the ad either way.
void SoundStateOf(const engine::Ref<AdsController>& owner, bool state) {
    if (AdsController* c = owner.get())
        c->SoundState(state);
    else
        MusicController::SetAdOpen(!state);
}

void StopContinuousHaptic() {
    if (VibrationController::ins != nullptr) VibrationController::ins->StopContinuous();
}

void ResumeLevel() {
    GameManager* gm = GameManager::instance;
    if (gm == nullptr) return;
    // Guarded, so the sounds still come back if resuming throws.
    engine::SafeCall(*gm, "Resume", [gm] { gm->Resume(); });
}

}  // namespace

void AdsController::Awake() {
    ins = this;
}

void AdsController::OnDestroy() {
    if (ins == this) ins = nullptr;
}

void AdsController::Start() {
    if (InitChecker::initFinished) return;
    // Plain store on purpose: this entry carries no check text.
    const int coppa = engine::PlayerPrefs::GetInt("COPPA", 0);
    if (Services::ads != nullptr) {
        Services::ads->Start();
        engine::Log(coppa == 1 ? "SDK initialized, COPPA AGREE"
                               : "SDK initialized, COPPA NOT AGREE");
    } else {
        engine::Log("ads: no ad client, start-up skipped");
    }
    InitChecker::initFinished = true;
}

void AdsController::ShowInterstitial(const std::string& placement) {
    // Wraps instead of overflowing (a signed overflow would be undefined).
    InitChecker::watched = InitChecker::watched == std::numeric_limits<std::int32_t>::max()
                               ? 0
                               : InitChecker::watched + 1;
    if (InitChecker::watched % kInterstitialPace != 0) return;
    if (Services::ads == nullptr) return;
    StopContinuousHaptic();
    SendAd(DescribeService(*Services::ads), AnalyticsAdAction::request,
           AnalyticsAdType::interstitial, placement);
    Services::ads->ShowInterstitial();
    InterstitialEvents(placement);
}

void AdsController::ShowVideoReward() {
    InitChecker::watched = 0;
    if (Services::ads == nullptr) return;
    StopContinuousHaptic();
    SendAd(DescribeService(*Services::ads), AnalyticsAdAction::request,
           AnalyticsAdType::rewardedVideo, kContinuePlacement);
    Services::ads->ShowRewardedVideo();
    RewardedVideoEvents();
}

void AdsController::ShowBanner() {
    if (Services::ads == nullptr) return;
    Services::ads->ShowBanner();
    BannerEvents();
}

void AdsController::SoundState(bool state) {
    for (const engine::Ref<engine::AudioSource>& ref : sounds) {
        if (engine::AudioSource* source = ref.get()) source->SetMute(!state);
    }
    MusicController::SetAdOpen(!state);
}

void AdsController::RewardedVideoEvents() {
    if (Services::ads == nullptr) return;
    AdService service = DescribeService(*Services::ads);
    engine::Ref<AdsController> owner(this);
    Services::ads->SetRewardedVideoCallback([service, owner](const AdEvent& event) {
        LogDelegate(service, "RewardVideoDelegate:", event);
        const AnalyticsAdType type = AnalyticsAdType::rewardedVideo;
        switch (event.kind) {
            case AdEventKind::opened:
                SoundStateOf(owner, false);
                SendAd(service, AnalyticsAdAction::clicked, type, kContinuePlacement);
                LogTagged(service, "Reward video ad has shown successful.");
                break;
            case AdEventKind::closed:
                SendAd(service, AnalyticsAdAction::show, type, kContinuePlacement);
                LogTagged(service, "Reward video ad has been closed.");
                SoundStateOf(owner, true);
                break;
            case AdEventKind::reward:
                SendAd(service, AnalyticsAdAction::rewardReceived, type, kContinuePlacement);
                LogTagged(service, "Reward video ad reward, give rewards to the player.");
                ResumeLevel();
                SoundStateOf(owner, true);
                break;
            case AdEventKind::error:
                SoundStateOf(owner, true);
                SendAd(service, AnalyticsAdAction::failedShow, type, kContinuePlacement);
                LogTagged(service, "Reward video ad error, " + event.errorText);
                break;
        }
    });
}

void AdsController::InterstitialEvents(const std::string& placement) {
    if (Services::ads == nullptr) return;
    AdService service = DescribeService(*Services::ads);
    engine::Ref<AdsController> owner(this);
    Services::ads->SetInterstitialCallback([service, owner, placement](const AdEvent& event) {
        LogDelegate(service, "InterstitialAdDelegate:", event);
        const AnalyticsAdType type = AnalyticsAdType::interstitial;
        switch (event.kind) {
            case AdEventKind::opened:
                SoundStateOf(owner, false);
                SendAd(service, AnalyticsAdAction::clicked, type, placement);
                LogTagged(service, "Interstital ad has been shown.");
                break;
            case AdEventKind::closed:
                SoundStateOf(owner, true);
                SendAd(service, AnalyticsAdAction::show, type, placement);
                LogTagged(service, "Interstital ad has been closed.");
                break;
            case AdEventKind::error:
                // The sounds were never silenced for an ad that did not open.
                SendAd(service, AnalyticsAdAction::failedShow, type, placement);
                LogTagged(service, "Interstital ad error, " + event.errorText);
                break;
            case AdEventKind::reward:
                break;
        }
    });
}

void AdsController::BannerEvents() {
    if (Services::ads == nullptr) return;
    // One banner callback for the whole process, made on first use. It touches no
    // controller, so it can outlive every scene. The tag is read per event, from the
    // client that delivers it.
    static const engine::AdCallback banner = [](const AdEvent& event) {
        const AdService service =
            Services::ads != nullptr ? DescribeService(*Services::ads) : AdService{"", "[Ads]"};
        LogDelegate(service, "BannerdDelegate:", event);
        switch (event.kind) {
            case AdEventKind::error:
                LogTagged(service, "Banner ad error, " + event.errorText);
                break;
            case AdEventKind::opened:
                LogTagged(service, "Banner ad has been shown.");
                break;
            case AdEventKind::closed:
                LogTagged(service, "Banner ad has been closed.");
                break;
            case AdEventKind::reward:
                break;
        }
    };
    Services::ads->SetBannerCallback(banner);
}

}  // namespace game
