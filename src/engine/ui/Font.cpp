#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <list>
#include <set>
#include <utility>

#include "engine/log/Log.h"
#include "engine/ui/FontMatch.h"

namespace engine::ui {
namespace {

constexpr std::size_t kMaxOpenFonts = 24;

/// One open face per file, at the size it was last asked for.
struct OpenFont {
    std::string file;
    int size = 0;
    TTF_Font* font = nullptr;
};

class FontCache {
public:
    ~FontCache() { Clear(); }

    TTF_Font* Get(const std::string& file, int size) {
        if (file.empty()) return nullptr;
        for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
            if (it->file == file) {
                fonts_.splice(fonts_.begin(), fonts_, it);  // most recently used first
                return Resize(*it, size) ? it->font : nullptr;
            }
        }
        if (failed_.contains(file)) return nullptr;
        if (!Init()) return nullptr;
        TTF_Font* f = TTF_OpenFont(file.c_str(), size);
        if (f == nullptr) {
            failed_.insert(file);
            Log("ui: font '" + file + "' cannot be used: " + TTF_GetError() +
                "; texts in this font draw nothing");
            return nullptr;
        }
        fonts_.push_front({file, size, f});
        while (fonts_.size() > kMaxOpenFonts) {
            TTF_CloseFont(fonts_.back().font);
            fonts_.pop_back();
        }
        return f;
    }

    void Clear() {
        for (auto& f : fonts_) TTF_CloseFont(f.font);
        fonts_.clear();
        failed_.clear();
        failedSizes_.clear();
        if (initialised_) {
            TTF_Quit();
            initialised_ = false;
        }
    }

private:
    /// A face per size would hold its own copy of the font's tables and shaping data (about
    /// 200 KB each for the UI face, which the game asks for at seven sizes); one face set to
    /// the size asked for draws the same glyphs, at the cost of re-rasterising the few glyphs
    /// of a text after a change of size.
    bool Resize(OpenFont& open, int size) {
        if (open.size == size) return true;
        if (TTF_SetFontSize(open.font, size) != 0) {
            const std::string what = "'" + open.file + "' at " + std::to_string(size) + " pixels";
            if (failedSizes_.insert(what).second)
                Log("ui: font " + what + " cannot be drawn: " + TTF_GetError() +
                    "; texts at that size draw nothing");
            open.size = 0;  // unknown now: the next request sets its size again
            return false;
        }
        open.size = size;
        return true;
    }

    bool Init() {
        if (initialised_) return true;
        if (initFailed_) return false;
        if (TTF_Init() != 0) {
            initFailed_ = true;
            Log(std::string("ui: SDL_ttf failed to start: ") + TTF_GetError() +
                "; texts draw nothing");
            return false;
        }
        initialised_ = true;
        return true;
    }

    std::list<OpenFont> fonts_;
    std::set<std::string> failed_;
    std::set<std::string> failedSizes_;  // logged once each
    bool initialised_ = false;
    bool initFailed_ = false;
};

FontCache& Cache() {
    static FontCache cache;
    return cache;
}

/// The code points of `utf8`; a byte that starts no valid sequence gives U+FFFD.
std::vector<char32_t> CodePoints(const std::string& utf8) {
    std::vector<char32_t> out;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = byte(i);
        const int extra = lead < 0x80   ? 0
                          : lead < 0xC0 ? -1  // a continuation byte cannot start one
                          : lead < 0xE0 ? 1
                          : lead < 0xF0 ? 2
                          : lead < 0xF8 ? 3
                                        : -1;
        char32_t c = extra <= 0 ? lead : lead & (0x3F >> extra);
        bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; valid && k <= extra; ++k) {
            valid = (byte(i + k) & 0xC0) == 0x80;
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        out.push_back(valid ? c : U'\uFFFD');
        i += valid ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

}  // namespace

std::string FontLibrary::ChooseFontFile(const std::vector<std::string>& knownFiles,
                                        const std::function<std::string()>& match) {
    for (const std::string& f : knownFiles) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(f, ec)) return f;
    }
    return match();
}

