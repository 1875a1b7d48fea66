/*
 * Formats a system clock time as fixed-width UTC text by splitting it into whole seconds and
 * milliseconds.
 */
#include "engine/log/UtcTime.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace engine {

std::string IsoUtcTime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    std::int64_t secs = ms / 1000;
    int millis = static_cast<int>(ms % 1000);
    // Division truncates towards zero, so -1 ms gives 0 s and -1 ms; this turns it into -1 s and
    // 999 ms, or 23:59:59.999.
    if (millis < 0) {  // before 1970
        millis += 1000;
        --secs;
    }
    std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return text;
}

std::string IsoUtcNow() {
    return IsoUtcTime(std::chrono::system_clock::now());
}

}  // namespace engine
