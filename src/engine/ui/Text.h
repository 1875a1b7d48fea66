#pragma once

#include <string>

#include "engine/image/Image.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

enum class TextAnchor {
    upperLeft,
    upperCenter,
    upperRight,
    middleLeft,
    middleCenter,
    middleRight,
    lowerLeft,
    lowerCenter,
    lowerRight,
};

/// A text label in the game's bold sans face. `fontSize` is in canvas reference units; the
/// text is rasterised at the actual pixel size (fontSize × canvas scale, rounded), so it is
/// crisp at every window size. The picture is cached and drawn again until the text, the
/// pixel size, the alignment, the wrapping or the font changes; the colour (and any fade)
/// is applied as a tint, so it never re-rasterises. Lines break at '\n'; with `wrap`, also at
/// the rectangle's width. The block is placed in the rectangle by `alignment` and may
/// overflow it. Scaling by the transforms up the chain (animations) scales the cached
/// picture. With `bestFit` the pixel size shrinks, down to `minFontSize`, until the block fits
/// inside the rectangle (both sides; with `wrap`, the height of the wrapped block), so a long
/// word or a small window never pushes a label past its rectangle; a text that fits keeps
/// `fontSize`. The fitted size is worked out once per text, size and rectangle (a few
/// measurements of the font) and kept. `raycastTarget` is off by default so labels never
/// swallow touches.
/// A font that cannot be found or opened is logged once; the text then draws nothing.
/// Main thread only.
class Text final : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 48;
    TextAnchor alignment = TextAnchor::middleCenter;
    bool wrap = false;
    /// Shrink to fit the rectangle, never below `minFontSize` (reference units).
    bool bestFit = false;
    float minFontSize = 12;
    /// A font file to use instead of the default bold sans (empty: the default).
    std::string fontFile;

    /// Pixel size used at canvas scale `scale` (at least 1; 0 when fontSize is not positive),
    /// before any best fit.
    int PixelSize(float scale) const;
    /// The pixel size the text was last drawn at (after best fit; 0 before the first draw).
    int lastPixelSize() const { return lastPixelSize_; }
    /// The rasterised picture of the current text at `pixelSize` (cached), or nullptr when
    /// there is nothing to draw. `wrapWidth` in pixels, 0 for no wrapping.
    ImagePtr Rasterise(int pixelSize, int wrapWidth = 0);
    /// Where the text was last drawn on screen, in pixels (empty rectangle before the first
    /// draw or when it drew nothing); the caret of an input field follows it.
    const engine::ScreenRect& lastDrawnRect() const { return lastDrawn_; }
    /// The rectangle of the RectTransform in pixels at its last draw.
    const engine::ScreenRect& lastLayoutRect() const { return lastLayout_; }
    /// Height in pixels of one line at its last draw.
    float lastLineHeight() const { return lastLineHeight_; }

    void Populate(const UiDrawContext& ctx, const UiNode& node, UiDrawList& out) override;

private:
    const std::string& ResolvedFont() const;
    /// `px` shrunk until the text fits `width` × `height` pixels (best fit), cached.
    int FittedPixelSize(int px, float scale, int width, int height, int wrapWidth);

    // Cache key and picture.
    std::string cachedText_;
    std::string cachedFont_;
    int cachedSize_ = 0;
    int cachedWrap_ = 0;
    TextAnchor cachedAlign_ = TextAnchor::middleCenter;
    bool cacheValid_ = false;
    ImagePtr cached_;

    // Best-fit cache: the inputs and the size they gave.
    std::string fitText_;
    std::string fitFont_;
    int fitFrom_ = 0, fitMin_ = 0, fitWidth_ = 0, fitHeight_ = 0, fitWrap_ = 0, fitSize_ = 0;

    engine::ScreenRect lastDrawn_{};
    int lastPixelSize_ = 0;
    engine::ScreenRect lastLayout_{};
    float lastLineHeight_ = 0;
};

}  // namespace engine::ui
