#pragma once

#include <atomic>
#include <filesystem>

#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/JsonlFile.h"

namespace engine {

/// Analytics on the desktop: every event is appended as one JSON line to
/// `<dataFolder>/analytics.jsonl`, keys in this order:
///   {"time":"2026-12-23T11:44:55.123Z","session":"0123456789abcdef","kind":"progression",
///    "status":"start","part":"Level ","score":3}
///   {"time":…,"session":…,"kind":"ad","action":"request","adType":"rewarded video",
///    "network":"local","placement":"Continue"}
/// `time` is UTC with milliseconds; `session` is PlatformSessionId(). Each event costs one
/// write and a flush. An unwritable file is logged once and the events are dropped.
/// Any thread.
class JsonlAnalyticsClient final : public AnalyticsClient {
public:
    explicit JsonlAnalyticsClient(const std::filesystem::path& dataFolder);

    void Start() override;
    void SendProgressionEvent(ProgressionStatus status, std::string_view part, int score) override;
    void SendAdEvent(AnalyticsAdAction action, AnalyticsAdType type, std::string_view network,
                     std::string_view placement) override;

    const std::filesystem::path& file() const { return file_.path(); }

private:
    JsonlFile file_;
    std::atomic<bool> started_{false};
};

}  // namespace engine
