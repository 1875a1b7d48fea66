// The developer panel's text entry: focus, typing, backspace, submit, cancel, caret.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "unit/engine/ui/UiTestSupport.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;

// Feeds keys and typed text frame by frame into one input field and checks its text, focus, caret
// and submissions. SetUp builds the box with a label that shows the text and a hint for the empty
// state, then records each onEndEdit value in submitted. A test first taps the field, since typing
// only reaches it while it has the focus; Enter or a press elsewhere submits, while Escape or
// hiding the field ends the edit without submitting.
class InputFieldTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        GameObject& box = MakeBox("field", {540, 960}, {500, 100});
        box.AddComponent<ui::Image>();
        GameObject& label = MakeRect("label", {0, 0}, {1, 1}, {10, 0}, {-10, 0}, &box);
        text = &label.AddComponent<ui::Text>();
        text->alignment = ui::TextAnchor::middleLeft;
        text->color = Color::Black();
        GameObject& hint = MakeRect("hint", {0, 0}, {1, 1}, {10, 0}, {-10, 0}, &box);
        hint.AddComponent<ui::Text>().text = "level";
        field = &box.AddComponent<ui::InputField>();
        field->textComponent = text;
        field->placeholder = hint.GetComponent<ui::Text>();
        // With no blinking, the caret is expected in each focused frame, so counting its quads
        // does not depend on timing.
        field->caretBlinkPeriod = 0;
        field->onEndEdit.AddListener([this](const std::string& s) { submitted.push_back(s); });
    }
    // Text quads carry a picture and are skipped; the colour then tells the caret from other plain
    // quads.
    int CaretQuads() const {
        int n = 0;
        for (const auto& q : CurrentUiDrawList().quads)
            if (!q.image && q.color == field->caretColor) ++n;
        return n;
    }

    ui::InputField* field = nullptr;
    ui::Text* text = nullptr;
    std::vector<std::string> submitted;
};

TEST_F(InputFieldTest, TypeEditAndSubmitWithEnter) {
    Idle({}, "12");
    EXPECT_EQ(field->text(), "") << "typing goes nowhere before the field has the focus";
    EXPECT_EQ(CaretQuads(), 0);

    Tap({540, 960});
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(UiSystem::HasKeyboardFocus());
    EXPECT_EQ(CaretQuads(), 1);
    Idle({}, "4");
    Idle({}, "2\x01");  // a control character is dropped
    EXPECT_EQ(field->text(), "42");
    EXPECT_EQ(text->text, "42") << "the label mirrors the field";
    EXPECT_FALSE(field->placeholder->enabled()) << "the hint hides once there is text";
    Idle({Key::backspace});
    EXPECT_EQ(field->text(), "4");
    Idle({}, "7");
    EXPECT_TRUE(submitted.empty());

    // The caret sits just after the drawn text.
    const ScreenRect drawn = text->lastDrawnRect();
    ASSERT_GT(drawn.width, 0);
    // Without this flag the test would pass when no caret was drawn, as the check inside the loop
    // would never run.
    bool found = false;
    for (const auto& q : CurrentUiDrawList().quads)
        if (!q.image && q.color == field->caretColor) {
            found = true;
            EXPECT_NEAR(q.rect.x, drawn.x + drawn.width, 1.0f);
        }
    EXPECT_TRUE(found);

    Idle({Key::enter});
    EXPECT_THAT(submitted, ElementsAre("47"));
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(UiSystem::HasKeyboardFocus());
    EXPECT_EQ(CaretQuads(), 0);
    // Key and text arrive in the same frame, and an unfocused field must ignore both.
    Idle({Key::enter}, "9");
    EXPECT_THAT(submitted, ElementsAre("47")) << "Enter without focus submits nothing";
    EXPECT_EQ(field->text(), "47");
}

TEST_F(InputFieldTest, BackspaceRemovesWholeCharactersAndLimitsHold) {
    Tap({540, 960});
    // The three characters take 1, 2 and 3 bytes in UTF-8, so the backspaces below must remove 3
    // bytes, then 2, then 1.
    Idle({}, "a\xC3\xA9\xE2\x82\xAC");  // a, é, €
    EXPECT_EQ(field->text(), "a\xC3\xA9\xE2\x82\xAC");
    Idle({Key::backspace});
    EXPECT_EQ(field->text(), "a\xC3\xA9");
    Idle({Key::backspace});
    EXPECT_EQ(field->text(), "a");
    Idle({Key::backspace});
    // The fourth backspace meets an empty field and must change nothing.
    Idle({Key::backspace});
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->placeholder->enabled());

    // \xC3 announces a second byte but "(" is not one, so only the lead byte goes. The literal is
    // split because "\xFFb" would be read as one longer hex escape.
    Idle({},
         "\xC3(\xFF"
         "b");  // a broken sequence and a stray byte are dropped
    EXPECT_EQ(field->text(), "(b");

    field->SetText("");
    // The limit counts characters, not bytes: é, é and x make 3 characters in 5 bytes, and y and z
    // are refused.
    field->characterLimit = 3;
    Idle({}, "\xC3\xA9\xC3\xA9xyz");
    EXPECT_EQ(field->text(), "\xC3\xA9\xC3\xA9x");
}

TEST_F(InputFieldTest, IntegerFieldsTakeDigitsAndALeadingMinus) {
    field->contentType = ui::InputContentType::integerNumber;
    Tap({540, 960});
    // The minus is accepted only in first place; the letter, the second minus, the space and the
    // point are dropped one by one while the digits around them stay.
    Idle({}, "-a1-2 3.");
    EXPECT_EQ(field->text(), "-123");
    // Text set from code passes the same filter, and the label follows at once without a frame in
    // between.
    field->SetText("x5");
    EXPECT_EQ(field->text(), "5");
    EXPECT_EQ(text->text, "5");
}

TEST_F(InputFieldTest, PressingElsewhereSubmitsAndEscapeReverts) {
    ui::Button& ok = MakeBox("ok", {540, 500}, {200, 100}).AddComponent<ui::Button>();
    ok.gameObject().AddComponent<ui::Image>();
    // Both listeners write to one list, so it shows their relative order; the click must already
    // see the finished text.
    std::vector<std::string> order;
    ok.onClick.AddListener([&] { order.push_back("click " + field->text()); });
    field->onEndEdit.AddListener([&](const std::string& s) { order.push_back("end " + s); });

    Tap({540, 960});
    Idle({}, "5");
    Tap({540, 500});
    EXPECT_THAT(order, ElementsAre("end 5", "click 5")) << "the edit ends before the click";
    EXPECT_FALSE(field->isFocused());

    Tap({540, 960});
    Idle({}, "66");
    Idle({Key::escape});
    EXPECT_EQ(field->text(), "5");
    EXPECT_EQ(text->text, "5");
    EXPECT_FALSE(field->isFocused());
    EXPECT_THAT(submitted, ElementsAre("5")) << "Escape does not submit";

    // Hiding the field drops the focus without submitting.
    Tap({540, 960});
    // The 7 typed in the next frame must be lost, because the hidden field no longer takes input.
    field->gameObject().SetActive(false);
    Idle({}, "7");
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(field->text(), "5");
    EXPECT_THAT(submitted, ElementsAre("5"));
}

}  // namespace
}  // namespace uitest
