#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace engine::ui {

enum class TextHAlign { left, center, right };

/// A size in whole pixels.
struct Vec2i {
    int x = 0, y = 0;
    constexpr bool operator==(const Vec2i&) const = default;
};

/// Text rasterisation on SDL2_ttf with fonts found through fontconfig. One opened face is kept
/// per file (a small cache) and set to each pixel size asked for. A font that cannot be found or
/// opened is logged once, naming the file and the reason; its texts then draw nothing. Main thread
/// only.
class FontLibrary {
public:
    /// The game's UI face: bold sans, DejaVu Sans Bold at its Debian path when it is there,
    /// otherwise as fontconfig matches it. Empty when fontconfig finds no font at all (logged
    /// once). Only a first call without the Debian file asks fontconfig (a few milliseconds);
    /// later calls return the cached path.
    static const std::string& DefaultFontFile();

    /// The first of `knownFiles` that is a regular file, else what `match` finds.
    static std::string ChooseFontFile(const std::vector<std::string>& knownFiles,
                                      const std::function<std::string()>& match);

    /// `utf8` drawn white on transparent (alpha = coverage) at `pixelSize` pixels per em, lines
    /// split at '\n' and, with `wrapWidth` > 0, wrapped to that many pixels, each line aligned
    /// by `align`. Rows bottom-up as Image expects. nullptr for empty text or when the font
    /// is unusable. Cost: one SDL_ttf render plus a copy of the pixels.
    static ImagePtr Render(const std::string& fontFile, const std::string& utf8, int pixelSize,
                           TextHAlign align, int wrapWidth = 0);

    /// The size in pixels of the picture Render would make of `utf8` at `pixelSize` (0 × 0
    /// for empty text or an unusable font). Without wrapping it asks the font for each line's
    /// width, which is much cheaper than a render; with `wrapWidth` > 0 it renders.
    static Vec2i Measure(const std::string& fontFile, const std::string& utf8, int pixelSize,
                         int wrapWidth = 0);

    /// The characters of `utf8` (as code points, each once, in order of appearance) that the
    /// font draws no glyph of; every character when the font is unusable. A byte that is not
    /// UTF-8 counts as U+FFFD. Line breaks are not drawn and never count as missing.
    static std::vector<char32_t> MissingGlyphs(const std::string& fontFile,
                                               const std::string& utf8);

    /// Height in pixels of one line at `pixelSize` (0 when the font is unusable).
    static int LineHeight(const std::string& fontFile, int pixelSize);

    /// Closes every cached font (tests; also done at exit).
    static void ClearCache();

    /// Largest pixel size rendered; bigger requests are drawn at this size.
    static constexpr int kMaxPixelSize = 512;
};

}  // namespace engine::ui
