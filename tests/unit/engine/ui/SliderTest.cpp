// Slider value clamping, its fill rectangle and pointer dragging.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ui/Slider.h"
#include "unit/engine/ui/UiTestSupport.h"

namespace uitest {
namespace {

// Checks a horizontal slider by setting values from code and by pressing and dragging on its bar,
// comparing the value with the pixel width of the fill. SetUp fixes a 1080 × 1920 screen, where
// one unit is one pixel, so the fill area runs from x 250 to 830 and a full slider fills 580
// pixels. Changed values are collected in changes, which shows that a set without effect raises no
// event.
class SliderTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        SetScreen(1080, 1920);
        // A 600 × 40 bar; its fill area is inset by 10 units; the fill lives inside the area.
        GameObject& bar = MakeBox("bar", {540, 1800}, {600, 40});
        bar.AddComponent<ui::Image>().color = Color(0.2f, 0.2f, 0.2f, 1);
        GameObject& area = MakeRect("area", {0, 0}, {1, 1}, {10, 0}, {-10, 0}, &bar);
        GameObject& fill = MakeRect("fill", {0, 0}, {0, 1}, {0, 0}, {0, 0}, &area);
        fill.AddComponent<ui::Image>().color = Color(0, 1, 0, 1);
        slider = &bar.AddComponent<ui::Slider>();
        slider->fillRect = fill.GetComponent<ui::RectTransform>();
        fillRt = fill.GetComponent<ui::RectTransform>();
        slider->onValueChanged.AddListener([this](float v) { changes.push_back(v); });
    }
    float FillWidthPixels() { return fillRt->ScreenRect().width; }

    ui::Slider* slider = nullptr;
    ui::RectTransform* fillRt = nullptr;
    std::vector<float> changes;
};

TEST_F(SliderTest, ValueIsClampedAndTheFillFollowsIt) {
    struct Case {
        float set, value, fillPixels;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The fill is 580 × value, so 0.25 gives 145. The rows build on each other: the NaN row
    // expects 1 because the row before it left the slider there.
    const Case cases[] = {
        {0.25f, 0.25f, 145}, {-3, 0, 0},        {7, 1, 580},
        {nan, 1, 580},       {0.5f, 0.5f, 290}, {-inf, 0, 0},
    };
    for (const Case& c : cases) {
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.value) << "set " << c.set;
        EXPECT_NEAR(FillWidthPixels(), c.fillPixels, 1e-3) << "set " << c.set;
    }
    EXPECT_EQ(changes, (std::vector<float>{0.25f, 0, 1, 0.5f, 0})) << "a NaN changes nothing";

    // A range of its own: the value is re-clamped when the range moves.
    slider->SetMaxValue(200);
    // The value is still 0 from the last row, so raising the minimum pulls it up to 100. Setting
    // the maximum first keeps the range from being inverted on the way.
    slider->SetMinValue(100);
    EXPECT_FLOAT_EQ(slider->value(), 100);
    slider->SetValue(150);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
    EXPECT_NEAR(FillWidthPixels(), 290, 1e-3);
    // The drawn fill quad is that rectangle.
    Idle();
    const auto& quads = CurrentUiDrawList().quads;
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(quads[1].rect.width, 290, 1e-3);
    EXPECT_NEAR(quads[1].rect.x, 250, 1e-3);
}

TEST_F(SliderTest, RightToLeftFillsFromTheRightEdge) {
    slider->direction = ui::SliderDirection::rightToLeft;
    slider->SetValue(0.25f);
    ScreenRect r = fillRt->ScreenRect();
    // The right edge stays at 830 and the left one moves: at 0.25 the fill runs from 685 to 830.
    EXPECT_NEAR(r.x + r.width, 250 + 580, 1e-3);
    EXPECT_NEAR(r.width, 145, 1e-3);
}

TEST_F(SliderTest, PressingAndDraggingSetsTheValueUnlessNotInteractable) {
    // The bar spans x 240..840.
    Frame({240 + 600 * 0.75f, 1800}, true, true, false);
    EXPECT_NEAR(slider->value(), 0.75f, 1e-5);
    Frame({240 + 600 * 0.25f, 1900}, false, true, false);  // dragged, off the bar vertically
    EXPECT_NEAR(slider->value(), 0.25f, 1e-5);
    Frame({2000, 1900}, false, true, false);
    EXPECT_FLOAT_EQ(slider->value(), 1);
    Frame({2000, 1900}, false, false, true);
    // The pointer is at the bar's left end but not held; a drag still running would set 0.
    Frame({240, 1900}, false, false, false);
    EXPECT_FLOAT_EQ(slider->value(), 1) << "no drag after the release";

    slider->interactable = false;
    // At x 300 an interactable slider would go to 0.1. This one keeps its value but still takes
    // the press from the game.
    Frame({300, 1800}, true, true, false);
    EXPECT_FLOAT_EQ(slider->value(), 1);
    EXPECT_TRUE(ui.pointerOverUi());
}

}  // namespace
}  // namespace uitest
