// The SQLite preferences file: its format, what survives a restart, when changes reach the
// disk, and how a damaged or unusable file is handled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <regex>
#include <variant>

#include "engine/prefs/SqlitePrefsStore.h"
#include "unit/engine/prefs/PrefsTestSupport.h"

using engine::PrefType;
using engine::PrefValue;
using engine::SqlitePrefsStore;
using prefs_test::LogCapture;
using prefs_test::RawDb;
using prefs_test::ReadFile;
using prefs_test::TempDir;
using prefs_test::WriteFile;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace fs = std::filesystem;

namespace {

// Opens stores on a file in a scratch folder and compares what they report with what a separate
// raw SQLite connection finds on disk. Changes collect in the store until Flush, SaveCopy or the
// destructor writes them, so many tests end a block to close one store before they open the next.
// Other tests prepare a damaged, locked or unreachable file first and then check whether the store
// moves it aside, falls back to memory or loads what it can. Tests that depend on time-stamped
// names pass in a fixed clock.
class SqlitePrefsStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir / "prefs.sqlite3";

    // Every moved-aside file in the folder, by file name.
    std::vector<std::string> AsideNames() const {
        // The search matches the "-wal" and "-shm" companions too, since their names contain the
        // same marker. Sorting is needed because directory iteration has no set order.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (n.find(".damaged-") != std::string::npos) names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SqlitePrefsStoreTest, FileHasOneTableWithTypedValuesInWalMode) {
    SqlitePrefsStore store(file);
    ASSERT_TRUE(store.IsPersistent());
    store.SetInt("level", 3);
    store.SetFloat("percent", 0.5f);
    store.SetString("sound", "on");
    store.Flush();

    // WAL mode is recorded in the database file, so a second connection reports it while the store
    // is still open.
    RawDb raw(file);
    EXPECT_EQ(raw.Value("PRAGMA journal_mode"), "wal");
    EXPECT_THAT(raw.Rows("SELECT type, name FROM sqlite_master WHERE type = 'table'"),
                ElementsAre(ElementsAre("table", "prefs")));
    // cid, name, declared type, not null, default, primary key
    EXPECT_THAT(raw.Rows("PRAGMA table_info(prefs)"),
                ElementsAre(ElementsAre("0", "name", "TEXT", "0", "NULL", "1"),
                            ElementsAre("1", "type", "TEXT", "1", "NULL", "0"),
                            ElementsAre("2", "value", "", "1", "NULL", "0")));
    // The value column has no declared type, so SQLite keeps the storage class each value was
    // bound with, and typeof shows it. 0.5 is exact in binary, which makes its text predictable.
    EXPECT_THAT(raw.Rows("SELECT name, type, typeof(value), value FROM prefs ORDER BY name"),
                ElementsAre(ElementsAre("level", "int", "integer", "3"),
                            ElementsAre("percent", "float", "real", "0.5"),
                            ElementsAre("sound", "string", "text", "on")));
    // The type column only takes the three tags.
    EXPECT_NE(raw.Exec("INSERT INTO prefs VALUES ('x', 'bool', 1)"), SQLITE_OK);
}

TEST_F(SqlitePrefsStoreTest, EntriesSurviveARestartWithTheirTypes) {
    // The values sit at the edges of each type. 0.0009f has no exact binary form, so it comes back
    // equal only if the float's exact bits survive the trip through SQLite's 8-byte reals.
    const std::vector<std::pair<std::string, PrefValue>> entries = {
        {"level", 12},
        {"min", std::numeric_limits<int>::min()},
        {"percent", 0.0009f},
        {"negzero", -0.0f},
        {"huge", std::numeric_limits<float>::infinity()},
        {"sound", std::string("off")},
        {"empty", std::string()},
        {"x'); DELETE FROM prefs; --", std::string("Ünïcödé ✓ 'quoted'")},
    };
    {
        SqlitePrefsStore store(file);
        for (const auto& [name, value] : entries) {
            // get_if returns null unless the variant holds that type, so exactly one of the three
            // setters runs for each entry.
            if (auto* i = std::get_if<int>(&value)) store.SetInt(name, *i);
            if (auto* f = std::get_if<float>(&value)) store.SetFloat(name, *f);
            if (auto* s = std::get_if<std::string>(&value)) store.SetString(name, *s);
        }
        // The flush puts this row on disk before the delete, so the destructor has a real row to
        // remove. Without that flush, the set and the delete could cancel out in memory and prove
        // nothing.
        store.SetInt("deleted", 1);
        store.Flush();
        store.DeleteKey("deleted");
        // No flush: the destructor writes the last changes.
    }
    SqlitePrefsStore reopened(file);
    EXPECT_FALSE(reopened.HasKey("deleted"));
    for (const auto& [name, value] : entries) {
        SCOPED_TRACE(name);
        // The type is checked first because a getter of the wrong type would return its default
        // and hide the cause.
        ASSERT_EQ(reopened.TypeOf(name), engine::TypeOfValue(value));
        if (auto* i = std::get_if<int>(&value)) {
            EXPECT_EQ(reopened.GetInt(name), *i);
        }
        if (auto* f = std::get_if<float>(&value)) {
            EXPECT_EQ(reopened.GetFloat(name), *f);
            EXPECT_EQ(std::signbit(reopened.GetFloat(name)), std::signbit(*f));
        }
        if (auto* s = std::get_if<std::string>(&value)) {
            EXPECT_EQ(reopened.GetString(name, "<default>"), *s);
        }
    }
}

TEST_F(SqlitePrefsStoreTest, ChangesReachTheFileOnlyOnFlush) {
    SqlitePrefsStore store(file);
    store.SetInt("keep", 1);
    store.SetInt("gone", 2);
    store.Flush();
    RawDb raw(file);
    // data_version changes when another connection commits, and its values can be compared only
    // within one connection. That is why every reading here goes through the same raw object.
    const std::string version = raw.Value("PRAGMA data_version");

    store.SetInt("keep", 5);
    store.DeleteKey("gone");
    store.SetString("new", "n");
    // The raw connection still sees the last committed row, while the store already holds 5.
    EXPECT_EQ(raw.Value("SELECT value FROM prefs WHERE name = 'keep'"), "1");
    EXPECT_TRUE(store.HasPendingChanges());
    store.Flush();
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_THAT(raw.Rows("SELECT name, value FROM prefs ORDER BY name"),
                ElementsAre(ElementsAre("keep", "5"), ElementsAre("new", "n")));

    // A flush with nothing to do commits nothing.
    const std::string afterChange = raw.Value("PRAGMA data_version");
    EXPECT_NE(afterChange, version);
    store.Flush();
    EXPECT_EQ(raw.Value("PRAGMA data_version"), afterChange);

    // DeleteAll clears the table on the next flush; later writes in the same frame stay.
    store.DeleteAll();
    store.SetInt("game_count", 1);
    // "keep" and "new" are still on disk: DeleteAll waits for the flush just as single writes do.
    EXPECT_EQ(raw.Value("SELECT count(*) FROM prefs"), "2");
    store.Flush();
    EXPECT_THAT(raw.Rows("SELECT name, value FROM prefs"),
                ElementsAre(ElementsAre("game_count", "1")));
}

TEST_F(SqlitePrefsStoreTest, AFailedFlushKeepsEveryChangeForTheNextOne) {
    SqlitePrefsStore store(file);
    store.SetInt("level", 1);
    store.Flush();

    RawDb other(file);
    // In WAL mode this lock stops other writers but not readers, so the store's flushes fail while
    // the table can still be queried.
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);  // another writer holds the lock
    LogCapture log;
    store.SetInt("level", 2);
    store.SetString("sound", "off");
    store.Flush();
    store.Flush();
    EXPECT_TRUE(store.HasPendingChanges());
    // Reads come from the store's own state, so the game sees the new value even though it has not
    // been saved.
    EXPECT_EQ(store.GetInt("level"), 2);
    ASSERT_EQ(log.lines.size(), 1u) << "a stuck flush logs once, not every frame";
    EXPECT_TRUE(log.Find({"could not save", file.string(), "next try"}));
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
    // Neither change reached the file: they go in together or not at all.
    EXPECT_THAT(other.Rows("SELECT name, value FROM prefs"),
                ElementsAre(ElementsAre("level", "1")));

