#include "engine/i18n/Translate.h"

#include <langinfo.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

// The English texts are the message ids: no catalogue is needed for them.
constexpr std::string_view kSourceLanguage = "en";

bool IsPlainC(std::string_view locale) {
    return locale.empty() || locale == "C" || locale == "POSIX";
}

/// The messages locale the environment names, as POSIX reads it: the first of LC_ALL,
/// LC_MESSAGES and LANG that is set and not empty ("" when none is).
std::string NamedMessagesLocale(std::string& variable) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            variable = name;
            return value;
        }
    }
    return {};
}

/// gettext translates nothing while the messages locale is C, and leaves the choice of
/// language to LANGUAGE under any other. C.UTF-8 is the one locale every current glibc
/// system has besides C.
bool UseMessagesLocaleThatTranslates() {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_MESSAGES, name) != nullptr) return true;
    return false;
}

void UseUtf8CharacterType() {
    if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return;
    for (const char* name : {"C.UTF-8", "C.utf8"})
        if (std::setlocale(LC_CTYPE, name) != nullptr) return;
}

/// The "Language:" of the catalogue in use: gettext answers the empty id with the header.
std::string CatalogueLanguage() {
    const std::string_view header = dgettext(kTextDomain, "");
    constexpr std::string_view kField = "Language:";
    const auto at = header.find(kField);
    if (at == std::string_view::npos) return {};
    auto begin = header.find_first_not_of(' ', at + kField.size());
    auto end = header.find('\n', at);
    if (begin == std::string_view::npos || (end != std::string_view::npos && begin >= end))
        return {};
    return std::string(header.substr(begin, end - begin));
}

}  // namespace

LanguageSetup SetUpLanguage(const std::filesystem::path& catalogueDir, std::string_view language) {
    LanguageSetup out;
    UseUtf8CharacterType();
    const char* messages = std::setlocale(LC_MESSAGES, "");
    const bool translatesNothing = messages == nullptr || IsPlainC(messages);
    bool canTranslate = !translatesNothing;
    bool wantsTranslation = language != kSourceLanguage;
    if (!language.empty()) {
        out.asked = "--lang " + std::string(language);
        if (wantsTranslation && translatesNothing) canTranslate = UseMessagesLocaleThatTranslates();
        setenv("LANGUAGE", std::string(language).c_str(), 1);
    } else {
        std::string variable;
        const std::string named = NamedMessagesLocale(variable);
        out.asked = named.empty() ? "no locale set" : variable + "=" + named;
        wantsTranslation = !IsPlainC(named) && named.rfind("C.", 0) != 0;
        // A named locale that is not installed leaves setlocale at C; its language is still
        // the player's, and LANGUAGE (which gettext reads before the locale) can carry it.
        if (translatesNothing && wantsTranslation) {
            canTranslate = UseMessagesLocaleThatTranslates();
            const char* chosen = std::getenv("LANGUAGE");
            if (canTranslate && (chosen == nullptr || *chosen == '\0'))
                setenv("LANGUAGE", named.c_str(), 1);
        }
    }
#if !defined(__GLIBC__)
    // musl (the browser build) reads no LANGUAGE: it takes the catalogue named by the messages
    // locale, and takes any name there.
    if (!language.empty()) std::setlocale(LC_MESSAGES, std::string(language).c_str());
#endif
    bindtextdomain(kTextDomain, catalogueDir.c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    // The setlocale calls above already make gettext forget what it looked up in another
    // language. Naming the domain also makes it the default for any plain gettext() call.
    textdomain(kTextDomain);
    out.language = CatalogueLanguage();

    if (wantsTranslation && out.language.empty()) {
        out.problem = canTranslate ? "no catalogue for it in " + catalogueDir.string()
                                   : "no locale but C is installed, and under C gettext "
                                     "translates nothing";
    }
    return out;
}

std::string Tr(const char* text) {
    if (text == nullptr || *text == '\0') return {};  // the empty id is the catalogue's header
    return dgettext(kTextDomain, text);
}

std::string Tr(const std::string& text) {
    return Tr(text.c_str());
}

std::string TrPlural(const char* one, const char* many, unsigned long n) {
    if (one == nullptr || many == nullptr) return {};
    return dngettext(kTextDomain, one, many, n);
}

std::string Substitute(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "{n}" with a single digit n: enough for any text of the game.
        if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '0' &&
            text[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(text[i + 1] - '0');
            if (index < values.size()) {
                out += values.begin()[index];
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace engine
