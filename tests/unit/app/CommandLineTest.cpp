// The command line: parsing, and the real binary's exit statuses and scene dump.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"

using ::testing::HasSubstr;

namespace {

// Checks the command line at two levels. The first two tests call app::ParseCommandLine directly
// and look at the options or the error text it returns; the others start the built binary through
// RunBinary, which waits for it to end and hands back its exit status and its output. BinaryTest
// gives each of those tests a scratch folder, where runs leave their dump, store and log and where
// replay files are placed for them. Status 0 is a good run, 2 a bad command line, and 1 a scene
// dump that could not be written.
TEST(CommandLineTest, ParsesFlagsInBothForms) {
    auto r = app::ParseCommandLine({"--headless", "--frames", "10", "--seed=42", "--data-dir",
                                    "/tmp/x", "--dump-scene=s.json"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.frames, 10);
    EXPECT_EQ(r.options.seed, 42u);
    EXPECT_EQ(r.options.dataDir, std::filesystem::path("/tmp/x"));
    EXPECT_EQ(r.options.dumpScene, std::filesystem::path("s.json"));
    EXPECT_FALSE(r.options.dev) << "a player gets no developer controls";
    EXPECT_FALSE(r.options.resolutionGiven) << "the remembered window size is used";
    EXPECT_FALSE(r.options.windowModeGiven) << "the remembered mode is used";

    auto w = app::ParseCommandLine({"--resolution", "720x1280", "--fullscreen", "--windowed",
                                    "--ads=nofill", "--screenshot", "shot.png", "--nosound",
                                    "--dev", "--lang=es"});
    ASSERT_TRUE(w.ok()) << w.error;
    EXPECT_EQ(w.options.width, 720);
    EXPECT_EQ(w.options.height, 1280);
    EXPECT_FALSE(w.options.fullscreen) << "the last of --fullscreen/--windowed wins";
    EXPECT_TRUE(w.options.resolutionGiven);
    EXPECT_TRUE(w.options.windowModeGiven);
    EXPECT_EQ(w.options.ads, "nofill");
    EXPECT_EQ(w.options.screenshot, std::filesystem::path("shot.png"));
    EXPECT_TRUE(w.options.nosound);
    EXPECT_TRUE(w.options.dev);
    EXPECT_EQ(w.options.language, "es");
    // This looks at the first result again, since its arguments held no --lang; the second one was
    // given es.
    EXPECT_EQ(r.options.language, "") << "without --lang the system's language";
}

TEST(CommandLineTest, BadFlagsAndValuesSayWhatIsWrong) {
    // One bad command line and a fragment its error must contain. The rest of the wording is free
    // to change.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // 4294967296 is 2^32, one past the largest 32-bit unsigned value, so it must be refused and
    // not wrap round to 0. "0x960" has the form of a size and fails on its range, while "540" and
    // "540x960x2" already fail on the form. "--data-dir=" gives an empty value and must read the
    // same as no value at all.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"level"}, "unexpected argument 'level'"},
        {{"--frames"}, "--frames needs"},
        {{"--frames", "0"}, "at least 1"},
        {{"--frames", "-3"}, "at least 1"},
        {{"--frames", "10x"}, "'10x' is not a whole number"},
        {{"--seed", "4294967296"}, "--seed: '4294967296'"},
        {{"--seed", "-1"}, "--seed: '-1'"},
        {{"--data-dir"}, "--data-dir needs a folder"},
        {{"--data-dir="}, "--data-dir needs a folder"},
        {{"--dump-scene"}, "--dump-scene needs a file"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--dev=1"}, "--dev takes no value"},
        {{"--fixed-step=yes"}, "--fixed-step takes no value"},
        {{"--resolution", "540"}, "not a size WxH"},
        {{"--resolution", "0x960"}, "from 64 to 16384"},
        {{"--resolution", "540x960x2"}, "not a size WxH"},
        {{"--ads", "sometimes"}, "not one of local, off, nofill"},
        {{"--screenshot"}, "--screenshot needs a file"},
        {{"--headless", "--screenshot", "s.png"}, "--screenshot needs the window"},
        {{"--lang"}, "--lang needs a language: en, de, es"},
        {{"--lang", "xx"}, "--lang: 'xx' is not one of the languages shipped: en, de, es"},
        {{"--lang=de_DE"}, "'de_DE' is not one of"},
    };
    for (const Case& c : cases) {
        auto r = app::ParseCommandLine(c.args);
        EXPECT_FALSE(r.ok()) << c.args[0];
        EXPECT_THAT(r.error, HasSubstr(c.message)) << c.args[0];
    }
}

// What one run left behind: status is its exit status, or -1 if it could not be started or did not
// exit normally; output holds stdout and stderr mixed, in the order they reached the pipe.
struct RunResult {
    int status;
    std::string output;
};

/// Runs the game with `args`; `wrapper` (such as "timeout 20") goes in front of it.
RunResult RunBinary(const std::string& args, const std::string& wrapper = "") {
    // The shell splits and expands this string, so args and wrapper must already be written the
    // way a shell expects them.
    std::string cmd =
        (wrapper.empty() ? "" : wrapper + " ") + POPFILL_BINARY + " " + args + " 2>&1";
    // No test expects -1, so a failed popen cannot pass for a real result.
    RunResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    // The pipe is read to its end before pclose; a child with much to say would otherwise block on
    // a full pipe. The buffer has no closing zero, so the append goes by the count read.
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int st = pclose(p);
    // pclose gives a wait status, not the exit status itself: on Linux an exit with 2 arrives as
    // 512, and WEXITSTATUS turns it back into 2.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A scratch folder for each test, empty at the start and removed at the end, also when an ASSERT
// ended the test early.
class BinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time in separate
        // processes out of each other's folder.
        dir = std::filesystem::temp_directory_path() /
              ("popfill-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a run that was killed may have left a folder of this
        // very name.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(BinaryTest, BadCommandLineExitsWithStatusTwo) {
    // An unknown option, a value that is no number, and a value left out: all three must also
    // point the user to --help.
    for (const char* args : {"--bogus", "--frames nope", "--seed"}) {
        RunResult r = RunBinary(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_THAT(r.output, HasSubstr("popfill: ")) << args;
        EXPECT_THAT(r.output, HasSubstr("--help")) << args;
    }
    // A malformed replay names the line and the field, and is a bad command line too.
    std::ofstream(dir / "bad.json")
        << "{\"events\": [\n  {\"t\": 0.5, \"type\": \"down\", \"x\": 0.5, \"y\": 0.4},\n"
           "  {\"t\": 1.0, \"type\": \"up\", \"x\": 0.5, \"y\": 7}\n]}\n";
    RunResult bad = RunBinary("--headless --frames 1 --replay " + (dir / "bad.json").string());
    EXPECT_EQ(bad.status, 2);
    EXPECT_THAT(bad.output, HasSubstr("bad.json:3:"));
    EXPECT_THAT(bad.output, HasSubstr("\"y\""));
    RunResult missing = RunBinary("--headless --frames 1 --replay " + (dir / "none.json").string());
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.output, HasSubstr("none.json"));
    // A device that never ends stops at the size cap, at once; `timeout` ends a run that
    // would otherwise read until memory runs out.
    RunResult endless = RunBinary("--headless --frames 5 --replay /dev/zero", "timeout 20");
    // timeout exits with 124 when it has to end the run, so a 2 also shows that the binary stopped
    // by itself.
    EXPECT_EQ(endless.status, 2) << endless.output;
    EXPECT_THAT(endless.output, HasSubstr("/dev/zero: the replay file is too large"));

    RunResult help = RunBinary("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.output, HasSubstr("--dump-scene FILE"));
    EXPECT_THAT(help.output, HasSubstr("--dev"));
    RunResult version = RunBinary("--version");
    EXPECT_EQ(version.status, 0);
    // The version is joined to its neighbours at compile time, so POPFILL_VERSION has to be a
    // string literal.
    EXPECT_THAT(version.output, ::testing::StartsWith("popfill " POPFILL_VERSION "\n"));
    EXPECT_THAT(version.output, HasSubstr("\nCopyright (C) 2026 The popfill developers\n"));
    EXPECT_THAT(version.output, HasSubstr("MIT License"));
}

TEST_F(BinaryTest, HeadlessRunWritesTheSceneDumpAndTheStore) {
    auto dump = dir / "scene.json";
    RunResult r = RunBinary("--headless --frames 10 --seed 7 --data-dir " +
                            (dir / "data").string() + " --dump-scene " + dump.string());
    // A failed run may leave no dump, so the test stops here and shows the output instead of a
    // parse error.
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(dump);
    ASSERT_TRUE(in.good());
    auto j = nlohmann::json::parse(in);
    ASSERT_TRUE(j["objects"].is_array());
    bool foundHub = false;
    for (const auto& o : j["objects"]) {
        for (const char* field : {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                  "components", "children"})
            EXPECT_TRUE(o.contains(field)) << field;
        EXPECT_EQ(o["position"].size(), 3u);
        // The hub is looked for among the top-level objects only. Its Transform must come first;
        // the other components may stand in any order.
        if (o["name"] == "Managers") {
            foundHub = true;
            EXPECT_EQ(o["components"][0], "Transform");
            for (const char* c :
                 {"EventManager", "GameManager", "UserInterface", "InputController"})
                EXPECT_NE(std::find(o["components"].begin(), o["components"].end(), c),
                          o["components"].end())
                    << c;
        }
    }
    EXPECT_TRUE(foundHub);
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "prefs.sqlite3"));
    EXPECT_TRUE(std::filesystem::exists(dir / "data" / "popfill.log"));

    // Nothing creates the "missing" folder, so the dump cannot be opened. The command line itself
    // is well formed, hence status 1 and not 2.
    RunResult unwritable = RunBinary("--headless --frames 1 --data-dir " + (dir / "data").string() +
                                     " --dump-scene " + (dir / "missing" / "s.json").string());
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_THAT(unwritable.output, HasSubstr("cannot write scene dump"));
}

TEST_F(BinaryTest, OnlyDevGivesTheDeveloperButtonPanelAndKeys) {
    // N in the menu, then taps that start the level (the first tap on the second level goes
    // to the card of its enemy): the start reports the level played.
    std::ofstream(dir / "n.json") << R"({"events": [{"t": 0.1, "type": "key", "key": "N"},
        {"t": 0.5, "type": "down", "x": 0.5, "y": 0.5}, {"t": 0.6, "type": "up", "x": 0.5, "y": 0.5},
        {"t": 1.0, "type": "down", "x": 0.5, "y": 0.5}, {"t": 1.1, "type": "up", "x": 0.5, "y": 0.5}]})";
    for (const bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "--dev" : "no --dev");
        // Each run gets its own data folder, so the second starts without the saves and analytics
        // lines of the first. Only --dev then differs between them.
        const auto data = dir / (dev ? "dev" : "player");
        const auto dump = data / "scene.json";
        RunResult r =
            RunBinary(std::string("--headless --frames 70 --ads off") + (dev ? " --dev" : "") +
                      " --data-dir " + data.string() + " --replay " + (dir / "n.json").string() +
                      " --dump-scene " + dump.string());
        ASSERT_EQ(r.status, 0) << r.output;
        std::ifstream in(dump);
        const auto scene = nlohmann::json::parse(in);
        std::vector<std::string> names;
        // The walk goes through children at every depth, so the developer objects are found, or
        // shown to be absent, wherever they hang. It is a std::function because a lambda cannot
        // call itself by its own name.
        std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
            names.push_back(o["name"].get<std::string>());
            for (const auto& c : o["children"]) walk(c);
        };
        for (const auto& o : scene["objects"]) walk(o);
        for (const char* name : {"Developer", "Developer Panel"})
            EXPECT_EQ(std::count(names.begin(), names.end(), name), dev ? 1 : 0) << name;

        std::vector<int> starts;
        std::ifstream events(data / "analytics.jsonl");
        // The file holds one JSON object per line; only the starts of a level are kept, with the
        // level number from their "score".
        for (std::string line; std::getline(events, line);) {
            const auto e = nlohmann::json::parse(line);
            if (e["kind"] == "progression" && e["status"] == "start")
                starts.push_back(e["score"].get<int>());
        }
        // N moves on to the second level (1 counted from 0) only for a developer.
        EXPECT_EQ(starts, std::vector<int>{dev ? 1 : 0});
    }
}

