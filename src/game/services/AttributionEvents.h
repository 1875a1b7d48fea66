#pragma once

#include <string>
#include <string_view>

#include "engine/platform/AttributionClient.h"

namespace game {

/// The fill ratio as attribution events carry it: general form, at most 7 significant digits
/// ("0.5", "0.3333333", "1").
std::string ScoreText(float ratio);

/// The values of a level attribution event, in the order they are sent: "Level" always,
/// then "Score" for every event name except exactly "Start" or "start".
engine::AttributionValues LevelEventValues(std::string_view eventName, int level, float ratio);

}  // namespace game
