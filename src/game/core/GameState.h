#pragma once

#include <cstdint>

namespace game {

/// The states a level passes through. `pause` exists but the game never requests it.
enum class GameState : std::int32_t { menu = 0, game = 1, done = 2, fail = 3, pause = 4 };

const char* ToString(GameState state);

}  // namespace game
