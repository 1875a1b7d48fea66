#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// The values of an in-app event, in insertion order. A name given twice keeps its first
/// place and its last value.
using AttributionValues = std::vector<std::pair<std::string, std::string>>;

/// The install-attribution client as the game sees it: named in-app events with a small text
/// map. Events are sent at once; events sent before Start are kept too. Main thread
/// (implementations may be safe on any thread; the file client is).
class AttributionClient {
public:
    virtual ~AttributionClient() = default;
    /// Starts the client; keys come from its own configuration. Later calls are ignored.
    virtual void Start() = 0;
    virtual void SendEvent(std::string_view name, const AttributionValues& values) = 0;
};

/// One event a RecordingAttributionClient received.
struct AttributionRecord {
    std::string name;
    AttributionValues values;
    bool operator==(const AttributionRecord&) const = default;
};

/// Test twin: keeps every event in order. Main thread only.
class RecordingAttributionClient final : public AttributionClient {
public:
    void Start() override { ++startCount; }
    void SendEvent(std::string_view name, const AttributionValues& values) override {
        records.push_back({std::string(name), values});
    }

    int startCount = 0;
    std::vector<AttributionRecord> records;
};

}  // namespace engine
