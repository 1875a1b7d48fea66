#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/math/Math.h"

namespace game {

/// One enemy of a level's row: which kind, and the parameters it is given.
struct EnemyEntry {
    enum class Kind : std::uint8_t { bouncing, toggling, firing, following, caterpillar };
    Kind kind = Kind::bouncing;
    engine::Vec3 direction;  // bouncing: launch direction (y = 0)
    float speed = 0;         // bouncing: the speed floor
    float toggleTime = 0;    // toggling: seconds between jumps (with `hasInit`)
    float range = 0;         // toggling: jump radius (with `hasInit`)
    bool hasInit = false;    // toggling: false keeps the template's own settings
    float fireTime = 0;      // firing: seconds between salvos

    static constexpr EnemyEntry B(float x, float z, float s) {
        EnemyEntry e;
        e.kind = Kind::bouncing;
        e.direction = {x, 0, z};
        e.speed = s;
        return e;
    }
    static constexpr EnemyEntry T(float t, float r) {
        EnemyEntry e;
        e.kind = Kind::toggling;
        e.toggleTime = t;
        e.range = r;
        e.hasInit = true;
        return e;
    }
    static constexpr EnemyEntry T() {
        EnemyEntry e;
        e.kind = Kind::toggling;
        return e;
    }
    static constexpr EnemyEntry F(float t) {
        EnemyEntry e;
        e.kind = Kind::firing;
        e.fireTime = t;
        return e;
    }
    static constexpr EnemyEntry W() {
        EnemyEntry e;
        e.kind = Kind::following;
        return e;
    }
    static constexpr EnemyEntry C() {
        EnemyEntry e;
        e.kind = Kind::caterpillar;
        return e;
    }
};

/// The enemies of picture index `level` (1 to 56), marker 0 first; empty for any other index.
std::span<const EnemyEntry> LevelEnemies(int level);

/// Number of levels in the table (56).
constexpr int kTableLevels = 56;

}  // namespace game
