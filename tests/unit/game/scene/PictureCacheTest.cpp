// Level pictures kept between scene builds: decoded once, decoded again when the file changes,
// never kept when the file cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "game/scene/LevelData.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Each test writes image files into a temporary folder of its own and loads them through one
// game::PictureCache, directly or by way of LoadPictures. Whether a file was decoded again is
// judged by comparing texture pointers: a kept texture must come back as the same object.
// Overwriting or removing a file between two loads is what makes the kept copy stale.
const fs::path kPictures = fs::path(POPFILL_SOURCE_DIR) / "assets" / "pictures";

class PictureCacheTest : public ::testing::Test {
protected:
    // The echo switch is static and shared by the whole test process, so TearDown turns it back on
    // for the tests that follow.
    void SetUp() override { engine::Logger::SetEchoToStderr(false); }
    void TearDown() override { engine::Logger::SetEchoToStderr(true); }
    /// Puts a copy of the shipped picture `shipped` at `name` in the folder.
    void Put(const std::string& name, const std::string& shipped) {
        // Without overwrite_existing, copy_file throws when `name` is already there, and a second
        // Put could not replace a picture.
        fs::copy_file(kPictures / shipped, dir / name, fs::copy_options::overwrite_existing);
    }

    testsupport::TempDir dir{"picture-cache"};
    game::PictureCache cache;
};

TEST_F(PictureCacheTest, DecodesOnceUntilTheFileChanges) {
    Put("a.png", "00_heart.png");  // 24 x 24
    std::string error;
    const engine::Texture2DPtr first = cache.Load(dir / "a.png", error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(first->width(), 24);
    EXPECT_EQ(cache.Load(dir / "a.png", error), first) << "the same file is not decoded again";

    Put("a.png", "01_sun.png");  // 26 x 26: another size and time
    const engine::Texture2DPtr second = cache.Load(dir / "a.png", error);
    ASSERT_NE(second, nullptr) << error;
    EXPECT_NE(second, first);
    EXPECT_EQ(second->width(), 26) << "a changed file is read again";
}

TEST_F(PictureCacheTest, UnreadableFilesAreReportedEveryTimeAndNotKept) {
    std::ofstream(dir / "a.png") << "not a picture";
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The string is new on each pass, so the file name found in it must come from this very
        // attempt, not from the one before.
        std::string error;
        EXPECT_EQ(cache.Load(dir / "a.png", error), nullptr);
        EXPECT_NE(error.find("a.png"), std::string::npos) << error;
    }
    Put("a.png", "00_heart.png");
    std::string error;
    EXPECT_NE(cache.Load(dir / "a.png", error), nullptr) << "mended: read at the next use";

    fs::remove(dir / "a.png");
    error.clear();
    EXPECT_EQ(cache.Load(dir / "a.png", error), nullptr) << "a file gone is not served from memory";
    EXPECT_NE(error.find("a.png"), std::string::npos) << error;
}

TEST_F(PictureCacheTest, EveryBuildGetsItsOwnMaterialsOnTheKeptPictures) {
    Put("00_a.png", "00_heart.png");
    Put("01_b.png", "01_sun.png");
    std::ofstream(dir / "index.json")
        << R"([{"file": "00_a.png", "name": "A"}, {"file": "01_b.png", "name": "B"}])";
    const std::vector<game::Picture> first = game::LoadPictures(dir.path(), &cache);
    const std::vector<game::Picture> second = game::LoadPictures(dir.path(), &cache);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i].file);
        EXPECT_NE(first[i].material, second[i].material) << "a scene's materials are its own";
        // Equal texture pointers across the two builds show that the second one took its pictures
        // from the cache.
        EXPECT_EQ(first[i].material->mainTexture, second[i].material->mainTexture);
        EXPECT_EQ(second[i].size, first[i].size);
    }
}

}  // namespace
