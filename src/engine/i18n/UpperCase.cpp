#include "engine/i18n/UpperCase.h"

#include <climits>
#include <clocale>
#include <cwchar>
#include <cwctype>

namespace engine {
namespace {

constexpr wchar_t kSharpS = L'\u00DF';

/// A UTF-8 character-type locale of its own, so the mapping never depends on the process's
/// locale (which may be C, or not UTF-8). Made once and kept for the process.
locale_t Utf8Locale() {
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t{})) return l;
        return locale_t{};
    }();
    return locale;
}

std::string AsciiUpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

std::string UpperCase(std::string_view utf8) {
    const locale_t locale = Utf8Locale();
    if (locale == locale_t{}) return AsciiUpperCase(utf8);
    // The conversions below read the calling thread's locale; it is this thread's alone.
    const locale_t previous = uselocale(locale);
    std::string out;
    out.reserve(utf8.size());
    std::mbstate_t in{};
    char encoded[MB_LEN_MAX];
    for (std::size_t i = 0; i < utf8.size();) {
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, utf8.data() + i, utf8.size() - i, &in);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            out += utf8[i++];  // not UTF-8: kept, and the next byte starts afresh
            in = {};
            continue;
        }
        const std::size_t used = n == 0 ? 1 : n;  // 0: an embedded NUL
        if (wc == kSharpS) {
            out += "SS";
        } else {
            std::mbstate_t state{};
            const std::size_t m = std::wcrtomb(
                encoded, static_cast<wchar_t>(std::towupper(static_cast<wint_t>(wc))), &state);
            if (m == static_cast<std::size_t>(-1))
                out.append(utf8.substr(i, used));
            else
                out.append(encoded, m);
        }
        i += used;
    }
    uselocale(previous);
    return out;
}

}  // namespace engine
