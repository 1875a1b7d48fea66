// The translations the game ships (po/*.po): up to date with the texts in the code and
// complete, each keeping the placeholders of its text, and drawn by the game's font.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/i18n/UpperCase.h"
#include "engine/ui/Font.h"
#include "support/Catalogue.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Catalogues;
using testsupport::Entry;
using testsupport::ReadCatalogue;

const fs::path kRoot = POPFILL_SOURCE_DIR;

std::multiset<std::string> Placeholders(const std::string& text) {
    static const std::regex kPlaceholder(R"(\{\d\})");
    std::multiset<std::string> out;
    for (std::sregex_iterator it(text.begin(), text.end(), kPlaceholder), end; it != end; ++it)
        out.insert(it->str());
    return out;
}

std::set<std::string> Distinct(const std::multiset<std::string>& all) {
    return {all.begin(), all.end()};
}

TEST(CataloguesTest, TheTemplateIsWhatTheCodeGivesAndEveryLanguageTranslatesAllOfIt) {
    if (std::system("command -v xgettext >/dev/null && command -v msgmerge >/dev/null") != 0)
        GTEST_SKIP() << "gettext not installed";
    FILE* pipe =
        popen(("'" + (kRoot / "scripts" / "update-po").string() + "' --check 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_GE(Catalogues().size(), 2u) << "German and Spanish at least";
}

TEST(CataloguesTest, EveryTranslationKeepsThePlaceholdersOfItsText) {
    for (const fs::path& file : Catalogues()) {
        const std::vector<Entry> entries = ReadCatalogue(file);
        ASSERT_GT(entries.size(), 50u) << file;
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.where + " \"" + e.msgid + "\"");
            ASSERT_FALSE(e.msgstr.empty());
            for (std::size_t form = 0; form < e.msgstr.size(); ++form) {
                const std::string& source = form == 0 ? e.msgid : e.msgidPlural;
                // Every value must still appear (a number in every plural form too), and no
                // other: a value the code does not give would show as "{2}".
                EXPECT_EQ(Distinct(Placeholders(e.msgstr[form])), Distinct(Placeholders(source)))
                    << "\"" << e.msgstr[form] << "\"";
            }
        }
    }
}

TEST(CataloguesTest, TheGamesFontDrawsEveryCharacterOfEveryTranslation) {
    const std::string& font = engine::ui::FontLibrary::DefaultFontFile();
    ASSERT_FALSE(font.empty()) << "no DejaVu Sans Bold (fonts-dejavu-core)";
    const auto describe = [](const std::vector<char32_t>& missing) {
        std::string out;
        for (const char32_t c : missing) {
            char code[16];
            std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(c));
            out += code;
        }
        return out;
    };
    // German and Spanish at the least, capitals included, and the dash of the enemy cards.
    const std::string letters =
        "\u00e4\u00f6\u00fc\u00df\u00c4\u00d6\u00dc\u00f1\u00d1\u00e1\u00e9\u00ed\u00f3\u00fa"
        "\u00c1\u00c9\u00cd\u00d3\u00da\u00a1\u00bf\u2014";
    EXPECT_EQ(describe(engine::ui::FontLibrary::MissingGlyphs(font, letters)), "");
    for (const fs::path& file : Catalogues()) {
        for (const Entry& e : ReadCatalogue(file)) {
            for (const std::string& text : e.msgstr) {
                // Some texts are shown in capitals (the praise words).
                const auto missing =
                    engine::ui::FontLibrary::MissingGlyphs(font, text + engine::UpperCase(text));
                EXPECT_EQ(describe(missing), "") << e.where << " \"" << text << "\"";
            }
        }
    }
}

}  // namespace
