/*
 * Answers whether a key went down in the current frame and converts between key names and Key
 * values. Single characters are converted by their character code, longer names through one table
 * that both directions share, so a name made by KeyName parses back to the same key.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cctype>

namespace engine {

bool Input::GetKeyDown(Key key) {
    return std::find(frame_.keysDown.begin(), frame_.keysDown.end(), key) != frame_.keysDown.end();
}

namespace {
struct Named {
    const char* name;
    Key key;
};
// Both searches stop at the first match, so order matters for a key with two names: Key::enter is
// written as "Enter", while "Return" is only read.
constexpr Named kNamed[] = {
    {"Escape", Key::escape},  {"Enter", Key::enter},
    {"Return", Key::enter},   {"Backspace", Key::backspace},
    {"Space", Key::space},    {"Tab", Key::tab},
    {"F1", Key::f1},          {"F2", Key::f2},
    {"F3", Key::f3},          {"F4", Key::f4},
    {"F5", Key::f5},          {"F6", Key::f6},
    {"F7", Key::f7},          {"F8", Key::f8},
    {"F9", Key::f9},          {"F10", Key::f10},
    {"F11", Key::f11},        {"F12", Key::f12},
    {"Left", Key::leftArrow}, {"Right", Key::rightArrow},
    {"Up", Key::upArrow},     {"Down", Key::downArrow},
};

bool SameNoCase(const std::string& a, const char* b) {
    std::size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

Key KeyFromName(const std::string& name) {
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        // Letter and digit keys have their character code as value, so a cast is enough once the
        // letter is a capital: 'n' becomes 'N', which is Key::N.
        if (std::isalpha(c)) return static_cast<Key>(std::toupper(c));
        if (std::isdigit(c)) return static_cast<Key>(c);
        if (c == ' ') return Key::space;
        return Key::none;
    }
    for (const auto& n : kNamed)
        if (SameNoCase(name, n.name)) return n.key;
    return Key::none;
}

std::string KeyName(Key key) {
    auto v = static_cast<std::uint16_t>(key);
    if ((v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9'))
        return std::string(1, static_cast<char>(v));
    for (const auto& n : kNamed)
        if (n.key == key) return n.name;
    return "None";
}

}  // namespace engine
