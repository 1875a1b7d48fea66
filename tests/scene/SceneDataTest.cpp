// The main scene built from damaged level data: a bad entry of the picture list or of the
// marker list is named in the log and left out, and the rest of the level still loads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/scene/Transform.h"
#include "game/core/GameManager.h"
#include "scene/MainSceneFixture.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// The shipped assets are only a source here: what a test changes lives in its own folder.
const fs::path kAssets = fs::path(POPFILL_SOURCE_DIR) / "assets";

/// A copy of the shipped assets in which the test writes its own picture list and markers.
class SceneDataTest : public scenetest::MainSceneFixture {
protected:
    void SetUp() override {
        MainSceneFixture::SetUp();
        // A real folder, not a link like the ones below, because Write puts index.json and
        // markers.json into it; through a link they would land in the shipped assets.
        fs::create_directories(assets / "pictures");
        for (const char* file : {"00_heart.png", "01_sun.png", "03_fish.png"})
            fs::copy_file(kAssets / "pictures" / file, assets / "pictures" / file);
        for (const char* dir : {"sounds", "haptics", "config"})
            fs::create_directory_symlink(kAssets / dir, assets / dir);
        engine::Logger::SetEchoToStderr(false);
        // The sink holds `this` and the view is copied into a string, so the lines can still be
        // read after the logging call returns.
        engine::Logger::SetSink([this](std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override {
        // The sink must go before the fixture does, or a later log line would be added to a
        // destroyed `log`.
        engine::Logger::SetSink({});
        engine::Logger::SetEchoToStderr(true);
        MainSceneFixture::TearDown();
    }
    // Points the scene at the test's folder, so a test has to Write both files before it calls
    // LoadSceneNow(0).
    void BuildScene(engine::Scene& s) override {
        game::BuildMainScene(s, game::SceneData{assets.path(), 0});
    }
    // Replaces any earlier file of that name. The stream is a temporary, so the text is flushed
    // and closed when the statement ends, before the scene is loaded.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(assets / "pictures" / name) << text;
    }
    /// The log lines that contain `text`.
    std::vector<std::string> LinesWith(const std::string& text) const {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos) out.push_back(line);
        return out;
    }
    /// The enemy position markers made for picture index `i`.
    engine::Transform& MarkerGroup(int i) {
        // `i` counts the pictures that were kept, not the entries of index.json. The result is a
        // reference, so a missing root throws instead of returning null.
        for (engine::Transform* root : engine.scene().roots())
            if (root->gameObject().name == "Enemy Positions") return root->GetChild(i);
        throw std::runtime_error("no Enemy Positions in the scene");
    }

    testsupport::TempDir assets{"scene-data"};
    std::vector<std::string> log;
};

TEST_F(SceneDataTest, MarkersOutsideTheirPictureOrNotWholeCellsAreRefusedByName) {
    Write("index.json",
          R"([{"file": "00_heart.png", "name": "Heart"}, {"file": "01_sun.png", "name": "Sun"},
              {"file": "03_fish.png", "name": "Fish"}])");
    // The sun is 26 cells wide: columns and rows 0 to 25.
    Write("markers.json", R"({"00_heart.png": [],
        "01_sun.png": [[-2147483648, 3], [12, 12], [26, 0], [0, -1], [1e300, 2], [3.5, 2],
                       "x", [1, 2, 3], [25, 0], [99999999999, 1], [2, 18446744073709551615]],
        "03_fish.png": 7})");
    ASSERT_NO_THROW(engine.LoadSceneNow(0));

    struct Refused {
        int marker;
        const char* why;
    };
    // Marker numbers are positions in the JSON list, bad ones counted; 1 and 8 are absent because
    // they are good. The huge whole numbers must be reported as outside and not wrap:
    // 18446744073709551615 cut to 32 bits would be -1. 1e300 is read as a floating-point number,
    // so it falls under the whole-number rule.
    const Refused refused[] = {
        {0, "[-2147483648,3] is outside the 26x26 picture"},
        {2, "[26,0] is outside the 26x26 picture"},
        {3, "[0,-1] is outside the 26x26 picture"},
        {4, "is not a cell [column, row] of whole numbers"},
        {5, "[3.5,2] is not a cell [column, row] of whole numbers"},
        {6, "\"x\" is not a cell [column, row] of whole numbers"},
        {7, "[1,2,3] is not a cell [column, row] of whole numbers"},
        {9, "[99999999999,1] is outside the 26x26 picture"},
        {10, "[2,18446744073709551615] is outside the 26x26 picture"},
    };
    const std::string entry = "markers.json: entry \"01_sun.png\" marker ";
    for (const Refused& r : refused) {
        // The space after the number keeps a search for marker 1 from also matching marker 10.
        const auto lines = LinesWith(entry + std::to_string(r.marker) + " ");
        ASSERT_EQ(lines.size(), 1u) << "marker " << r.marker;
        EXPECT_THAT(lines[0], HasSubstr(r.why));
        EXPECT_THAT(lines[0], HasSubstr("skipped"));
    }
    // Equal totals show that the good markers, 1 and 8, were not complained about.
    EXPECT_EQ(LinesWith(entry).size(), std::size(refused));
    EXPECT_EQ(LinesWith("markers.json: entry \"03_fish.png\" is not a list of markers").size(), 1u);

    // The good markers stay, in their order, on their cells: [12, 12] and [25, 0].
    engine::Transform& sun = MarkerGroup(1);
    ASSERT_EQ(sun.childCount(), 2);
    // The 26 cells are centred on the origin: x = column - 12.5 and z = 12.5 - row. So [12, 12]
    // gives (-0.5, 0.5), and [25, 0] gives (12.5, 12.5).
    const engine::Vec3 want[] = {{-0.5f, 0.8f, 0.5f}, {12.5f, 0.8f, 12.5f}};
    for (int j = 0; j < 2; ++j) {
        const engine::Vec3 p = sun.GetChild(j).position();
        EXPECT_NEAR(p.x, want[j].x, 1e-4f) << j;
        EXPECT_NEAR(p.y, want[j].y, 1e-4f) << j;
        EXPECT_NEAR(p.z, want[j].z, 1e-4f) << j;
    }
    // The fish's markers were the number 7, yet its group exists, empty, so group numbers still
    // match picture numbers.
    EXPECT_EQ(MarkerGroup(2).childCount(), 0);
}

