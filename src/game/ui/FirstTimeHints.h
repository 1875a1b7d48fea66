#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/enemies/LevelEnemyTable.h"

namespace game {

/// The first-time hints' memory: a plain store entry "hint_seen_<name>" that reads 1 once the
/// hint was shown. Main thread; one store access each.
class FirstTimeHints {
public:
    /// The hand that presses and holds on the first level.
    static constexpr const char* kHold = "hold";

    static std::string SeenKey(std::string_view name);
    static bool Seen(std::string_view name);
    static void MarkSeen(std::string_view name);
    /// Marks every enemy card as shown: for a player who has met them all (tools and tests
    /// that play a level straight away).
    static void MarkEnemyCardsSeen();
};

/// The name of an enemy kind in its hint entry: "bouncing", "toggling", "firing",
/// "following", "caterpillar".
const char* EnemyKindName(EnemyEntry::Kind kind);

/// One card: the kind it introduces and its one line, which names the kind and says at which
/// fills a release pops it in this level.
struct EnemyCard {
    EnemyEntry::Kind kind;
    std::string text;
};

/// The cards for level `level` (counted from 0) with `pictureCount` pictures: one per kind
/// of enemy the level has, in the order the kinds first come in its slots, seen or not. The
/// thresholds are the level flow's for the level's slots; a looped first picture plays two
/// togglers.
std::vector<EnemyCard> EnemyCardsFor(int level, int pictureCount);

}  // namespace game
