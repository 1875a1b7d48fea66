// The saved-progress database: the input is written as prefs.sqlite3 and opened as the game
// opens it. Whatever the file holds, opening never crashes; a file refused as damaged is
// kept, byte for byte, where the store says it moved it; every entry the store loaded, and
// one written now, reads back the same from a second store opened on the same file, and so
// does a new value written over each loaded entry; and that second open finds nothing
// damaged.

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzCheck.h"
#include "engine/prefs/SqlitePrefsStore.h"

namespace {

namespace fs = std::filesystem;

std::chrono::system_clock::time_point FixedClock() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
}

// Names in the prefs table as a plain scan of its rows finds them (not through the name
// index, which a damaged file may not match), on a read-only connection; nothing when the
// table cannot be read.
std::optional<std::vector<std::string>> StoredNames(const fs::path& file) {
    sqlite3* db = nullptr;
    std::optional<std::vector<std::string>> names;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM prefs NOT INDEXED WHERE name IS NOT NULL", -1,
                               &stmt, nullptr) == SQLITE_OK) {
            names.emplace();
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                names->emplace_back(text ? text : "",
                                    static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
            }
            if (rc != SQLITE_DONE) names.reset();
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return names;
}

struct Entry {
    std::string name;
    std::optional<engine::PrefType> type;
    int i = 0;
    float f = 0;
    std::string s;
};

Entry Read(const engine::PrefsStore& store, const std::string& name) {
    Entry e;
    e.name = name;
    e.type = store.TypeOf(name);
    if (e.type == engine::PrefType::Int) e.i = store.GetInt(name);
    if (e.type == engine::PrefType::Float) e.f = store.GetFloat(name);
    if (e.type == engine::PrefType::String) e.s = store.GetString(name);
    return e;
}

bool Same(const Entry& a, const Entry& b) {
    if (a.type != b.type) return false;
    // Floats compare by value: SQLite may hand -0 back as 0.
    return a.f == b.f && a.i == b.i && a.s == b.s;
}

const std::string kProbeName = "fuzz.probe";
const std::string kProbeText = std::string("a\0b\xff", 4);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const fs::path dir = fuzz::ScratchDir() / "prefs";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    FUZZ_CHECK(!ec, "cannot make " + dir.string());
    const fs::path file = dir / "prefs.sqlite3";
    fuzz::WriteFile(file, std::span<const std::uint8_t>(data, size));

    std::vector<Entry> before;
    bool persistent = false;
    {
        engine::SqlitePrefsStore store(file, FixedClock);
        if (const auto& moved = store.MovedAsideTo()) {
            FUZZ_CHECK(fs::is_regular_file(*moved), "moved aside to a missing " + moved->string());
            FUZZ_CHECK(
                fuzz::ReadFile(*moved) == std::string(reinterpret_cast<const char*>(data), size),
                "the damaged file was not kept as it was");
        }
        persistent = store.IsPersistent();
        store.SetString(kProbeName, kProbeText);
        store.Flush();
        if (!persistent) return 0;
        FUZZ_CHECK(!store.HasPendingChanges(), "a flush to a usable database failed");

        // Write a new value over every entry the store loaded, as the game does with its
        // progress, and expect exactly that back.
        const auto names = StoredNames(file);
        FUZZ_CHECK(names.has_value(), "the database the store uses cannot be read");
        for (const std::string& name : *names) {
            Entry e = Read(store, name);
            if (name == kProbeName || !e.type) continue;
            if (*e.type == engine::PrefType::Int) store.SetInt(name, e.i ^= 1);
            if (*e.type == engine::PrefType::Float)
                store.SetFloat(name, e.f = e.f == 1 ? 2.0f : 1.0f);
            if (*e.type == engine::PrefType::String) store.SetString(name, e.s += "!");
            before.push_back(e);
        }
        store.Flush();
        FUZZ_CHECK(!store.HasPendingChanges(), "a flush to a usable database failed");
    }

    engine::SqlitePrefsStore again(file, FixedClock);
    FUZZ_CHECK(!again.MovedAsideTo(), "the file the store left behind reads as damaged");
    FUZZ_CHECK(again.IsPersistent(), "the file the store left behind cannot be used");
    FUZZ_CHECK(again.GetString(kProbeName) == kProbeText, "the entry written is lost");
    for (const Entry& e : before) {
        FUZZ_CHECK(Same(e, Read(again, e.name)), "the entry written over '" +
                                                     engine::detail::LogName(e.name) +
                                                     "' reads back differently");
    }
    return 0;
}
