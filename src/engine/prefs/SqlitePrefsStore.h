#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/prefs/PrefsStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// Persistent preferences in one SQLite file (normally `prefs.sqlite3` in the user data
/// folder), in WAL mode, with a single table:
///
///     prefs(name TEXT PRIMARY KEY,
///           type TEXT NOT NULL CHECK (type IN ('int','float','string')),
///           value NOT NULL)
///
/// ints are stored as INTEGER, floats as REAL, strings as TEXT.
///
/// Every entry is loaded into memory at open, so reads never touch the disk. Writes change
/// the in-memory copy and mark the name; `Flush` writes every change since the last flush
/// in one transaction, and does nothing when nothing changed. A flush that fails (disk
/// full, file locked, read-only) logs and keeps the changes for the next flush. The
/// destructor flushes.
///
/// Opening never fails. A file that is not a database, fails its integrity check or has
/// another schema is moved aside as `<file>.damaged-YYYYMMDD-HHMMSS` (with its -wal and
/// -shm files, and a numeric suffix rather than overwriting anything), and the store
/// starts empty at the original path. A row whose value does not fit its type is skipped
/// and left on disk until that name is written again. When no database can be used at all
/// the store logs it and keeps entries in memory only for the session. `SaveCopy(label)`
/// writes a consistent copy of the database, named the same way:
/// `<file>.<label>-YYYYMMDD-HHMMSS`.
///
/// Threading: main thread only. Cost: reads are a hash lookup; a flush is one SQLite
/// transaction (one fsync) with one reused prepared statement per changed name.
class SqlitePrefsStore final : public PrefsStore {
public:
    /// Wall clock used for the names of moved-aside files; tests pass a fixed one.
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    /// Opens or creates `file` (creating its folder if needed). Never throws on a bad or
    /// missing file; see the class comment.
    explicit SqlitePrefsStore(std::filesystem::path file, Clock clock = {});
    ~SqlitePrefsStore() override;

    SqlitePrefsStore(const SqlitePrefsStore&) = delete;
    SqlitePrefsStore& operator=(const SqlitePrefsStore&) = delete;

    void SetInt(std::string_view name, int value) override;
    void SetFloat(std::string_view name, float value) override;
    void SetString(std::string_view name, std::string_view value) override;

    int GetInt(std::string_view name, int def = 0) const override;
    float GetFloat(std::string_view name, float def = 0) const override;
    std::string GetString(std::string_view name, std::string_view def = "") const override;

    bool HasKey(std::string_view name) const override;
    std::optional<PrefType> TypeOf(std::string_view name) const override;

    void DeleteKey(std::string_view name) override;
    void DeleteAll() override;
    void Flush() override;
    /// Flushes, then writes the database to a new file next to it (SQLite's VACUUM INTO, a
    /// consistent snapshot). Nothing when no database is in use.
    std::optional<std::filesystem::path> SaveCopy(std::string_view label,
                                                  std::string& why) override;

    /// The database file this store was opened for.
    const std::filesystem::path& File() const { return file_; }
    /// False when no database could be used and entries live in memory only.
    bool IsPersistent() const { return db_ != nullptr; }
    /// Where a damaged file found at open was moved, if one was.
    const std::optional<std::filesystem::path>& MovedAsideTo() const { return movedAside_; }
    /// Whether changes are waiting for a successful flush.
    bool HasPendingChanges() const { return clearAll_ || !dirty_.empty(); }
    /// How many times the store has written its files since it was opened: each flush that
    /// committed something and each copy SaveCopy made. Whoever mirrors the data folder
    /// elsewhere (the browser build's persistent storage) copies it when this grows.
    std::uint64_t writeCount() const { return writeCount_; }

private:
    enum class OpenResult { ok, damaged, unavailable };

    OpenResult TryOpen(std::string& why);
    OpenResult CheckSchema(std::string& why);
    OpenResult LoadRows(std::string& why);
    bool Prepare(std::string& why);
    void Close();
    bool MoveAside();
    /// `<file>.<label>-YYYYMMDD-HHMMSS`, with a `-N` suffix when that name (or its -wal or
    /// -shm file) is taken.
    std::string FreeSideName(std::string_view label) const;
    void MarkDirty(std::string_view name);
    bool WriteChanges(std::string& why);

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

    std::filesystem::path file_;
    Clock clock_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;

    MemoryPrefsStore mirror_;
    NameSet dirty_;       // names changed since the last successful flush
    NameSet unreadable_;  // rows skipped at load; deleting such a name removes its row
    bool clearAll_ = false;
    std::optional<std::filesystem::path> movedAside_;
    int failedFlushes_ = 0;  // consecutive failures, so a stuck disk logs once, not per frame
    std::uint64_t writeCount_ = 0;
};

}  // namespace engine
