// The level enemy table as the real scene builds it: every row's enemies, their order, their
// markers and their settings, the looped first level and picture indices past the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/AttributionClient.h"
#include "engine/platform/RecordingAdClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiSystem.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/enemies/EnemyFireScript.h"
#include "game/enemies/EnemyMovement.h"
#include "game/enemies/EnemyTirtilScript.h"
#include "game/enemies/EnemyToggleScript.h"
#include "game/scene/MainScene.h"
#include "game/services/InitChecker.h"
#include "game/services/Services.h"
#include "scene/MainSceneFixture.h"
#include "support/TempDir.h"

using namespace game;

namespace {

// The table written out once more, by hand, in the notation of the design sheet: B(x,z;s) a
// bouncing enemy launched along (x, 0, z) with speed floor s, T(t,r) a toggling enemy, bare T one
// that keeps its template's timing, F(t) a firing enemy, W a following enemy, C a caterpillar.
const char* const kRows[] = {
    "",
    "B(10,2;2)",
    "B(-10,4;2)",
    "B(10,2;3) B(-10,4;1)",
    "B(10,2;3) B(-10,4;1)",
    "B(1,10;4)",
    "B(10,2;3)",
    "T B(-10,-4;6)",
    "T(2,4) T(3,4)",
    "B(1,10;4) B(-1,-10;4)",
    "T(3.5,4) T(5,4) B(-1,-10;4)",
    "B(10,-4;3) B(-10,4;6)",
    "F(1)",
    "F(2) T(5,4)",
    "B(10,0;3) F(2)",
    "B(10,2;3) B(-10,4;1) B(-10,-4;6)",
    "F(2) F(1) T(5,4)",
    "T(2,4) B(-1,-30;6)",
    "C",
    "C C",
    "C B(-10,-4;6)",
    "W",
    "W W",
    "W B(-10,-4;6)",
    "B(10,10;6) B(-10,-10;6)",
    "B(-10,-2;6)",
    "B(10,10;6) B(-10,-10;6)",
    "W W",
    "F(2) F(1) T(5,4)",
    "B(10,2;3) B(-10,4;1) B(-10,-4;6)",
    "C B(-10,-4;6)",
    "W B(-10,4;6)",
    "T(3.5,2.3) T(5,2.3) B(-10,-4;6)",
    "B(10,-4;3) B(-10,4;6)",
    "B(10,2;3) F(1)",
    "B(10,2;3) B(-10,4;1) B(-10,-4;6)",
    "W W",
    "B(10,10;6) B(-10,-10;6)",
    "W",
    "B(-10,4;2)",
    "T(3.5,4) T(5,4) B(-1,-10;4)",
    "F(2) F(1) T(5,4)",
    "W B(-10,-4;6)",
    "C B(-10,-4;6)",
    "W B(-10,4;6)",
    "W",
    "B(10,2;3) B(-10,4;1) B(-10,-4;6)",
    "B(10,2;3) B(-10,4;1) B(-10,-4;6)",
    "F(2) F(1) F(2)",
    "F(2) B(-10,4;1) B(-10,-4;6)",
    "F(2) F(1) F(2)",
    "B(10,2;3) B(-10,4;1) B(-10,-4;6)",
    "F(2) B(-10,4;1) F(2)",
    "W B(-10,-4;6) F(2)",
    "F(2) B(-10,-4;6) B(-10,-4;6)",
    "W B(-10,-4;6) F(2)",
    "F(2) B(-10,4;1) F(2)",
};
constexpr int kLastTableLevel = 56;

struct Cell {
    char kind = 0;
    float a = 0, b = 0, c = 0;  // B: x, z, s; T: t, r; F: t
    bool bare = false;          // T without settings
};

std::vector<Cell> ParseRow(const char* row) {
    std::vector<Cell> cells;
    std::istringstream in(row);
    std::string token;
    while (in >> token) {
        Cell cell;
        cell.kind = token[0];
        const char* args = token.c_str() + 1;
        int read = 0;
        if (cell.kind == 'B')
            read = std::sscanf(args, "(%f,%f;%f)", &cell.a, &cell.b, &cell.c) == 3;
        if (cell.kind == 'T') {
            cell.bare = token == "T";
            read = cell.bare || std::sscanf(args, "(%f,%f)", &cell.a, &cell.b) == 2;
        }
        if (cell.kind == 'F') read = std::sscanf(args, "(%f)", &cell.a) == 1;
        if (cell.kind == 'W' || cell.kind == 'C') read = token.size() == 1;
        if (!read) throw std::invalid_argument("bad table cell " + token);
        cells.push_back(cell);
    }
    return cells;
}

engine::Transform* Root(engine::Scene& scene, const std::string& name) {
    for (engine::Transform* t : scene.roots())
        if (t->gameObject().name == name) return t;
    return nullptr;
}

/// Where the test puts the markers of pictures the game does not ship yet.
engine::Vec3 StandInMarker(int j) {
    return {-3.0f + 3.0f * static_cast<float>(j), 0.8f, 2.0f - static_cast<float>(j)};
}

class EnemyTableSceneTest : public scenetest::MainSceneFixture {
protected:
    void SetUp() override {
        MainSceneFixture::SetUp();
        EncryptedPlayerPrefs::InstallKeys();
        EncryptedPlayerPrefs::SetInt("game_count", 1);
        EncryptedPlayerPrefs::SetInt("level", 0);
    }
    /// The shipped scene, with marker groups added for the picture indices that have no
    /// picture yet: one marker per enemy of the row, and two for an index past the table.
    void BuildScene(engine::Scene& s) override {
        MainSceneFixture::BuildScene(s);
        engine::Transform* positions = Root(s, "Enemy Positions");
        for (int i = positions->childCount(); i <= kLastTableLevel + 1; ++i) {
            engine::GameObject& group = s.CreateObject("Picture " + std::to_string(i), positions);
            const std::size_t n = i <= kLastTableLevel ? ParseRow(kRows[i]).size() : 2;
            for (std::size_t j = 0; j < n; ++j)
                s.CreateObject("Marker", &group.transform())
                    .transform()
                    .SetPosition(StandInMarker(static_cast<int>(j)));
        }
    }
    /// A freshly loaded scene after its first frame: level 0 started, so no enemy exists yet.
    GameManager& FreshScene() {
        engine.LoadSceneNow(0);
        engine.Frame(0.02f);
        return *GameManager::instance;
    }
    std::vector<engine::GameObject*> Enemies(GameManager& gm) {
        std::vector<engine::GameObject*> out;
        for (int i = 0; i < gm.enemyParent->childCount(); ++i)
            out.push_back(&gm.enemyParent->GetChild(i).gameObject());
        return out;
    }
    /// Checks the seven templates are off and that exactly star group `shown` is on (none when
    /// `shown` is negative).
    void ExpectTemplatesOffAndStars(GameManager& gm, int shown, const std::string& where) {
        for (auto* t : {&gm.enemy_normal, &gm.enemy_toggle, &gm.enemy_follow, &gm.enemy_fire,
                        &gm.enemy_snake_0, &gm.enemy_snake_1, &gm.enemy_snake_2}) {
            ASSERT_TRUE(*t) << where;
            EXPECT_FALSE((*t)->activeSelf()) << where << ": template " << (*t)->name;
        }
        for (int g = 0; g < gm.targetEnemyParent->childCount(); ++g)
            EXPECT_EQ(gm.targetEnemyParent->GetChild(g).gameObject().activeSelf(), g == shown)
                << where << ": star group " << g;
        if (shown < 0) return;
        ASSERT_TRUE(gm.stars) << where;
        EXPECT_EQ(gm.stars->GetSiblingIndex(), shown) << where;
    }
};

void ExpectAt(const engine::GameObject& e, const engine::Vec3& at, const std::string& where) {
    const engine::Vec3 p = e.transform().position();
    EXPECT_NEAR(p.x, at.x, 1e-4f) << where;
    EXPECT_NEAR(p.y, at.y, 1e-4f) << where;
    EXPECT_NEAR(p.z, at.z, 1e-4f) << where;
}

/// Consecutive rows of the table, looped or not. Each block is a test case of its own, so CTest
/// runs the blocks side by side; a failure still names its level.
struct TableBlock {
    int first = 0, last = 0;  // table indices, both included
    bool looped = false;
    friend void PrintTo(const TableBlock& b, std::ostream* os) {
        *os << b.first << ".." << b.last << (b.looped ? " looped" : "");
    }
};

// CTest starts a process per case, and under the sanitizers a start costs more than checking a
// row: four blocks per range keep each case short without many more starts.
constexpr int kBlocksPerRange = 4;

/// The rows `first` to `last` in kBlocksPerRange blocks, first unlooped, then looped.
std::vector<TableBlock> Blocks(int first, int last) {
    const int size = (last - first + kBlocksPerRange) / kBlocksPerRange;
    std::vector<TableBlock> blocks;
    for (bool looped : {false, true})
        for (int b = first; b <= last; b += size)
            blocks.push_back({b, std::min(b + size - 1, last), looped});
    return blocks;
}

/// "Levels1To14", "Pictures45To56Looped": what a block covers, for its test case's name.
std::string BlockName(const std::string& what, const TableBlock& b) {
    std::string name = what + (b.first == b.last ? "" : "s") + std::to_string(b.first);
    if (b.last != b.first) name += "To" + std::to_string(b.last);
    return name + (b.looped ? "Looped" : "");
}

class EnemyTableRowTest : public EnemyTableSceneTest,
                          public ::testing::WithParamInterface<TableBlock> {};

TEST_P(EnemyTableRowTest, MakesTheRowsEnemiesInMarkerOrder) {
    const bool looped = GetParam().looped;
    for (int level = GetParam().first; level <= GetParam().last; ++level) {
        const std::string where = "level " + std::to_string(level) + (looped ? " looped" : "");
        GameManager& gm = FreshScene();
        ASSERT_EQ(gm.enemyParent->childCount(), 0) << where;
        gm.Enemy(level, looped);
        const std::vector<Cell> row = ParseRow(kRows[level]);
        ExpectTemplatesOffAndStars(gm, static_cast<int>(row.size()) + 1, where);

        engine::Transform& group = gm.enemyPositionsParent->GetChild(level);
        ASSERT_EQ(group.childCount(), static_cast<int>(row.size())) << where;
        std::vector<engine::GameObject*> made = Enemies(gm);
        std::size_t next = 0;
        engine::Transform *lastBody = nullptr, *lastTail = nullptr;
        for (std::size_t j = 0; j < row.size(); ++j) {
            const Cell& cell = row[j];
            const std::string at = where + " marker " + std::to_string(j);
            const engine::Vec3 marker = group.GetChild(static_cast<int>(j)).position();
            ASSERT_LT(next, made.size()) << at;
            engine::GameObject& e = *made[next++];
            EXPECT_TRUE(e.activeSelf()) << at;
            EXPECT_EQ(e.tag, "enemy") << at;
            switch (cell.kind) {
                case 'B': {
                    EXPECT_EQ(e.name, "EnemyBounce(Clone)") << at;
                    ExpectAt(e, marker, at);
                    auto* m = e.GetComponent<EnemyMovement>();
                    ASSERT_NE(m, nullptr) << at;
                    // Every direction of the table is at least as long as its floor, so the
                    // launch velocity is the direction itself (up to rounding).
                    EXPECT_NEAR(m->_velocity.x, cell.a, 1e-4f) << at;
                    EXPECT_EQ(m->_velocity.y, 0.0f) << at;
                    EXPECT_NEAR(m->_velocity.z, cell.b, 1e-4f) << at;
                    EXPECT_EQ(m->maxSpeed, cell.c) << at;
                    break;
                }
                case 'T': {
                    EXPECT_EQ(e.name, "EnemyToggle(Clone)") << at;
                    auto* t = e.GetComponent<EnemyToggleScript>();
                    ASSERT_NE(t, nullptr) << at;
                    // Without settings the template's own timing stays.
                    EXPECT_FLOAT_EQ(
                        t->toggleTime,
                        cell.bare ? gm.enemy_toggle->GetComponent<EnemyToggleScript>()->toggleTime
                                  : cell.a)
                        << at;
                    EXPECT_FLOAT_EQ(t->range,
                                    cell.bare
                                        ? gm.enemy_toggle->GetComponent<EnemyToggleScript>()->range
                                        : cell.b)
                        << at;
                    break;
                }
                case 'F': {
                    EXPECT_EQ(e.name, "EnemyFire(Clone)") << at;
                    ExpectAt(e, marker, at);
                    auto* f = e.GetComponent<EnemyFireScript>();
                    ASSERT_NE(f, nullptr) << at;
                    EXPECT_FLOAT_EQ(f->fireTime, cell.a) << at;
                    break;
                }
                case 'W':
                    EXPECT_EQ(e.name, "EnemyFollowing(Clone)") << at;
                    ExpectAt(e, marker, at);
                    break;
                case 'C': {
                    ASSERT_LE(next + 2, made.size()) << at;
                    engine::GameObject& body = *made[next++];
                    engine::GameObject& tail = *made[next++];
                    EXPECT_EQ(e.name, "EnemyTırtıl(Clone)") << at;
                    EXPECT_EQ(body.name, "EnemyTırtıl (1)(Clone)") << at;
                    EXPECT_EQ(tail.name, "EnemyTırtıl (2)(Clone)") << at;
                    for (engine::GameObject* part : {&e, &body, &tail}) ExpectAt(*part, marker, at);
                    auto* head = e.GetComponent<EnemyTirtilScript>();
                    ASSERT_NE(head, nullptr) << at;
                    EXPECT_EQ(head->body.get(), &body.transform()) << at;
                    EXPECT_EQ(head->tail.get(), &tail.transform()) << at;
                    EXPECT_FLOAT_EQ(head->moveTimer, 1.5f) << at;
                    EXPECT_TRUE(head->startMove) << at;
                    lastBody = &body.transform();
                    lastTail = &tail.transform();
                    break;
                }
                default:
                    FAIL() << at << ": unknown kind";
            }
        }
        EXPECT_EQ(next, made.size()) << where << ": extra objects under the enemy parent";
        // The working references hold the last caterpillar's body and tail.
        if (lastBody != nullptr) {
            EXPECT_EQ(gm.tempEnemy1.get(), lastBody) << where;
            EXPECT_EQ(gm.tempEnemy2.get(), lastTail) << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EnemyTableRowTest, ::testing::ValuesIn(Blocks(1, kLastTableLevel)),
                         [](const ::testing::TestParamInfo<TableBlock>& info) {
                             return BlockName("Level", info.param);
                         });

TEST_F(EnemyTableSceneTest, FirstLevelLoopedOrNotAndIndicesPastTheTable) {
    {
        GameManager& gm = FreshScene();
        // What the first frame's level 0 left: nothing made, its star group hidden.
        EXPECT_EQ(gm.enemyParent->childCount(), 0);
        ASSERT_TRUE(gm.stars);
        EXPECT_EQ(gm.stars->GetSiblingIndex(), 1);
        EXPECT_FALSE(gm.stars->gameObject().activeSelf());
        ExpectTemplatesOffAndStars(gm, -1, "level 0");
    }
    {
        GameManager& gm = FreshScene();
        engine::Transform& zero = gm.enemyPositionsParent->GetChild(0);
        ASSERT_EQ(zero.childCount(), 0);
        gm.Enemy(0, true);
        EXPECT_EQ(zero.childCount(), 2) << "the looped first level counts two slots";
        ExpectTemplatesOffAndStars(gm, 3, "level 0 looped");
        std::vector<engine::GameObject*> made = Enemies(gm);
        ASSERT_EQ(made.size(), 2u);
        const float times[] = {2, 3};
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i]->name, "EnemyToggle(Clone)");
            auto* t = made[i]->GetComponent<EnemyToggleScript>();
            ASSERT_NE(t, nullptr);
            EXPECT_FLOAT_EQ(t->toggleTime, times[i]);
            EXPECT_FLOAT_EQ(t->range, 4);
        }
    }
    for (int index : {kLastTableLevel + 1}) {
        GameManager& gm = FreshScene();
        gm.Enemy(index, false);
        EXPECT_EQ(gm.enemyParent->childCount(), 0) << index;
        // Two markers in its group: the star group for two slots is shown.
        ExpectTemplatesOffAndStars(gm, 3, "index " + std::to_string(index));
    }
}

