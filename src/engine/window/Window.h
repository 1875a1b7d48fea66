#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/math/Math.h"

// SDL types, declared here so that including this header does not pull in SDL.
struct SDL_Window;
union SDL_Event;

namespace engine {

/// How the game window is opened.
struct WindowOptions {
    /// Size in screen coordinates (points). On a HiDPI screen the drawable, and so the
    /// rendered picture, is larger by the display's scale; see Window::pixelScale().
    int width = 540;
    int height = 960;
    /// Top-left corner of the window's inside in desktop coordinates (screen points); unset:
    /// centred on the primary display. A fullscreen window fills the display this lies on.
    std::optional<int> x;
    std::optional<int> y;
    /// Desktop fullscreen (the desktop's mode, no mode switch) instead of a window.
    bool fullscreen = false;
    bool resizable = true;
    /// Ask for a full-resolution drawable on HiDPI screens.
    bool highDpi = true;
    /// Swap in step with the display; falls back to immediate swaps when the driver refuses.
    bool vsync = true;
    /// Create the window hidden (benchmarks, tools).
    bool hidden = false;
    /// Frames the GPU may still be drawing when SwapBuffers returns (at least 1). Bounds the
    /// driver's queue of submitted frames and the memory each one holds; without a bound, a
    /// swap that never blocks (offscreen driver, vsync off) lets the game queue frames far
    /// faster than they are drawn.
    int maxFramesInFlight = 1;
    std::string title = "popfill";
};

/// What one PollEvents / WaitEvents call saw.
struct WindowEvents {
    bool quit = false;     // SDL_QUIT or the window's close button
    bool resized = false;  // the drawable size changed
    // Both can be true when focus went and came back within one call; focused() tells the
    // state now.
    bool focusLost = false;    // lost input focus or was minimised or hidden
    bool focusGained = false;  // got focus back (and is no longer minimised)
};

/// The game window: an SDL2 window with an OpenGL 3.3 core context (loaded through
/// libepoxy), current on the thread that created it. Also runs under SDL's offscreen video
/// driver (SDL_VIDEODRIVER=offscreen, EGL) and under Xvfb. In the browser it is the page's
/// canvas with a WebGL 2 (OpenGL ES 3.0) context (engine/window/WindowGlWeb.cpp).
///
/// One window at a time. Create it, and call every member, on the main thread. Destroy every
/// user of its GL context (the RenderSystem) before the window.
class Window {
public:
    /// Called with every SDL event that PollEvents takes from the queue.
    using EventHandler = std::function<void(const SDL_Event&)>;

    /// Initialises SDL video, opens the window and makes its GL context current.
    /// Returns nullptr and sets `error` (what failed and SDL's reason) when no window or no
    /// GL 3.3 core context can be made. Cost: tens of milliseconds (driver start-up).
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string& error);
    /// Loads the GL library and starts its driver, most of what Create costs, ahead of it:
    /// start-up does other work on threads meanwhile. Needs SDL video started. A failure is
    /// left for Create, which then tries again and reports it.
    static void LoadGlDriver();

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Takes every pending SDL event off the queue, updates focus, size and quit state, and
    /// hands each event to `handler` (input code) after that bookkeeping. Never blocks.
    WindowEvents PollEvents(const EventHandler& handler = {});
    /// As PollEvents, but first waits up to `timeoutMs` milliseconds for an event to arrive
    /// (for a paused, unfocused game that should not spin).
    WindowEvents WaitEvents(int timeoutMs, const EventHandler& handler = {});