    // The same two changes are retried without being set again, and the recovery is logged because
    // a failure was logged before it.
    store.Flush();
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_TRUE(log.AnyContains("saved pending changes"));
    EXPECT_THAT(other.Rows("SELECT name, value FROM prefs ORDER BY name"),
                ElementsAre(ElementsAre("level", "2"), ElementsAre("sound", "off")));
}

// What the browser build copies to persistent storage after a frame: only a write that
// reached the file counts, never a flush with nothing to do or one that failed.
TEST_F(SqlitePrefsStoreTest, TheWriteCountGrowsOnlyWhenTheFilesChange) {
    SqlitePrefsStore store(file);
    // Creating the file and its table on opening does not count as a write.
    EXPECT_EQ(store.writeCount(), 0u);
    store.Flush();
    EXPECT_EQ(store.writeCount(), 0u) << "nothing to commit";
    store.SetInt("level", 1);
    store.Flush();
    EXPECT_EQ(store.writeCount(), 1u);
    store.Flush();
    EXPECT_EQ(store.writeCount(), 1u);

    RawDb other(file);
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    {
        LogCapture log;  // the failed flush logs; that is checked elsewhere
        store.SetInt("level", 2);
        store.Flush();
    }
    EXPECT_EQ(store.writeCount(), 1u) << "a failed flush wrote nothing";
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
    // The change from the failed attempt is still pending, so this flush commits it and the count
    // goes from 1 to 2.
    store.Flush();
    EXPECT_EQ(store.writeCount(), 2u);

    store.DeleteAll();
    store.Flush();
    EXPECT_EQ(store.writeCount(), 3u);
    std::string why;
    // Nothing is pending here, so the step from 3 to 4 comes from the copy alone.
    ASSERT_TRUE(store.SaveCopy("backup", why)) << why;
    EXPECT_EQ(store.writeCount(), 4u) << "a copy is a new file to keep as well";
}

