// The user data folder: where it is under the XDG rules, and the move of the folder earlier
// versions used (popfill/popfill/) into its parent without losing a file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/DataFolder.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using Files = std::map<std::string, std::string>;  // file name -> contents

// Covers the user data folder from its path rules up to the running game. XdgDataHome is checked
// with plain values, MoveOldDataFolder on folders built by hand, and both together by starting the
// binary with a scratch environment. The move tests write an old folder inside its parent, run the
// move once and compare folders as whole name-to-contents maps, so a lost, changed or leftover
// file fails the comparison. Files are written and read in binary mode to keep that comparison
// exact.
void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

/// Every entry of `folder` with the contents of the plain files ("<folder>" for a folder).
Files Contents(const fs::path& folder) {
    Files files;
    // Only direct entries are visited, so what lies inside a subfolder is not compared. A folder
    // that does not exist throws, which fails the test.
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            entry.is_directory() ? "<folder>" : std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST(DataFolderTest, XdgDataHomeFollowsTheXdgRules) {
    // A null pointer stands for a variable that is not set, and nullopt for the case where neither
    // variable yields a folder.
    struct Case {
        const char* xdgDataHome;
        const char* home;
        std::optional<fs::path> expected;
    };
    // HOME must be absolute too: "relative" with "also/relative" gives nothing, while "data/here"
    // with "/home/ada" falls back to /home/ada/.local/share.
    const Case cases[] = {
        {"/srv/data", "/home/ada", fs::path("/srv/data")},
        {nullptr, "/home/ada", fs::path("/home/ada/.local/share")},
        {"", "/home/ada", fs::path("/home/ada/.local/share")},           // empty: unset
        {"data/here", "/home/ada", fs::path("/home/ada/.local/share")},  // relative: ignored
        {"/srv/data", nullptr, fs::path("/srv/data")},
        {nullptr, nullptr, std::nullopt},
        {"", "", std::nullopt},
        {"relative", "also/relative", std::nullopt},
    };
    for (const Case& c : cases) {
        // The message must replace null pointers, as a null const char* may not be streamed.
        EXPECT_EQ(app::XdgDataHome(c.xdgDataHome, c.home), c.expected)
            << (c.xdgDataHome ? c.xdgDataHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

/// A user data folder with the old popfill/popfill/ inside it.
class MoveOldDataFolderTest : public ::testing::Test {
protected:
    // This creates the parent folder as well, since the old folder lies inside it.
    void SetUp() override { fs::create_directories(old); }

    // SQLite may keep the latest commits in the -wal file until a checkpoint, so the database is
    // only whole if that file moves along with it.
    const Files kOldFiles = {
        {"prefs.sqlite3", "the database"},
        {"prefs.sqlite3-wal", "its journal"},
        {"prefs.sqlite3-shm", "its index"},
        {"analytics.jsonl", "{\"kind\":\"progression\"}\n"},
        {"attribution.jsonl", "{\"event\":\"Start\"}\n"},
        {"popfill.log", "a line\n"},
        {"popfill.log.1", "older lines\n"},
    };
    void WriteOldFiles() {
        for (const auto& [name, text] : kOldFiles) Write(old / name, text);
    }

    // Members are initialised in the order they are declared: current needs dir, and old needs
    // current.
    testsupport::TempDir dir{"datafolder"};
    fs::path current = dir / "popfill";
    fs::path old = current / "popfill";
};

TEST_F(MoveOldDataFolderTest, EveryFileMovesIntoTheParentAndTheOldFolderGoes) {
    WriteOldFiles();
    app::DataFolder result = app::MoveOldDataFolder(current, old);
    EXPECT_EQ(result.path, current);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(Contents(current), kOldFiles);
    // The next check indexes the notes, so an empty list has to end the test here.
    ASSERT_EQ(result.notes.size(), 1u);
    // The 7 is the number of entries in kOldFiles.
    EXPECT_THAT(result.notes[0], HasSubstr("moved 7 files from " + old.string()));
}

TEST_F(MoveOldDataFolderTest, AMoveThatWasCutShortFinishesOnTheNextStart) {
    WriteOldFiles();
    // The last run got as far as placing the log and copying half the database.
    Write(current / "popfill.log", "a line\n");
    // The half copy holds 8 of the 12 characters of "the database". The comparison below wants the
    // full text under the real name and no .moving file left. The log, already the same in both
    // folders, must not count as a conflict.
    Write(current / "prefs.sqlite3.moving", "the data");
    app::DataFolder result = app::MoveOldDataFolder(current, old);
    EXPECT_EQ(result.path, current);
    EXPECT_EQ(Contents(current), kOldFiles);
}

TEST_F(MoveOldDataFolderTest, WithoutAnOldFolderNothingHappens) {
    // fs::remove takes only an empty folder, which SetUp has just made; the parent stays.
    fs::remove(old);
    Write(current / "prefs.sqlite3", "saves");
    app::DataFolder result = app::MoveOldDataFolder(current, old);
    EXPECT_EQ(result.path, current);
    EXPECT_TRUE(result.notes.empty());
    EXPECT_EQ(Contents(current), (Files{{"prefs.sqlite3", "saves"}}));
}

TEST_F(MoveOldDataFolderTest, AnythingInTheWayLeavesBothFoldersAsTheyWere) {
    // One obstacle: arrange puts it in place after the old files are written, and note is a
    // fragment of the single message expected.
    struct Case {
        const char* name;
        std::function<void(const fs::path& current, const fs::path& old)> arrange;
        bool playsFromOld;  // or from the new folder, which has saves of its own
        const char* note;
    };
    const Case cases[] = {
        {"the new folder has saves already",
         [](const fs::path& c, const fs::path&) { Write(c / "prefs.sqlite3", "newer saves"); },
         false, "is left as it is"},
        {"a name both hold with other contents",
         [](const fs::path& c, const fs::path&) { Write(c / "analytics.jsonl", "other\n"); }, true,
         "both folders hold a different analytics.jsonl"},
        {"a folder inside the old one",
         [](const fs::path&, const fs::path& o) { fs::create_directories(o / "screenshots"); },
         true, "screenshots is not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old folder lies inside current and goes with it, so each row starts from nothing and
        // has to create it again.
        fs::remove_all(current);
        fs::create_directories(old);
        WriteOldFiles();
        c.arrange(current, old);
        // Both snapshots are taken after arrange, so the obstacle belongs to the expected state.
        // The one of the parent also lists "popfill" as a folder, which shows that the old folder
        // is still there.
        const Files before = Contents(current);
        const Files oldBefore = Contents(old);

        app::DataFolder result = app::MoveOldDataFolder(current, old);
        // Where the new folder has a prefs.sqlite3 of its own the game plays from there. In the
        // other two rows the saves exist only in the old folder, so that one must be used.
        EXPECT_EQ(result.path, c.playsFromOld ? old : current);
        EXPECT_EQ(Contents(old), oldBefore);
        EXPECT_EQ(Contents(current), before) << "no copy left behind";
        ASSERT_EQ(result.notes.size(), 1u);
        EXPECT_THAT(result.notes[0], HasSubstr(c.note));
        EXPECT_THAT(result.notes[0], HasSubstr(old.string()));
    }
}

// --- The real binary, with a scratch XDG_DATA_HOME and HOME ---------------------------------

/// Runs the game headless for a few frames with `env` in front of it ("VAR=value ...").
int RunGame(const std::string& env, const std::string& args = "") {
    // The tester's own XDG_DATA_HOME is removed first; an assignment in env comes later on the
    // line and can set it again. The output is thrown away, so callers look at the files instead.
    const std::string cmd = "env -u XDG_DATA_HOME " + env + " " + POPFILL_BINARY +
                            " --headless --frames 3 " + args + " >/dev/null 2>&1";
    // This is the raw wait status, so callers compare it with 0 only.
    return std::system(cmd.c_str());
}

// The names in the prefs table. A database that cannot be opened or queried gives an empty set,
// and opening it read-only keeps a missing file from being created.
std::set<std::string> StoredNames(const fs::path& database) {
    std::set<std::string> names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
            // SQLite's text pointer holds only until the next step, so each name is copied into
            // the set at once.
            while (sqlite3_step(st) == SQLITE_ROW)
                names.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        // The statement must go before the connection, or sqlite3_close refuses as busy.
        // Finalizing a null statement does nothing, which covers a failed prepare.
        sqlite3_finalize(st);
    }
    // A failed open usually still hands back a handle, so the close stands outside the success
    // branch.
    sqlite3_close(db);
    return names;
}

TEST(DataFolderBinaryTest, TheGameKeepsItsDataInXdgDataHomeAndBringsTheOldFolderAlong) {
    testsupport::TempDir dir("xdg");
    const fs::path xdg = dir / "share";
    const fs::path current = xdg / "popfill";
    const fs::path old = current / "popfill";
    // An earlier version's run: the same files in popfill/popfill/.
    ASSERT_EQ(RunGame("", "--data-dir " + old.string()), 0);
    const std::set<std::string> stored = StoredNames(old / "prefs.sqlite3");
    // An empty set is contained in every other, so without this check the comparison after the
    // move would prove nothing.
    ASSERT_FALSE(stored.empty());

    ASSERT_EQ(RunGame("XDG_DATA_HOME=" + xdg.string()), 0);
    EXPECT_FALSE(fs::exists(old));
    const std::set<std::string> moved = StoredNames(current / "prefs.sqlite3");
    // std::includes needs sorted ranges, which std::set provides. A subset is enough, as the later
    // run may store more names.
    EXPECT_TRUE(std::includes(moved.begin(), moved.end(), stored.begin(), stored.end()));
    std::ifstream log(current / "popfill.log");
    const std::string text(std::istreambuf_iterator<char>(log), {});
    EXPECT_THAT(text, HasSubstr("data: moved"));
    EXPECT_THAT(text, HasSubstr("data folder " + current.string()));

    // Without XDG_DATA_HOME: ~/.local/share/popfill, with nothing doubled.
    const fs::path home = dir / "home";
    fs::create_directories(home);
    // RunGame has removed XDG_DATA_HOME, so only HOME decides the place here.
    ASSERT_EQ(RunGame("HOME=" + home.string()), 0);
    EXPECT_THAT(Contents(home / ".local" / "share" / "popfill"),
                ::testing::Contains(::testing::Key("prefs.sqlite3")));
    EXPECT_FALSE(fs::exists(home / ".local" / "share" / "popfill" / "popfill"));
}

}  // namespace
