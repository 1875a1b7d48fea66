#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Window;
}

namespace app {

/// A developer option for benchmarks, off unless POPFILL_FRAME_REPORT names a file: the window
/// loop notes when each frame was shown and whether a hold was under way in it, and the file
/// gets them at exit. Frames then run back to back, without the cap at the display's rate, so
/// the times tell what a frame costs rather than how long the loop slept.
///
/// The file is text: a comment line, then one line per frame shown, "<ns> <hold>", where ns is
/// CLOCK_MONOTONIC in nanoseconds (shared by every process on the machine, so a benchmark can
/// set it against the moment it started the game) and hold is 1 while a press is held in play.
/// The first frame is stamped once the GPU has finished it. Main thread.
class FrameReport {
public:
    static constexpr const char* kEnvironmentVariable = "POPFILL_FRAME_REPORT";

    /// The report asked for by the environment, or null when the variable is unset or empty.
    static std::unique_ptr<FrameReport> FromEnvironment();

    explicit FrameReport(std::filesystem::path file) : file_(std::move(file)) {}

    /// Called right after a frame was swapped.
    void FrameShown(engine::Window& window, bool holding);
    /// Notes a frame shown now (what FrameShown does once the first frame is drawn).
    void Note(bool holding);
    /// Writes every frame noted so far. False and `error` (naming the file) on failure.
    bool Write(std::string& error) const;

    struct Frame {
        std::int64_t shownNs = 0;
        bool holding = false;
    };
    const std::vector<Frame>& frames() const { return frames_; }

private:
    std::filesystem::path file_;
    std::vector<Frame> frames_;
};

/// Whether the game is in play with a press held and its shape growing (what the report marks
/// as a hold).
bool HoldInProgress();

}  // namespace app
