// Hit testing and clicks from scripted pointer frames through the engine's frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "unit/engine/ui/UiTestSupport.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives buttons with scripted pointer frames and checks which clicks are reported, who owns the
// press and what is drawn. MakeButton hooks a listener to each button it builds that appends the
// button's name to clicks, so a test reads the outcome of a gesture from that list. Tap and Drag
// play whole gestures, while Frame plays a single step so that the state between press and release
// can be looked at. Since clicks keeps growing, a test clears it before a step that must be judged
// on its own.
class ButtonTest : public UiFixture {
protected:
    ui::Button& MakeButton(const std::string& name, Vec2 center, Vec2 size,
                           GameObject* parent = nullptr) {
        GameObject& o = MakeBox(name, center, size, parent);
        o.AddComponent<ui::Image>();
        auto& b = o.AddComponent<ui::Button>();
        // The name is captured by value because the listener outlives this call and its reference
        // parameter.
        b.onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    std::vector<std::string> clicks;
};

TEST_F(ButtonTest, ClickNeedsPressAndReleaseInsideTheSameButton) {
    MakeButton("a", {300, 300}, {200, 200});
    MakeButton("b", {700, 300}, {200, 200});
    struct Case {
        Vec2 press, release;
        std::vector<std::string> expected;
    };
    // Button a covers 200 to 400 on both axes and b covers 600 to 800 in x, so x = 500 falls in
    // the gap between them.
    const Case cases[] = {
        {{300, 300}, {300, 300}, {"a"}},
        {{250, 390}, {390, 210}, {"a"}},  // moved, but still inside
        {{300, 300}, {700, 300}, {}},     // released on another button
        {{300, 300}, {500, 300}, {}},     // released outside
        {{500, 300}, {300, 300}, {}},     // pressed outside
        {{700, 300}, {700, 300}, {"b"}},
    };
    for (const Case& c : cases) {
        clicks.clear();
        Drag(c.press, c.release);
        Idle();
        EXPECT_EQ(clicks, c.expected) << "press " << c.press.x << "," << c.press.y;
    }
}

TEST_F(ButtonTest, LaterSiblingsAndHigherCanvasesAreOnTop) {
    // The boxes span 300 to 700 and 400 to 800, so 650 lies in both and 350 only in the first. The
    // later sibling must win the shared area.
    MakeButton("under", {500, 500}, {400, 400});
    MakeButton("over", {600, 600}, {400, 400});
    Tap({650, 650});
    EXPECT_THAT(clicks, ElementsAre("over"));
    clicks.clear();
    Tap({350, 350});
    EXPECT_THAT(clicks, ElementsAre("under"));

    // A second canvas above everything, drawn last.
    GameObject& popupCanvas = scene.CreateObject("Popup");
    popupCanvas.AddComponent<ui::Canvas>().sortOrder = 5;
    GameObject& cover = scene.CreateObject("cover", &popupCanvas.transform());
    cover.AddComponent<ui::RectTransform>().Stretch();
    // The cover has an Image but no Button: it takes the press and reports no click, even though
    // it is half transparent.
    cover.AddComponent<ui::Image>().color = Color(0, 0, 0, 0.5f);
    // Sorting puts it on top although the first canvas is created first and sorts at 0.
    clicks.clear();
    Tap({650, 650});
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(CurrentUiDrawList().quads.back().color, Color(0, 0, 0, 0.5f));
    // Below the first canvas's 0 the cover is hit last, so the same tap reaches the button again.
    popupCanvas.GetComponent<ui::Canvas>()->sortOrder = -1;
    Tap({650, 650});
    EXPECT_THAT(clicks, ElementsAre("over"));
}

TEST_F(ButtonTest, LabelsRoutePressesToTheirButtonAndBlockersSwallowThem) {
    ui::Button& b = MakeButton("b", {540, 960}, {300, 120});
    // Anchors 0 to 1 with zero offsets make the label cover the whole button, so the tap lands on
    // the label first.
    GameObject& label = MakeRect("label", {0, 0}, {1, 1}, {0, 0}, {0, 0}, &b.gameObject());
    label.AddComponent<ui::Text>().raycastTarget = true;  // a hit on the label goes to the button
    Tap({540, 960});
    EXPECT_THAT(clicks, ElementsAre("b"));

    clicks.clear();
    b.interactable = false;
    // The three flags are pressed this frame, held, and released this frame. Playing press and
    // release separately lets the test ask in between who owns the press.
    Frame({540, 960}, true, true, false);
    EXPECT_TRUE(ui.pointerOverUi()) << "a disabled button still takes the press from the game";
    EXPECT_TRUE(UiSystem::IsPointerOverUi());
    Frame({540, 960}, false, false, true);
    EXPECT_TRUE(clicks.empty());
    // The disabled look: the image is tinted by the disabled colour.
    EXPECT_EQ(CurrentUiDrawList().quads.front().color, b.colors.disabledColor);

    // The button spans x 390 to 690 and y 900 to 1020, so this point is well outside it.
    Frame({100, 100}, true, true, false);
    EXPECT_FALSE(ui.pointerOverUi()) << "nothing there: the press is the game's";
}

TEST_F(ButtonTest, PressTintsWhileHeldAndAGameDragStartedOnUiStaysConsumed) {
    ui::Button& b = MakeButton("b", {540, 960}, {300, 120});
    b.gameObject().GetComponent<ui::Image>()->color = Color(1, 0, 0, 1);
    Frame({540, 960}, true, true, false);
    EXPECT_TRUE(b.isPressed());
    const Color pressed = b.colors.pressedColor;
    // The tint multiplies channel by channel: red 1 gives pressed.r, green and blue stay 0. The
    // expected alpha of 1 needs an opaque pressedColor.
    EXPECT_EQ(CurrentUiDrawList().quads.front().color, Color(pressed.r, 0, 0, 1));
    Frame({100, 100}, false, true, false);  // dragged off the button
    EXPECT_TRUE(ui.pointerOverUi()) << "the press began on the UI";
    Frame({100, 100}, false, false, true);
    EXPECT_TRUE(ui.pointerOverUi()) << "its release too";
    EXPECT_FALSE(b.isPressed());
    // The UI's claim on the pointer lasts through the release frame and ends with the next one.
    Idle();
    EXPECT_FALSE(ui.pointerOverUi());
    EXPECT_EQ(CurrentUiDrawList().quads.front().color, Color(1, 0, 0, 1));
}

TEST_F(ButtonTest, InactiveScreenRootDrawsNothingAndTakesNoPress) {
    GameObject& screen = MakeRect("screen", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    MakeButton("play", {540, 960}, {300, 120}, &screen);
    GameObject& other = MakeRect("other", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    other.AddComponent<ui::Image>().color = Color(0, 1, 0, 0.25f);
    // This full-size image is a later sibling of the screen, so if it were active it would cover
    // the button and swallow the tap below.
    other.SetActive(false);

    Tap({540, 960});
    EXPECT_THAT(clicks, ElementsAre("play"));
    // The single quad is the button's own image: the screen root has no graphic, and the inactive
    // sibling adds none.
    EXPECT_EQ(CurrentUiDrawList().quads.size(), 1u);

    clicks.clear();
    screen.SetActive(false);
    Frame({540, 960}, true, true, false);
    EXPECT_FALSE(ui.pointerOverUi());
    Frame({540, 960}, false, false, true);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(CurrentUiDrawList().quads.empty());

    // A whole canvas switched off: same.
    screen.SetActive(true);
    canvasObject->SetActive(false);
    Tap({540, 960});
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(CurrentUiDrawList().quads.empty());
    // Switching the canvas back on is enough for the button to work again; its listener is still
    // attached.
    canvasObject->SetActive(true);
    Tap({540, 960});
    EXPECT_THAT(clicks, ElementsAre("play"));
}

TEST_F(ButtonTest, AThrowingListenerIsLoggedAndTheOthersStillRun) {
    ui::Button& b = MakeButton("b", {540, 960}, {300, 120});
    b.onClick.AddListener([] { throw std::runtime_error("boom"); });
    int after = 0;
    // The button now has three listeners: the recorder from MakeButton, the one that throws, and
    // this counter. The id is kept so that this one can be removed later.
    int id = b.onClick.AddListener([&] { ++after; });
    CaptureLog();
    Tap({540, 960});
    EXPECT_THAT(clicks, ElementsAre("b"));
    EXPECT_EQ(after, 1);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_THAT(logLines[0], HasSubstr("Button.onClick on 'b': boom"));

    EXPECT_TRUE(b.onClick.RemoveListener(id));
    // Removing the same id twice reports false the second time, so the result tells whether a
    // listener was really removed.
    EXPECT_FALSE(b.onClick.RemoveListener(id));
    Tap({540, 960});
    EXPECT_EQ(after, 1);
}

TEST_F(ButtonTest, AClickThatHidesItsOwnScreenIsSafe) {
    GameObject& screen = MakeRect("screen", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    ui::Button& b = MakeButton("close", {540, 960}, {300, 120}, &screen);
    // The listener switches off the button's own parent while the click is still being delivered.
    b.onClick.AddListener([&] { screen.SetActive(false); });
    Tap({540, 960});
    EXPECT_THAT(clicks, ElementsAre("close"));
    EXPECT_FALSE(screen.activeSelf());
    EXPECT_TRUE(CurrentUiDrawList().quads.empty());
    // The button is destroyed while a press on it is in progress.
    screen.SetActive(true);
    Frame({540, 960}, true, true, false);
    // The release two frames later must not reach the destroyed button, so clicks keeps its single
    // entry. Nothing below uses b again.
    Destroy(b.gameObject());
    Idle();
    Frame({540, 960}, false, false, true);
    EXPECT_THAT(clicks, ElementsAre("close"));
}

}  // namespace
}  // namespace uitest
