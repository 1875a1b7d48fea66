/*
 * Turns analytics events into JSON objects and hands them to a JsonlFile, which writes one per
 * line. Both senders begin with the shared header fields and add their own, with enum values
 * spelled out by the name functions. Start opens the file early, but the senders do not depend on
 * it, because Append opens the file when needed.
 */
#include "engine/platform/JsonlAnalyticsClient.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"

namespace engine {

// The switch has no default, so a compiler can warn when a new status lacks a name; a value
// outside the enum ends up as "unknown".
const char* ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::start:
            return "start";
        case ProgressionStatus::complete:
            return "complete";
        case ProgressionStatus::fail:
            return "fail";
    }
    return "unknown";
}

// These texts go into the file as they stand, spaces included, so changing one changes what
// readers of the file must match.
const char* AnalyticsAdActionName(AnalyticsAdAction action) {
    switch (action) {
        case AnalyticsAdAction::request:
            return "request";
        case AnalyticsAdAction::clicked:
            return "clicked";
        case AnalyticsAdAction::show:
            return "show";
        case AnalyticsAdAction::failedShow:
            return "failed show";
        case AnalyticsAdAction::rewardReceived:
            return "reward received";
    }
    return "unknown";
}

const char* AnalyticsAdTypeName(AnalyticsAdType type) {
    switch (type) {
        case AnalyticsAdType::rewardedVideo:
            return "rewarded video";
        case AnalyticsAdType::interstitial:
            return "interstitial";
        case AnalyticsAdType::banner:
            return "banner";
    }
    return "unknown";
}

// Sets just the progression fields; the ad fields keep their defaults, so look at kind before
// reading a record.
AnalyticsRecord AnalyticsRecord::Progression(ProgressionStatus status, std::string part,
                                             int score) {
    AnalyticsRecord r;
    r.kind = Kind::progression;
    r.status = status;
    r.part = std::move(part);
    r.score = score;
    return r;
}

AnalyticsRecord AnalyticsRecord::Ad(AnalyticsAdAction action, AnalyticsAdType type,
                                    std::string network, std::string placement) {
    AnalyticsRecord r;
    r.kind = Kind::ad;
    r.action = action;
    r.adType = type;
    r.network = std::move(network);
    r.placement = std::move(placement);
    return r;
}

JsonlAnalyticsClient::JsonlAnalyticsClient(const std::filesystem::path& dataFolder)
    : file_(dataFolder / "analytics.jsonl", "analytics") {}

void JsonlAnalyticsClient::Start() {
    // exchange returns the old value, so of several threads calling at once just one goes on to
    // open and log.
    if (started_.exchange(true)) return;
    if (file_.Open()) Log("analytics: writing events to " + file_.path().string());
}

namespace {
// ordered_json keeps keys in the order they are added, which puts these three first in the line.
nlohmann::ordered_json Header(const char* kind) {
    nlohmann::ordered_json j;
    j["time"] = IsoUtcNow();
    j["session"] = PlatformSessionId();
    j["kind"] = kind;
    return j;
}
}  // namespace

void JsonlAnalyticsClient::SendProgressionEvent(ProgressionStatus status, std::string_view part,
                                                int score) {
    nlohmann::ordered_json j = Header("progression");
    j["status"] = ProgressionStatusName(status);
    j["part"] = std::string(part);
    j["score"] = score;
    file_.Append(j);
}

void JsonlAnalyticsClient::SendAdEvent(AnalyticsAdAction action, AnalyticsAdType type,
                                       std::string_view network, std::string_view placement) {
    nlohmann::ordered_json j = Header("ad");
    j["action"] = AnalyticsAdActionName(action);
    j["adType"] = AnalyticsAdTypeName(type);
    j["network"] = std::string(network);
    j["placement"] = std::string(placement);
    file_.Append(j);
}

}  // namespace engine
