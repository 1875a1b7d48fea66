// Small helpers shared by the preferences tests: a scratch folder, a log capture, a raw
// SQLite connection and a store that records the order of writes.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/Log.h"
#include "support/TempDir.h"
#include "engine/prefs/PrefsStore.h"

namespace prefs_test {

namespace fs = std::filesystem;

/// A fresh scratch folder.
class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("prefs") {}
};

/// Collects every log line while alive and keeps them off standard error.
class LogCapture {
public:
    LogCapture() {
        engine::Logger::SetEchoToStderr(false);
        engine::Logger::SetSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() {
        engine::Logger::SetSink({});
        engine::Logger::SetEchoToStderr(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// The first line containing every one of `parts`, if any.
    std::optional<std::string> Find(std::initializer_list<std::string_view> parts) const {
        for (const std::string& line : lines) {
            bool all = true;
            for (std::string_view p : parts) all = all && line.find(p) != std::string::npos;
            if (all) return line;
        }
        return std::nullopt;
    }
    bool AnyContains(std::string_view text) const { return Find({text}).has_value(); }

    std::vector<std::string> lines;
};

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// A plain sqlite3 connection, for looking at (or tampering with) the file from outside.
class RawDb {
public:
    explicit RawDb(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
            throw std::runtime_error("cannot open " + file.string());
        }
        sqlite3_busy_timeout(db_, 1000);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    /// Runs `sql`; returns the SQLite result code.
    int Exec(const std::string& sql) {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    }

    /// Every row of `sql`, each column as text ("NULL" for null).
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("bad query: ") + sqlite3_errmsg(db_));
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.emplace_back(text ? std::string(text, static_cast<std::size_t>(
                                                              sqlite3_column_bytes(stmt, c)))
                                      : "NULL");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return out;
    }

    /// The single value of a one-row, one-column query, or "<none>".
    std::string Value(const std::string& sql) {
        const auto rows = Rows(sql);
        return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
    }

private:
    sqlite3* db_ = nullptr;
};

/// A memory store that also records every write and delete, in order.
class RecordingPrefsStore : public engine::MemoryPrefsStore {
public:
    struct Write {
        std::string name;
        std::optional<engine::PrefType> type;  // empty for a delete
        bool operator==(const Write&) const = default;
    };

    void SetInt(std::string_view name, int value) override {
        writes.push_back({std::string(name), engine::PrefType::Int});
        MemoryPrefsStore::SetInt(name, value);
    }
    void SetFloat(std::string_view name, float value) override {
        writes.push_back({std::string(name), engine::PrefType::Float});
        MemoryPrefsStore::SetFloat(name, value);
    }
    void SetString(std::string_view name, std::string_view value) override {
        writes.push_back({std::string(name), engine::PrefType::String});
        MemoryPrefsStore::SetString(name, value);
    }
    void DeleteKey(std::string_view name) override {
        writes.push_back({std::string(name), std::nullopt});
        MemoryPrefsStore::DeleteKey(name);
    }

    std::vector<Write> writes;
};

}  // namespace prefs_test