// Bad rows written outside the game: skipped one by one, left on disk until rewritten.
TEST_F(SqlitePrefsStoreTest, RowsThatDoNotFitTheirTypeAreSkippedAndLeftAlone) {
    { SqlitePrefsStore create(file); }
    {
        // The store above has created the table and closed. The table's check looks at the type
        // tag and not at the value, so SQLite accepts these rows: 4294967296 is 2^32 and too wide
        // for an int, 1.5 is not whole, and 1e300 is beyond the float range of about 3.4e38. The
        // integer 2 under 'float' does fit and loads as 2.0.
        RawDb raw(file);
        ASSERT_EQ(
            raw.Exec("INSERT INTO prefs VALUES "
                     "('good', 'int', 5), ('wide', 'int', 4294967296), ('word', 'int', 'abc'), "
                     "('real', 'int', 1.5), ('far', 'float', 1e300), ('blob', 'string', x'00ff'), "
                     "('whole', 'float', 2)"),
            SQLITE_OK);
    }
    // Rows are read while the store is constructed, so the capture must exist before it.
    LogCapture log;
    SqlitePrefsStore store(file);
    EXPECT_EQ(store.GetInt("good"), 5);
    EXPECT_EQ(store.GetFloat("whole"), 2.0f);
    for (const char* bad : {"wide", "word", "real", "far", "blob"}) {
        EXPECT_FALSE(store.HasKey(bad)) << bad;
        EXPECT_TRUE(log.Find({"skipping entry", std::string("'") + bad + "'"})) << bad;
    }

    store.SetInt("good", 6);
    store.SetInt("word", 7);  // a rewrite replaces the bad row
    store.DeleteKey("real");  // and a delete removes it
    store.Flush();
    RawDb raw(file);
    // Seven rows less the deleted "real" leave six. "whole" is still stored as an integer, which
    // shows that a flush writes the changed entries and does not rewrite the table. The blob's
    // expected text needs an explicit length because it begins with a zero byte.
    EXPECT_THAT(
        raw.Rows("SELECT name, typeof(value), value FROM prefs ORDER BY name"),
        ElementsAre(ElementsAre("blob", "blob", std::string("\0\xff", 2)),
                    ElementsAre("far", "real", "1.0e+300"), ElementsAre("good", "integer", "6"),
                    ElementsAre("whole", "integer", "2"),
                    ElementsAre("wide", "integer", "4294967296"),
                    ElementsAre("word", "integer", "7")));
}