const std::string& FontLibrary::DefaultFontFile() {
    static const std::string file = [] {
        // Where Debian's fonts-dejavu-core puts it, which fontconfig matches there too: asking
        // fontconfig first costs a scan of every font directory, a few milliseconds at start.
        std::string f = ChooseFontFile({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
                                       [] { return detail::MatchFont("DejaVu Sans:bold"); });
        if (f.empty()) {
            Log("ui: fontconfig found no font for 'DejaVu Sans:bold' (install fonts-dejavu-core);"
                " texts draw nothing");
        }
        return f;
    }();
    return file;
}

ImagePtr FontLibrary::Render(const std::string& fontFile, const std::string& utf8, int pixelSize,
                             TextHAlign align, int wrapWidth) {
    if (utf8.empty() || pixelSize <= 0) return nullptr;
    pixelSize = std::min(pixelSize, kMaxPixelSize);
    TTF_Font* font = Cache().Get(fontFile, pixelSize);
    if (font == nullptr) return nullptr;
    TTF_SetFontWrappedAlign(font, align == TextHAlign::left     ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == TextHAlign::center ? TTF_WRAPPED_ALIGN_CENTER
                                                                : TTF_WRAPPED_ALIGN_RIGHT);
    const SDL_Color white{255, 255, 255, 255};
    // Wrap length 0 breaks lines at '\n' only.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
        font, utf8.c_str(), white, static_cast<Uint32>(std::max(0, wrapWidth)));
    if (surface == nullptr) return nullptr;  // e.g. text of only zero-width characters
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (rgba == nullptr) return nullptr;
    ImagePtr img;
    if (rgba->w > 0 && rgba->h > 0 && SDL_LockSurface(rgba) == 0) {
        img = std::make_shared<engine::Image>(rgba->w, rgba->h);
        const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
        const std::size_t rowBytes = static_cast<std::size_t>(rgba->w) * 4;
        for (int y = 0; y < rgba->h; ++y) {
            // SDL rows run top-down; Image rows bottom-up.
            std::memcpy(img->pixels.data() + static_cast<std::size_t>(rgba->h - 1 - y) * rowBytes,
                        src + static_cast<std::size_t>(y) * rgba->pitch, rowBytes);
        }
        SDL_UnlockSurface(rgba);
    }
    SDL_FreeSurface(rgba);
    return img;
}

Vec2i FontLibrary::Measure(const std::string& fontFile, const std::string& utf8, int pixelSize,
                           int wrapWidth) {
    if (utf8.empty() || pixelSize <= 0) return {};
    if (wrapWidth > 0) {
        ImagePtr img = Render(fontFile, utf8, pixelSize, TextHAlign::left, wrapWidth);
        return img ? Vec2i{img->width, img->height} : Vec2i{};
    }
    TTF_Font* font = Cache().Get(fontFile, std::min(pixelSize, kMaxPixelSize));
    if (font == nullptr) return {};
    // As the wrapped renderer lays it out: one line per '\n', each LineSkip apart.
    Vec2i size;
    int lines = 0;
    for (std::size_t start = 0; start <= utf8.size();) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string::npos) end = utf8.size();
        const std::string line = utf8.substr(start, end - start);
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0)
            size.x = std::max(size.x, w);
        ++lines;
        start = end + 1;
    }
    size.y = lines * TTF_FontLineSkip(font);
    return size;
}

std::vector<char32_t> FontLibrary::MissingGlyphs(const std::string& fontFile,
                                                 const std::string& utf8) {
    std::vector<char32_t> missing;
    TTF_Font* font = Cache().Get(fontFile, 16);
    for (const char32_t c : CodePoints(utf8)) {
        if (c == U'\n' || std::find(missing.begin(), missing.end(), c) != missing.end()) continue;
        if (font == nullptr || TTF_GlyphIsProvided32(font, static_cast<Uint32>(c)) == 0)
            missing.push_back(c);
    }
    return missing;
}

int FontLibrary::LineHeight(const std::string& fontFile, int pixelSize) {
    if (pixelSize <= 0) return 0;
    TTF_Font* font = Cache().Get(fontFile, std::min(pixelSize, kMaxPixelSize));
    return font != nullptr ? TTF_FontLineSkip(font) : 0;
}

void FontLibrary::ClearCache() {
    Cache().Clear();
}

}  // namespace engine::ui
