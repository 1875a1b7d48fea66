// The real binary played from a replay, as a newcomer would: start a level with enemies of
// one kind, hold on the middle until an enemy touches the growing shape, take the rewarded
// continue on the fail screen, close the ad, and play on; and where the game goes on from a
// level given on the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A tap that dismisses the card of the level's new enemy kind (a fresh data folder has met
// none); the press that starts the level and holds on the middle of the picture; CONTINUE
// on the fail screen; the ad's close button once its countdown has paid out. x and y are
// fractions of the screen from the bottom left.
constexpr const char* kReplay = R"({"events": [
  {"t": 0.5, "type": "down", "x": 0.5, "y": 0.5}, {"t": 0.6, "type": "up", "x": 0.5, "y": 0.5},
  {"t": 1.0, "type": "down", "x": 0.5, "y": 0.5}, {"t": 14.0, "type": "up", "x": 0.5, "y": 0.5},
  {"t": 15.0, "type": "down", "x": 0.5, "y": 0.17}, {"t": 15.1, "type": "up", "x": 0.5, "y": 0.17},
  {"t": 21.0, "type": "down", "x": 0.9, "y": 0.93}, {"t": 21.1, "type": "up", "x": 0.9, "y": 0.93}]})";

std::vector<nlohmann::json> JsonLines(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(nlohmann::json::parse(line));
    return out;
}

class PlaythroughTest : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(dir / "replay.json") << kReplay; }
    testsupport::TempDir scratch{"play"};
    const fs::path& dir = scratch.path();
};

TEST_F(PlaythroughTest, EachKindCanBeLostToAndContinuedFrom) {
    struct Case {
        int levelNumber;  // as --level takes it
        const char* kind;
        std::vector<std::string> enemies;  // what stands in the field after the continue
    };
    const Case cases[] = {
        {2, "bouncing", {"EnemyBounce(Clone)"}},
        {9, "toggling", {"EnemyToggle(Clone)", "EnemyToggle(Clone)"}},
        {13, "firing", {"EnemyFire(Clone)"}},
        {19,
         "caterpillar",
         {"EnemyTırtıl(Clone)", "EnemyTırtıl (1)(Clone)", "EnemyTırtıl (2)(Clone)"}},
        {22, "following", {"EnemyFollowing(Clone)"}},
    };
    for (const Case& c : cases) {
        const std::string where =
            std::string(c.kind) + " (level " + std::to_string(c.levelNumber) + ")";
        const fs::path data = dir / c.kind;
        const fs::path dump = dir / (std::string(c.kind) + ".json");
        const std::string cmd = std::string(POPFILL_BINARY) +
                                " --headless --frames 1500 --seed 5 --ads local" + " --data-dir " +
                                data.string() + " --level " + std::to_string(c.levelNumber) +
                                " --replay " + (dir / "replay.json").string() + " --dump-scene " +
                                dump.string() + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << where;

        std::vector<std::string> story;
        for (const auto& e : JsonLines(data / "analytics.jsonl")) {
            if (e["kind"] == "progression") story.push_back(e["status"].get<std::string>());
            if (e["kind"] == "ad" && e["action"] == "reward received") story.push_back("reward");
        }
        // Started, lost (each level has enemies of its kind only), paid out, started again.
        EXPECT_EQ(story, (std::vector<std::string>{"start", "fail", "reward", "start"})) << where;

        std::ifstream in(dump);
        ASSERT_TRUE(in.good()) << where;
        const auto scene = nlohmann::json::parse(in);
        std::vector<std::string> field;
        for (const auto& root : scene["objects"]) {
            if (root["name"] != "Enemies") continue;
            for (const auto& e : root["children"]) {
                field.push_back(e["name"].get<std::string>());
                EXPECT_TRUE(e["active"].get<bool>())
                    << where << ": " << e["name"] << " is back after the continue";
                EXPECT_FALSE(e["children"][1]["active"].get<bool>())
                    << where << ": hit marker hidden again";
            }
        }
        EXPECT_EQ(field, c.enemies) << where;
    }
}

TEST_F(PlaythroughTest, TheCommandLineLevelIsOnlyWhereTheGameStarts) {
    // x and y as in kReplay. The middle of the screen is on the picture; NEXT is at the bottom.
    // The developer keys N and R need --dev. A fresh data folder has met no enemy yet, so a
    // level with enemies opens with a card that the first tap dismisses.
    struct Case {
        const char* what;
        int levelNumber;  // as --level takes it: 1 is the first level
        const char* replay;
        std::vector<int> starts;  // the level (counted from 0) of every start reported
    };
    const Case cases[] = {
        {"N in the menu",
         5,
         R"({"events": [{"t": 0.3, "type": "key", "key": "N"},
            {"t": 1.0, "type": "down", "x": 0.5, "y": 0.5}, {"t": 1.1, "type": "up", "x": 0.5, "y": 0.5}]})",
         {5}},
        // The next level brings the first enemy: its card takes the first tap there.
        {"a win, then NEXT",
         1,
         R"({"events": [{"t": 0.3, "type": "down", "x": 0.5, "y": 0.5}, {"t": 0.4, "type": "up", "x": 0.5, "y": 0.5},
            {"t": 0.6, "type": "down", "x": 0.5, "y": 0.5}, {"t": 9.0, "type": "up", "x": 0.5, "y": 0.5},
            {"t": 10.0, "type": "down", "x": 0.5, "y": 0.15}, {"t": 10.1, "type": "up", "x": 0.5, "y": 0.15},
            {"t": 11.0, "type": "down", "x": 0.5, "y": 0.5}, {"t": 11.1, "type": "up", "x": 0.5, "y": 0.5},
            {"t": 12.0, "type": "down", "x": 0.5, "y": 0.5}, {"t": 12.1, "type": "up", "x": 0.5, "y": 0.5}]})",
         {0, 1}},
        // R after the loss resumes the level and then reloads it.
        {"a loss, then R",
         5,
         R"({"events": [{"t": 0.5, "type": "down", "x": 0.5, "y": 0.5}, {"t": 0.6, "type": "up", "x": 0.5, "y": 0.5},
            {"t": 1.0, "type": "down", "x": 0.5, "y": 0.5}, {"t": 14.0, "type": "up", "x": 0.5, "y": 0.5},
            {"t": 15.0, "type": "key", "key": "R"},
            {"t": 16.0, "type": "down", "x": 0.5, "y": 0.5}, {"t": 16.1, "type": "up", "x": 0.5, "y": 0.5}]})",
         {4, 4, 4}},
    };
    for (const Case& c : cases) {
        const fs::path data = dir / c.what;
        std::ofstream(dir / "level.json") << c.replay;
        const std::string cmd =
            std::string(POPFILL_BINARY) + " --headless --frames 900 --seed 5 --ads off --dev" +
            " --data-dir '" + data.string() + "' --level " + std::to_string(c.levelNumber) +
            " --replay " + (dir / "level.json").string() + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << c.what;
        std::vector<int> starts;
        for (const auto& e : JsonLines(data / "analytics.jsonl"))
            if (e["kind"] == "progression" && e["status"] == "start")
                starts.push_back(e["score"].get<int>());
        EXPECT_EQ(starts, c.starts) << c.what << " after --level " << c.levelNumber;
    }
}

}  // namespace
