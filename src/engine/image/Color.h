#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

/// A colour of four floats, nominally 0..1 (red, green, blue, alpha), in sRGB as authored.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static Color Lerp(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }
};

/// A colour of four 8-bit channels (red, green, blue, alpha).
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr bool operator==(const Color32&) const = default;

    /// Each channel clamped to [0, 1], times 255, rounded to the nearest integer (halves to
    /// even).
    static Color32 FromColor(const Color& c) {
        auto ch = [](float v) {
            float x = std::clamp(v, 0.0f, 1.0f) * 255.0f;
            return static_cast<std::uint8_t>(std::nearbyint(x));  // default mode: ties to even
        };
        return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
    }
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

}  // namespace engine
