// The real binary in its window (SDL's offscreen driver): frames are drawn and the last one
// is written with --screenshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "engine/render/Png.h"

namespace {

int RunBinary(const std::string& args, std::string& output) {
    // The leak check at exit is on whatever this process runs with: a windowed run of the
    // sanitizer build must end cleanly, GL driver and all (other builds ignore the setting).
    std::string cmd = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 " +
                      std::string(POPFILL_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(AppWindowTest, WindowRunDrawsTheSceneAndSavesTheLastFrame) {
    auto dir =
        std::filesystem::temp_directory_path() / ("popfill-window-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto shot = dir / "shot.png";
    std::string out;
    int status = RunBinary("--frames 20 --nosound --resolution 270x480 --data-dir " +
                               (dir / "data").string() + " --screenshot " + shot.string(),
                           out);
    ASSERT_EQ(status, 0) << out;
    std::string error;
    auto loaded = engine::LoadPngImage(shot, error);
    ASSERT_TRUE(loaded) << error;
    const engine::Image& image = *loaded;
    EXPECT_GE(image.width, 270);
    EXPECT_GE(image.height, 480);
    // A first start plays level 0: the heart. Its cubes took their colours from the picture,
    // so the middle of the screen shows the heart's crimson (palette 201, 36, 100) as a cube
    // still down shows it, muted and darker, and the edge of the screen the first theme's
    // backdrop. The middle column falls on a border between two cells: the brightest pixel
    // near it is a cell's face.
    engine::Color32 mid{0, 0, 0, 255};
    for (int dx = -6; dx <= 6; ++dx) {
        engine::Color32 c = image.At(image.width / 2 + dx, image.height / 2);
        if (c.r > mid.r) mid = c;
    }
    EXPECT_NEAR(mid.r, 65, 15);
    EXPECT_NEAR(mid.g, 33, 15);
    EXPECT_NEAR(mid.b, 46, 15);
    engine::Color32 edge = image.At(3, image.height / 2);
    EXPECT_NEAR(edge.r, 255, 3);
    EXPECT_NEAR(edge.g, 214, 3);
    EXPECT_NEAR(edge.b, 224, 3);

    std::string badOut;
    EXPECT_EQ(RunBinary("--frames 1 --nosound --data-dir " + (dir / "data").string() +
                            " --screenshot " + (dir / "no" / "such" / "s.png").string(),
                        badOut),
              1);
    EXPECT_THAT(badOut, ::testing::HasSubstr("s.png"));
    std::filesystem::remove_all(dir);
}

TEST(AppWindowTest, AWindowRunWithSoundEndsWithStatusZero) {
    // As a player starts it: sound on (mixed in memory without a device), no screenshot.
    auto dir = std::filesystem::temp_directory_path() /
               ("popfill-window-sound-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string out;
    EXPECT_EQ(RunBinary("--frames 60 --data-dir " + dir.string(), out), 0) << out;
    std::filesystem::remove_all(dir);
}

TEST(AppWindowTest, WithAFixedStepTheSameReplayDrawsTheSamePicture) {
    // The window's clock varies from run to run (and from machine to machine); --fixed-step
    // takes it out, so two runs of one replay and seed end on the same frame, pixel for pixel,
    // mid-hold on a level with a moving enemy.
    auto dir = std::filesystem::temp_directory_path() /
               ("popfill-window-fixed-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream replay(dir / "hold.json");
        replay << R"({"events": [{"t": 0.4, "type": "down", "x": 0.5, "y": 0.5},
                                 {"t": 1.4, "type": "up", "x": 0.5, "y": 0.5},
                                 {"t": 1.6, "type": "down", "x": 0.35, "y": 0.55}]})";
    }
    std::vector<engine::Image> shots;
    for (int run = 0; run < 2; ++run) {
        const auto data = dir / ("data" + std::to_string(run));
        const auto shot = dir / ("shot" + std::to_string(run) + ".png");
        std::string out;
        ASSERT_EQ(RunBinary("--fixed-step --seed 7 --level 3 --frames 100 --nosound "
                            "--resolution 270x480 --replay " +
                                (dir / "hold.json").string() + " --data-dir " + data.string() +
                                " --screenshot " + shot.string(),
                            out),
                  0)
            << out;
        std::string error;
        auto image = engine::LoadPngImage(shot, error);
        ASSERT_TRUE(image) << error;
        shots.push_back(*image);
    }
    ASSERT_EQ(shots[0].width, shots[1].width);
    ASSERT_EQ(shots[0].height, shots[1].height);
    EXPECT_TRUE(shots[0].pixels == shots[1].pixels) << "the two runs drew different frames";
    std::filesystem::remove_all(dir);
}

}  // namespace