// One way to spoil a preferences file. The lambdas in the table capture nothing, so they convert
// to this plain function pointer.
struct DamageCase {
    const char* name;
    void (*make)(const fs::path& file);
};

// The first two cases are not readable databases. The rest are valid SQLite files whose schema
// differs from the expected one, which must count as damage too.
const DamageCase kDamageCases[] = {
    {"garbage",
     [](const fs::path& f) { WriteFile(f, std::string(4096, '\x5a') + "not a database"); }},
    {"truncated header", [](const fs::path& f) { WriteFile(f, "SQLite format 3"); }},
    {"another table",
     [](const fs::path& f) { RawDb(f).Exec("CREATE TABLE scores(player TEXT, points INTEGER)"); }},
    {"prefs with other columns",
     [](const fs::path& f) { RawDb(f).Exec("CREATE TABLE prefs(name TEXT PRIMARY KEY, value)"); }},
    {"prefs without its check",
     [](const fs::path& f) {
         // The columns match the expected table exactly; only the CHECK on type is missing, so
         // comparing column names would not be enough.
         RawDb(f).Exec(
             "CREATE TABLE prefs(name TEXT PRIMARY KEY, type TEXT NOT NULL, value NOT NULL)");
     }},
    {"extra trigger",
     [](const fs::path& f) {
         // The table itself is correct here, so the store has to notice the additional schema
         // object.
         RawDb raw(f);
         raw.Exec(
             "CREATE TABLE prefs(name TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
             "('int','float','string')), value NOT NULL)");
         // With this trigger in place each insert would empty the table, so saved entries would
         // vanish without an error.
         raw.Exec("CREATE TRIGGER t AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END");
     }},
};

TEST_F(SqlitePrefsStoreTest, ADamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    // regex_match must cover the whole name, so a numeric suffix would fail. None is expected,
    // because each case has its own folder.
    const std::regex asideName(R"(prefs\.sqlite3\.damaged-\d{8}-\d{6})");
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const fs::path f = caseDir / "prefs.sqlite3";
        c.make(f);
        // Each case closes its connection before returning, so these bytes are final and can be
        // compared with the moved file.
        const std::string original = ReadFile(f);

        LogCapture log;
        {
            SqlitePrefsStore store(f);
            ASSERT_TRUE(store.MovedAsideTo());
            const fs::path aside = *store.MovedAsideTo();
            EXPECT_TRUE(std::regex_match(aside.filename().string(), asideName)) << aside;
            EXPECT_EQ(aside.parent_path(), f.parent_path());
            EXPECT_EQ(ReadFile(aside), original) << "the old file is kept byte for byte";
            EXPECT_TRUE(log.Find({"damaged", f.string(), aside.string()}));

            EXPECT_TRUE(store.IsPersistent());
            EXPECT_FALSE(store.HasKey("name"));
            // There is no flush: the end of the block saves the entry, and the reopened store then
            // shows that the replacement file is valid and is not moved again.
            store.SetInt("level", 2);
        }
        SqlitePrefsStore reopened(f);
        EXPECT_FALSE(reopened.MovedAsideTo());
        EXPECT_EQ(reopened.GetInt("level"), 2);
    }
}

