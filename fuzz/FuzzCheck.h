#pragma once

// Shared helpers of the fuzz targets. A broken contract prints what was expected and
// aborts, which both libFuzzer and the corpus driver report as a failure of the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include <unistd.h>

#include "engine/log/Log.h"

#define FUZZ_CHECK(cond, ...)                                                                \
    do {                                                                                     \
        if (!(cond)) ::fuzz::Fail(__FILE__, __LINE__, #cond, ::fuzz::Describe(__VA_ARGS__)); \
    } while (0)

namespace fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* cond,
                              const std::string& what) {
    std::fprintf(stderr, "%s:%d: contract broken: %s\n  %s\n", file, line, cond, what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline std::string Describe() {
    return {};
}
inline std::string Describe(const std::string& text) {
    return text;
}

/// Keeps the engine's log off standard error: the parsers log every rejected input, which
/// would drown the fuzzer's own output. POPFILL_FUZZ_LOG=1 in the environment keeps it on
/// (to see what a seed does). Idempotent; cheap after the first call.
inline void QuietLog() {
    static const bool once = [] {
        const char* keep = std::getenv("POPFILL_FUZZ_LOG");
        if (keep == nullptr || std::string_view(keep) != "1")
            engine::Logger::SetEchoToStderr(false);
        return true;
    }();
    (void)once;
}

/// A scratch folder of this process (under /dev/shm when there is one, so file-based
/// parsers do not wait on a disk), created on first use.
inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        auto d = base / ("popfill-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d, ec);
        if (ec) Fail(__FILE__, __LINE__, "create_directories", d.string() + ": " + ec.message());
        // Removed at a normal exit; kept in a plain heap string, which outlives every static.
        static std::string* const removeAtExit = new std::string(d.string());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*removeAtExit, ignored);
        });
        return d;
    }();
    return dir;
}

/// Writes `bytes` to `file`, replacing it; aborts when that fails (a broken harness, not
/// a finding).
inline void WriteFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) Fail(__FILE__, __LINE__, "WriteFile", "cannot write " + file.string());
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace fuzz
