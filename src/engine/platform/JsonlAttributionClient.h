#pragma once

#include <atomic>
#include <filesystem>

#include "engine/platform/AttributionClient.h"
#include "engine/platform/JsonlFile.h"

namespace engine {

/// Attribution on the desktop: every event is appended as one JSON line to
/// `<dataFolder>/attribution.jsonl`, keys in this order:
///   {"time":"2026-12-23T11:44:55.123Z","session":"0123456789abcdef","event":"Done",
///    "values":{"Level":"0","Score":"0.995"}}
/// with the values in insertion order and the same session id as analytics. Each event
/// costs one write and a flush. An unwritable file is logged once and the events are
/// dropped. Any thread.
class JsonlAttributionClient final : public AttributionClient {
public:
    explicit JsonlAttributionClient(const std::filesystem::path& dataFolder);

    void Start() override;
    void SendEvent(std::string_view name, const AttributionValues& values) override;

    const std::filesystem::path& file() const { return file_.path(); }

private:
    JsonlFile file_;
    std::atomic<bool> started_{false};
};

}  // namespace engine
