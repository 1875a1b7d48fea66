// The real binary in its window (SDL's offscreen driver): frames are drawn and the last one
// is written with --screenshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/render/Png.h"

namespace {

int RunBinary(const std::string& args, std::string& output) {
    // The binary unloads the system GL driver at exit (SDL_Quit), after which the leak checker
    // cannot name the driver's own leftovers; other sanitizer checks stay on for the child.
    std::string cmd = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 " +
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
    auto dir = std::filesystem::temp_directory_path() / ("popfill-window-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto shot = dir / "shot.png";
    std::string out;
    int status = RunBinary("--frames 3 --nosound --resolution 270x480 --data-dir " +
                               (dir / "data").string() + " --screenshot " + shot.string(),
                           out);
    ASSERT_EQ(status, 0) << out;
    std::string error;
    auto loaded = engine::LoadPngImage(shot, error);
    ASSERT_TRUE(loaded) << error;
    const engine::Image& image = *loaded;
    EXPECT_GE(image.width, 270);
    EXPECT_GE(image.height, 480);
    // The main camera clears to the sky colour of the scene.
    engine::Color32 c = image.At(image.width / 2, image.height - 2);
    EXPECT_NEAR(c.r, 140, 3);
    EXPECT_NEAR(c.g, 199, 3);
    EXPECT_NEAR(c.b, 237, 3);

    std::string badOut;
    EXPECT_EQ(RunBinary("--frames 1 --nosound --data-dir " + (dir / "data").string() +
                            " --screenshot " + (dir / "no" / "such" / "s.png").string(),
                        badOut),
              1);
    EXPECT_THAT(badOut, ::testing::HasSubstr("s.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace
