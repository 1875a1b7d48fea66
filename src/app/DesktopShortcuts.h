#pragma once

union SDL_Event;

namespace app {

/// The keys that belong to the desktop window rather than to the game.
enum class DesktopShortcut {
    none,
    toggleFullscreen,  // F11, or Alt+Enter (either Enter key)
    quit,              // Ctrl+Q
};

/// Which desktop shortcut an SDL event is: only a first key press (never a repeat, so a held
/// F11 does not flicker between modes) with no other Ctrl, Alt or GUI key held; Shift, Caps
/// Lock and Num Lock do not matter. Q is the layout's letter Q, wherever it sits. Pure.
DesktopShortcut ShortcutFor(const SDL_Event& event);

}  // namespace app
