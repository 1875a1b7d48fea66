/*
 * Maps one SDL event to a desktop shortcut from its keycode and modifier bits, keeping no state;
 * whatever matches no rule ends as none.
 */
#include "app/DesktopShortcuts.h"

#include <SDL.h>

namespace app {

DesktopShortcut ShortcutFor(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.repeat != 0) return DesktopShortcut::none;
    const SDL_Keycode key = event.key.keysym.sym;
    const Uint16 mod = event.key.keysym.mod;
    // Each mask covers the left and right key: right Alt with Enter matches, Ctrl+Alt+Enter does
    // not.
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool gui = (mod & KMOD_GUI) != 0;
    if (key == SDLK_F11 && !ctrl && !alt && !gui) return DesktopShortcut::toggleFullscreen;
    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt && !ctrl && !gui)
        return DesktopShortcut::toggleFullscreen;
    if (key == SDLK_q && ctrl && !alt && !gui) return DesktopShortcut::quit;
    return DesktopShortcut::none;
}

}  // namespace app