TEST_F(SceneDataTest, AWronglyTypedPictureEntryIsNamedAndSkipped) {
    Write("index.json", R"([{"file": "00_heart.png", "name": "Heart"},
        {"file": "01_sun.png", "name": 5},
        7,
        {"file": 3, "name": "Three"},
        {"file": "03_fish.png", "name": "Fish"}])");
    // Markers are keyed by file name, so the fish finds its own even though its picture number
    // changes.
    Write("markers.json", R"({"00_heart.png": [], "03_fish.png": [[14, 13]]})");
    ASSERT_NO_THROW(engine.LoadSceneNow(0));

    ASSERT_NE(game::GameManager::instance, nullptr);
    EXPECT_EQ(game::GameManager::instance->pictureCount(), 2);  // the heart and the fish
    EXPECT_EQ(MarkerGroup(1).childCount(), 1);                  // the fish is picture 1 now

    const std::string index = "index.json: entry ";
    // Numbers are positions in index.json as written. Entry 1 has a usable file name and is called
    // by it; the other two are quoted as their JSON.
    const std::pair<int, const char*> skipped[] = {
        {1, "(\"01_sun.png\"): \"name\" must be a text, not 5; skipped"},
        {2, "(7) has no \"file\" text; skipped"},
        {3, "({\"file\":3,\"name\":\"Three\"}) has no \"file\" text; skipped"},
    };
    for (const auto& [i, why] : skipped) {
        const auto lines = LinesWith(index + std::to_string(i) + " ");
        ASSERT_EQ(lines.size(), 1u) << "entry " << i;
        EXPECT_THAT(lines[0], HasSubstr(why));
    }
    // No further lines means the heart and the fish, entries 0 and 4, passed without complaint.
    EXPECT_EQ(LinesWith(index).size(), std::size(skipped));
}

}  // namespace
