// The language set-up against real locales: a German one made for the test with localedef
// (so the test does not depend on which locales the machine has generated), and others that
// are not installed at all, as on a machine with only C.UTF-8.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/i18n/Translate.h"
#include "game/services/AttributionEvents.h"
#include "support/Language.h"
#include "support/TempDir.h"

namespace {

class LanguageSetupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        locales_ = new testsupport::TempDir("locales");
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" +
                                (locales_->path() / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(cmd.c_str());
    }
    static void TearDownTestSuite() {
        delete locales_;
        locales_ = nullptr;
    }
    void SetUp() override {
        if (!std::filesystem::exists(locales_->path() / "de_DE.UTF-8" / "LC_NUMERIC"))
            GTEST_SKIP() << "localedef could not make de_DE.UTF-8 (apt-get install locales)";
    }

    /// The test's own locales first, then the system's (C.UTF-8 among them).
    static std::string LocalePath() { return locales_->path().string() + ":/usr/lib/locale"; }

    static inline testsupport::TempDir* locales_ = nullptr;
    testsupport::ScopedLocaleEnvironment keep_;
};

/// `value` as printf writes it with `locale`'s numbers; the numbers go back to C afterwards.
/// setlocale, not newlocale: glibc 2.36's newlocale leaks its search path when LOCPATH is set.
std::string FormattedUnder(const char* locale, double value) {
    if (std::setlocale(LC_NUMERIC, locale) == nullptr)
        return "(no locale " + std::string(locale) + ")";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::setlocale(LC_NUMERIC, "C");
    return buffer;
}

TEST_F(LanguageSetupTest, EachLocaleChoosesItsTextsAndNoneChangesHowNumbersAreWritten) {
    setenv("LOCPATH", LocalePath().c_str(), 1);
    // The locale is real, and writes a decimal comma: a set-up that let it reach the numbers
    // would change the attribution's "Score".
    ASSERT_EQ(FormattedUnder("de_DE.UTF-8", 0.995), "0,995");

    struct Case {
        const char* lang;  // --lang, empty for none
        std::vector<std::pair<const char*, const char*>> environment;
        const char* texts;  // the catalogue's language; empty for English
        bool problem;       // the texts are not in the language asked for
    };
    const Case cases[] = {
        {"", {{"LANG", "de_DE.UTF-8"}}, "de", false},  // installed
        {"", {{"LANG", "es_ES.UTF-8"}}, "es", false},  // not installed: still its language
        {"", {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "", false},
        {"", {{"LC_MESSAGES", "es_MX.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "es", false},
        {"", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "es"}}, "es", false},
        {"", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "es:de"}}, "es", false},
        {"", {{"LANG", "fr_FR.UTF-8"}}, "", true},  // no French catalogue
        {"", {}, "", false},
        {"en", {{"LC_ALL", "de_DE.UTF-8"}}, "", false},
        {"es", {{"LC_ALL", "de_DE.UTF-8"}}, "es", false},
        {"de", {{"LANG", "C"}}, "de", false},
    };
    for (const Case& c : cases) {
        std::string trace = std::string("--lang '") + c.lang + "'";
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
        for (const auto& [name, value] : c.environment) {
            setenv(name, value, 1);
            trace += std::string(" ") + name + "=" + value;
        }
        SCOPED_TRACE(trace);
        std::setlocale(LC_ALL, "C");

        const engine::LanguageSetup setup = engine::SetUpLanguage(POPFILL_LOCALE_BUILD_DIR, c.lang);
        EXPECT_EQ(setup.language, c.texts);
        EXPECT_EQ(setup.problem.empty(), !c.problem) << setup.problem;
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
        EXPECT_EQ(game::ScoreText(0.995f), "0.995");
    }
}

}  // namespace
