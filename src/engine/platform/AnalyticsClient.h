#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Where the player is in a level.
enum class ProgressionStatus { start, complete, fail };
/// One step of an ad, as analytics counts it.
enum class AnalyticsAdAction { request, clicked, show, failedShow, rewardReceived };
enum class AnalyticsAdType { rewardedVideo, interstitial, banner };

/// "start", "complete", "fail".
const char* ProgressionStatusName(ProgressionStatus status);
/// "request", "clicked", "show", "failed show", "reward received".
const char* AnalyticsAdActionName(AnalyticsAdAction action);
/// "rewarded video", "interstitial", "banner".
const char* AnalyticsAdTypeName(AnalyticsAdType type);

/// The analytics client as the game sees it. Every event is sent at once and its outcome is
/// never reported back; events sent before Start are kept too. Main thread (implementations
/// may be safe on any thread; the file client is).
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    /// Starts the client; keys and settings come from its own configuration. Later calls
    /// are ignored.
    virtual void Start() = 0;
    /// Level progress: `part` is the first progression part ("Level "), `score` any integer.
    virtual void SendProgressionEvent(ProgressionStatus status, std::string_view part,
                                      int score) = 0;
    /// One ad step. `network` is the ad network's short name.
    virtual void SendAdEvent(AnalyticsAdAction action, AnalyticsAdType type,
                             std::string_view network, std::string_view placement) = 0;
};

/// One event a RecordingAnalyticsClient received. Fields of the other kind stay default.
struct AnalyticsRecord {
    enum class Kind { progression, ad };
    Kind kind = Kind::progression;
    ProgressionStatus status = ProgressionStatus::start;
    std::string part;
    int score = 0;
    AnalyticsAdAction action = AnalyticsAdAction::request;
    AnalyticsAdType adType = AnalyticsAdType::rewardedVideo;
    std::string network;
    std::string placement;
    bool operator==(const AnalyticsRecord&) const = default;

    static AnalyticsRecord Progression(ProgressionStatus status, std::string part, int score);
    static AnalyticsRecord Ad(AnalyticsAdAction action, AnalyticsAdType type, std::string network,
                              std::string placement);
};

/// Test twin: keeps every event in order. Main thread only.
class RecordingAnalyticsClient final : public AnalyticsClient {
public:
    void Start() override { ++startCount; }
    void SendProgressionEvent(ProgressionStatus status, std::string_view part, int score) override {
        records.push_back(AnalyticsRecord::Progression(status, std::string(part), score));
    }
    void SendAdEvent(AnalyticsAdAction action, AnalyticsAdType type, std::string_view network,
                     std::string_view placement) override {
        records.push_back(
            AnalyticsRecord::Ad(action, type, std::string(network), std::string(placement)));
    }

    int startCount = 0;
    std::vector<AnalyticsRecord> records;
};

}  // namespace engine
