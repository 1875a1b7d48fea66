#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

/// The game's one translation layer, on GNU gettext as glibc has it. Every text a player
/// sees goes through `Tr` (or `TrPlural`); the English texts in the code are the message ids,
/// and a catalogue `<dir>/<language>/LC_MESSAGES/popfill.mo` (built from `po/<language>.po`)
/// gives each its translation. Without a catalogue for the language in force, or before
/// `SetUpLanguage`, every text stays English.
///
/// Lookups are cheap (a search in gettext's cache) and may run on any thread once the set-up
/// is done. Tests switch languages by calling `SetUpLanguage` again.

/// The gettext text domain, and so the catalogues' file name.
inline constexpr const char* kTextDomain = "popfill";

/// What the set-up settled on, for the log.
struct LanguageSetup {
    /// The language of the catalogue in use ("de", "es"), as its header names it; empty when
    /// the texts are the English ones.
    std::string language;
    /// Where the choice came from: "--lang de", "LANG=de_DE.UTF-8", "no locale set".
    std::string asked;
    /// Why the texts are not in the language asked for, when they are not; else empty.
    std::string problem;
};

/// Sets the process up for translated texts and binds the catalogues in `catalogueDir`.
/// Only the messages (LC_MESSAGES) and the character type (LC_CTYPE, UTF-8) follow the
/// environment; numbers, dates and sorting stay in the C locale, so what the game writes
/// ("0.995") reads the same in every language.
///
/// `language` empty: the system's language, as gettext reads it (LANGUAGE, then the first
/// of LC_ALL, LC_MESSAGES and LANG). A locale named there but not installed (LANG=de_DE.UTF-8
/// where only C.UTF-8 exists) still gives its language's texts. Otherwise `language` ("de",
/// "en") is used whatever the environment says.
///
/// May set LANGUAGE in the environment: call it at start-up, before other threads run.
LanguageSetup SetUpLanguage(const std::filesystem::path& catalogueDir, std::string_view language);

/// `text` in the language in force, or `text` itself when there is no translation.
std::string Tr(const char* text);
std::string Tr(const std::string& text);

/// The form of `one` / `many` that `n` takes in the language in force (English: `one` for 1).
std::string TrPlural(const char* one, const char* many, unsigned long n);

/// Marks `text` for the catalogue where it is defined, to be translated later with `Tr`
/// where it is shown (word lists that stay English in the code).
constexpr const char* TrNoop(const char* text) {
    return text;
}

/// `text` with "{0}", "{1}", ... replaced by `values` in that order, so a translation can
/// move a value where its language wants it. A placeholder with no value stays as it is.
std::string Substitute(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace engine
