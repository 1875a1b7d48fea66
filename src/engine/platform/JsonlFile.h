#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>  // users that build lines include json.hpp themselves

#include "engine/log/UtcTime.h"  // the time stamp of every line

namespace engine {

/// The id of this run of the game: 16 lower-case hex characters drawn from
/// std::random_device the first time it is asked for, then the same for the whole process.
/// Any thread.
const std::string& PlatformSessionId();

/// A file that gets one JSON object per line, appended and flushed line by line. It is
/// opened on first use (its folder created if missing). When it cannot be opened or written
/// the line is dropped and the game goes on; later lines try again. A failure is logged once,
/// and not again until a line has been written (then one line says so). A last line left unfinished
/// by an earlier run is closed off before appending, so every line stays parseable. Any thread
/// (locked); each append costs one write and a flush.
class JsonlFile {
public:
    /// `logTag` starts the file's log lines ("analytics", "attribution").
    JsonlFile(std::filesystem::path file, std::string logTag);

    /// Writes `object` as one line. Invalid UTF-8 in texts is replaced, never thrown.
    /// Returns false when the line could not be written.
    bool Append(const nlohmann::ordered_json& object);
    /// Opens the file now (Append opens it too). Returns false when it cannot be opened.
    bool Open();

    const std::filesystem::path& path() const { return file_; }

private:
    bool OpenLocked();
    void ReportFailure(const std::string& what);

    std::filesystem::path file_;
    std::string tag_;
    std::mutex mutex_;
    std::ofstream out_;
    bool failureLogged_ = false;
};

}  // namespace engine
