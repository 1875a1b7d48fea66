#include "app/DesktopWindow.h"

#include <SDL.h>

#include "app/DesktopShortcuts.h"
#include "engine/log/Log.h"
#include "engine/window/Window.h"

namespace app {
namespace {

double Now() {
    return static_cast<double>(SDL_GetTicks64()) / 1000.0;
}

/// Where the window is now, when it opened as a plain window; the plan's place otherwise
/// (a fullscreen start comes back to it).
std::optional<ScreenRect> OpenedPlace(const engine::Window& window, const WindowOpening& opening) {
    if (opening.fullscreen || window.sdlWindow() == nullptr) return opening.place;
    ScreenRect r;
    SDL_GetWindowPosition(window.sdlWindow(), &r.x, &r.y);
    SDL_GetWindowSize(window.sdlWindow(), &r.w, &r.h);
    return r;
}

}  // namespace

DesktopWindow::DesktopWindow(engine::Window& window, engine::PrefsStore& store,
                             const WindowOpening& opening)
    : window_(window), memory_(store, opening, OpenedPlace(window, opening)) {}

bool DesktopWindow::PlainWindow() const {
    if (window_.fullscreen() || window_.sdlWindow() == nullptr) return false;
    const Uint32 flags = SDL_GetWindowFlags(window_.sdlWindow());
    return (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED |
                     SDL_WINDOW_MINIMIZED)) == 0;
}

bool DesktopWindow::HandleEvent(const SDL_Event& event) {
    switch (ShortcutFor(event)) {
        case DesktopShortcut::toggleFullscreen:
            if (window_.SetFullscreen(!window_.fullscreen())) {
                memory_.FullscreenChanged(window_.fullscreen(), Now());
                if (!window_.fullscreen()) RestorePlace();
                sizeChanged_ = true;
            }
            return true;
        case DesktopShortcut::quit:
            engine::Log("window: Ctrl+Q, quitting");
            window_.RequestQuit();
            return true;
        case DesktopShortcut::none:
            break;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.windowID == window_.windowId() &&
        PlainWindow()) {
        if (event.window.event == SDL_WINDOWEVENT_MOVED)
            memory_.Moved(event.window.data1, event.window.data2, Now());
        else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            memory_.Resized(event.window.data1, event.window.data2, Now());
    }
    return false;
}

void DesktopWindow::RestorePlace() {
    // SDL reports the size it had in fullscreen as the window's new size until the window
    // manager has put the window back, and without a window manager for good; asking for the
    // remembered place keeps SDL's idea, and so what is remembered, true to the window.
    const std::optional<ScreenRect> place = memory_.windowedPlace();
    if (!place || window_.sdlWindow() == nullptr) return;
    SDL_SetWindowSize(window_.sdlWindow(), place->w, place->h);
    SDL_SetWindowPosition(window_.sdlWindow(), place->x, place->y);
}

bool DesktopWindow::TakeSizeChange() {
    const bool changed = sizeChanged_;
    sizeChanged_ = false;
    return changed;
}

void DesktopWindow::Tick() {
    memory_.Tick(Now());
}

void DesktopWindow::Save() {
    memory_.Save();
}

}  // namespace app