TEST_F(SqlitePrefsStoreTest, MovingAsideTakesTheJournalFilesAndNeverOverwrites) {
    // A clock that stands still gives both stores the same time stamp, which forces the name
    // collision tested below.
    const auto fixed = [] {
        return std::chrono::system_clock::time_point(std::chrono::hours(500000));
    };
    auto damage = [&] {
        WriteFile(file, "garbage one");
        WriteFile(file.string() + "-wal", "old wal");
        WriteFile(file.string() + "-shm", "old shm");
    };
    LogCapture log;
    damage();
    fs::path first;
    {
        // The block closes this store before the next damage, since it has a new database open
        // under the original name.
        SqlitePrefsStore store(file, fixed);
        ASSERT_TRUE(store.MovedAsideTo());
        first = *store.MovedAsideTo();
    }
    // The journal files must move along with the database: left behind, SQLite could take the old
    // "-wal" for part of the new file.
    EXPECT_EQ(ReadFile(first.string() + "-wal"), "old wal");
    EXPECT_EQ(ReadFile(first.string() + "-shm"), "old shm");

    // Same second, damaged again: the second file gets a suffix, the first stays as it was.
    damage();
    // Different content in the main file tells the second moved file from the first.
    WriteFile(file, "garbage two");
    SqlitePrefsStore store(file, fixed);
    ASSERT_TRUE(store.MovedAsideTo());
    EXPECT_EQ(store.MovedAsideTo()->string(), first.string() + "-1");
    EXPECT_EQ(ReadFile(first), "garbage one");
    EXPECT_EQ(ReadFile(*store.MovedAsideTo()), "garbage two");
    const std::string base = first.filename().string();
    // Two sets of three files. The counter comes before the journal ending, as in base-1-wal, so
    // each set keeps the names SQLite would look for beside its database.
    EXPECT_THAT(AsideNames(), UnorderedElementsAre(base, base + "-wal", base + "-shm", base + "-1",
                                                   base + "-1-wal", base + "-1-shm"));
}

TEST_F(SqlitePrefsStoreTest, ACopyIsAConsistentSnapshotUnderAFreeName) {
    const auto fixed = [] {
        return std::chrono::system_clock::time_point(std::chrono::hours(500000));
    };
    const std::regex copyName(R"(prefs\.sqlite3\.reset-\d{8}-\d{6})");
    SqlitePrefsStore store(file, fixed);
    store.SetInt("level", 7);
    store.SetString("sound", "on");
    store.Flush();
    // The copy is expected to hold three entries, two flushed and this one, so SaveCopy cannot
    // simply duplicate the file as last flushed.
    store.SetInt("coin", 250);  // still pending: the copy holds it too
    std::string why;
    const auto first = store.SaveCopy("reset", why);
    ASSERT_TRUE(first) << why;
    EXPECT_TRUE(std::regex_match(first->filename().string(), copyName)) << *first;
    EXPECT_EQ(first->parent_path(), file.parent_path());
    {
        RawDb copy(*first);
        // The copy opens as a complete database of its own, without help from the original's
        // journal files.
        EXPECT_EQ(copy.Value("PRAGMA integrity_check"), "ok");
        EXPECT_THAT(copy.Rows("SELECT name, type, value FROM prefs ORDER BY name"),
                    ElementsAre(ElementsAre("coin", "int", "250"), ElementsAre("level", "int", "7"),
                                ElementsAre("sound", "string", "on")));
    }

    // Later writes leave the copy alone; copies in the same second never overwrite anything.
    store.SetInt("level", 0);
    store.Flush();
    // This blocks one candidate name. The plain name is taken by the first copy, so the second
    // gets "-1", and the third must skip the blocked "-2" and end in "-3".
    WriteFile(first->string() + "-2", "someone else's file");
    const auto second = store.SaveCopy("reset", why);
    const auto third = store.SaveCopy("reset", why);
    ASSERT_TRUE(second && third) << why;
    EXPECT_EQ(second->string(), first->string() + "-1");
    EXPECT_EQ(third->string(), first->string() + "-3");
    EXPECT_EQ(ReadFile(first->string() + "-2"), "someone else's file");
    // The first copy still holds 7 from before the change, while the third, made after the flush,
    // holds 0.
    EXPECT_EQ(RawDb(*first).Value("SELECT value FROM prefs WHERE name = 'level'"), "7");
    EXPECT_EQ(RawDb(*third).Value("SELECT value FROM prefs WHERE name = 'level'"), "0");
    EXPECT_EQ(store.GetInt("level", -1), 0);

    // Without a database there is nothing on disk to copy, or to lose.
    WriteFile(dir / "not-a-folder", "x");
    LogCapture log;
    SqlitePrefsStore memoryOnly(dir / "not-a-folder" / "prefs.sqlite3");
    EXPECT_FALSE(memoryOnly.SaveCopy("reset", why));
    EXPECT_THAT(why, ::testing::HasSubstr("no database"));
}

