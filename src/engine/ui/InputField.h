#pragma once

#include <string>

#include "engine/image/Color.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvent.h"

namespace engine::ui {

enum class InputContentType {
    standard,       // any printable text
    integerNumber,  // digits with an optional leading '-'
};

/// A one-line text entry. A press on it takes the keyboard focus (SDL text input is started
/// while focused); typed text (Input::inputString) is appended at the end, Backspace removes
/// the last character (a whole UTF-8 sequence), Enter submits: the focus goes and `onEndEdit`
/// runs with the text. A press elsewhere also ends the edit and runs `onEndEdit`; Escape
/// ends it and restores the text from before the edit, without `onEndEdit`. Control
/// characters and malformed UTF-8 are dropped. The text is mirrored into `textComponent`
/// at once; `placeholder` shows while the text is empty. A blinking caret is drawn after the
/// text while focused. Main thread only.
class InputField final : public Selectable {
public:
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    InputContentType contentType = InputContentType::standard;
    /// Most characters (code points) kept; 0 for no limit.
    int characterLimit = 0;
    Color caretColor{0.1f, 0.1f, 0.1f, 1.0f};
    /// Caret width in canvas reference units.
    float caretWidth = 4;
    /// Seconds for one on-off cycle of the caret; 0 keeps it steady.
    float caretBlinkPeriod = 1.0f;

    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    /// Replaces the text (filtered and limited as typed text is); notifies onValueChanged
    /// when it changed.
    void SetText(const std::string& value);
    bool isFocused() const { return focused_.on; }

    /// Engine (UI system): typed text and edit keys of this frame while focused. Returns true
    /// when the edit ended (Enter or Escape).
    bool HandleKeys(const std::string& typed, bool backspace, bool enter, bool escape);
    /// Engine: the focus arrives or leaves. `submit` runs onEndEdit; `revert` restores the
    /// text from before the edit.
    void Focus();
    void Blur(bool submit, bool revert);
    /// Engine: appends the caret quad (while focused and in the visible half of the blink).
    void PopulateCaret(const UiDrawContext& ctx, UiDrawList& out) const;

    void OnEnable() override { SyncLabel(); }

private:
    /// `text` with control characters and malformed sequences removed and the content type
    /// applied, appended to `base` up to the character limit.
    std::string Accept(const std::string& base, const std::string& typed) const;
    void Change(std::string next);
    void SyncLabel();

    /// A copy (Instantiate) starts without the focus.
    struct FocusFlag {
        bool on = false;
        FocusFlag() = default;
        FocusFlag(const FocusFlag&) {}
        FocusFlag& operator=(const FocusFlag&) { return *this; }
    };

    std::string text_;
    std::string textBeforeEdit_;
    FocusFlag focused_;
    double blinkStart_ = 0;
};

/// Number of code points in a valid UTF-8 string.
std::size_t Utf8Length(const std::string& s);
/// Removes the last code point (all its bytes).
void Utf8PopBack(std::string& s);

}  // namespace engine::ui
