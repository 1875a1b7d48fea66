/*
 * Holds the event queue between ad implementations and the game's callbacks, plus the text forms
 * of the ad enums. Post adds events under queueMutex_ from whichever thread; DeliverPending takes
 * the whole queue and calls the callbacks with the lock released. The callback slots have no lock
 * of their own, so setting callbacks and delivering must stay on one thread.
 */
#include "engine/platform/AdClient.h"

#include <exception>
#include <utility>
#include <vector>

#include "engine/log/Log.h"

namespace engine {

const char* AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::banner:
            return "banner";
        case AdKind::interstitial:
            return "interstitial";
        case AdKind::rewardedVideo:
            return "rewarded video";
    }
    return "unknown";
}

const char* AdEventName(AdEventKind kind) {
    switch (kind) {
        case AdEventKind::opened:
            return "opened";
        case AdEventKind::closed:
            return "closed";
        case AdEventKind::reward:
            return "reward";
        case AdEventKind::error:
            return "error";
    }
    return "unknown";
}

// The match is exact, so "Local" gives an empty optional. AdModeName is the reverse and must keep
// the same spellings.
std::optional<AdMode> ParseAdMode(std::string_view text) {
    if (text == "local") return AdMode::local;
    if (text == "off") return AdMode::off;
    if (text == "nofill") return AdMode::nofill;
    return std::nullopt;
}

const char* AdModeName(AdMode mode) {
    switch (mode) {
        case AdMode::local:
            return "local";
        case AdMode::off:
            return "off";
        case AdMode::nofill:
            return "nofill";
    }
    return "unknown";
}

// The rewarded case leaves the switch to share the final return, so a value outside the enum also
// lands on rewarded_ and there is still a reference to return.
AdCallback& AdClient::Slot(AdKind kind) {
    switch (kind) {
        case AdKind::banner:
            return banner_;
        case AdKind::interstitial:
            return interstitial_;
        case AdKind::rewardedVideo:
            break;
    }
    return rewarded_;
}

void AdClient::SetCallback(AdKind kind, AdCallback callback) {
    Slot(kind) = std::move(callback);
}
void AdClient::SetBannerCallback(AdCallback callback) {
    SetCallback(AdKind::banner, std::move(callback));
}
void AdClient::SetInterstitialCallback(AdCallback callback) {
    SetCallback(AdKind::interstitial, std::move(callback));
}
void AdClient::SetRewardedVideoCallback(AdCallback callback) {
    SetCallback(AdKind::rewardedVideo, std::move(callback));
}

void AdClient::Post(AdEvent event) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(event));
}

void AdClient::PostError(AdKind kind, std::string_view placement, std::string text) {
    AdEvent e;
    e.adKind = kind;
    e.kind = AdEventKind::error;
    e.errorText = std::move(text);
    e.placement = std::string(placement);
    Post(std::move(e));
}

// A snapshot: events already taken by a running DeliverPending are no longer counted.
std::size_t AdClient::pendingCount() const {
    std::lock_guard lock(queueMutex_);
    return queue_.size();
}

void AdClient::DeliverPending() {
    std::deque<AdEvent> batch;
    {
        std::lock_guard lock(queueMutex_);
        // Swapping empties the queue in one step and keeps the lock short. Callbacks then run
        // unlocked, so they may post events without deadlocking on the non-recursive mutex. Such
        // events land in the emptied queue, so a callback that keeps posting cannot make this loop
        // endless.
        batch.swap(queue_);
    }
    for (const AdEvent& event : batch) {
        // A copy: the callback may replace itself (or its kind's slot) while it runs.
        AdCallback callback = Slot(event.adKind);
        // With no callback the event is consumed and logged, not put back.
        if (!callback) {
            std::string line = std::string("ads: ") + AdKindName(event.adKind) + " " +
                               AdEventName(event.kind) + " with no callback set";
            if (!event.errorText.empty()) line += ": " + event.errorText;
            Log(line);
            continue;
        }
        try {
            callback(event);
        } catch (const std::exception& e) {
            Log(std::string("ads: ") + AdKindName(event.adKind) + " callback failed on " +
                AdEventName(event.kind) + ": " + e.what());
        } catch (...) {
            Log(std::string("ads: ") + AdKindName(event.adKind) + " callback failed on " +
                AdEventName(event.kind) + " with an unknown exception");
        }
    }
}

}  // namespace engine
