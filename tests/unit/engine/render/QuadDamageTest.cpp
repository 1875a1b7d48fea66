#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/GlRenderer.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::Image;
using engine::ScreenRect;
using engine::UiQuad;
using engine::detail::Damage;
using engine::detail::QuadDamage;
using engine::detail::TexelBox;
using engine::detail::VisibleTexels;

// 10 x 10 texels, visible only in columns 2..3 and rows 6..7 (row 0 is the bottom).
std::shared_ptr<Image> Corner() {
    auto image = std::make_shared<Image>(10, 10);
    for (int y = 6; y < 8; ++y)
        for (int x = 2; x < 4; ++x)
            image->Set(x, y, Color32{10, 20, 30, std::uint8_t(y == 6 ? 1 : 255)});
    return image;
}

TEST(VisibleTexelsTest, FindsTheTexelsThatAreNotFullyClear) {
    const TexelBox b = VisibleTexels(*Corner());
    EXPECT_EQ(b.x0, 2);
    EXPECT_EQ(b.x1, 4);
    EXPECT_EQ(b.y0, 6);
    EXPECT_EQ(b.y1, 8);
    Image clear(4, 4);
    for (std::size_t i = 0; i < clear.pixels.size(); i += 4) clear.pixels[i] = 255;  // colour only
    const TexelBox none = VisibleTexels(clear);
    EXPECT_GE(none.x0, none.x1);
}

// A 100 x 100 quad at (100, 200) in a 400 x 400 window: each texel is 10 pixels.
TEST(QuadDamageTest, CountsOnlyThePixelsAQuadCanChange) {
    const auto corner = Corner();
    const auto clear = std::make_shared<Image>(10, 10);
    struct Case {
        std::string name;
        std::shared_ptr<Image> image;
        ScreenRect uv;
        float alpha;
        bool empty;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // when not empty
    };
    // Bilinear filtering reaches into the next texel; the box keeps one more, and two pixels
    // of margin. Visible texels 2..3 x 6..7 are pixels 120..140 x 260..280, kept as
    // 110..150 x 250..290, so 108..152 x 248..292 with the margin.
    const std::vector<Case> cases = {
        {"solid quad", nullptr, {0, 0, 1, 1}, 1, false, 98, 198, 202, 302},
        {"picture with a clear border", corner, {0, 0, 1, 1}, 1, false, 108, 248, 152, 292},
        {"flipped picture", corner, {1, 1, -1, -1}, 1, false, 148, 208, 192, 252},
        {"its visible half", corner, {0, 0.5f, 0.5f, 0.5f}, 1, false, 118, 198, 202, 282},
        {"a half with nothing visible", corner, {0.5f, 0, 0.5f, 0.5f}, 1, true},
        {"clear picture", clear, {0, 0, 1, 1}, 1, true},
        {"quad of no opacity", corner, {0, 0, 1, 1}, 0, true},
    };
    for (const Case& c : cases) {
        UiQuad q;
        q.rect = {100, 200, 100, 100};
        q.uv = c.uv;
        q.image = c.image;
        q.color = Color(1, 1, 1, c.alpha);
        const TexelBox texels = c.image ? VisibleTexels(*c.image) : TexelBox{};
        const Damage d = QuadDamage(q, texels, 400, 400);
        EXPECT_FALSE(d.full) << c.name;
        if (c.empty) {
            EXPECT_TRUE(d.x0 >= d.x1 || d.y0 >= d.y1) << c.name;
            continue;
        }
        EXPECT_EQ(d.x0, c.x0) << c.name;
        EXPECT_EQ(d.y0, c.y0) << c.name;
        EXPECT_EQ(d.x1, c.x1) << c.name;
        EXPECT_EQ(d.y1, c.y1) << c.name;
    }
}

}  // namespace
