// Anchors, offsets, pivots and transform scale giving the right pixel rectangles.
#include <gtest/gtest.h>

#include <cmath>

#include "unit/engine/ui/UiTestSupport.h"

namespace uitest {
namespace {

class RectLayoutTest : public UiFixture {};

TEST_F(RectLayoutTest, AnchorsOffsetsAndPivotAtSeveralScreenSizes) {
    // A band over the lower half of the canvas, inset by 20 × 40 units, and a 200 × 100 box
    // hanging from the band's upper-right corner by its own upper-right corner.
    GameObject& band = MakeRect("band", {0, 0}, {1, 0.5f}, {20, 40}, {-20, -40});
    GameObject& box = scene.CreateObject("box", &band.transform());
    auto& boxRt = box.AddComponent<ui::RectTransform>();
    boxRt.anchorMin = boxRt.anchorMax = {1, 1};
    boxRt.pivot = {1, 1};
    boxRt.anchoredPosition = {-10, -10};
    boxRt.sizeDelta = {200, 100};
    auto* bandRt = band.GetComponent<ui::RectTransform>();

    struct Case {
        int w, h;
        float match;
        ScreenRect band, box;
    };
    const float k = 0.5625f;  // 1080 / 1920: a landscape window matched on height
    const float wideCanvas = 1920 / k;
    const Case cases[] = {
        {540, 960, 0.5f, {10, 20, 520, 440}, {425, 405, 100, 50}},
        {1080, 1920, 0.5f, {20, 40, 1040, 880}, {850, 810, 200, 100}},
        // Landscape, blended: the scale is 1 and the canvas 1920 × 1080.
        {1920, 1080, 0.5f, {20, 40, 1880, 460}, {1690, 390, 200, 100}},
        // Landscape, matched on height: the canvas keeps its 1920 height and widens.
        {1920,
         1080,
         1.0f,
         {20 * k, 40 * k, (wideCanvas - 40) * k, 880 * k},
         {(wideCanvas - 230) * k, 810 * k, 200 * k, 100 * k}},
    };
    for (const Case& c : cases) {
        SetScreen(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_TRUE(SameRect(bandRt->ScreenRect(), c.band, 0.01f))
            << c.w << "x" << c.h << " band " << Show(bandRt->ScreenRect());
        EXPECT_TRUE(SameRect(boxRt.ScreenRect(), c.box, 0.01f))
            << c.w << "x" << c.h << " box " << Show(boxRt.ScreenRect());
        // rect() stays in reference units, relative to the pivot.
        EXPECT_EQ(boxRt.rect(), (ui::Rect{-200, -100, 200, 100}));
    }
}

TEST_F(RectLayoutTest, AnExpandingCanvasAlwaysHoldsTheWholeReferenceArea) {
    // A column of the reference width over the full height, centred: the screens' layout.
    GameObject& column = MakeRect("column", {0.5f, 0}, {0.5f, 1}, {-540, 0}, {540, 0});
    auto& rt = *column.GetComponent<ui::RectTransform>();
    canvas->scaleMode = ui::Canvas::ScaleMode::expand;
    struct Case {
        int w, h;
        float scale;
        ScreenRect column;
    };
    const Case cases[] = {
        {540, 960, 0.5f, {0, 0, 540, 960}},
        {1080, 1920, 1.0f, {0, 0, 1080, 1920}},
        // Landscape: the height decides, the column sits in the middle of the width.
        {1280, 720, 0.375f, {437.5f, 0, 405, 720}},
        // A taller phone: the width decides, the column spans it and the canvas grows up.
        {1080, 2340, 1.0f, {0, 0, 1080, 2340}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SetScreen(c.w, c.h);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale);
        EXPECT_GE(canvas->size().x, 1080 - 0.01f);
        EXPECT_GE(canvas->size().y, 1920 - 0.01f);
        EXPECT_TRUE(SameRect(rt.ScreenRect(), c.column, 0.01f)) << Show(rt.ScreenRect());
    }
}

TEST_F(RectLayoutTest, OffsetsAndAnchoredPositionAreTwoViewsOfOneRectangle) {
    auto& rt = *MakeRect("r", {0.25f, 0}, {0.75f, 1}, {10, 20}, {-30, -40})
                    .GetComponent<ui::RectTransform>();
    rt.pivot = {0, 1};
    rt.Set(rt.anchorMin, rt.anchorMax, {10, 20}, {-30, -40});  // again, under the new pivot
    EXPECT_EQ(rt.offsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(rt.offsetMax(), (Vec2{-30, -40}));
    EXPECT_EQ(rt.sizeDelta, (Vec2{-40, -60}));
    rt.SetOffsetMin({-50, 20});  // the upper-right corner stays put
    EXPECT_EQ(rt.offsetMax(), (Vec2{-30, -40}));
    EXPECT_FLOAT_EQ(rt.rect().width, 540 + 50 - 30);
    // The pin layout of the screens: both horizontal offsets set to -w.
    rt.SetOffsetMin({-7, rt.offsetMin().y});
    rt.SetOffsetMax({-7, rt.offsetMax().y});
    EXPECT_FLOAT_EQ(rt.rect().width, 540);
    EXPECT_FLOAT_EQ(rt.CanvasRect().x, 270 - 7);
}

TEST_F(RectLayoutTest, TransformScaleAndPositionActAboutThePivotDownTheChain) {
    GameObject& panel = MakeBox("panel", {540, 960}, {400, 200});
    GameObject& child = MakeRect("child", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, &panel);
    panel.transform().SetLocalScale({2, 0.5f, 1});
    panel.transform().SetLocalPosition({100, 0, 0});
    auto* prt = panel.GetComponent<ui::RectTransform>();
    auto* crt = child.GetComponent<ui::RectTransform>();
    SetScreen(1080, 1920);
    EXPECT_TRUE(SameRect(prt->ScreenRect(), {240, 910, 800, 100})) << Show(prt->ScreenRect());
    EXPECT_TRUE(SameRect(crt->ScreenRect(), {240, 910, 400, 100})) << Show(crt->ScreenRect());
    EXPECT_FLOAT_EQ(crt->rect().width, 200) << "rect() ignores the transform scale";

    // The draw list follows the same layout.
    panel.AddComponent<ui::Image>().color = Color(1, 0, 0, 1);
    child.AddComponent<ui::Image>().color = Color(0, 0, 1, 1);
    Idle();
    const auto& quads = CurrentUiDrawList().quads;
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_TRUE(SameRect(quads[0].rect, prt->ScreenRect()));
    EXPECT_TRUE(SameRect(quads[1].rect, crt->ScreenRect()));
    EXPECT_EQ(quads[1].color, Color(0, 0, 1, 1));
}

TEST_F(RectLayoutTest, PixelAdjustedRectSnapsToWholePixels) {
    SetScreen(540, 960);  // half a pixel per reference unit
    GameObject& o = MakeBox("pin", {100.6f, 100}, {101, 50});
    auto& img = o.AddComponent<ui::Image>();
    // 101 units are 50.5 pixels from x 25.05 to 75.55: snapped 25..76, 51 pixels, 102 units.
    EXPECT_FLOAT_EQ(img.GetPixelAdjustedRect().width, 102);
    EXPECT_FLOAT_EQ(img.GetPixelAdjustedRect().height, 50);
}

}  // namespace
}  // namespace uitest
