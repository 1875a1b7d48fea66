#include "engine/ui/FontMatch.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace engine::ui::detail {

// scripts/web packs Debian's DejaVu Sans Bold (fonts-dejavu-core) here, the face fontconfig
// picks for the game on the desktop.
constexpr const char* kPackedFont = "/fonts/DejaVuSans-Bold.ttf";

std::string MatchFont(const char* pattern) {
    // The one packed face is the game's UI face; nothing else is asked for.
    if (std::string_view(pattern) != "DejaVu Sans:bold") return {};
    std::error_code ec;
    return std::filesystem::is_regular_file(kPackedFont, ec) ? kPackedFont : std::string{};
}

}  // namespace engine::ui::detail