std::vector<std::string> CloneNames(const char* row) {
    std::vector<std::string> names;
    for (const Cell& c : ParseRow(row)) {
        if (c.kind == 'B') names.push_back("EnemyBounce(Clone)");
        if (c.kind == 'T') names.push_back("EnemyToggle(Clone)");
        if (c.kind == 'F') names.push_back("EnemyFire(Clone)");
        if (c.kind == 'W') names.push_back("EnemyFollowing(Clone)");
        if (c.kind == 'C')
            for (const char* part :
                 {"EnemyTırtıl(Clone)", "EnemyTırtıl (1)(Clone)", "EnemyTırtıl (2)(Clone)"})
                names.push_back(part);
    }
    return names;
}

// The table covers every shipped picture; the cases below check the pictures the game ships.
TEST_F(EnemyTableSceneTest, EveryShippedPictureHasATableRow) {
    const int pictures = FreshScene().pictureCount();
    EXPECT_GT(pictures, 0);
    EXPECT_LE(pictures, kLastTableLevel + 1);
}

class EnemyTableStartTest : public EnemyTableSceneTest,
                            public ::testing::WithParamInterface<TableBlock> {};

// Level `index` and, once every picture has been played, level `pictures + index`.
TEST_P(EnemyTableStartTest, ShippedLevelStartsWithItsRow) {
    const int pictures = FreshScene().pictureCount();
    ASSERT_GT(pictures, 0);
    if (GetParam().first >= pictures) GTEST_SKIP() << "the game ships " << pictures << " pictures";
    const bool looped = GetParam().looped;
    for (int index = GetParam().first; index <= GetParam().last && index < pictures; ++index) {
        const int level = looped ? pictures + index : index;
        const std::string where =
            "level " + std::to_string(level) + " (picture " + std::to_string(index) + ")";
        EncryptedPlayerPrefs::SetInt("level", level);
        GameManager& gm = FreshScene();
        ASSERT_EQ(gm.currentLevel, level) << where;
        std::vector<std::string> expected = CloneNames(kRows[index]);
        if (index == 0 && looped) expected = {"EnemyToggle(Clone)", "EnemyToggle(Clone)"};
        std::vector<std::string> names;
        for (engine::GameObject* e : Enemies(gm)) names.push_back(e->name);
        EXPECT_EQ(names, expected) << where;
        const int slots =
            index == 0 && looped ? 2 : static_cast<int>(ParseRow(kRows[index]).size());
        EXPECT_EQ(gm.enemyPositionsParent->GetChild(index).childCount(), slots) << where;
        if (slots > 0) ExpectTemplatesOffAndStars(gm, slots + 1, where);
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, EnemyTableStartTest,
                         ::testing::ValuesIn(Blocks(0, kLastTableLevel)),
                         [](const ::testing::TestParamInfo<TableBlock>& info) {
                             return BlockName("Picture", info.param);
                         });

// The real binary, headless, one frame: its scene dump shows the enemies of the level's row on
// the level's markers.
struct DumpRun {
    int status = -1;
    nlohmann::json scene;
};

DumpRun RunAndDump(const std::filesystem::path& dir, int levelNumber) {
    const auto dump = dir / ("level" + std::to_string(levelNumber) + ".json");
    const std::string cmd = std::string(POPFILL_BINARY) +
                            " --headless --frames 1 --seed 3 --data-dir " +
                            (dir / "data").string() + " --level " + std::to_string(levelNumber) +
                            " --dump-scene " + dump.string() + " >/dev/null 2>&1";
    DumpRun run;
    run.status = std::system(cmd.c_str());
    std::ifstream in(dump);
    if (in) run.scene = nlohmann::json::parse(in);
    return run;
}

const nlohmann::json* Named(const nlohmann::json& list, const std::string& name) {
    for (const auto& o : list)
        if (o["name"] == name) return &o;
    return nullptr;
}

struct DumpCase {
    const char* label;
    int levelNumber;  // as --level takes it: 1 is the first level; 0: one past the last picture
    int pictureIndex;
    std::vector<std::string> names;
    friend void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.label; }
};

