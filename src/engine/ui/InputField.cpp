/*
 * Edits a line of text at its end. Typed input and SetText both pass through Accept, which filters
 * it, and then Change, which stores the result, updates the label and placeholder and notifies
 * listeners. Focus saves the text that Blur puts back on a revert, and HandleKeys does nothing
 * unless the field has the focus. PopulateCaret places the caret from the rectangles the label
 * last recorded, not from the text itself.
 */
#include "engine/ui/InputField.h"

#include <SDL.h>

#include <cmath>

#include "engine/time/Time.h"

namespace engine::ui {
namespace {

// Length of the UTF-8 sequence starting at s[i] when it is well formed (no overlongs, no
// surrogates, at most U+10FFFF), else 0.
std::size_t SequenceLength(const std::string& s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    std::size_t n = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    // A sequence cut off by the end of the string counts as malformed; this check also keeps the
    // reads below in bounds.
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    if (n == 2 && c < 0xC2) return 0;
    if (n == 3) {
        unsigned char c1 = b(i + 1);
        if (c == 0xE0 && c1 < 0xA0) return 0;
        if (c == 0xED && c1 >= 0xA0) return 0;
    }
    if (n == 4) {
        unsigned char c1 = b(i + 1);
        if (c == 0xF0 && c1 < 0x90) return 0;
        // The length test lets F5 to F7 through as four-byte leads; they, and F4 followed by 90 or
        // more, would exceed U+10FFFF.
        if (c > 0xF4 || (c == 0xF4 && c1 >= 0x90)) return 0;
    }
    return n;
}

}  // namespace

std::size_t Utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void Utf8PopBack(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    // The loop stops at the lead byte, which goes here: C3 A9 takes one pop there and one here.
    if (!s.empty()) s.pop_back();
}

std::string InputField::Accept(const std::string& base, const std::string& typed) const {
    std::string out = base;
    std::size_t count = Utf8Length(out);
    for (std::size_t i = 0; i < typed.size();) {
        std::size_t n = SequenceLength(typed, i);
        if (n == 0) {  // malformed byte: skip it
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(typed[i]);
        bool keep = true;
        if (n == 1 && (c < 0x20 || c == 0x7F)) keep = false;
        if (keep && contentType == InputContentType::integerNumber) {
            // A '-' is kept only while `out`, base included, is empty: typing "-1-2" into an empty
            // field gives "-12".
            keep = n == 1 && ((c >= '0' && c <= '9') || (c == '-' && out.empty()));
        }
        if (keep && characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit))
            keep = false;
        if (keep) {
            out.append(typed, i, n);
            ++count;
        }
        i += n;
    }
    return out;
}

void InputField::SyncLabel() {
    if (Text* t = textComponent.get()) t->text = text_;
    if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::Change(std::string next) {
    // Unchanged text stops here, so a handler that sets the same text again does not loop.
    if (next == text_) return;
    text_ = std::move(next);
    blinkStart_ = Time::time();
    SyncLabel();
    onValueChanged.Invoke(*this, "onValueChanged", text_);
}

void InputField::SetText(const std::string& value) {
    // Set from code: the same filter as typing, starting from nothing.
    Change(Accept("", value));
    // Change returns early on equal text, so the label is synced here too, in case it was assigned
    // or altered since.
    SyncLabel();
}

bool InputField::HandleKeys(const std::string& typed, bool backspace, bool enter, bool escape) {
    if (!focused_.on) return false;
    // Typing is applied before Backspace: "ab" and Backspace in one call add just "a".
    if (!typed.empty()) Change(Accept(text_, typed));
    if (backspace && !text_.empty()) {
        std::string next = text_;
        Utf8PopBack(next);
        Change(std::move(next));
    }
    if (escape) {
        Blur(false, true);
        return true;
    }
    if (enter) {
        Blur(true, false);
        return true;
    }
    return false;
}

void InputField::Focus() {
    // A repeated call must not overwrite `textBeforeEdit_` with half-edited text.
    if (focused_.on) return;
    focused_.on = true;
    textBeforeEdit_ = text_;
    blinkStart_ = Time::time();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StartTextInput();
}

void InputField::Blur(bool submit, bool revert) {
    if (!focused_.on) return;
    // Cleared before the callbacks below, so a handler that calls Blur again returns at once.
    focused_.on = false;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StopTextInput();
    if (revert) Change(textBeforeEdit_);
    if (submit) onEndEdit.Invoke(*this, "onEndEdit", text_);
}

void InputField::PopulateCaret(const UiDrawContext& ctx, UiDrawList& out) const {
    if (!focused_.on) return;
    if (caretBlinkPeriod > 0) {
        // With a period of 1 and 2.7 seconds since the last change or focus, the phase is 0.7 and
        // the caret is hidden; at 2.3 it shows.
        double phase = std::fmod(Time::time() - blinkStart_, static_cast<double>(caretBlinkPeriod));
        if (phase < 0) phase += caretBlinkPeriod;
        if (phase >= caretBlinkPeriod * 0.5) return;
    }
    const Text* t = textComponent.get();
    if (t == nullptr) return;
    const engine::ScreenRect& layout = t->lastLayoutRect();
    const engine::ScreenRect& drawn = t->lastDrawnRect();
    float lineHeight = t->lastLineHeight() > 0 ? t->lastLineHeight() : t->fontSize * ctx.scale;
    // At least one pixel, so a small canvas scale cannot round the caret away.
    float width = std::max(1.0f, std::round(caretWidth * ctx.scale));
    float x;
    if (drawn.width > 0) {
        x = drawn.x + drawn.width;
    } else {
        // Empty text: where its first character would go.
        switch (t->alignment) {
            case TextAnchor::upperLeft:
            case TextAnchor::middleLeft:
            case TextAnchor::lowerLeft:
                x = layout.x;
                break;
            case TextAnchor::upperRight:
            case TextAnchor::middleRight:
            case TextAnchor::lowerRight:
                // Moved left by its own width to stay inside the layout rectangle.
                x = layout.x + layout.width - width;
                break;
            default:
                x = layout.x + layout.width * 0.5f;
                break;
        }
    }
    // On the last line (the bottom one), where typing continues.
    float y = drawn.height > 0 ? drawn.y : layout.y + (layout.height - lineHeight) * 0.5f;
    UiQuad q;
    q.rect = {std::round(x), std::round(y), width, std::round(lineHeight)};
    q.color = caretColor;
    if (q.rect.height > 0) out.quads.push_back(std::move(q));
}

}  // namespace engine::ui
