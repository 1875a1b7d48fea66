#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/image/Color.h"
#include "engine/image/Image.h"

namespace engine {

/// How a texture is sampled when drawn.
enum class FilterMode { point, bilinear };
/// What a pixel read outside the texture returns: the nearest edge pixel, or the texture
/// repeated.
enum class TextureWrapMode { clamp, repeat };

/// A 2D picture for materials (and the UI): RGBA8 pixels kept on the CPU, so they are always
/// readable, also in headless runs. The renderer uploads them to the GPU the first time the
/// texture is drawn, and again after Apply(). Rows count from the bottom (row 0 is the bottom
/// edge, v = 0). Main thread.
class Texture2D {
public:
    /// A texture of transparent black pixels (an empty texture for sizes of 0 or less).
    Texture2D(int width, int height);
    /// A texture showing `image` (copied in).
    explicit Texture2D(Image image, std::string name = {});
    /// A texture showing `image`, shared: changes to the image show after Apply().
    explicit Texture2D(ImagePtr image, std::string name = {});

    /// Loads a PNG file (see LoadPngImage). Returns nullptr and sets `error` (naming the file
    /// and what is wrong) when the file is missing, damaged or absurdly large.
    static std::shared_ptr<Texture2D> LoadPng(const std::filesystem::path& file,
                                              std::string& error);

    std::string name;
    FilterMode filterMode = FilterMode::bilinear;
    /// Applies to GetPixel/GetPixelBilinear and to drawing.
    TextureWrapMode wrapMode = TextureWrapMode::clamp;

    int width() const { return image_->width; }
    int height() const { return image_->height; }
    /// Pixels are always readable.
    bool isReadable() const { return true; }

    /// The pixel at column x, row y (from the bottom), as floats 0..1. Coordinates outside
    /// the texture follow wrapMode. An empty texture reads as transparent black. O(1).
    Color GetPixel(int x, int y) const;
    Color32 GetPixel32(int x, int y) const;
    /// Bilinear blend of the four pixels around texture coordinate (u, v) in 0..1, pixel
    /// centres at (x + 0.5) / width. O(1).
    Color GetPixelBilinear(float u, float v) const;
    /// Changes one pixel on the CPU (reads see it at once; drawing after Apply()). Outside
    /// the texture: ignored.
    void SetPixel(int x, int y, const Color& c);
    /// Marks the pixels changed so the renderer uploads them again.
    void Apply() { ++image_->version; }

    /// The pixels (never null). The UI can draw a texture through this image.
    const ImagePtr& image() const { return image_; }

private:
    bool Resolve(int& x, int& y) const;

    ImagePtr image_;
};

using Texture2DPtr = std::shared_ptr<Texture2D>;

}  // namespace engine
