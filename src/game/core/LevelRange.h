#pragma once

#include <algorithm>
#include <cstdint>

namespace game {

/// The level numbers the game keeps, counted from 0. The developer keys, a win and the
/// developer panel never leave this range, so a step up or down (and the number shown, one
/// higher) can never overflow. Six digits: the panel's level field reaches exactly the top.
inline constexpr std::int32_t kFirstLevel = 0;
inline constexpr std::int32_t kLastLevel = 999999;

/// `level` moved into kFirstLevel..kLastLevel.
constexpr std::int32_t ClampLevel(std::int64_t level) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(level, kFirstLevel, kLastLevel));
}

}  // namespace game
