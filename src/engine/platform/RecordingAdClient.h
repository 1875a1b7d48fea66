#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/AdClient.h"

namespace engine {

/// One call the game made on the ad client.
struct AdCall {
    std::string op;         // "Start", "ShowBanner", "HideBanner", "LoadInterstitial",
                            // "ShowInterstitial", "LoadRewardedVideo", "ShowRewardedVideo"
    std::string placement;  // for the show calls
    bool operator==(const AdCall&) const = default;
};

/// Test twin of the ad client: records every call and shows nothing. Tests queue callback
/// events with Fire; they are delivered like the real client's, at the next BeginFrame (or
/// DeliverPending). Main thread only.
class RecordingAdClient final : public AdClient {
public:
    void Start(const AdSettings& settings = {}) override;
    bool started() const override { return started_; }
    std::string networkName() const override { return network; }

    void ShowBanner() override { calls_.push_back({"ShowBanner", {}}); }
    void HideBanner() override { calls_.push_back({"HideBanner", {}}); }
    void LoadInterstitial() override { calls_.push_back({"LoadInterstitial", {}}); }
    bool IsInterstitialReady() const override { return interstitialReady; }
    void ShowInterstitial(std::string_view placement = {}) override {
        calls_.push_back({"ShowInterstitial", std::string(placement)});
    }
    void LoadRewardedVideo() override { calls_.push_back({"LoadRewardedVideo", {}}); }
    bool IsRewardedVideoReady() const override { return rewardedReady; }
    void ShowRewardedVideo(std::string_view placement = {}) override {
        calls_.push_back({"ShowRewardedVideo", std::string(placement)});
    }

    /// Queues an event of `kind` for the next delivery.
    void Fire(AdKind kind, AdEventKind event, std::string errorText = {},
              std::string placement = {});
    /// Queues a reward event of the rewarded video.
    void FireReward(AdReward reward = {}, std::string placement = {});

    const std::vector<AdCall>& calls() const { return calls_; }
    /// How many calls named `op` were made.
    int CountOf(std::string_view op) const;
    const AdSettings& lastSettings() const { return settings_; }
    void ClearCalls() { calls_.clear(); }

    bool interstitialReady = true;
    bool rewardedReady = true;
    std::string network = "recording";

private:
    bool started_ = false;
    AdSettings settings_;
    std::vector<AdCall> calls_;
};

}  // namespace engine
