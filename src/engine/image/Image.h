#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/Color.h"

namespace engine {

/// RGBA8 pixels on the CPU, rows from the bottom up (row 0 is the bottom edge, as texture
/// coordinates count). `version` grows on every change so the renderer re-uploads.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
    std::uint64_t version = 1;

    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}

    bool empty() const { return width <= 0 || height <= 0; }
    Color32 At(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }
    void Set(int x, int y, Color32 c) {
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        pixels[i] = c.r;
        pixels[i + 1] = c.g;
        pixels[i + 2] = c.b;
        pixels[i + 3] = c.a;
    }
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace engine
