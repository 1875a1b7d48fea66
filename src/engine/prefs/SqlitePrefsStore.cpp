/*
 * Keeps preferences in an SQLite file with a full copy in memory. Opening checks the file, moves a
 * damaged one aside and loads the rows into mirror_, which then answers the reads. Setters change
 * mirror_ and note the name in dirty_ or set clearAll_; Flush writes those changes in one
 * transaction and forgets them once it commits. When the file cannot be used, db_ is null and the
 * store works from mirror_ alone. Rows that could not be loaded stay in the file, with their names
 * in unreadable_.
 */
#include "engine/prefs/SqlitePrefsStore.h"

#include <sqlite3.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <utility>
#include <vector>

#include "engine/log/Log.h"

namespace engine {
namespace {

// CheckSchema compares this text with the one stored in the file, so a change here beyond spacing
// or keyword case makes existing files count as damaged and get moved aside. The value column has
// no declared type, so SQLite keeps each value in the storage class it was bound with.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(name TEXT PRIMARY KEY, "
    "type TEXT NOT NULL CHECK (type IN ('int','float','string')), "
    "value NOT NULL)";
// SQLite creates this index itself for the TEXT primary key, and its name contains the table's
// name.
constexpr const char* kTableAutoIndex = "sqlite_autoindex_prefs_1";

// Waits for a lock held by another connection this long before a statement gives up. A
// flush that gives up keeps its changes, so a short wait keeps frames smooth.
constexpr int kBusyTimeoutMs = 50;
// Skipped rows are logged one by one up to this many, then summarised.
constexpr int kMaxSkipLines = 10;

bool IsDamage(int rc) {
    // Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and
    // 779 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string ErrorText(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* msg = sqlite3_errmsg(db);
        // The connection's message is added only when it says more than the generic text for the
        // code.
        if (msg && text != msg) text += std::string(": ") + msg;
    }
    return text;
}

// Schema text for comparison: keyword case and spacing do not matter, quoted literals do.
std::string NormalizeSql(std::string_view sql) {
    // For example, "CREATE TABLE t( a TEXT )" becomes "create table t(a text)", while 'Int' inside
    // quotes keeps its capital.
    std::string out;
    bool quoted = false;
    bool pendingSpace = false;
    auto isPunct = [](char c) { return c == '(' || c == ')' || c == ','; };
    for (char c : sql) {
        if (quoted) {
            out.push_back(c);
            if (c == '\'') quoted = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // Leading blanks are dropped here, which also guarantees that out.back() below has a
            // character to read.
            pendingSpace = !out.empty();
            continue;
        }
        // A run of blanks becomes one space, or none next to a bracket or comma.
        if (pendingSpace && !isPunct(c) && !isPunct(out.back())) out.push_back(' ');
        pendingSpace = false;
        if (c == '\'') quoted = true;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

std::string ColumnString(sqlite3_stmt* stmt, int col) {
    // The text is fetched before its length because the fetch may convert the value, and the byte
    // count must describe the converted form. Using that count also preserves NUL bytes inside the
    // string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)));
}

bool PathTaken(const std::filesystem::path& p) {
    // The link itself is examined, not its target, so a dangling symbolic link also counts as
    // taken.
    std::error_code ec;
    // A status that cannot be read counts as taken: better a new name than an overwrite.
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

std::string Timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    // The format gives 15 characters for a four-digit year, well within the buffer.
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return std::string(buf, n);
}

// The first real line of an integrity report, short enough for one log line.
std::string FirstProblem(const std::string& report) {
    constexpr std::size_t kMaxChars = 160;
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        const std::string_view line(report.data() + start, end - start);
        // Lines starting with asterisks are headings: a report of "*** in database main ***"
        // followed by "Page 5 is never used" yields the second line. If no other line exists, the
        // start of the report is returned.
        if (!line.empty() && line.substr(0, 3) != "***") {
            std::string out(line.substr(0, kMaxChars));
            if (line.size() > kMaxChars) out += "...";
            return out;
        }
        start = end + 1;
    }
    return report.substr(0, kMaxChars);
}

// False, with the reason, when `file` exists but cannot be an SQLite database. A missing or
// empty file is fine (a new database), and so is one that cannot be read here: SQLite
// reports that itself.
bool HeaderLooksValid(const std::filesystem::path& file, std::string& why) {
    static constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its terminating NUL
    constexpr std::uintmax_t kMinDatabaseBytes = 512;    // the smallest page size
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size == 0) return true;
    std::ifstream in(file, std::ios::binary);
    char header[sizeof kMagic] = {};
    // A failed read of a file with at least 16 bytes is an access problem, left for SQLite to
    // report. A 10-byte file also fails the read but carries on, and the size test below rejects
    // it.
    if (!in.read(header, sizeof header) && size >= sizeof header) return true;
    if (size < kMinDatabaseBytes || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        why = "not an SQLite database";
        return false;
    }
    return true;
}

// RAII for a one-off statement.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_OK;
    // When preparing fails, stmt stays null and rc holds the reason, so callers check rc before
    // stepping. Finalizing a null statement does nothing.
    Statement(sqlite3* db, const char* sql) {
        rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    // A copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

}  // namespace

SqlitePrefsStore::SqlitePrefsStore(std::filesystem::path file, Clock clock)
    : file_(std::move(file)), clock_(std::move(clock)) {
    std::error_code ec;
    // A folder that cannot be created shows up as an open failure just below.
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);

