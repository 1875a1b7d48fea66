#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/EngineSystem.h"

namespace engine {

/// The three kinds of ad the client shows; each has its own callback.
enum class AdKind { banner, interstitial, rewardedVideo };

/// What happened to an ad. `reward` comes for rewarded videos only.
enum class AdEventKind { opened, closed, reward, error };

/// "banner", "interstitial", "rewarded video".
const char* AdKindName(AdKind kind);
/// "opened", "closed", "reward", "error": the spelling the client uses in its callbacks.
const char* AdEventName(AdEventKind kind);

/// What a rewarded video pays out.
struct AdReward {
    std::string name = "reward";
    int amount = 1;
    bool operator==(const AdReward&) const = default;
};

/// One callback delivery. `errorText` is set for `error` (empty otherwise); `placement` is
/// what the show call was given (empty when none); `reward` is meaningful for `reward` only.
struct AdEvent {
    AdKind adKind = AdKind::banner;
    AdEventKind kind = AdEventKind::opened;
    std::string errorText;
    std::string placement;
    AdReward reward;
};

/// Called on the main thread between frames (frame step 1), never from inside a show call.
using AdCallback = std::function<void(const AdEvent&)>;

/// How the local client behaves, chosen with `--ads local|off|nofill`.
///   local   shows its own full-screen ads and banner;
///   off     never shows anything; every show answers with the error "ads are off";
///   nofill  every show answers with the error "no fill".
enum class AdMode { local, off, nofill };

/// Parses "local", "off" or "nofill" (exact, lower case). Empty optional otherwise.
std::optional<AdMode> ParseAdMode(std::string_view text);
const char* AdModeName(AdMode mode);

/// Start-up settings. The game passes none: the defaults are the client's own configuration.
struct AdSettings {
    std::string appKey = "popfill-desktop";
    /// Whether the player agreed to personalised ads; unset when never asked.
    std::optional<bool> consent;
};

/// The ad-mediation client as the game sees it. Every show returns at once; its outcome
/// comes later through the callback of that kind. Events are queued and delivered, in the
/// order they happened, by BeginFrame, so add the client to the engine with AddSystem (after
/// the input system). The callback is looked up when the event is delivered, so a callback
/// registered right after the show call still receives that show's events.
///
/// All operations are main-thread only, except that implementations may queue events from
/// any thread (Post is locked).
class AdClient : public EngineSystem {
public:
    ~AdClient() override = default;

    /// Starts the client once per process; later calls are ignored. Shows before Start answer
    /// with the error "ad client not started".
    virtual void Start(const AdSettings& settings = {}) = 0;
    virtual bool started() const = 0;
    /// Short name of the ad network, as reported to analytics.
    virtual std::string networkName() const = 0;

    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;

    /// Asks for an ad to be cached. The local client fills at once.
    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() const = 0;
    /// Shows an interstitial; loads one on demand when none is cached. `placement` is only
    /// handed back in the events.
    virtual void ShowInterstitial(std::string_view placement = {}) = 0;

    virtual void LoadRewardedVideo() = 0;
    virtual bool IsRewardedVideoReady() const = 0;
    virtual void ShowRewardedVideo(std::string_view placement = {}) = 0;

    /// Replaces the callback of one kind (an empty function removes it).
    void SetBannerCallback(AdCallback callback);
    void SetInterstitialCallback(AdCallback callback);
    void SetRewardedVideoCallback(AdCallback callback);
    void SetCallback(AdKind kind, AdCallback callback);

    /// Delivers the queued events. The engine calls it at the start of each frame.
    void BeginFrame() override { DeliverPending(); }

    /// Delivers every event queued so far, oldest first, to the callback of its kind.
    /// Events queued by the callbacks themselves wait for the next call. A callback that
    /// throws is logged and the others still run. Main thread only.
    void DeliverPending();
    /// Events queued and not yet delivered. Any thread.
    std::size_t pendingCount() const;

protected:
    /// Queues an event for the next delivery. Any thread.
    void Post(AdEvent event);
    /// Convenience: queues an error event.
    void PostError(AdKind kind, std::string_view placement, std::string text);

private:
    AdCallback& Slot(AdKind kind);

    AdCallback banner_;
    AdCallback interstitial_;
    AdCallback rewarded_;
    mutable std::mutex queueMutex_;
    std::deque<AdEvent> queue_;
};

}  // namespace engine
