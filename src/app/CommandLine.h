#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// Everything the command line can ask for.
struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool fixedStep = false;              // the window, too, advances a fixed step per frame
    std::optional<std::int64_t> frames;  // stop after this many frames
    std::optional<std::uint32_t> seed;   // random seed
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> dumpScene;
    std::optional<std::filesystem::path> replay;  // scripted input instead of the pointer
    bool nosound = false;
    int width = 540;  // window size in screen points (--resolution WxH)
    int height = 960;
    bool fullscreen = false;
    std::optional<std::filesystem::path> screenshot;  // PNG of the last frame
    std::string ads = "local";                        // local | off | nofill
    std::optional<int> level;                         // start at this level (0-based)
    bool dev = false;      // the developer keys, the DEV button and the developer panel
    std::string language;  // --lang: one of ShippedLanguages(); empty follows the system

    // --resolution, or --fullscreen / --windowed, was given: it wins over the window's
    // remembered size or mode, for this run.
    bool resolutionGiven = false;
    bool windowModeGiven = false;
};

/// Result of parsing: the options, or the message that says what is wrong.
struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is fine
    bool ok() const { return error.empty(); }
};

/// Parses argv[1..]. Flags take "--name value" or "--name=value".
ParseResult ParseCommandLine(const std::vector<std::string>& args);

/// The languages the game's texts come in: "en" (the texts in the code) first, then one per
/// catalogue built with it ("de", "es").
const std::vector<std::string>& ShippedLanguages();

/// The text printed by --help, in the language in force.
std::string HelpText();

/// The text printed by --version: the version, the copyright line and the licence, as GNU
/// programs print them.
std::string VersionText();

}  // namespace app
