/*
 * Turns a label's string into one textured quad, with two caches in front of the costly font work.
 * Populate derives a pixel size from the canvas scale, optionally shrinks it to the rectangle,
 * fetches the picture and aligns it. Scales from the transforms are divided out before fitting and
 * wrapping and multiplied back into the quad, so animating them reuses the same picture. The last*
 * fields record the outcome for other widgets to read.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Font.h"

namespace engine::ui {
namespace {

TextHAlign HorizontalOf(TextAnchor a) {
    switch (a) {
        case TextAnchor::upperLeft:
        case TextAnchor::middleLeft:
        case TextAnchor::lowerLeft:
            return TextHAlign::left;
        case TextAnchor::upperRight:
        case TextAnchor::middleRight:
        case TextAnchor::lowerRight:
            return TextHAlign::right;
        default:
            return TextHAlign::center;
    }
}

// 0 bottom, 0.5 middle, 1 top.
float VerticalOf(TextAnchor a) {
    switch (a) {
        case TextAnchor::upperLeft:
        case TextAnchor::upperCenter:
        case TextAnchor::upperRight:
            return 1.0f;
        case TextAnchor::lowerLeft:
        case TextAnchor::lowerCenter:
        case TextAnchor::lowerRight:
            return 0.0f;
        default:
            return 0.5f;
    }
}

float HorizontalFraction(TextHAlign h) {
    return h == TextHAlign::left ? 0.0f : h == TextHAlign::center ? 0.5f : 1.0f;
}

}  // namespace

const std::string& Text::ResolvedFont() const {
    return fontFile.empty() ? FontLibrary::DefaultFontFile() : fontFile;
}

int Text::PixelSize(float scale) const {
    // The negated tests also turn a NaN size or scale into 0, which Populate treats as nothing to
    // draw.
    if (!(fontSize > 0) || !(scale > 0)) return 0;
    float px = std::round(fontSize * scale);
    return static_cast<int>(std::clamp(px, 1.0f, static_cast<float>(FontLibrary::kMaxPixelSize)));
}

int Text::FittedPixelSize(int px, float scale, int width, int height, int wrapWidth) {
    const std::string& font = ResolvedFont();
    // The upper bound px keeps the minimum from enlarging text: minFontSize 12 at scale 2 asks for
    // 24, but a px of 20 gives 20.
    const int minPx = std::clamp(static_cast<int>(std::round(minFontSize * scale)), 1, px);
    // Every input that affects the result is compared, so a new one must be added here and to the
    // stores below.
    if (fitFrom_ == px && fitMin_ == minPx && fitWidth_ == width && fitHeight_ == height &&
        fitWrap_ == wrapWidth && fitText_ == text && fitFont_ == font)
        return fitSize_;
    const auto fits = [&](Vec2i size) {
        // Wrapped text is judged by height alone, since its width is already governed by
        // wrapWidth.
        return size.y <= height && (wrapWidth > 0 || size.x <= width);
    };
    int size = px;
    Vec2i measured = FontLibrary::Measure(font, text, size, wrapWidth);
    // An empty measurement keeps px and avoids dividing by zero below.
    if (!fits(measured) && measured.x > 0 && measured.y > 0) {
        // Glyphs scale about linearly: one jump close to the answer, then single steps for
        // the rounding of hinted glyphs.
        const float ratio = std::min(wrapWidth > 0 ? 1.0f : static_cast<float>(width) / measured.x,
                                     static_cast<float>(height) / measured.y);
        // Text measuring 400 wide at px 48 in a width of 300 has ratio 0.75 and jumps to 36.
        size = std::clamp(static_cast<int>(std::floor(static_cast<float>(px) * ratio)), minPx, px);
        measured = FontLibrary::Measure(font, text, size, wrapWidth);
        // Stops at minPx even if the text still does not fit, so the block may then overflow.
        while (size > minPx && !fits(measured))
            measured = FontLibrary::Measure(font, text, --size, wrapWidth);
    }
    fitText_ = text;
    fitFont_ = font;
    fitFrom_ = px;
    fitMin_ = minPx;
    fitWidth_ = width;
    fitHeight_ = height;
    fitWrap_ = wrapWidth;
    fitSize_ = size;
    return size;
}

ImagePtr Text::Rasterise(int pixelSize, int wrapWidth) {
    const std::string& font = ResolvedFont();
    // cacheValid_ lets a null picture count as a cached result, so text that renders to nothing is
    // not rendered again until an input changes.
    if (cacheValid_ && cachedSize_ == pixelSize && cachedWrap_ == wrapWidth &&
        cachedAlign_ == alignment && cachedText_ == text && cachedFont_ == font)
        return cached_;
    cached_ = FontLibrary::Render(font, text, pixelSize, HorizontalOf(alignment), wrapWidth);
    cachedText_ = text;
    cachedFont_ = font;
    cachedSize_ = pixelSize;
    cachedWrap_ = wrapWidth;
    cachedAlign_ = alignment;
    cacheValid_ = true;
    return cached_;
}

void Text::Populate(const UiDrawContext& ctx, const UiNode& node, UiDrawList& out) {
    engine::ScreenRect r = PixelRect(ctx, node);
    // Both are set ahead of the early returns, so a label that draws nothing reports an empty
    // drawn rectangle but a current layout.
    lastLayout_ = r;
    lastDrawn_ = {};
    int px = PixelSize(ctx.scale);
    // Transform scales below the canvas (animations) scale the cached picture.
    float sx = std::abs(node.space.scale.x), sy = std::abs(node.space.scale.y);
    if (px <= 0 || sx <= 0 || sy <= 0) {
        lastLineHeight_ = static_cast<float>(FontLibrary::LineHeight(ResolvedFont(), px)) * sy;
        return;
    }
    int wrapWidth = 0;
    // A rectangle 200 pixels wide at sx = 2 wraps at 100. The minimum of 1 matters because 0 means
    // no wrapping.
    if (wrap) wrapWidth = std::max(1, static_cast<int>(std::floor(r.width / sx)));
    // Fitted to the unscaled rectangle, so that a pulsing scale never refits.
    if (bestFit && !text.empty())
        px = FittedPixelSize(px, ctx.scale, static_cast<int>(std::floor(r.width / sx)),
                             static_cast<int>(std::floor(r.height / sy)), wrapWidth);
    lastPixelSize_ = px;
    lastLineHeight_ = static_cast<float>(FontLibrary::LineHeight(ResolvedFont(), px)) * sy;
    ImagePtr img = Rasterise(px, wrapWidth);
    if (!img || img->empty()) return;

    float w = static_cast<float>(img->width) * sx;
    float h = static_cast<float>(img->height) * sy;
    float hx = HorizontalFraction(HorizontalOf(alignment));
    float vy = VerticalOf(alignment);
    // The spare space is shared out by the fraction and may be negative: a centred 260-pixel
    // picture in a 200-pixel rectangle starts 30 pixels left of it.
    float x = r.x + (r.width - w) * hx;
    float y = r.y + (r.height - h) * vy;
    if (sx == 1 && sy == 1) {
        // Whole pixels keep the glyphs exactly as rasterised.
        x = std::round(x);
        y = std::round(y);
    }
    // Recorded before the alpha test, so a fully faded label still reports where it lies.
    lastDrawn_ = {x, y, w, h};
    UiQuad q;
    q.rect = lastDrawn_;
    q.color = drawColor();
    q.image = img;
    if (q.color.a <= 0) return;
    out.quads.push_back(std::move(q));
}

}  // namespace engine::ui
