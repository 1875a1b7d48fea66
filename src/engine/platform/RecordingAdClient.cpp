/*
 * Fills in ad events for tests and hands them to Post, while calls made on the client go to the
 * calls_ log that CountOf searches.
 */
#include "engine/platform/RecordingAdClient.h"

#include <algorithm>
#include <utility>

namespace engine {

void RecordingAdClient::Start(const AdSettings& settings) {
    // Repeated calls are logged too, but settings_ keeps just the latest.
    calls_.push_back({"Start", {}});
    started_ = true;
    settings_ = settings;
}

void RecordingAdClient::Fire(AdKind kind, AdEventKind event, std::string errorText,
                             std::string placement) {
    AdEvent e;
    e.adKind = kind;
    e.kind = event;
    e.errorText = std::move(errorText);
    e.placement = std::move(placement);
    Post(std::move(e));
}

void RecordingAdClient::FireReward(AdReward reward, std::string placement) {
    AdEvent e;
    e.adKind = AdKind::rewardedVideo;
    e.kind = AdEventKind::reward;
    e.placement = std::move(placement);
    e.reward = std::move(reward);
    Post(std::move(e));
}

int RecordingAdClient::CountOf(std::string_view op) const {
    // The name must match exactly; the count restarts from 0 after ClearCalls.
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](const AdCall& c) { return c.op == op; }));
}

}  // namespace engine
