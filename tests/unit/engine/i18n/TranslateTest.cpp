// The translation layer: placeholders, capitals in UTF-8, and the texts of the build's
// catalogues as the language changes.
#include <gtest/gtest.h>

#include <string>

#include "engine/i18n/Translate.h"
#include "engine/i18n/UpperCase.h"
#include "support/Language.h"

namespace {

TEST(TranslateTest, SubstitutePutsEachValueWhereItsPlaceholderIs) {
    struct Case {
        const char* text;
        const char* expected;  // with "FLUMMI" as {0} and "60%" as {1}
    };
    const Case cases[] = {
        {"LEVEL {0}", "LEVEL FLUMMI"},
        {"{1} \u2014 {0}", "60% \u2014 FLUMMI"},  // a translation may reorder them
        {"{0}{0}{1}", "FLUMMIFLUMMI60%"},
        {"{2} left", "{2} left"},  // a placeholder without a value stays
        {"{x} {} { {0", "{x} {} { {0"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::Substitute(c.text, {"FLUMMI", "60%"}), c.expected) << c.text;
}

TEST(TranslateTest, UpperCaseTakesWholeUtf8CharactersAndWritesSharpSAsSs) {
    // The test process stays in the C locale: the capitals must not depend on it.
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"perfect!!", "PERFECT!!"},
        {"stra\u00dfe", "STRASSE"},
        {"gro\u00dfartig!!", "GROSSARTIG!!"},
        {"\u00fcber \u00e4\u00f6\u00fc", "\u00dcBER \u00c4\u00d6\u00dc"},
        {"\u00f1and\u00fa", "\u00d1AND\u00da"},
        {"\u00bfqu\u00e9? \u00a1\u00a1magn\u00edfico!!",
         "\u00bfQU\u00c9? \u00a1\u00a1MAGN\u00cdFICO!!"},
        {"\u00e1\u00e9\u00ed\u00f3\u00fa \u2014 ok", "\u00c1\u00c9\u00cd\u00d3\u00da \u2014 OK"},
        {"ALREADY 60%", "ALREADY 60%"},
        {"a\xff"
         "b\xc3",
         "A\xff"
         "B\xc3"},  // not UTF-8: those bytes stay as they are
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::UpperCase(c.text), c.expected) << c.text;
}

TEST(TranslateTest, TextsFollowTheLanguageSetUpAndComeBackToEnglish) {
    testsupport::ScopedLocaleEnvironment keep;
    struct Case {
        const char* language;
        const char* catalogue;  // as its header names it; empty for the English texts
        const char* next;
        const char* oneCaterpillar;
        const char* twoCaterpillars;
    };
    const Case cases[] = {
        {"de", "de", "WEITER", "{0} RAUPE", "{0} RAUPEN"},
        {"es", "es", "SIGUIENTE", "{0} ORUGA", "{0} ORUGAS"},
        {"en", "", "NEXT", "{0} CATERPILLAR", "{0} CATERPILLARS"},
        {"de", "de", "WEITER", "{0} RAUPE", "{0} RAUPEN"},  // again, after English
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const engine::LanguageSetup setup =
            engine::SetUpLanguage(POPFILL_LOCALE_BUILD_DIR, c.language);
        EXPECT_EQ(setup.language, c.catalogue);
        EXPECT_EQ(setup.problem, "");
        EXPECT_EQ(engine::Tr("NEXT"), c.next);
        EXPECT_EQ(engine::TrPlural("{0} CATERPILLAR", "{0} CATERPILLARS", 1), c.oneCaterpillar);
        EXPECT_EQ(engine::TrPlural("{0} CATERPILLAR", "{0} CATERPILLARS", 2), c.twoCaterpillars);
        EXPECT_EQ(engine::Tr("a text no catalogue has"), "a text no catalogue has");
        EXPECT_EQ(engine::Tr(""), "") << "never the catalogue's header";
    }
}

TEST(TranslateTest, AMissingCatalogueLeavesTheTextsEnglishAndSaysWhy) {
    testsupport::ScopedLocaleEnvironment keep;
    const engine::LanguageSetup setup = engine::SetUpLanguage("/nonexistent/locale", "de");
    EXPECT_EQ(setup.language, "");
    EXPECT_EQ(setup.asked, "--lang de");
    EXPECT_NE(setup.problem.find("no catalogue"), std::string::npos) << setup.problem;
    EXPECT_NE(setup.problem.find("/nonexistent/locale"), std::string::npos) << setup.problem;
    EXPECT_EQ(engine::Tr("NEXT"), "NEXT");
}

}  // namespace