    /// Shows the frame drawn since the last call. With vsync on, blocks until the display
    /// takes it. Then waits until the GPU has finished all but the last
    /// `maxFramesInFlight` frames (one GL fence per frame); a frame that takes the GPU
    /// longer than a second is not waited for beyond that (logged once).
    void SwapBuffers();
    /// How many frames ago the back buffer's content was drawn, asked after the last swap:
    /// 1 when it holds the last frame (so drawing only what changed is enough), 0 when the
    /// platform cannot tell. Cost: a call into the window system.
    int BackBufferAge() const;
    /// Blocks until the GPU has finished everything submitted so far (glFinish). For
    /// measurements that count a frame once it is drawn; the game loop never needs it.
    void WaitForGpu();
    /// Frames submitted but possibly not yet finished by the GPU, as of the last swap
    /// (never more than `maxFramesInFlight`).
    int framesInFlight() const { return static_cast<int>(fences_.size()); }
    /// Sets the window's icon (title bar, task bar) from `image`, shown `scale` times larger
    /// with hard pixel edges (pixel art stays crisp). An empty image leaves the icon alone.
    void SetIcon(const Image& image, int scale = 1);
    /// Makes this window's GL context current on the calling thread.
    void MakeCurrent();
    /// Runs `work` on a thread of its own with a GL context that shares this window's objects
    /// (programs, shaders, buffers, textures; not vertex arrays or framebuffers) and waits
    /// there until the GPU has done it: start-up work that would otherwise hold up the first
    /// frame. The future reads true once `work` ran, false when the platform gives no such
    /// context (GLX, the browser), and then `work` never runs and the caller does it itself.
    /// Call with this window's context current; touch nothing `work` makes before the future
    /// is ready. The future is ready as soon as the GPU has done the work; the thread then
    /// lets go of its context on its own, and the window waits for that when it closes.
    std::future<bool> RunWithSharedContext(std::function<void()> work);

    /// Has input focus and is neither minimised nor hidden. Starts true (the offscreen driver
    /// never reports focus); changes only with the window events that PollEvents sees.
    bool focused() const { return hasFocus_ && !minimized_; }
    bool minimized() const { return minimized_; }
    /// A quit was asked for (SDL_QUIT, the close button, or RequestQuit).
    bool quitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }

    /// Size of the GL drawable in pixels: the size the game renders at.
    int drawableWidth() const { return drawableW_; }
    int drawableHeight() const { return drawableH_; }
    /// Size of the window in screen coordinates (the unit of SDL mouse events).
    int width() const { return windowW_; }
    int height() const { return windowH_; }
    /// Drawable pixels per screen coordinate, per axis (1 on ordinary screens, 2 on most
    /// HiDPI screens).
    Vec2 pixelScale() const;
    /// SDL window coordinates (origin top-left, screen coordinates, e.g. a mouse event's x, y)
    /// to drawable pixels with the origin at the bottom-left corner, as the game's input and
    /// Camera::ScreenPointToRay expect.
    Vec2 WindowToPixels(float x, float y) const;

    /// Switches between desktop fullscreen and a window. Returns false (and logs) on failure.
    bool SetFullscreen(bool fullscreen);
    bool fullscreen() const { return fullscreen_; }
    /// Whether swaps wait for the display.
    bool vsync() const { return vsync_; }
    /// Refresh rate of the display the window is on, in Hz; 60 when SDL cannot tell.
    double refreshRate() const;
    /// SDL's video driver ("x11", "wayland", "offscreen"...).
    const std::string& videoDriver() const { return driver_; }
    /// GL_RENDERER and GL_VERSION of the context, for logs.
    const std::string& glDescription() const { return glDescription_; }

    SDL_Window* sdlWindow() const { return window_; }
    std::uint32_t windowId() const { return windowId_; }

private:
    Window() = default;
    void HandleWindowEvent(const SDL_Event& e, WindowEvents& out);
    void RefreshSizes();
    /// Fences the frame just swapped and waits for the oldest ones past the limit.
    void ThrottleFrames();
    void DeleteFences();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    std::uint32_t windowId_ = 0;
    std::string driver_;
    std::string glDescription_;
    int drawableW_ = 0, drawableH_ = 0;
    int windowW_ = 0, windowH_ = 0;
    bool vsync_ = false;
    bool fullscreen_ = false;
    bool hasFocus_ = true;
    bool minimized_ = false;
    bool quit_ = false;
    bool videoInitialised_ = false;
    int maxFramesInFlight_ = 1;
    std::vector<void*> fences_;                   // GLsync of each frame in flight, oldest first
    std::vector<std::future<void>> sideThreads_;  // RunWithSharedContext's, until they end
    bool warnedFence_ = false;
};

}  // namespace engine
