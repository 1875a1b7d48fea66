// Texts in one language for the length of a test: the build's catalogues, the environment the
// language set-up reads, and the C locale the tests otherwise run in put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/i18n/Translate.h"

namespace testsupport {

/// The shipped languages, English first ("en", "de", "es"), for parameterised tests.
inline std::vector<std::string> Languages() {
    std::vector<std::string> out{"en"};
    std::string list = POPFILL_LANGUAGES;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = std::min(list.find(' ', at), list.size());
        if (end > at) out.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

/// Test names for a language parameter: "en", "de".
inline std::string LanguageName(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

/// Keeps the environment the language set-up reads and writes, and puts it back.
class ScopedLocaleEnvironment {
public:
    ScopedLocaleEnvironment() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    /// Also back to the C locale the tests start in, under which gettext translates nothing.
    ~ScopedLocaleEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::setlocale(LC_ALL, "C");
    }
    ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
    ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG",
                                             "LOCPATH"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// The game's texts in `language` (from the build's catalogues) until it goes.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const std::string& language)
        : setup_(engine::SetUpLanguage(POPFILL_LOCALE_BUILD_DIR, language)) {}

    /// The catalogue's own language: empty for English.
    const engine::LanguageSetup& setup() const { return setup_; }

private:
    ScopedLocaleEnvironment environment_;  // made first, so put back last
    engine::LanguageSetup setup_;
};

}  // namespace testsupport
