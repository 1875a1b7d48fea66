// Texture pixel reads, as the colour reader does them: a texture coordinate times the size,
// truncated, then GetPixel.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Texture2D.h"

using namespace engine;

namespace {

/// 4 × 2: column x, row y has red = 60·x, green = 100·y.
Texture2D Ramp() {
    // The eight pixels all differ in red or green, so a colour read back tells which column and
    // row it came from.
    Image img(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            img.Set(x, y, {std::uint8_t(60 * x), std::uint8_t(100 * y), 9, 255});
    return Texture2D(std::move(img), "ramp");
}

Color32 AtUv(const Texture2D& t, float u, float v) {
    // The cast drops the fraction: on a width of 4, 0.24 gives 0.96 and so column 0, while 0.25
    // gives column 1. A coordinate of 1 gives column 4, one past the end, which is left to the
    // texture's wrap mode.
    int x = static_cast<int>(u * static_cast<float>(t.width()));
    int y = static_cast<int>(v * static_cast<float>(t.height()));
    return t.GetPixel32(x, y);
}

TEST(TextureTest, PixelAtATextureCoordinate) {
    Texture2D t = Ramp();
    EXPECT_EQ(t.width(), 4);
    EXPECT_EQ(t.height(), 2);
    EXPECT_TRUE(t.isReadable());
    struct Case {
        float u, v;
        Color32 want;
    } cases[] = {
        {0.0f, 0.0f, {0, 0, 9, 255}},     {0.24f, 0.49f, {0, 0, 9, 255}},
        {0.25f, 0.5f, {60, 100, 9, 255}}, {0.99f, 0.99f, {180, 100, 9, 255}},
        {1.0f, 1.0f, {180, 100, 9, 255}},  // the far edge reads the last pixel (clamped)
    };
    // The wrap mode is not set here, so the row for (1, 1) also relies on clamp being the default.
    for (const Case& c : cases) EXPECT_EQ(AtUv(t, c.u, c.v), c.want) << c.u << ", " << c.v;
    // GetPixel gives the same colour as floats.
    Color f = t.GetPixel(2, 1);
    EXPECT_FLOAT_EQ(f.r, 120 / 255.0f);
    EXPECT_FLOAT_EQ(f.g, 100 / 255.0f);
    EXPECT_EQ(Color32::FromColor(f), (Color32{120, 100, 9, 255}));
}

// Repeating needs a remainder that is never negative: column -9 of 4 is column 3 (red 180) and row
// 7 of 2 is row 1 (green 100). The % operator alone would give -1 for that column.
TEST(TextureTest, OutsideCoordinatesFollowTheWrapMode) {
    Texture2D t = Ramp();
    struct Case {
        int x, y;
        Color32 clamped, repeated;
    } cases[] = {
        {4, 0, {180, 0, 9, 255}, {0, 0, 9, 255}},
        {-1, 0, {0, 0, 9, 255}, {180, 0, 9, 255}},
        {5, -1, {180, 0, 9, 255}, {60, 100, 9, 255}},
        {-9, 7, {0, 100, 9, 255}, {180, 100, 9, 255}},
    };
    for (const Case& c : cases) {
        t.wrapMode = TextureWrapMode::clamp;
        EXPECT_EQ(t.GetPixel32(c.x, c.y), c.clamped) << c.x << ", " << c.y;
        t.wrapMode = TextureWrapMode::repeat;
        EXPECT_EQ(t.GetPixel32(c.x, c.y), c.repeated) << c.x << ", " << c.y;
    }
}

// Pixel centres lie at (i + 0.5) / width, so at 0.25 and 0.75 for two pixels; 0.5 is halfway and
// mixes black and white equally.
TEST(TextureTest, BilinearBlendsBetweenPixelCentres) {
    Image img(2, 1);
    img.Set(0, 0, {0, 0, 0, 255});
    img.Set(1, 0, {255, 255, 255, 255});
    Texture2D t(std::move(img));
    EXPECT_FLOAT_EQ(t.GetPixelBilinear(0.25f, 0.5f).r, 0.0f);  // centre of pixel 0
    EXPECT_FLOAT_EQ(t.GetPixelBilinear(0.75f, 0.5f).r, 1.0f);  // centre of pixel 1
    EXPECT_NEAR(t.GetPixelBilinear(0.5f, 0.5f).r, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(t.GetPixelBilinear(0.0f, 0.0f).r, 0.0f);  // clamped at the edge
    // Converting NaN to an integer is undefined in C++, so it has to be caught before it becomes a
    // pixel index.
    EXPECT_EQ(t.GetPixelBilinear(NAN, 0.5f), Color::Clear());
}

TEST(TextureTest, EmptyOrInconsistentTexturesReadAsTransparentWithoutCrashing) {
    Texture2D empty(0, 5);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.GetPixel(0, 0), Color::Clear());
    EXPECT_EQ(empty.GetPixelBilinear(0.5f, 0.5f), Color::Clear());

    auto img = std::make_shared<Image>(4, 4);
    img->pixels.resize(8);  // damaged: too few bytes for 4 × 4
    Texture2D bad(img);
    // Pixel (3, 3) would start at byte 60 of an array that holds 8, so checking the coordinates
    // against the size is not enough.
    EXPECT_EQ(bad.GetPixel32(3, 3), (Color32{0, 0, 0, 0}));
    bad.SetPixel(3, 3, Color::White());  // ignored
    EXPECT_EQ(img->pixels.size(), 8u);
}

// SetPixel changes the pixels but not the version; Apply raises the version. A caller that forgets
// Apply reads its new colours while the version still says nothing changed.
TEST(TextureTest, SetPixelIsReadableAtOnceAndApplyMarksItForUpload) {
    Texture2D t(2, 2);
    EXPECT_EQ(t.GetPixel32(1, 1), (Color32{0, 0, 0, 0}));
    auto v = t.image()->version;
    t.SetPixel(1, 1, Color(1, 0.5f, 0, 1));
    // Half of 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(t.GetPixel32(1, 1), (Color32{255, 128, 0, 255}));
    t.SetPixel(2, 0, Color::White());  // outside: ignored
    t.SetPixel(-1, 0, Color::White());
    EXPECT_EQ(t.image()->version, v);
    t.Apply();
    EXPECT_GT(t.image()->version, v);
}

}  // namespace