    std::string why;
    OpenResult result = TryOpen(why);
    if (result == OpenResult::damaged) {
        // The connection has to be closed before its files are renamed, and loading may have put
        // some rows in mirror_ before the damage showed.
        Close();
        mirror_.DeleteAll();
        unreadable_.clear();
        if (MoveAside()) {
            Log("prefs: " + file_.string() + " was damaged (" + why + "); moved it to " +
                movedAside_->string() + " and starting with empty preferences");
            result = TryOpen(why);
            // One replacement is enough: if the new file is judged damaged as well, the session
            // runs from memory instead of moving files again.
            if (result == OpenResult::damaged) result = OpenResult::unavailable;
        } else {
            result = OpenResult::unavailable;
            why = "damaged (" + why + ") and could not be moved aside";
        }
    }
    if (result != OpenResult::ok) {
        // Close leaves mirror_ alone, so rows loaded from a read-only file can still be read this
        // session.
        Close();
        Log("prefs: cannot use " + file_.string() + " (" + why +
            "); preferences are kept in memory only this session");
    }
}

SqlitePrefsStore::~SqlitePrefsStore() {
    // Must come before Close, which discards the pending changes.
    Flush();
    if (HasPendingChanges()) {
        Log("prefs: " + std::to_string(dirty_.size() + (clearAll_ ? 1 : 0)) +
            " unsaved change(s) to " + file_.string() + " are lost at exit");
    }
    Close();
}

// The order matters: integrity and schema are checked before anything relies on the table, and the
// table must exist before statements naming it can be prepared. On failure the connection may
// still be open; the constructor closes it.
SqlitePrefsStore::OpenResult SqlitePrefsStore::TryOpen(std::string& why) {
    // Look at the header ourselves first: SQLite deletes the -wal file next to a file
    // shorter than one page, and that -wal belongs with the damaged file.
    if (!HeaderLooksValid(file_, why)) return OpenResult::damaged;

    // NOMUTEX leaves out SQLite's own locking on the connection, so two threads must not use it at
    // once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, so its message can be
        // read here.
        why = ErrorText(db_, rc);
        return IsDamage(rc) ? OpenResult::damaged : OpenResult::unavailable;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    {
        // The full check: the quick one does not compare indexes with their table, and a name
        // index out of step with the rows lets the file open but fail every later save.
        Statement check(db_, "PRAGMA integrity_check");
        rc = check.rc == SQLITE_OK ? sqlite3_step(check.stmt) : check.rc;
        if (rc != SQLITE_ROW) {
            why = ErrorText(db_, rc);
            return IsDamage(rc) ? OpenResult::damaged : OpenResult::unavailable;
        }
        // A sound database gives a single row "ok"; otherwise the first row already describes a
        // problem.
        const std::string report = ColumnString(check.stmt, 0);
        if (report != "ok") {
            why = "integrity check failed: " + FirstProblem(report);
            return OpenResult::damaged;
        }
    }

    if (OpenResult r = CheckSchema(why); r != OpenResult::ok) return r;

    // SQLite may open a write-protected file read-only although read-write was asked for, so the
    // open call succeeding does not prove that saving will work.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        // Keep what is there readable for this session; nothing can be saved.
        if (OpenResult r = LoadRows(why); r != OpenResult::ok) return r;
        why = "the file is read-only";
        return OpenResult::unavailable;
    }

    {
        Statement wal(db_, "PRAGMA journal_mode=WAL");
        rc = wal.rc == SQLITE_OK ? sqlite3_step(wal.stmt) : wal.rc;
        const std::string mode = rc == SQLITE_ROW ? ColumnString(wal.stmt, 0) : ErrorText(db_, rc);
        if (mode != "wal") {
            Log("prefs: could not switch " + file_.string() + " to WAL mode (" + mode +
                "); carrying on");
        }
    }

    if (!Prepare(why)) return OpenResult::unavailable;
    return LoadRows(why);
}