class EnemyTableDumpTest : public ::testing::TestWithParam<DumpCase> {
protected:
    void SetUp() override {
        const auto index = nlohmann::json::parse(std::ifstream(
            std::filesystem::path(POPFILL_SOURCE_DIR) / "assets" / "pictures" / "index.json"));
        pictures = static_cast<int>(index.size());
    }
    testsupport::TempDir scratch{"table"};
    const std::filesystem::path& dir = scratch.path();
    int pictures = 0;
};

TEST_P(EnemyTableDumpTest, LevelStartsWithTheEnemiesOfItsRow) {
    DumpCase c = GetParam();
    if (c.levelNumber == 0) c.levelNumber = pictures + 1;
    const std::string where = "--level " + std::to_string(c.levelNumber);
    DumpRun run = RunAndDump(dir, c.levelNumber);
    ASSERT_EQ(run.status, 0) << where;
    const auto& roots = run.scene["objects"];
    const nlohmann::json* enemies = Named(roots, "Enemies");
    const nlohmann::json* positions = Named(roots, "Enemy Positions");
    ASSERT_TRUE(enemies && positions) << where;
    const auto& made = (*enemies)["children"];
    ASSERT_EQ(made.size(), c.names.size()) << where;
    const auto& markers = (*positions)["children"][c.pictureIndex]["children"];
    // One marker per enemy slot; a caterpillar's body and tail stand on its head's.
    std::size_t slots = 0;
    std::vector<std::size_t> markerOf;
    for (const std::string& name : c.names) {
        const bool trailing = name == "EnemyTırtıl (1)(Clone)" || name == "EnemyTırtıl (2)(Clone)";
        if (!trailing) ++slots;
        markerOf.push_back(slots - 1);
    }
    EXPECT_EQ(markers.size(), slots) << where;
    for (std::size_t j = 0; j < made.size(); ++j) {
        EXPECT_EQ(made[j]["name"], c.names[j]) << where << " enemy " << j;
        EXPECT_EQ(made[j]["active"], true) << where << " enemy " << j;
        EXPECT_EQ(made[j]["tag"], "enemy") << where << " enemy " << j;
        // Enemies that do not jump at once stand on their marker after the first frame.
        if (c.names[j] != "EnemyToggle(Clone)" && markerOf[j] < markers.size()) {
            const auto& marker = markers[markerOf[j]];
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(made[j]["position"][k].get<float>(), marker["position"][k].get<float>(),
                            1e-3)
                    << where << " enemy " << j;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Binary, EnemyTableDumpTest,
    ::testing::Values(
        DumpCase{"Level2", 2, 1, {"EnemyBounce(Clone)"}},
        DumpCase{"Level8", 8, 7, {"EnemyToggle(Clone)", "EnemyBounce(Clone)"}},
        DumpCase{"Level17", 17, 16, {"EnemyFire(Clone)", "EnemyFire(Clone)", "EnemyToggle(Clone)"}},
        DumpCase{"Level20",
                 20,
                 19,
                 {"EnemyTırtıl(Clone)", "EnemyTırtıl (1)(Clone)", "EnemyTırtıl (2)(Clone)",
                  "EnemyTırtıl(Clone)", "EnemyTırtıl (1)(Clone)", "EnemyTırtıl (2)(Clone)"}},
        DumpCase{"Level24", 24, 23, {"EnemyFollowing(Clone)", "EnemyBounce(Clone)"}},
        // One past the last picture: the first picture again, with its two toggling enemies.
        DumpCase{"OnePastTheLastPicture", 0, 0, {"EnemyToggle(Clone)", "EnemyToggle(Clone)"}}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return info.param.label; });

}  // namespace