TEST_F(SqlitePrefsStoreTest, ALockedFileIsNotTakenForDamaged) {
    {
        // The block closes this connection, so the table and its row are committed before the lock
        // is taken.
        RawDb raw(file);  // a healthy file in rollback-journal mode, locked by someone else
        raw.Exec(
            "CREATE TABLE prefs(name TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
            "('int','float','string')), value NOT NULL)");
        raw.Exec("INSERT INTO prefs VALUES ('level', 'int', 9)");
    }
    RawDb other(file);
    // In rollback-journal mode an exclusive lock keeps readers out as well, so the store cannot
    // even inspect the schema. It must treat that as unusable for now, not as damage.
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    LogCapture log;
    {
        SqlitePrefsStore store(file);
        EXPECT_FALSE(store.MovedAsideTo());
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_TRUE(log.Find({"cannot use", "memory only"}));
        // This value lives in memory and is dropped with the store; the final check finds 9 on
        // disk, not 1.
        store.SetInt("level", 1);
    }
    // The lock has to go before the last line opens the file again.
    other.Exec("ROLLBACK");
    EXPECT_TRUE(AsideNames().empty());
    EXPECT_EQ(SqlitePrefsStore(file).GetInt("level"), 9);
}

TEST_F(SqlitePrefsStoreTest, WithoutAUsableFolderTheStoreWorksInMemory) {
    WriteFile(dir / "not-a-folder", "x");
    const fs::path impossible = dir / "not-a-folder" / "prefs.sqlite3";
    LogCapture log;
    SqlitePrefsStore store(impossible);
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_TRUE(log.Find({"cannot use", impossible.string(), "memory only"}));
    store.SetString("sound", "off");
    store.Flush();
    EXPECT_EQ(store.GetString("sound"), "off");
    // A memory-only store has nowhere to write, yet Flush still settles its changes, so callers do
    // not see them pending forever.
    EXPECT_FALSE(store.HasPendingChanges());
}

TEST_F(SqlitePrefsStoreTest, CreatesAMissingDataFolder) {
    // Neither "a" nor "b" exists yet, so the store has to create more than one level of folders.
    const fs::path nested = dir / "a" / "b" / "prefs.sqlite3";
    {
        SqlitePrefsStore store(nested);
        EXPECT_TRUE(store.IsPersistent());
        store.SetInt("level", 4);
    }
    // The first store's destructor has saved the entry by now, and this temporary store reads it
    // back from the new folder.
    EXPECT_EQ(SqlitePrefsStore(nested).GetInt("level"), 4);
}

}  // namespace
