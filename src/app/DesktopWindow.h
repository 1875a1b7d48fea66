#pragma once

#include <optional>

#include "app/WindowMemory.h"

union SDL_Event;

namespace engine {
class PrefsStore;
class Window;
}  // namespace engine

namespace app {

/// The desktop side of the game window, for the window loop: the keys that belong to the
/// window (F11 and Alt+Enter switch fullscreen, Ctrl+Q quits as the close button does, so the
/// store is written on the way out) and the window's remembered place. It sees every event
/// before the game, whatever the game is doing (an ad up, paused, in the background).
/// Main thread only; the window and the store must outlive it.
class DesktopWindow {
public:
    DesktopWindow(engine::Window& window, engine::PrefsStore& store, const WindowOpening& opening);

    /// Takes one SDL event. True when it was a desktop shortcut: the game must not see it
    /// (an Alt+Enter is no Enter in a text field, a Ctrl+Q no Q).
    bool HandleEvent(const SDL_Event& event);
    /// True once after the mode was switched: the drawable changed size, which the window's
    /// own events may not tell again.
    bool TakeSizeChange();
    /// Once per loop turn, with the real clock: writes a move, resize or switch once it has
    /// settled.
    void Tick();
    /// Writes the window's place and mode to the store, at exit.
    void Save();

private:
    /// Not fullscreen, maximised or minimised: a place worth remembering.
    bool PlainWindow() const;
    /// Puts a window that just left fullscreen back where it was.
    void RestorePlace();

    engine::Window& window_;
    WindowMemory memory_;
    bool sizeChanged_ = false;
};

}  // namespace app