TEST_F(BinaryTest, TheTextsComeInTheLanguageOfLangOrOfTheSystem) {
    RunResult german = RunBinary("--lang de --help");
    EXPECT_EQ(german.status, 0);
    EXPECT_THAT(german.output, ::testing::StartsWith("Aufruf: popfill [Optionen]\n"));
    EXPECT_THAT(german.output, HasSubstr("  --dump-scene FILE   "));
    // No Spanish locale is needed: this machine may have only C.UTF-8.
    RunResult spanish =
        RunBinary("--help", "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=es_ES.UTF-8");
    // LANGUAGE, LC_ALL and LC_MESSAGES outrank LANG in the usual locale rules, so the wrapper
    // removes them; left set on the test machine, they could decide the language instead.
    EXPECT_EQ(spanish.status, 0);
    EXPECT_THAT(spanish.output, ::testing::StartsWith("Uso: popfill [opciones]\n"));
    // LC_ALL outranks LANG, so whatever LANG the machine has may stay set here.
    RunResult english = RunBinary("--help", "env -u LANGUAGE -u LC_MESSAGES LC_ALL=C");
    EXPECT_THAT(english.output, ::testing::StartsWith("Usage: popfill [options]\n"));

    // The game itself finds its catalogue from the binary's folder.
    RunResult game =
        RunBinary("--lang de --headless --frames 3 --data-dir " + (dir / "data").string());
    ASSERT_EQ(game.status, 0) << game.output;
    EXPECT_THAT(game.output, HasSubstr("i18n: texts in de (--lang de)\n"));

    // The language is refused as a bad command line, with status 2, even though a game run was
    // asked for.
    RunResult unknown = RunBinary("--lang xx --headless --frames 1");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_THAT(unknown.output, HasSubstr("'xx' is not one of the languages shipped: en, de, es"));
}

}  // namespace
