/*
 * Writes each attribution event as a JSON object through a JsonlFile, which opens itself on the
 * first event if Start was not called.
 */
#include "engine/platform/JsonlAttributionClient.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"

namespace engine {

JsonlAttributionClient::JsonlAttributionClient(const std::filesystem::path& dataFolder)
    : file_(dataFolder / "attribution.jsonl", "attribution") {}

void JsonlAttributionClient::Start() {
    if (started_.exchange(true)) return;
    if (file_.Open()) Log("attribution: writing events to " + file_.path().string());
}

void JsonlAttributionClient::SendEvent(std::string_view name, const AttributionValues& values) {
    nlohmann::ordered_json j;
    j["time"] = IsoUtcNow();
    j["session"] = PlatformSessionId();
    j["event"] = std::string(name);
    // Made an object explicitly, so an event without values gets {} and not null. A repeated key
    // keeps its first place and takes the last value.
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    for (const auto& [key, value] : values) map[key] = value;
    j["values"] = std::move(map);
    file_.Append(j);
}

}  // namespace engine
