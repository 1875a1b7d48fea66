#pragma once

#include <chrono>
#include <string>

namespace engine {

/// `when` as ISO 8601 UTC with milliseconds: "2026-12-23T11:44:55.123Z". Any thread.
std::string IsoUtcTime(std::chrono::system_clock::time_point when);
std::string IsoUtcNow();

}  // namespace engine
