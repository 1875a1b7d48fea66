/*
 * Builds the name and value pairs of a level attribution event, with the fill ratio turned into
 * text by a separate formatter.
 */
#include "game/services/AttributionEvents.h"

#include <cmath>
#include <cstdio>

namespace game {

std::string ScoreText(float ratio) {
    // Handled before snprintf, whose %G would give NAN and INF instead.
    if (std::isnan(ratio)) return "NaN";
    if (std::isinf(ratio)) return ratio > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    // The longest result, such as -1.234567E-05, has 13 characters, so n never exceeds the buffer.
    int n = std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(ratio));
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

engine::AttributionValues LevelEventValues(std::string_view eventName, int level, float ratio) {
    engine::AttributionValues values;
    values.emplace_back("Level", std::to_string(level));
    // Case matters: "START" would still carry a Score.
    if (eventName != "Start" && eventName != "start")
        values.emplace_back("Score", ScoreText(ratio));
    return values;
}

}  // namespace game
