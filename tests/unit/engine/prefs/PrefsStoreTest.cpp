// The behaviour every preferences backend shares, run against the memory store and the
// SQLite store alike, plus the PlayerPrefs facade.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "unit/engine/prefs/PrefsTestSupport.h"

using engine::MemoryPrefsStore;
using engine::PlayerPrefs;
using engine::PrefsStore;
using engine::PrefType;
using engine::SqlitePrefsStore;
using prefs_test::LogCapture;
using prefs_test::TempDir;

namespace {

// Runs one set of expectations through the PrefsStore interface for both backends, then checks the
// static PlayerPrefs facade. Each backend struct is a small factory, and the typed fixture builds
// a new store from it for each test, so no entries pass from one test to the next. The facade
// keeps its installed store in static state, so its fixture clears that after each test.
struct MemoryBackend {
    std::unique_ptr<PrefsStore> Make() { return std::make_unique<MemoryPrefsStore>(); }
};

// The folder is a member, so it lives as long as the backend and outlasts the store that Make
// returns.
struct SqliteBackend {
    TempDir dir;
    std::unique_ptr<PrefsStore> Make() {
        return std::make_unique<SqlitePrefsStore>(dir / "prefs.sqlite3");
    }
};

template <typename Backend>
class PrefsStoreContractTest : public ::testing::Test {
protected:
    // The order of these two members matters: the store's initialiser calls backend.Make(), and
    // destruction runs in reverse, so the SQLite store closes its file before the folder object
    // goes.
    Backend backend;
    std::unique_ptr<PrefsStore> store = backend.Make();
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;
TYPED_TEST_SUITE(PrefsStoreContractTest, Backends);

TYPED_TEST(PrefsStoreContractTest, ReadsOfAMissingOrOtherTypedEntryGiveTheDefault) {
    PrefsStore& s = *this->store;
    EXPECT_EQ(s.GetInt("missing"), 0);
    EXPECT_EQ(s.GetInt("missing", -3), -3);
    EXPECT_EQ(s.GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(s.GetString("missing", "dflt"), "dflt");
    EXPECT_FALSE(s.HasKey("missing"));
    EXPECT_EQ(s.TypeOf("missing"), std::nullopt);

    // Numbers are not converted between types: an int 5 read as a float gives the caller's 2.5,
    // not 5.0.
    s.SetInt("n", 5);
    EXPECT_EQ(s.GetInt("n", 1), 5);
    EXPECT_EQ(s.GetFloat("n", 2.5f), 2.5f);
    EXPECT_EQ(s.GetString("n", "d"), "d");
    EXPECT_EQ(s.TypeOf("n"), PrefType::Int);

    // A write of another type replaces the entry and its type.
    s.SetString("n", "five");
    EXPECT_EQ(s.GetInt("n", 1), 1);
    EXPECT_EQ(s.GetString("n"), "five");
    EXPECT_EQ(s.TypeOf("n"), PrefType::String);
    s.SetFloat("n", 0.25f);
    EXPECT_EQ(s.GetString("n", "d"), "d");
    EXPECT_EQ(s.GetFloat("n"), 0.25f);
    EXPECT_EQ(s.TypeOf("n"), PrefType::Float);
}

TYPED_TEST(PrefsStoreContractTest, KeepsUnusualNamesAndValuesExactly) {
    PrefsStore& s = *this->store;
    const std::string names[] = {"", "x'; DROP TABLE prefs; --", "ünïcødé 名前 🎈",
                                 std::string(300, 'n')};
    // Paired with the names by index, so the empty name holds the empty text. The "<default>"
    // fallback below tells that stored empty text from a missing entry.
    const std::string texts[] = {"", "it's \"quoted\"", "🎈 ok ✓", std::string(100000, 'v')};
    for (std::size_t i = 0; i < std::size(names); ++i) s.SetString(names[i], texts[i]);
    const int ints[] = {INT_MIN, -1, 0, INT_MAX};
    // A negative zero, a subnormal that would turn to zero if flushed, the largest finite float
    // and an infinity.
    const float floats[] = {-0.0f, FLT_MIN / 4, FLT_MAX, -std::numeric_limits<float>::infinity()};
    auto intName = [](int i) { return std::string("i").append(std::to_string(i)); };
    auto floatName = [](int i) { return std::string("f").append(std::to_string(i)); };
    for (int i = 0; i < 4; ++i) {
        s.SetInt(intName(i), ints[i]);
        s.SetFloat(floatName(i), floats[i]);
    }
    s.Flush();
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(s.GetString(names[i], "<default>"), texts[i]) << "name #" << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.GetInt(intName(i), 42), ints[i]);
        const float f = s.GetFloat(floatName(i), 42.0f);
        EXPECT_EQ(f, floats[i]);
        // -0.0f == 0.0f is true, so the equality check alone would miss a lost sign.
        EXPECT_EQ(std::signbit(f), std::signbit(floats[i]));
    }
}

TYPED_TEST(PrefsStoreContractTest, DeleteKeyRemovesOneEntryAndDeleteAllEverything) {
    PrefsStore& s = *this->store;
    s.SetInt("a", 1);
    s.SetString("b", "two");
    s.DeleteKey("a");
    // Deleting a name that has no entry must do no harm to the others.
    s.DeleteKey("never-written");
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_EQ(s.GetInt("a", 9), 9);
    EXPECT_EQ(s.GetString("b"), "two");

    s.DeleteAll();
    EXPECT_FALSE(s.HasKey("b"));
    // A write made after DeleteAll must survive the flush that carries out the clearing.
    s.SetInt("after", 3);
    s.Flush();
    EXPECT_EQ(s.GetInt("after"), 3);
}

TYPED_TEST(PrefsStoreContractTest, NanIsRefusedAndTheOldValueKept) {
    PrefsStore& s = *this->store;
    LogCapture log;
    s.SetFloat("percent", 0.5f);
    s.SetFloat("percent", std::numeric_limits<float>::quiet_NaN());
    // With no earlier value to keep, a refused NaN must not create an entry either.
    s.SetFloat("fresh", std::numeric_limits<float>::quiet_NaN());
    s.Flush();
    EXPECT_EQ(s.GetFloat("percent"), 0.5f);
    EXPECT_FALSE(s.HasKey("fresh"));
    EXPECT_TRUE(log.Find({"NaN", "percent"}));
}

class PlayerPrefsTest : public ::testing::Test {
protected:
    // Some tests install a store that is local to them, so the static pointer must not carry over
    // into the next test.
    void TearDown() override { PlayerPrefs::Install(nullptr); }
};

TEST_F(PlayerPrefsTest, WithoutAStoreCallsLogOnceAndBehaveAsAnEmptyMemoryStore) {
    PlayerPrefs::Install(nullptr);
    LogCapture log;
    EXPECT_EQ(PlayerPrefs::GetInt("level", 4), 4);
    PlayerPrefs::SetString("sound", "on");
    EXPECT_EQ(PlayerPrefs::GetString("sound"), "on");
    PlayerPrefs::Flush();
    // Four facade calls were made without a store, yet they share one log line.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.AnyContains("before a store was installed"));

    // Nothing written before installation leaks into the next uninstalled period.
    MemoryPrefsStore store;
    PlayerPrefs::Install(&store);
    EXPECT_FALSE(PlayerPrefs::HasKey("sound"));
    PlayerPrefs::Install(nullptr);
    EXPECT_FALSE(PlayerPrefs::HasKey("sound"));
    // Uninstalling starts a new period with its own single warning, so the count goes from 1 to 2.
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(PlayerPrefsTest, ForwardsToTheInstalledStoreUntilItIsDestroyed) {
    auto store = std::make_unique<MemoryPrefsStore>();
    PlayerPrefs::Install(store.get());
    PlayerPrefs::SetInt("coin", 100);
    PlayerPrefs::SetFloat("percent", 0.5f);
    EXPECT_EQ(store->GetInt("coin"), 100);
    EXPECT_EQ(&PlayerPrefs::Store(), store.get());
    EXPECT_EQ(PlayerPrefs::GetFloat("percent"), 0.5f);
    PlayerPrefs::DeleteKey("coin");
    EXPECT_FALSE(store->HasKey("coin"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(store->HasKey("percent"));

    // Destroying the store must also uninstall it, or the facade would keep a dangling pointer.
    store.reset();
    EXPECT_EQ(PlayerPrefs::Installed(), nullptr);
    // The next read runs without a store and logs, so the capture keeps that line off standard
    // error.
    LogCapture log;
    EXPECT_EQ(PlayerPrefs::GetInt("coin", 7), 7);
}

}  // namespace
