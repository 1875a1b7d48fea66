// The window's own keys: which key presses switch fullscreen or quit, and which are the game's.
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/DesktopShortcuts.h"

using app::DesktopShortcut;

namespace {

// Feeds hand-made SDL events to app::ShortcutFor and compares the shortcut it returns. Each table
// row becomes one fresh event, so no row depends on the one before it. The rows fix three rules:
// Shift and the lock keys do not matter, an additional Ctrl, Alt or Super turns a shortcut off,
// and only the first press of a key counts. A last event that is no key event must give none.
TEST(DesktopShortcutsTest, F11AndAltEnterSwitchFullscreenAndCtrlQQuits) {
    struct Case {
        const char* what;
        Uint32 type;
        SDL_Keycode key;
        Uint16 mod;
        Uint8 repeat;
        DesktopShortcut want;
    };
    // KMOD_SHIFT has the bits of both Shift keys, so the quit must accept a mask with several
    // unrelated bits set. Ctrl+Alt+Enter has the Alt that would switch fullscreen, but the Ctrl
    // beside it makes it none.
    const Case cases[] = {
        {"F11", SDL_KEYDOWN, SDLK_F11, KMOD_NONE, 0, DesktopShortcut::toggleFullscreen},
        {"F11 with Shift and Num Lock", SDL_KEYDOWN, SDLK_F11, KMOD_LSHIFT | KMOD_NUM, 0,
         DesktopShortcut::toggleFullscreen},
        {"left Alt+Enter", SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT, 0,
         DesktopShortcut::toggleFullscreen},
        {"right Alt+keypad Enter", SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_RALT, 0,
         DesktopShortcut::toggleFullscreen},
        {"left Ctrl+Q", SDL_KEYDOWN, SDLK_q, KMOD_LCTRL, 0, DesktopShortcut::quit},
        {"right Ctrl+Shift+Q, Caps Lock on", SDL_KEYDOWN, SDLK_q,
         KMOD_RCTRL | KMOD_SHIFT | KMOD_CAPS, 0, DesktopShortcut::quit},
        // The game's own keys and other combinations.
        {"Enter alone", SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE, 0, DesktopShortcut::none},
        {"Q alone", SDL_KEYDOWN, SDLK_q, KMOD_NONE, 0, DesktopShortcut::none},
        {"Escape", SDL_KEYDOWN, SDLK_ESCAPE, KMOD_NONE, 0, DesktopShortcut::none},
        {"F10", SDL_KEYDOWN, SDLK_F10, KMOD_NONE, 0, DesktopShortcut::none},
        {"Ctrl+Enter", SDL_KEYDOWN, SDLK_RETURN, KMOD_LCTRL, 0, DesktopShortcut::none},
        {"Ctrl+Alt+Enter", SDL_KEYDOWN, SDLK_RETURN, KMOD_LCTRL | KMOD_LALT, 0,
         DesktopShortcut::none},
        {"Ctrl+Alt+Q", SDL_KEYDOWN, SDLK_q, KMOD_LCTRL | KMOD_LALT, 0, DesktopShortcut::none},
        {"Super+Q", SDL_KEYDOWN, SDLK_q, KMOD_LGUI, 0, DesktopShortcut::none},
        {"Ctrl+F11", SDL_KEYDOWN, SDLK_F11, KMOD_LCTRL, 0, DesktopShortcut::none},
        {"Alt+F11", SDL_KEYDOWN, SDLK_F11, KMOD_LALT, 0, DesktopShortcut::none},
        {"Ctrl+W", SDL_KEYDOWN, SDLK_w, KMOD_LCTRL, 0, DesktopShortcut::none},
        // Only the press counts, once: a held F11 does not flicker between the modes.
        {"a held F11 repeating", SDL_KEYDOWN, SDLK_F11, KMOD_NONE, 1, DesktopShortcut::none},
        {"a held Alt+Enter repeating", SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT, 1,
         DesktopShortcut::none},
        {"F11 let go", SDL_KEYUP, SDLK_F11, KMOD_NONE, 0, DesktopShortcut::none},
        {"Ctrl+Q let go", SDL_KEYUP, SDLK_q, KMOD_LCTRL, 0, DesktopShortcut::none},
    };
    for (const Case& c : cases) {
        // SDL_Event is a union; clearing it first leaves no stray values in the fields that the
        // row does not set.
        SDL_Event e{};
        e.type = c.type;
        e.key.keysym.sym = c.key;
        e.key.keysym.mod = c.mod;
        e.key.repeat = c.repeat;
        EXPECT_EQ(app::ShortcutFor(e), c.want) << c.what;
    }
    SDL_Event text{};
    // Only the type is set, so the answer has to come from it before any key field counts.
    text.type = SDL_TEXTINPUT;
    EXPECT_EQ(app::ShortcutFor(text), DesktopShortcut::none) << "not a key event";
}

}  // namespace