SqlitePrefsStore::OpenResult SqlitePrefsStore::CheckSchema(std::string& why) {
    // Anything besides the prefs table and its automatic index means the file is not one of ours,
    // and it is treated like a damaged one. An entirely empty schema is a new database.
    Statement list(db_, "SELECT type, name, sql FROM sqlite_master");
    if (list.rc != SQLITE_OK) {
        why = ErrorText(db_, list.rc);
        return IsDamage(list.rc) ? OpenResult::damaged : OpenResult::unavailable;
    }
    bool any = false;
    bool table = false;
    int rc;
    while ((rc = sqlite3_step(list.stmt)) == SQLITE_ROW) {
        any = true;
        const std::string type = ColumnString(list.stmt, 0);
        const std::string name = ColumnString(list.stmt, 1);
        if (type == "table" && name == "prefs") {
            if (NormalizeSql(ColumnString(list.stmt, 2)) != NormalizeSql(kCreateTable)) {
                why = "the prefs table has an unexpected definition";
                return OpenResult::damaged;
            }
            table = true;
        } else if (!(type == "index" && name == kTableAutoIndex)) {
            why = "unexpected " + type + " '" + detail::LogName(name) + "' in the schema";
            return OpenResult::damaged;
        }
    }
    if (rc != SQLITE_DONE) {
        why = ErrorText(db_, rc);
        return IsDamage(rc) ? OpenResult::damaged : OpenResult::unavailable;
    }
    if (table) return OpenResult::ok;
    // Objects were found but no table. The loop already rejects foreign objects, so this is an
    // automatic index without its table.
    if (any) {
        why = "no prefs table";
        return OpenResult::damaged;
    }
    // A new (or empty) database: create the table.
    char* err = nullptr;
    rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message is allocated by SQLite and may be null; it is copied into why before being
        // freed.
        why = "cannot create the prefs table: " + std::string(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        return IsDamage(rc) ? OpenResult::damaged : OpenResult::unavailable;
    }
    return OpenResult::ok;
}

// These statements are reused by each flush and belong to the connection. If one fails to prepare,
// the caller gives up and Close finalizes those already made.
bool SqlitePrefsStore::Prepare(std::string& why) {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&upsert_, "INSERT OR REPLACE INTO prefs(name, type, value) VALUES (?1, ?2, ?3)"},
        {&delete_, "DELETE FROM prefs WHERE name = ?1"},
        {&clear_, "DELETE FROM prefs"},
    };
    for (const auto& [stmt, sql] : statements) {
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc != SQLITE_OK) {
            why = "cannot prepare statements: " + ErrorText(db_, rc);
            return false;
        }
    }
    return true;
}

