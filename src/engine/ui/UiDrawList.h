#pragma once

#include <vector>

#include "engine/image/Color.h"
#include "engine/image/Image.h"

namespace engine {

/// A screen rectangle in pixels, origin at the bottom-left corner of the drawable.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(float px, float py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

/// One textured or solid quad of the 2D overlay. `image` null means a solid colour; otherwise
/// the image is multiplied by `color`. `uv` selects the part of the image (0..1, bottom-left).
struct UiQuad {
    ScreenRect rect;
    Color color = Color::White();
    ImagePtr image;
    ScreenRect uv{0, 0, 1, 1};
};

/// What the UI wants on screen this frame, back to front. Built by the UI after Update and
/// drawn by the renderer over the 3D scene with alpha blending.
struct UiDrawList {
    std::vector<UiQuad> quads;
    void Clear() { quads.clear(); }
};

/// The overlay drawn this frame; the UI system fills it, overlay providers (the local ad
/// client, the controller cursor) append to it, the renderer draws it.
UiDrawList& CurrentUiDrawList();

}  // namespace engine
