// The first-time enemy cards' lines and the hints' memory in the plain store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/PrefsStore.h"
#include "game/ui/FirstTimeHints.h"

using game::EnemyCardsFor;
using game::FirstTimeHints;

namespace {

// The number of pictures after which levels repeat: level 57 shows picture 0 again and level 58
// picture 1.
constexpr int kPictures = 57;

// Keeps the order of the cards, so the rows below check which card comes first as well as its
// wording.
std::vector<std::string> Lines(int level) {
    std::vector<std::string> out;
    for (const game::EnemyCard& card : EnemyCardsFor(level, kPictures)) out.push_back(card.text);
    return out;
}

TEST(FirstTimeHintsTest, ACardPerKindNamesItAndTheFillsThatPopItInThatLevel) {
    struct Row {
        int level;  // counted from 0
        std::vector<std::string> lines;
    };
    // The fills depend on how many enemies a level has: one pops at 60%, two at 40% and 70%, three
    // at 25%, 55% and 80%. Enemies of one kind share a card, so level 10 lists 25% and 55% for its
    // two blinkers and leaves 80% to the bouncer.
    const Row rows[] = {
        {0, {}},
        {1, {"BOUNCER — FILL 60% TO POP IT"}},
        // Each kind where it first comes, at its own slot's threshold.
        {7, {"BLINKER — FILL 40% TO POP IT", "BOUNCER — FILL 70% TO POP IT"}},
        {8, {"2 BLINKERS — FILL 40%, 70%"}},
        {10, {"2 BLINKERS — FILL 25%, 55%", "BOUNCER — FILL 80% TO POP IT"}},
        {12, {"TURRET — FILL 60% TO POP IT"}},
        {19, {"2 CATERPILLARS — FILL 40%, 70%"}},
        {21, {"CHASER — FILL 60% TO POP IT"}},
        {53,
         {"CHASER — FILL 25% TO POP IT", "BOUNCER — FILL 55% TO POP IT",
          "TURRET — FILL 80% TO POP IT"}},
        // Looped: the first picture comes back with two togglers; the others as before.
        {kPictures, {"2 BLINKERS — FILL 40%, 70%"}},
        {kPictures + 1, {"BOUNCER — FILL 60% TO POP IT"}},
        {-1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        EXPECT_EQ(Lines(row.level), row.lines);
    }
    EXPECT_TRUE(EnemyCardsFor(1, 0).empty()) << "no pictures, no level";
}

TEST(FirstTimeHintsTest, SeenHintsAreRememberedAsPlainOnes) {
    engine::MemoryPrefsStore store;
    engine::PlayerPrefs::Install(&store);
    EXPECT_FALSE(FirstTimeHints::Seen("bouncing"));
    FirstTimeHints::MarkSeen("bouncing");
    EXPECT_TRUE(FirstTimeHints::Seen("bouncing"));
    // Read from the store directly to fix the key and value: a changed prefix would make players
    // see their old hints again.
    EXPECT_EQ(store.GetInt("hint_seen_bouncing", 0), 1);
    EXPECT_FALSE(FirstTimeHints::Seen(FirstTimeHints::kHold));
    FirstTimeHints::MarkEnemyCardsSeen();
    for (const char* kind : {"bouncing", "toggling", "firing", "following", "caterpillar"})
        EXPECT_EQ(store.GetInt(std::string("hint_seen_") + kind, 0), 1) << kind;
    EXPECT_FALSE(FirstTimeHints::Seen(FirstTimeHints::kHold)) << "the hand is no enemy card";
    // The store is a local variable, so the static pointer to it must be cleared before the test
    // returns.
    engine::PlayerPrefs::Install(nullptr);
}

}  // namespace
