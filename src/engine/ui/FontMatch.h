#pragma once

// Engine-internal: where the UI's font file is found. On the desktop fontconfig matches it
// (FontMatchDesktop.cpp); the browser has no fontconfig and no system fonts, so the build
// packs the face with the game's data (FontMatchWeb.cpp).

#include <string>

namespace engine::ui::detail {

/// The file of the face that best matches a fontconfig `pattern` ("DejaVu Sans:bold"), or
/// "" when there is none.
std::string MatchFont(const char* pattern);

}  // namespace engine::ui::detail