// Reads the rows into mirror_. A row that does not fit its type is skipped, not treated as damage,
// so one bad entry does not cost the player the others.
SqlitePrefsStore::OpenResult SqlitePrefsStore::LoadRows(std::string& why) {
    Statement rows(db_, "SELECT name, type, value FROM prefs");
    if (rows.rc != SQLITE_OK) {
        why = ErrorText(db_, rows.rc);
        return IsDamage(rows.rc) ? OpenResult::damaged : OpenResult::unavailable;
    }
    int skipped = 0;
    auto skip = [&](std::string_view name, const std::string& reason) {
        if (++skipped <= kMaxSkipLines) {
            Log("prefs: skipping entry '" + detail::LogName(name) + "' in " + file_.string() +
                ": " + reason + "; its row is left as it is");
        }
    };
    int rc;
    while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
        // SQLite allows NULL in a TEXT primary key, unlike the empty string, which is a valid
        // name.
        if (sqlite3_column_type(rows.stmt, 0) == SQLITE_NULL) {
            skip("", "the row has no name");
            continue;
        }
        const std::string name = ColumnString(rows.stmt, 0);
        const std::string type = ColumnString(rows.stmt, 1);
        // The storage class is read before any value is fetched, because fetching can convert the
        // value and make its type undefined.
        const int valueType = sqlite3_column_type(rows.stmt, 2);
        auto unfit = [&](const char* what) {
            skip(name, "type '" + detail::LogName(type) + "' but the value is " + what);
            // Remembering the name lets DeleteKey remove a row that mirror_ knows nothing about.
            unreadable_.insert(name);
        };
        if (type == "int") {
            if (valueType != SQLITE_INTEGER) {
                unfit("not an integer");
                continue;
            }
            const sqlite3_int64 v = sqlite3_column_int64(rows.stmt, 2);
            // A stored 2147483648 is one above INT_MAX and would change value in the cast, so it
            // is skipped.
            if (v < INT_MIN || v > INT_MAX) {
                unfit("outside the 32-bit range");
                continue;
            }
            mirror_.Put(name, static_cast<int>(v));
        } else if (type == "float") {
            // Whole numbers are accepted too: a row of type float holding the integer 3 loads as
            // 3.0.
            if (valueType != SQLITE_FLOAT && valueType != SQLITE_INTEGER) {
                unfit("not a number");
                continue;
            }
            const double v = sqlite3_column_double(rows.stmt, 2);
            // 1e39 is finite but above FLT_MAX, so it is refused. Infinity is accepted, since
            // SetFloat can store it.
            if (std::isnan(v) || (std::isfinite(v) && std::fabs(v) > FLT_MAX)) {
                unfit("outside the float range");
                continue;
            }
            mirror_.Put(name, static_cast<float>(v));
        } else if (type == "string") {
            if (valueType != SQLITE_TEXT) {
                unfit("not text");
                continue;
            }
            mirror_.Put(name, ColumnString(rows.stmt, 2));
        } else {
            skip(name, "unknown type '" + detail::LogName(type) + "'");
            unreadable_.insert(name);
        }
    }
    if (skipped > kMaxSkipLines) {
        Log("prefs: skipped " + std::to_string(skipped - kMaxSkipLines) + " more entries in " +
            file_.string());
    }
    // The loop also ends on an error, in which case the rows read so far are incomplete.
    if (rc != SQLITE_DONE) {
        why = ErrorText(db_, rc);
        return IsDamage(rc) ? OpenResult::damaged : OpenResult::unavailable;
    }
    return OpenResult::ok;
}

