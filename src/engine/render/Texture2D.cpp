/*
 * Reads and writes single pixels of a texture kept as a shared CPU image. Reads go through one
 * step that turns a coordinate into one that exists, or reports that there are no usable pixels;
 * the bilinear read blends four such reads. Writes skip that step, so a coordinate outside the
 * picture is dropped rather than wrapped.
 */
#include "engine/render/Texture2D.h"

#include <cmath>

#include "engine/render/Png.h"

namespace engine {

Texture2D::Texture2D(int width, int height)
    : image_(std::make_shared<Image>(width > 0 ? width : 0, height > 0 && width > 0 ? height : 0)) {
}

Texture2D::Texture2D(Image image, std::string n)
    : name(std::move(n)), image_(std::make_shared<Image>(std::move(image))) {}

Texture2D::Texture2D(ImagePtr image, std::string n)
    : name(std::move(n)), image_(image ? std::move(image) : std::make_shared<Image>()) {}

std::shared_ptr<Texture2D> Texture2D::LoadPng(const std::filesystem::path& file,
                                              std::string& error) {
    auto image = LoadPngImage(file, error);
    if (!image) return nullptr;
    return std::make_shared<Texture2D>(std::move(*image), file.stem().string());
}

// Rewrites x and y in place by wrapMode, and returns false when no pixel can be read. At width 4,
// x = -1 becomes 3 under repeat and 0 under clamp; x = 5 becomes 1 or 3.
bool Texture2D::Resolve(int& x, int& y) const {
    const int w = image_->width, h = image_->height;
    // A pixel buffer that does not match the size is treated as empty rather than read out
    // of bounds.
    if (w <= 0 || h <= 0 || image_->pixels.size() != static_cast<std::size_t>(w) * h * 4)
        return false;
    if (wrapMode == TextureWrapMode::repeat) {
        x %= w;
        // The C++ remainder of a negative number is zero or negative, so it is shifted up into
        // range.
        if (x < 0) x += w;
        y %= h;
        if (y < 0) y += h;
    } else {
        x = x < 0 ? 0 : (x >= w ? w - 1 : x);
        y = y < 0 ? 0 : (y >= h ? h - 1 : y);
    }
    return true;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    if (!Resolve(x, y)) return {0, 0, 0, 0};
    return image_->At(x, y);
}

Color Texture2D::GetPixel(int x, int y) const {
    return GetPixel32(x, y).ToColor();
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (image_->empty() || !std::isfinite(u) || !std::isfinite(v)) return Color::Clear();
    // Pixel centres sit at half positions: at width 4, u = 0.5 gives fx = 1.5, an even blend of
    // columns 1 and 2.
    float fx = u * image_->width - 0.5f;
    float fy = v * image_->height - 0.5f;
    float x0f = std::floor(fx), y0f = std::floor(fy);
    float tx = fx - x0f, ty = fy - y0f;
    // Keep huge coordinates from overflowing int before wrapping.
    auto toInt = [](float f) { return static_cast<int>(std::fmax(std::fmin(f, 1.0e9f), -1.0e9f)); };
    int x0 = toInt(x0f), y0 = toInt(y0f);
    Color c00 = GetPixel(x0, y0), c10 = GetPixel(x0 + 1, y0);
    Color c01 = GetPixel(x0, y0 + 1), c11 = GetPixel(x0 + 1, y0 + 1);
    return Color::Lerp(Color::Lerp(c00, c10, tx), Color::Lerp(c01, c11, tx), ty);
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= image_->width || y >= image_->height) return;
    if (image_->pixels.size() != static_cast<std::size_t>(image_->width) * image_->height * 4)
        return;
    image_->Set(x, y, Color32::FromColor(c));
}

}  // namespace engine
