// The real binary's start-up over progress whose "game_count" fails its check: the first-run
// defaults are written as on a first run, but only after the store was copied aside, and the
// log names each failed key once, never a value.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/StoreKeys.h"
#include "unit/engine/prefs/PrefsTestSupport.h"

using game::EncryptedPlayerPrefs;
using prefs_test::RawDb;
using prefs_test::ReadFile;
using prefs_test::TempDir;
using prefs_test::WriteFile;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// Saving under this file gives progress that the binary can read with its own keys, so in the
// edited-row case only the edited key fails.
const fs::path kShippedKeys =
    fs::path(POPFILL_SOURCE_DIR) / "assets" / "config" / "store_keys.json";

// Runs the game as a separate process for three frames and appends its output, stderr included, to
// `output`. Returns the exit code, or -1 if the process could not be started or did not exit
// normally.
int RunGame(const fs::path& dataDir, std::string& output) {
    const std::string cmd = std::string(POPFILL_BINARY) + " --headless --frames 3 --data-dir " +
                            dataDir.string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1;
    // The pipe is read until it is empty before pclose waits for the process; a child blocked on a
    // full pipe would never exit.
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    const int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

/// Progress of a player at level 5 with 250 coins, saved under the key setting `keys`.
void SaveProgress(const fs::path& file, const fs::path& keys) {
    // A local store, so it is destroyed when the function returns, before the game process opens
    // the same file.
    engine::SqlitePrefsStore store(file);
    engine::PlayerPrefs::Install(&store);
    // The source must be chosen before InstallKeys, and the keys installed before the first write,
    // or the values would be saved under other keys.
    EncryptedPlayerPrefs::SetKeySource(keys);
    EncryptedPlayerPrefs::InstallKeys();
    // Writes a full set of rows, game_count among them, so the store looks like that of an earlier
    // run. Level and coins are then overwritten.
    EncryptedPlayerPrefs::WriteFirstRunDefaults();
    EncryptedPlayerPrefs::SetInt("level", 5);
    EncryptedPlayerPrefs::SetInt("coin", 250);
    // Detached before the local store goes out of scope. The key source and the key list are
    // static as well and are reset, so nothing carries over into the next case.
    engine::PlayerPrefs::Install(nullptr);
    EncryptedPlayerPrefs::SetKeySource({});
    EncryptedPlayerPrefs::keys.clear();
}

// Returns the lines containing `with`, each at most once even if the text occurs twice in it, so
// the size of the result counts log lines. A last line without a newline is included.
std::vector<std::string> Lines(const std::string& text, const std::string& with) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find(with) != std::string::npos) out.push_back(line);
        start = end + 1;
    }
    return out;
}

/// Every row of the store in `file` as "name=value", by name.
std::string Contents(const fs::path& file) {
    // Reads the table directly, without the key check of EncryptedPlayerPrefs. Sorting by name
    // makes two stores with equal rows give equal strings.
    return RawDb(file).Value(
        "SELECT group_concat(name || '=' || value, ',') FROM "
        "(SELECT name, value FROM prefs ORDER BY name)");
}

std::vector<fs::path> ResetCopies(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.sqlite3.reset-", 0) == 0)
            out.push_back(e.path());
    return out;
}

TEST(ProgressResetTest, AFailedGameCountCopiesTheStoreAsideBeforeTheDefaults) {
    TempDir otherKeysDir;
    const fs::path otherKeys = otherKeysDir / "store_keys.json";
    // Well-formed, but with other keys than the shipped file, so rows saved under it fail their
    // check rather than the file failing to load.
    WriteFile(otherKeys,
              R"({"privateKey": "0123456789abcdef", "keys": ["AAAAAAA", "BBBBBBB", "CCCCCCC",
                  "DDDDDDD", "EEEEEEE"]})");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;  // the store before the run
        std::vector<std::string> failedKeys;        // logged once each; empty: a first run
    };
    // The edited row changes only the value, so its check no longer fits and just that key is
    // reported. With other keys the rows are intact but were saved differently, and both level and
    // game_count are reported.
    const Case cases[] = {
        {"a true first run", [](const fs::path&) {}, {}},
        {"one edited row",
         [](const fs::path& f) {
             SaveProgress(f, kShippedKeys);
             RawDb(f).Exec("UPDATE prefs SET value = 2 WHERE name = 'game_count'");
         },
         {"game_count"}},
        {"a different but valid key file",
         [&](const fs::path& f) { SaveProgress(f, otherKeys); },
         {"level", "game_count"}},
    };
    const game::StoreKeySet& secrets = game::StoreKeys::Default();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        const fs::path file = data / "prefs.sqlite3";
        c.make(file);
        // Taken before the run, as the game overwrites the rows. On a first run there is no file
        // to open yet.
        const std::string before = fs::exists(file) ? Contents(file) : "";

        std::string output;
        ASSERT_EQ(RunGame(data.path(), output), 0) << output;
        const std::string log = ReadFile(data / "popfill.log");

        // Either way the defaults are in place afterwards.
        EXPECT_EQ(RawDb(file).Value("SELECT value FROM prefs WHERE name = 'game_count'"), "1");
        EXPECT_EQ(RawDb(file).Value("SELECT value FROM prefs WHERE name = 'level'"), "0");
        // The total together with one line per expected key rules out both repeated reports and
        // reports of any other key.
        EXPECT_EQ(Lines(log, "fails its check").size(), c.failedKeys.size()) << log;
        for (const std::string& key : c.failedKeys)
            EXPECT_EQ(Lines(log, "'" + key + "' fails its check").size(), 1u) << key << "\n" << log;

        const auto copies = ResetCopies(data.path());
        // On a first run there was nothing to save, so neither a copy nor a message about starting
        // over may appear. The checks after this block need a copy.
        if (c.failedKeys.empty()) {
            EXPECT_TRUE(copies.empty());
            EXPECT_TRUE(Lines(log, "starting over").empty()) << log;
            continue;
        }
        // Fatal on purpose, since copies[0] is used from here on.
        ASSERT_EQ(copies.size(), 1u);
        RawDb copy(copies[0]);
        // The copy must be a complete database that can be opened by itself, not merely a file
        // with the right name.
        EXPECT_EQ(copy.Value("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(Contents(copies[0]), before) << "the copy holds the progress as it was";
        const auto kept = Lines(log, "starting over with the first-run defaults");
        ASSERT_EQ(kept.size(), 1u) << log;
        EXPECT_THAT(kept[0], HasSubstr("kept as " + copies[0].string()));
        // Both private keys are searched for in each failing case, whichever of the two the
        // progress was saved under.
        EXPECT_EQ(log.find(secrets.privateKey), std::string::npos);
        EXPECT_EQ(log.find("0123456789abcdef"), std::string::npos);
    }
}

}  // namespace
