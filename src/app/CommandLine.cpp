/*
 * Turns the argument list into an options record or a single error message, and builds the texts
 * that the help and version options print. Parsing walks the arguments once, checks each value as
 * it is met, stops at the first problem, and tests combinations of options only after the walk.
 * The list of languages is shared: it decides which language names are accepted and is also
 * printed in the help and in error messages. Help is looked up in the language in force, so the
 * language has to be set up before it is built.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <sstream>

#include "engine/i18n/Translate.h"

namespace app {
namespace {

// The whole text must be a number: "12x" fails because parsing stops before the end, and so do a
// leading space or plus sign. A value too large for T fails as well, and an unsigned T refuses a
// minus sign. After a failure out may still have been written (12 for "12x"), so use it only on
// true.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

/// "en, de, es".
std::string LanguageNames() {
    std::string names;
    for (const std::string& language : ShippedLanguages())
        names += (names.empty() ? "" : ", ") + language;
    return names;
}

}  // namespace

const std::vector<std::string>& ShippedLanguages() {
    // Built on the first call and kept for the rest of the run, so callers may hold the reference.
    // The build's list is split at white space; if it is empty, "en" alone remains.
    static const std::vector<std::string> languages = [] {
        std::vector<std::string> out{"en"};
        std::istringstream list(POPFILL_LANGUAGES);
        for (std::string language; list >> language;) out.push_back(language);
        return out;
    }();
    return languages;
}

std::string HelpText() {
    struct Entry {
        const char* option;
        const char* text;  // translated when shown; a line break goes on in the text column
    };
    // The table holds the untranslated strings; each is translated in the loop below, at the time
    // of the call.
    static constexpr Entry kEntries[] = {
        {"--help", engine::TrNoop("show this help and exit")},
        {"--version", engine::TrNoop("show the version and exit")},
        {"--data-dir DIR", engine::TrNoop("keep saves, settings and logs in DIR instead of the "
                                          "user\ndata folder")},
        {"--headless", engine::TrNoop("run without a window; every frame advances 0.02 s")},
        {"--fixed-step", engine::TrNoop("in the window too, every frame advances 0.02 s (for\n"
                                        "reproducible screenshots and recordings)")},
        {"--frames N", engine::TrNoop("stop after N frames (N >= 1)")},
        {"--seed S", engine::TrNoop("seed the random source with S (0 to 4294967295)")},
        {"--dump-scene FILE",
         engine::TrNoop("at the last frame, write the scene tree to FILE as JSON")},
        {"--replay FILE",
         engine::TrNoop("play the input recorded in FILE (JSON) instead of the pointer")},
        {"--nosound", engine::TrNoop("play no sound")},
        {"--resolution WxH", engine::TrNoop("window size, e.g. 540x960 (default)")},
        {"--fullscreen", engine::TrNoop("fill the screen")},
        {"--windowed", engine::TrNoop("play in a window (default)")},
        {"--screenshot FILE",
         engine::TrNoop("at the last frame, write what is on screen to FILE (PNG)")},
        {"--ads MODE", engine::TrNoop("ads: local (default), off, or nofill (every ad fails)")},
        {"--level N",
         engine::TrNoop("start at level N (1 is the first level) instead of the saved one")},
        // TRANSLATORS: {0} is the list of languages, such as "en, de, es".
        {"--lang LANG", engine::TrNoop("show the texts in LANG: {0} (default: the system's\n"
                                       "language)")},
        {"--dev", engine::TrNoop("developer controls: the keys N (next level), P (previous\n"
                                 "level) and R (restart), the DEV button and its panel")},
    };
    constexpr std::size_t kTextColumn = 22;

    const std::string languages = LanguageNames();
    std::string out = engine::Tr("Usage: popfill [options]") + "\n\n" +
                      engine::Tr(
                          "Press and hold to grow a shape that fills the picture; let go "
                          "to score.") +
                      "\n\n" + engine::Tr("Options:") + "\n";
    for (const Entry& e : kEntries) {
        std::string line = "  " + std::string(e.option);
        // Pads the option to the text column, or by one space if it reaches that far: "  --help"
        // is 8 characters and gets 14 spaces.
        line.resize(std::max(kTextColumn, line.size() + 1), ' ');
        // Translation comes before substitution, so a translated text must keep {0} for the
        // languages to appear. Line breaks are handled after both, so a translation may break its
        // lines in other places.
        const std::string text = engine::Substitute(engine::Tr(e.text), {languages});
        for (const char c : text) {
            if (c == '\n')
                line += "\n" + std::string(kTextColumn, ' ');
            else
                line += c;
        }
        out += line + "\n";
    }
    return out;
}

std::string VersionText() {
    return "popfill " POPFILL_VERSION
           "\n"
           "Copyright (C) 2026 The popfill developers\n"
           "License MIT: the MIT License <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

// An option given twice keeps its last value. Help and version do not end the parsing, so a bad
// argument after --help is still an error.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    // Returns a copy of the result with the error set; the options read so far stay in it, so
    // callers must test ok() first.
    auto fail = [&](std::string msg) {
        r.error = std::move(msg);
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            auto eq = arg.find('=');
            // Splits at the first equals sign only, so "--data-dir=a=b" gives the value "a=b".
            // Arguments without two dashes are left whole, which makes "-h=1" an unknown option.
            if (eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        auto takesNoValue = [&]() -> bool { return !inlineValue.has_value(); };
        // Prefers the inline value, even an empty one, and otherwise takes the next argument
        // whatever it looks like. Advancing i here keeps the loop from reading that argument as an
        // option. It fails only when nothing follows, so branches that need a non-empty value test
        // for that themselves.
        auto value = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            if (!takesNoValue()) return fail(arg + " takes no value");
            r.options.help = true;
        } else if (arg == "--version") {
            if (!takesNoValue()) return fail(arg + " takes no value");
            r.options.version = true;
        } else if (arg == "--headless") {
            if (!takesNoValue()) return fail(arg + " takes no value");
            r.options.headless = true;
        } else if (arg == "--frames") {
            if (!value(v)) return fail("--frames needs a number of frames");
            std::int64_t n = 0;
            if (!ParseNumber(v, n) || n < 1)
                return fail("--frames: '" + v + "' is not a whole number of at least 1");
            r.options.frames = n;
        } else if (arg == "--seed") {
            if (!value(v)) return fail("--seed needs a number");
            std::uint32_t s = 0;
            // Parsing into 32 unsigned bits does the range check: both "-1" and "4294967296" are
            // refused.
            if (!ParseNumber(v, s))
                return fail("--seed: '" + v + "' is not a whole number from 0 to 4294967295");
            r.options.seed = s;
        } else if (arg == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
            r.options.dataDir = std::filesystem::path(v);
        } else if (arg == "--dump-scene") {
            if (!value(v) || v.empty()) return fail("--dump-scene needs a file name");
            r.options.dumpScene = std::filesystem::path(v);
        } else if (arg == "--replay") {
            if (!value(v) || v.empty()) return fail("--replay needs a file name");
            r.options.replay = std::filesystem::path(v);
        } else if (arg == "--resolution") {
            if (!value(v)) return fail("--resolution needs a size such as 540x960");
            auto x = v.find_first_of("xX");
            int w = 0, h = 0;
            // The separator test has to come first, as the substrings rely on a valid x. "540x960"
            // splits at index 3 into 540 and 960; "540x" and "540x960x2" fail in ParseNumber on
            // the second part.
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) ||
                !ParseNumber(v.substr(x + 1), h) || w < 64 || h < 64 || w > 16384 || h > 16384)
                return fail("--resolution: '" + v +
                            "' is not a size WxH with each side from 64 to 16384");
            r.options.width = w;
            r.options.height = h;
            // The size alone cannot show that it was asked for, since a typed 540x960 equals the
            // defaults.
            r.options.resolutionGiven = true;
        } else if (arg == "--fullscreen" || arg == "--windowed") {
            if (!takesNoValue()) return fail(arg + " takes no value");
            // Both options share this branch, so if both are given the later one wins.
            r.options.fullscreen = arg == "--fullscreen";
            r.options.windowModeGiven = true;
        } else if (arg == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
            r.options.screenshot = std::filesystem::path(v);
        } else if (arg == "--ads") {
            if (!value(v)) return fail("--ads needs a mode: local, off or nofill");
            // The mode stays a string here and is converted at start-up, where a name the
            // converter does not know falls back to local. A mode added here must be known there
            // too.
            if (v != "local" && v != "off" && v != "nofill")
                return fail("--ads: '" + v + "' is not one of local, off, nofill");
            r.options.ads = v;
        } else if (arg == "--level") {
            if (!value(v)) return fail("--level needs a level number");
            int n = 0;
            if (!ParseNumber(v, n) || n < 1 || n > 100000)
                return fail("--level: '" + v + "' is not a level number from 1 to 100000");
            // Players count levels from 1 and the option is stored from 0, so "--level 1" stores
            // 0.
            r.options.level = n - 1;
        } else if (arg == "--lang") {
            const std::vector<std::string>& shipped = ShippedLanguages();
            if (!value(v)) return fail("--lang needs a language: " + LanguageNames());
            // The match is exact, including case: "de" passes if it is shipped, "DE" does not.
            if (std::find(shipped.begin(), shipped.end(), v) == shipped.end())
                return fail("--lang: '" + v +
                            "' is not one of the languages shipped: " + LanguageNames());
            r.options.language = v;
        } else if (arg == "--fixed-step") {
            if (!takesNoValue()) return fail(arg + " takes no value");
            r.options.fixedStep = true;
        } else if (arg == "--dev") {
            if (!takesNoValue()) return fail(arg + " takes no value");
            r.options.dev = true;
        } else if (arg == "--nosound") {
            if (!takesNoValue()) return fail(arg + " takes no value");
            r.options.nosound = true;
        } else if (arg.rfind("-", 0) == 0) {
            // Quotes the argument as typed, with any "=value" that was split off arg. No value has
            // been taken at this point, so i still points to it.
            return fail("unknown option '" + args[i] + "'");
        } else {
            return fail("unexpected argument '" + arg + "'");
        }
    }
    // Checked after the loop so that the order of the two options does not matter.
    if (r.options.headless && r.options.screenshot)
        return fail(
            "--screenshot needs the window; leave out --headless "
            "(SDL_VIDEODRIVER=offscreen runs the window without a display)");
    return r;
}

}  // namespace app
