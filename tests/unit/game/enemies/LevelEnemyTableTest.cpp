// The level enemy table and the position markers that go with the pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/render/Png.h"
#include "game/enemies/LevelEnemyTable.h"

using game::EnemyEntry;
using Kind = EnemyEntry::Kind;

namespace {

// Tallies the rows by size, then spot-checks single levels. Order within a row matters, since
// enemies are looked up by position: level 7 must have its toggling enemy first.
TEST(LevelEnemyTableTest, RowsHaveTheirEnemiesInMarkerOrder) {
    int ones = 0, twos = 0, threes = 0;
    for (int level = 1; level <= game::kTableLevels; ++level) {
        auto row = game::LevelEnemies(level);
        ones += row.size() == 1;
        twos += row.size() == 2;
        threes += row.size() == 3;
        for (const EnemyEntry& e : row) {
            if (e.kind == Kind::bouncing) {
                EXPECT_EQ(e.direction.y, 0.0f) << "level " << level;
            }
        }
    }
    // The counts add up to 56 levels (11 + 25 + 20), and 57 below must already be empty, so a
    // level with no enemy or with four would leave the sum short.
    EXPECT_EQ(ones, 11);
    EXPECT_EQ(twos, 25);
    EXPECT_EQ(threes, 20);
    // A level outside the table gives an empty row, which the marker test relies on for level 0.
    for (int outside : {0, -1, 57, 100})
        EXPECT_TRUE(game::LevelEnemies(outside).empty()) << outside;

    auto one = game::LevelEnemies(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].kind, Kind::bouncing);
    EXPECT_EQ(one[0].direction, (engine::Vec3{10, 0, 2}));
    EXPECT_EQ(one[0].speed, 2.0f);
    auto seven = game::LevelEnemies(7);
    ASSERT_EQ(seven.size(), 2u);
    EXPECT_EQ(seven[0].kind, Kind::toggling);
    EXPECT_FALSE(seven[0].hasInit) << "level 7's toggling enemy keeps its template settings";
    auto nineteen = game::LevelEnemies(19);
    ASSERT_EQ(nineteen.size(), 2u);
    EXPECT_EQ(nineteen[0].kind, Kind::caterpillar);
    EXPECT_EQ(nineteen[1].kind, Kind::caterpillar);
    auto thirtyTwo = game::LevelEnemies(32);
    ASSERT_EQ(thirtyTwo.size(), 3u);
    EXPECT_FLOAT_EQ(thirtyTwo[1].toggleTime, 5.0f);
    EXPECT_FLOAT_EQ(thirtyTwo[1].range, 2.3f);
    auto fortyEight = game::LevelEnemies(48);
    ASSERT_EQ(fortyEight.size(), 3u);
    EXPECT_FLOAT_EQ(fortyEight[1].fireTime, 1.0f);
}

TEST(LevelEnemyTableTest, EveryPictureHasOneMarkerPerEnemyOnAFillableCell) {
    const auto dir = std::filesystem::path(POPFILL_SOURCE_DIR) / "assets" / "pictures";
    auto index = nlohmann::json::parse(std::ifstream(dir / "index.json"));
    auto markers = nlohmann::json::parse(std::ifstream(dir / "markers.json"));
    // The position in index.json is the level number, so the first picture is level 0. Its row is
    // empty, yet it still needs an entry in markers.json, with an empty list.
    for (std::size_t level = 0; level < index.size(); ++level) {
        const std::string file = index[level]["file"];
        ASSERT_TRUE(markers.contains(file)) << file;
        const auto& list = markers[file];
        EXPECT_EQ(list.size(), game::LevelEnemies(static_cast<int>(level)).size()) << file;
        std::string error;
        auto image = engine::LoadPngImage(dir / file, error);
        ASSERT_TRUE(image) << error;
        for (const auto& m : list) {
            const int col = m[0], row = m[1];  // row from the top of the picture
            // Keeps the neighbour reads below inside the image: column 1 reaches column 0 at the
            // least. It must end the test, as going on would read past the edge.
            ASSERT_TRUE(col > 0 && row > 0 && col < image->width - 1 && row < image->height - 1)
                << file;
            // The cell and its four neighbours are fillable: a marker is never on or at a wall.
            for (auto [dc, dr] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                // Markers count rows from the top and At from the bottom: in a picture 24 high,
                // marker row 1 becomes 22, and its neighbour with dr = 1 becomes 21.
                engine::Color32 p = image->At(col + dc, image->height - 1 - (row + dr));
                EXPECT_FALSE(p.r == 0 && p.g == 0 && p.b == 0)
                    << file << " marker " << col << "," << row;
            }
        }
        for (std::size_t a = 0; a < list.size(); ++a)
            for (std::size_t b = a + 1; b < list.size(); ++b) {
                int dx = list[a][0].get<int>() - list[b][0].get<int>();
                int dy = list[a][1].get<int>() - list[b][1].get<int>();
                // Squared distance in whole cells: offsets of 4 and 5 give 41 and pass, 4 and 4
                // give 32 and fail.
                EXPECT_GE(dx * dx + dy * dy, 36) << file << ": markers are spread apart";
            }
    }
}

}  // namespace
