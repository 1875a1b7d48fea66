#include "game/ui/UiArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "engine/math/Math.h"

namespace game::art {
namespace {

using engine::Color32;
using engine::Vec2;

constexpr float kPi = 3.14159265f;
constexpr Color32 kWhite{255, 255, 255, 255};

float Length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

// Signed distances in picture units (the picture spans -1..1 on both axes), negative inside.

float Circle(Vec2 p, Vec2 c, float r) {
    return Length(p - c) - r;
}

/// A line from a to b with round ends, `r` thick on either side.
float Capsule(Vec2 p, Vec2 a, Vec2 b, float r) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
    return Length(pa - ba * h) - r;
}

/// A box of half size `half` about `c` with corners rounded by `r`.
float RoundBox(Vec2 p, Vec2 c, Vec2 half, float r) {
    const Vec2 q{std::abs(p.x - c.x) - half.x + r, std::abs(p.y - c.y) - half.y + r};
    const Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

/// A closed polygon (any winding).
float Polygon(Vec2 p, std::span<const Vec2> v) {
    float d = Dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const float h = std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
        const Vec2 b = w - e * h;
        d = std::min(d, Dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

/// An arc of the circle about `c` with radius `r`, `halfAngle` either side of the +x axis,
/// `t` thick on either side, with round ends.
float Arc(Vec2 p, Vec2 c, float r, float halfAngle, float t) {
    const Vec2 q = p - c;
    if (std::abs(std::atan2(q.y, q.x)) <= halfAngle) return std::abs(Length(q) - r) - t;
    const Vec2 end{c.x + r * std::cos(halfAngle),
                   c.y + r * std::sin(halfAngle) * (q.y < 0 ? -1 : 1)};
    return Length(p - end) - t;
}

/// Samples `shape` once per pixel: coverage from the distance, over about one pixel of edge.
/// `paint` turns a distance into the pixel's colour, or leaves it transparent.
engine::ImagePtr Draw(int size, const std::function<float(Vec2)>& shape,
                      const std::function<Color32(float distance, float pixel)>& paint) {
    auto img = std::make_shared<engine::Image>(size, size);
    const float pixel = 2.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec2 p{(static_cast<float>(x) + 0.5f) * pixel - 1.0f,
                         (static_cast<float>(y) + 0.5f) * pixel - 1.0f};
            img->Set(x, y, paint(shape(p), pixel));
        }
    return img;
}

std::uint8_t Coverage(float distance, float pixel) {
    const float c = std::clamp(0.5f - distance / pixel, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(c * 255.0f));
}

/// One colour, its alpha the shape's coverage.
std::function<Color32(float, float)> Solid(Color32 fill) {
    return [fill](float d, float pixel) {
        Color32 c = fill;
        c.a = static_cast<std::uint8_t>(Coverage(d, pixel) * fill.a / 255);
        return c;
    };
}

/// `fill` inside, `rim` in the outer `width` of the shape.
std::function<Color32(float, float)> Outlined(Color32 fill, Color32 rim, float width) {
    return [fill, rim, width](float d, float pixel) {
        const float t = std::clamp(0.5f - (d + width) / pixel, 0.0f, 1.0f);  // 1 deep inside
        Color32 c{static_cast<std::uint8_t>(std::lround(rim.r + (fill.r - rim.r) * t)),
                  static_cast<std::uint8_t>(std::lround(rim.g + (fill.g - rim.g) * t)),
                  static_cast<std::uint8_t>(std::lround(rim.b + (fill.b - rim.b) * t)),
                  Coverage(d, pixel)};
        return c;
    };
}

std::array<Vec2, 10> StarPoints(float outer, float inner, Vec2 centre) {
    std::array<Vec2, 10> v{};
    for (int i = 0; i < 10; ++i) {
        const float a = kPi / 2 + static_cast<float>(i) * kPi / 5;  // the first tip points up
        const float r = i % 2 == 0 ? outer : inner;
        v[static_cast<std::size_t>(i)] = {centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
    }
    return v;
}

}  // namespace

namespace {

engine::ImagePtr MakeDisc(Color32 fill, int size) {
    return Draw(
        size,
        [](Vec2 p) {
            return Circle(p, {0, 0}, 0.97f);
        },
        Solid(fill));
}

engine::ImagePtr MakeRing(float thickness, int size) {
    const float half = std::clamp(thickness, 0.01f, 1.0f) * 0.5f;
    return Draw(
        size, [half](Vec2 p) { return std::abs(Length(p) - (0.97f - half)) - half; },
        Solid(kWhite));
}

engine::ImagePtr MakeStar(int size) {
    // Rounded tips: the polygon drawn a little smaller and grown back by the rounding.
    constexpr float kRound = 0.08f;
    const std::array<Vec2, 10> v = StarPoints(0.92f - kRound * 1.6f, 0.4f, {0, -0.06f});
    return Draw(
        size, [&v](Vec2 p) { return Polygon(p, v) - kRound; },
        Outlined({235, 235, 240, 255}, {120, 110, 100, 255}, 0.1f));
}

engine::ImagePtr MakeSpeakerIcon(bool on, int size) {
    static constexpr std::array<Vec2, 6> kBody = {{{-0.78f, -0.26f},
                                                   {-0.42f, -0.26f},
                                                   {-0.02f, -0.62f},
                                                   {-0.02f, 0.62f},
                                                   {-0.42f, 0.26f},
                                                   {-0.78f, 0.26f}}};
    const auto body = [](Vec2 p) { return Polygon(p, kBody) - 0.04f; };
    if (on) {
        return Draw(
            size,
            [body](Vec2 p) {
                const float waves = std::min(Arc(p, {-0.06f, 0}, 0.36f, 0.8f, 0.07f),
                                             Arc(p, {-0.06f, 0}, 0.66f, 0.8f, 0.07f));
                return std::min(body(p), waves);
            },
            Solid(kWhite));
    }
    return Draw(
        size,
        [body](Vec2 p) {
            const float cross = std::min(Capsule(p, {0.28f, -0.3f}, {0.82f, 0.3f}, 0.08f),
                                         Capsule(p, {0.28f, 0.3f}, {0.82f, -0.3f}, 0.08f));
            return std::min(body(p), cross);
        },
        Solid(kWhite));
}

engine::ImagePtr MakePhoneIcon(bool on, int size) {
    const auto phone = [](Vec2 p) {
        const float frame = std::abs(RoundBox(p, {0, 0}, {0.3f, 0.56f}, 0.12f)) - 0.06f;
        return std::min(frame, Circle(p, {0, -0.4f}, 0.06f));
    };
    if (on) {
        return Draw(
            size,
            [phone](Vec2 p) {
                // Two buzz marks on each side.
                float marks = 1e9f;
                for (float side : {-1.0f, 1.0f})
                    for (float at : {0.5f, 0.72f})
                        marks = std::min(marks,
                                         Arc(Vec2{p.x * side, p.y}, {0.0f, 0}, at, 0.45f, 0.055f));
                return std::min(phone(p), marks);
            },
            Solid(kWhite));
    }
    return Draw(
        size,
        [phone](Vec2 p) {
            // A slash with a clear gap either side, so it reads against the frame.
            const Vec2 a{-0.62f, 0.7f}, b{0.62f, -0.7f};
            const float slash = Capsule(p, a, b, 0.07f);
            const float gap = Capsule(p, a, b, 0.16f);
            return std::min(std::max(phone(p), -gap), slash);
        },
        Solid(kWhite));
}

engine::ImagePtr MakePointingHand(int size) {
    // Three folded fingers as bumps along the top of the palm, with short creases between.
    static constexpr std::array<Vec2, 3> kKnuckles = {
        {{0.0f, -0.08f}, {0.23f, -0.08f}, {0.43f, -0.16f}}};
    const auto outline = [](Vec2 p) {
        const float finger = Capsule(p, {-0.22f, -0.1f}, {-0.22f, 0.72f}, 0.15f);
        const float palm = RoundBox(p, {0.08f, -0.4f}, {0.4f, 0.36f}, 0.22f);
        float knuckles = 1e9f;
        for (const Vec2& k : kKnuckles) knuckles = std::min(knuckles, Circle(p, k, 0.14f));
        const float thumb = Capsule(p, {-0.3f, -0.48f}, {-0.6f, -0.16f}, 0.13f);
        return std::min({finger, palm, knuckles, thumb});
    };
    const auto creases = [](Vec2 p) {
        float d = 1e9f;
        for (std::size_t i = 0; i + 1 < kKnuckles.size(); ++i) {
            const float x = (kKnuckles[i].x + kKnuckles[i + 1].x) * 0.5f;
            const float top = std::min(kKnuckles[i].y, kKnuckles[i + 1].y) + 0.04f;
            d = std::min(d, Capsule(p, {x, top}, {x, top - 0.16f}, 0.0f));
        }
        return std::min(d, Capsule(p, {-0.1f, -0.08f}, {-0.1f, -0.26f}, 0.0f));
    };
    constexpr Color32 kInk{40, 36, 56, 255};
    constexpr float kRim = 0.05f;
    auto img = Draw(size, outline, Outlined(kWhite, kInk, kRim));
    const float pixel = 2.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec2 p{(static_cast<float>(x) + 0.5f) * pixel - 1.0f,
                         (static_cast<float>(y) + 0.5f) * pixel - 1.0f};
            const float ink = static_cast<float>(Coverage(creases(p) - kRim * 0.5f, pixel)) / 255;
            Color32 c = img->At(x, y);
            if (ink <= 0 || c.a == 0) continue;
            c.r = static_cast<std::uint8_t>(std::lround(c.r + (kInk.r - c.r) * ink));
            c.g = static_cast<std::uint8_t>(std::lround(c.g + (kInk.g - c.g) * ink));
            c.b = static_cast<std::uint8_t>(std::lround(c.b + (kInk.b - c.b) * ink));
            img->Set(x, y, c);
        }
    return img;
}

/// The picture `draw` makes, drawn once per process for each `key`: every scene build shows
/// the same pictures, and drawing them anew took about 10 ms of each build (a restart, the
/// next level). The lock lets start-up draw them on another thread while the window opens; a
/// build that asks for one still being drawn waits for it.
engine::ImagePtr Kept(const std::string& key, const std::function<engine::ImagePtr()>& draw) {
    static std::mutex mutex;
    static std::map<std::string, engine::ImagePtr> kept;
    std::lock_guard lock(mutex);
    engine::ImagePtr& image = kept[key];
    if (!image) image = draw();
    return image;
}

std::string Key(const char* name, std::initializer_list<double> values) {
    std::string key = name;
    for (double v : values) key += ' ' + std::to_string(v);
    return key;
}

}  // namespace

engine::ImagePtr Disc(Color32 fill, int size) {
    return Kept(
        Key("disc", {double(fill.r), double(fill.g), double(fill.b), double(fill.a), double(size)}),
        [&] { return MakeDisc(fill, size); });
}

engine::ImagePtr Ring(float thickness, int size) {
    return Kept(Key("ring", {thickness, double(size)}), [&] { return MakeRing(thickness, size); });
}

engine::ImagePtr Star(int size) {
    return Kept(Key("star", {double(size)}), [&] { return MakeStar(size); });
}

engine::ImagePtr SpeakerIcon(bool on, int size) {
    return Kept(Key("speaker", {double(on), double(size)}),
                [&] { return MakeSpeakerIcon(on, size); });
}

engine::ImagePtr PhoneIcon(bool on, int size) {
    return Kept(Key("phone", {double(on), double(size)}), [&] { return MakePhoneIcon(on, size); });
}

engine::ImagePtr PointingHand(int size) {
    return Kept(Key("hand", {double(size)}), [&] { return MakePointingHand(size); });
}

void DrawSceneArt() {
    // The arguments the builders pass (ScreensBuilder, HintsBuilder): a picture left out or
    // asked for with other arguments is only drawn later, by the build itself.
    Ring(0.14f);
    PointingHand();
    SpeakerIcon(true);
    SpeakerIcon(false);
    PhoneIcon(true);
    PhoneIcon(false);
    Star();
}

}  // namespace game::art