void SqlitePrefsStore::Close() {
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so they
    // go first.
    for (sqlite3_stmt** stmt : {&begin_, &commit_, &upsert_, &delete_, &clear_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    // Without a connection there is nowhere to save, so pending changes are dropped. mirror_ and
    // unreadable_ are kept.
    dirty_.clear();
    clearAll_ = false;
}

// Builds a name next to the database, such as "prefs.db.damaged-" plus the local time for the
// label "damaged". If that is taken, "-1", "-2" and so on are appended until a free one is found.
std::string SqlitePrefsStore::FreeSideName(std::string_view label) const {
    const std::string base = file_.string() + "." + std::string(label) + "-" +
                             Timestamp(clock_ ? clock_() : std::chrono::system_clock::now());
    auto taken = [](const std::string& p) {
        // The journal names must be free as well, because MoveAside renames journals to them and a
        // rename can replace an existing file.
        return PathTaken(p) || PathTaken(p + "-wal") || PathTaken(p + "-shm");
    };
    std::string target = base;
    for (int n = 1; taken(target); ++n) target = base + "-" + std::to_string(n);
    return target;
}

bool SqlitePrefsStore::MoveAside() {
    namespace fs = std::filesystem;
    const std::string target = FreeSideName("damaged");
    std::error_code ec;
    // The database goes first, so a failure here leaves the whole set of files in place.
    fs::rename(file_, target, ec);
    if (ec) {
        Log("prefs: " + file_.string() + " is damaged but could not be moved to " + target + " (" +
            ec.message() + "); leaving it untouched");
        return false;
    }
    // Set before the journals move, so the new location is known even if one of them fails.
    movedAside_ = fs::path(target);
    // The journal files belong to the old file: a new database must not pick them up.
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path journal = file_.string() + suffix;
        if (!PathTaken(journal)) continue;
        fs::rename(journal, target + suffix, ec);
        if (ec) {
            Log("prefs: moved damaged " + file_.string() + " to " + target +
                " but could not move " + journal.string() + " (" + ec.message() + ")");
            // Returning false stops the constructor from creating a new database beside the old
            // journal.
            return false;
        }
    }
    return true;
}

std::optional<std::filesystem::path> SqlitePrefsStore::SaveCopy(std::string_view label,
                                                                std::string& why) {
    if (!db_) {
        why = "no database is in use this session, so " + file_.string() + " stays as it is";
        return std::nullopt;
    }
    // The copy is of what the game holds now, so what is still pending goes in first. A flush
    // that fails (and logs) still leaves the file's own state worth copying.
    Flush();
    const std::string target = FreeSideName(label);
    // VACUUM INTO writes a single file that includes what is still in the WAL, and rows that could
    // not be loaded are copied too. It cannot run inside a transaction, so WriteChanges must have
    // committed or rolled back by now.
    Statement vacuum(db_, "VACUUM INTO ?1");
    int rc = vacuum.rc;
    if (rc == SQLITE_OK) {
        sqlite3_bind_text64(vacuum.stmt, 1, target.data(), target.size(), SQLITE_STATIC,
                            SQLITE_UTF8);
        rc = sqlite3_step(vacuum.stmt);
    }
    if (rc != SQLITE_DONE) {
        why = "cannot write " + target + ": " + ErrorText(db_, rc);
        // The name was free a moment ago: anything there now is the copy's unfinished start.
        std::error_code ec;
        std::filesystem::remove(target, ec);
        return std::nullopt;
    }
    // The counter covers successful copies as well as successful flushes.
    ++writeCount_;
    return std::filesystem::path(target);
}

void SqlitePrefsStore::MarkDirty(std::string_view name) {
    // With no database, names would pile up without ever being written.
    if (!db_) return;
    // Just the name is kept; the flush takes the value from mirror_. Setting a name to 1, 2 and 3
    // between flushes therefore writes one row, holding 3.
    if (dirty_.find(name) == dirty_.end()) dirty_.emplace(name);
}

void SqlitePrefsStore::SetInt(std::string_view name, int value) {
    mirror_.SetInt(name, value);
    MarkDirty(name);
}

void SqlitePrefsStore::SetFloat(std::string_view name, float value) {
    // Checked here although mirror_ checks as well: otherwise a NaN would be logged twice and the
    // unchanged entry marked for saving.
    if (detail::RejectFloat(name, value)) return;
    mirror_.SetFloat(name, value);
    MarkDirty(name);
}

void SqlitePrefsStore::SetString(std::string_view name, std::string_view value) {
    mirror_.SetString(name, value);
    MarkDirty(name);
}

int SqlitePrefsStore::GetInt(std::string_view name, int def) const {
    return mirror_.GetInt(name, def);
}

float SqlitePrefsStore::GetFloat(std::string_view name, float def) const {
    return mirror_.GetFloat(name, def);
}

std::string SqlitePrefsStore::GetString(std::string_view name, std::string_view def) const {
    return mirror_.GetString(name, def);
}

bool SqlitePrefsStore::HasKey(std::string_view name) const {
    return mirror_.HasKey(name);
}

std::optional<PrefType> SqlitePrefsStore::TypeOf(std::string_view name) const {
    return mirror_.TypeOf(name);
}

void SqlitePrefsStore::DeleteKey(std::string_view name) {
    const bool unreadable = unreadable_.find(name) != unreadable_.end();
    // A name found in neither place needs no write. An unreadable row is missing from mirror_ but
    // still has to be deleted from the file.
    if (!mirror_.HasKey(name) && !unreadable) return;
    mirror_.DeleteKey(name);
    MarkDirty(name);
}

void SqlitePrefsStore::DeleteAll() {
    mirror_.DeleteAll();
    if (!db_) return;
    // Emptying the table covers the earlier changes, so only names set afterwards matter: set a,
    // delete all, set b becomes one clear and one write of b.
    dirty_.clear();
    clearAll_ = true;
}

void SqlitePrefsStore::Flush() {
    if (!db_ || !HasPendingChanges()) return;
    std::string why;
    if (!WriteChanges(why)) {
        // Logs just the first failure in a row, as a flush may be tried each frame; the count is
        // reported once saving works again.
        if (failedFlushes_++ == 0) {
            Log("prefs: could not save " + std::to_string(dirty_.size() + (clearAll_ ? 1 : 0)) +
                " change(s) to " + file_.string() + " (" + why +
                "); keeping them for the next try");
        }
        return;
    }
    if (failedFlushes_ > 0) {
        Log("prefs: saved pending changes to " + file_.string() + " after " +
            std::to_string(failedFlushes_) + " failed attempt(s)");
        failedFlushes_ = 0;
    }
    // These sets are cleared only after the commit, so a failed flush can be repeated in full.
    if (clearAll_) unreadable_.clear();
    for (const std::string& name : dirty_) unreadable_.erase(name);
    dirty_.clear();
    clearAll_ = false;
    ++writeCount_;
}

// Writes the pending changes in one transaction. True means it was committed, even if single
// entries were refused; false means nothing was saved and the caller must keep the changes.
bool SqlitePrefsStore::WriteChanges(std::string& why) {
    auto run = [&](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        // Resetting makes the statement ready for its next use. Clearing the bindings drops
        // pointers to strings that SQLite was told not to copy.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc;
    };
    auto fail = [&](int rc) {
        // The message is taken first because the rollback would replace it.
        why = ErrorText(db_, rc);
        // Some errors make SQLite roll back by itself; autocommit is then on again and a second
        // rollback would fail.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };

    // IMMEDIATE takes the write lock at once, so a lock held by another connection shows up before
    // any row is touched.
    int rc = run(begin_);
    if (rc != SQLITE_DONE) return fail(rc);
    // The clear must come before the rows below, which were set after DeleteAll and would
    // otherwise be erased.
    if (clearAll_ && (rc = run(clear_)) != SQLITE_DONE) return fail(rc);

    std::vector<std::pair<std::string, std::string>> refused;  // name, reason
    for (const std::string& name : dirty_) {
        // A dirty name with no value in mirror_ was deleted, so deletion is the default.
        sqlite3_stmt* stmt = delete_;
        const PrefValue* value = mirror_.Find(name);
        if (value) {
            stmt = upsert_;
            // The length -1 needs a terminating NUL, which holds because PrefTypeName returns
            // views of whole string literals.
            sqlite3_bind_text(stmt, 2, PrefTypeName(TypeOfValue(*value)).data(), -1, SQLITE_STATIC);
            if (const int* i = std::get_if<int>(value)) {
                sqlite3_bind_int(stmt, 3, *i);
            } else if (const float* f = std::get_if<float>(value)) {
                sqlite3_bind_double(stmt, 3, *f);
            } else {
                const std::string& s = std::get<std::string>(*value);
                // Bound without a copy: mirror_ is not changed until the statement has run. The
                // explicit size keeps NUL bytes.
                sqlite3_bind_text64(stmt, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
        }
        sqlite3_bind_text64(stmt, 1, name.data(), name.size(), SQLITE_STATIC, SQLITE_UTF8);
        rc = run(stmt);
        if (rc == SQLITE_DONE) continue;
        // Such errors come from the entry itself, so a retry would fail the same way; a lock or
        // disk error instead fails the whole flush.
        const int primary = rc & 0xff;
        if (primary == SQLITE_TOOBIG || primary == SQLITE_CONSTRAINT ||
            primary == SQLITE_MISMATCH) {
            // This one entry can never be written; do not let it hold back the others.
            refused.emplace_back(name, ErrorText(db_, rc));
            continue;
        }
        return fail(rc);
    }
    if ((rc = run(commit_)) != SQLITE_DONE) return fail(rc);
    // Reported only after the commit, since a failed flush repeats the loop and would log the same
    // entries again.
    for (const auto& [name, reason] : refused) {
        Log("prefs: entry '" + detail::LogName(name) + "' cannot be saved to " + file_.string() +
            " (" + reason + "); it is kept in memory for this session only");
    }
    return true;
}

}  // namespace engine
