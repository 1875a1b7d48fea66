/*
 * Opens an SDL window with a GL context, turns SDL events into focus, size and quit state, and
 * paces frames against the GPU. Create sets things up in a fixed order (video, GL attributes,
 * window, context, swap interval), and the destructor takes them down in reverse. Each swap goes
 * through ThrottleFrames, which keeps a queue of fences, oldest first, no longer than the frame
 * limit. Event handling and SetFullscreen both refresh the cached sizes that the coordinate
 * conversions read. Work on side threads uses contexts shared with the window's, so the destructor
 * waits for those threads before anything else.
 */
#include "engine/window/GlApi.h"

#include "engine/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/window/LargePages.h"
#include "engine/window/WindowGl.h"

namespace engine {
namespace {

constexpr int kMaxWindowSide = 16384;
// Longest wait for one frame's fence, in nanoseconds.
constexpr GLuint64 kFenceTimeoutNs = 1'000'000'000;

// Whether LoadGlDriver holds a reference to the GL library until Create has made the window.
bool glDriverLoadedAhead = false;

/// SDL picks the GL library (and, under X11, GLX or EGL) by these, so the library loaded
/// ahead is the one the window loads.
void SetGlAttributes() {
    // Attributes are global to SDL and this runs from both LoadGlDriver and Create. The reset has
    // to come first, since it would also wipe what SetGlContextAttributes sets.
    SDL_GL_ResetAttributes();
    detail::SetGlContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // Multisampling is done by the renderer in a framebuffer object of its own, which works
    // the same with every video driver (a multisampled window surface does not).
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

std::string GlString(GLenum name) {
    const GLubyte* s = glGetString(name);
    // glGetString returns null on failure, and a std::string must not be built from null.
    return s != nullptr ? reinterpret_cast<const char*>(s) : "?";
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string& error) {
    error.clear();
    if (options.width <= 0 || options.height <= 0 || options.width > kMaxWindowSide ||
        options.height > kMaxWindowSide) {
        error = "window: size " + std::to_string(options.width) + "x" +
                std::to_string(options.height) + " is out of range (1.." +
                std::to_string(kMaxWindowSide) + " per side)";
        return nullptr;
    }

    // Each early return below destroys this object, and the destructor releases just what
    // videoInitialised_, window_ and context_ say was acquired.
    std::unique_ptr<Window> w(new Window());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("window: SDL video could not start: ") + SDL_GetError();
        return nullptr;
    }
    w->videoInitialised_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    w->driver_ = driver != nullptr ? driver : "?";

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;

    // SDL reads the attributes when it creates the window and the context, so later changes would
    // have no effect on either.
    SetGlAttributes();
    std::string lastError;
    const int x = options.x.value_or(SDL_WINDOWPOS_CENTERED);
    const int y = options.y.value_or(SDL_WINDOWPOS_CENTERED);
    w->window_ =
        SDL_CreateWindow(options.title.c_str(), x, y, options.width, options.height, flags);
    // From here on the window holds the library itself.
    if (glDriverLoadedAhead) {
        // SDL counts loads of the GL library, so this gives back just the reference LoadGlDriver
        // took; clearing the flag keeps it from being given back twice.
        glDriverLoadedAhead = false;
        SDL_GL_UnloadLibrary();
    }
    if (w->window_ == nullptr) {
        lastError = std::string("the window could not be created: ") + SDL_GetError();
    } else {
        w->context_ = SDL_GL_CreateContext(w->window_);
        if (w->context_ == nullptr)
            lastError =
                std::string("no ") + detail::GlContextName() + " context: " + SDL_GetError();
    }
    // A failed window leaves context_ null as well, so this one check covers both failures.
    if (w->context_ == nullptr) {
        error = "window (" + w->driver_ + " video driver): " + lastError;
        return nullptr;
    }
    detail::KeepGlDriverMapped();
    if (std::string why = detail::CheckGlContext(); !why.empty()) {
        error = "window: " + why;
        return nullptr;
    }

    if (options.vsync) {
        // vsync_ records what the driver accepted, not what was asked for.
        w->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
        if (!w->vsync_) {
            Log(std::string("window: vsync unavailable (") + SDL_GetError() +
                "), swapping immediately");
            SDL_GL_SetSwapInterval(0);
        }
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    // At least 1: with a negative limit the loop in ThrottleFrames would go on taking fences after
    // the queue was empty.
    w->maxFramesInFlight_ = std::max(1, options.maxFramesInFlight);
    w->windowId_ = SDL_GetWindowID(w->window_);
    w->fullscreen_ = options.fullscreen;
    w->glDescription_ = GlString(GL_RENDERER) + ", OpenGL " + GlString(GL_VERSION);
    // Fills in the drawable size that the large-page call below needs.
    w->RefreshSizes();
    // Before anything is drawn into the buffers the context just made.
    detail::AdviseLargePagesForWindowBuffers(w->drawableW_, w->drawableH_);
    return w;
}

void Window::LoadGlDriver() {
    // While a reference is already held, another load would add a second one, and Create gives
    // back only one.
    if (glDriverLoadedAhead || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    SetGlAttributes();
    glDriverLoadedAhead = SDL_GL_LoadLibrary(nullptr) == 0;
}

double Window::refreshRate() const {
    SDL_DisplayMode mode{};
    const int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    // A negative index means SDL could not tell the display, so the first one is asked; a rate of
    // 0 means unspecified and falls through to 60.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60.0;
}

Window::~Window() {
    // The order matters: side threads may still be using shared contexts, fences can only be
    // deleted while the context exists, and the context goes before its window. SDL video is left
    // last.
    for (std::future<void>& side : sideThreads_) side.wait();
    DeleteFences();
    if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::RefreshSizes() {
    SDL_GetWindowSize(window_, &windowW_, &windowH_);
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
    // If either side is missing, both are replaced, and neither ends up below 1, so users of the
    // size get no empty picture.
    if (drawableW_ <= 0 || drawableH_ <= 0) {
        // Some drivers report 0 while minimised; keep the picture size sane.
        drawableW_ = windowW_ > 0 ? windowW_ : 1;
        drawableH_ = windowH_ > 0 ? windowH_ : 1;
    }
}

Vec2 Window::pixelScale() const {
    // A window side of 0 gives scale 1 instead of a division by zero. A 1080 pixel drawable on a
    // 540 point window gives 2.
    float sx = windowW_ > 0 ? static_cast<float>(drawableW_) / windowW_ : 1.0f;
    float sy = windowH_ > 0 ? static_cast<float>(drawableH_) / windowH_ : 1.0f;
    return {sx, sy};
}

Vec2 Window::WindowToPixels(float x, float y) const {
    Vec2 s = pixelScale();
    // The y axis is flipped after scaling: in a 540 x 960 window with a 1080 x 1920 drawable, (10,
    // 20) becomes (20, 1880).
    return {x * s.x, static_cast<float>(drawableH_) - y * s.y};
}

void Window::HandleWindowEvent(const SDL_Event& e, WindowEvents& out) {
    // SDL_QUIT belongs to no window, so it is handled before the window id filter.
    if (e.type == SDL_QUIT) {
        quit_ = true;
        out.quit = true;
        return;
    }
    if (e.type != SDL_WINDOWEVENT || e.window.windowID != windowId_) return;
    // Focus is compared before and after the event, so a change is reported once: if the window is
    // minimised and then loses input focus, the second event finds it already unfocused and adds
    // nothing.
    bool wasFocused = focused();
    switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            hasFocus_ = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            hasFocus_ = false;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            minimized_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            minimized_ = false;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            quit_ = true;
            out.quit = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        // Moving to another display can change the pixel scale while the window keeps its size in
        // points. One resize may also send several of these events; those that leave the drawable
        // size as it was do not set the flag.
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
            int oldW = drawableW_, oldH = drawableH_;
            RefreshSizes();
            if (drawableW_ != oldW || drawableH_ != oldH) out.resized = true;
            break;
        }
        default:
            break;
    }
    bool nowFocused = focused();
    if (wasFocused && !nowFocused) out.focusLost = true;
    if (!wasFocused && nowFocused) out.focusGained = true;
}

WindowEvents Window::PollEvents(const EventHandler& handler) {
    WindowEvents out;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        HandleWindowEvent(e, out);
        if (handler) handler(e);
    }
    return out;
}

WindowEvents Window::WaitEvents(int timeoutMs, const EventHandler& handler) {
    WindowEvents out;
    SDL_Event e;
    // A timeout of 0 or less makes this a plain poll.
    if (SDL_WaitEventTimeout(&e, timeoutMs > 0 ? timeoutMs : 0) != 0) {
        HandleWindowEvent(e, out);
        if (handler) handler(e);
    }
    // The event taken by the wait is already off the queue, which is why it was handled above; the
    // flags of both parts are then merged.
    WindowEvents rest = PollEvents(handler);
    out.quit |= rest.quit;
    out.resized |= rest.resized;
    out.focusLost |= rest.focusLost;
    out.focusGained |= rest.focusGained;
    return out;
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(window_);
    // Comes after the swap so that the fence covers all of the frame's commands.
    ThrottleFrames();
}

int Window::BackBufferAge() const {
    return detail::BackBufferAge();
}

void Window::WaitForGpu() {
    glFinish();
}

void Window::ThrottleFrames() {
    // A swap queues the frame and returns; nothing else makes the game wait for the GPU when
    // the swap does not block. Each queued frame keeps driver memory (a software rasteriser
    // holds every binned triangle), so an unbounded queue grows the heap by hundreds of
    // megabytes. A fence after each swap marks the end of that frame.
    if (!detail::ThrottleWithFences()) return;
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (fence == nullptr) {
        // Both warnings in this function share one flag, so at most one of them is logged in the
        // window's lifetime.
        if (!warnedFence_) {
            Log("window: the driver made no frame fence; frames are not throttled");
            warnedFence_ = true;
        }
        return;
    }
    fences_.push_back(fence);
    // With a limit of 1, the first swap leaves one fence and waits for nothing; the second makes
    // two, so the first frame is waited for and one fence remains.
    while (static_cast<int>(fences_.size()) > maxFramesInFlight_) {
        auto oldest = static_cast<GLsync>(fences_.front());
        fences_.erase(fences_.begin());
        // The flush bit makes sure the fence has been submitted to the GPU; without it the wait
        // could run to its timeout on a fence still sitting in the command buffer.
        GLenum r = glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceTimeoutNs);
        if ((r == GL_TIMEOUT_EXPIRED || r == GL_WAIT_FAILED) && !warnedFence_) {
            Log(r == GL_TIMEOUT_EXPIRED
                    ? "window: the GPU is more than a second behind; not waiting for it"
                    : "window: waiting for a frame fence failed; frames may queue up");
            warnedFence_ = true;
        }
        // Deleted whatever the wait returned, so a late frame is waited for once and the queue
        // still shrinks to the limit.
        glDeleteSync(oldest);
    }
}

void Window::DeleteFences() {
    if (fences_.empty() || context_ == nullptr) {
        fences_.clear();
        return;
    }
    // glDeleteSync acts on the current context, which may be another one, or none, by now.
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    for (void* f : fences_) glDeleteSync(static_cast<GLsync>(f));
    fences_.clear();
}

void Window::SetIcon(const Image& image, int scale) {
    if (image.empty() || window_ == nullptr) return;
    scale = std::clamp(scale, 1, 16);
    const int w = image.width * scale, h = image.height * scale;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        Log(std::string("window: no icon (") + SDL_GetError() + ")");
        return;
    }
    SDL_LockSurface(surface);
    auto* rows = static_cast<std::uint8_t*>(surface->pixels);
    // With a 32 pixel high image at scale 2, surface rows 0 and 1 read image row 31, and row 63
    // reads image row 0.
    for (int y = 0; y < h; ++y) {
        // Image rows run from the bottom up; a surface's from the top down.
        const int sy = image.height - 1 - y / scale;
        for (int x = 0; x < w; ++x) {
            const Color32 c = image.At(x / scale, sy);
            // Rows are stepped by pitch, which may be larger than w * 4 because of padding.
            std::uint8_t* p = rows + static_cast<std::size_t>(y) * surface->pitch +
                              static_cast<std::size_t>(x) * 4;
            // SDL_PIXELFORMAT_RGBA32 means the byte order r, g, b, a in memory on any endianness.
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    SDL_UnlockSurface(surface);
    SDL_SetWindowIcon(window_, surface);
    // SDL keeps its own copy of the icon, so the surface can go at once.
    SDL_FreeSurface(surface);
}

void Window::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

std::future<bool> Window::RunWithSharedContext(std::function<void()> work) {
    std::shared_ptr<detail::SharedGlContext> shared = detail::PrepareSharedGlContext();
    // Without a shared context the caller gets a future that is already false, and no thread is
    // started.
    if (shared == nullptr) {
        std::promise<bool> none;
        none.set_value(false);
        return none.get_future();
    }
    // A promise separate from the task's own future lets the result arrive before Leave has run.
    // It is shared because the thread goes on using it after this function returns.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> ready = done->get_future();
    // The future from std::async is kept because destroying it would block here until the thread
    // had ended.
    sideThreads_.push_back(std::async(std::launch::async, [shared, done, work = std::move(work)] {
        if (!shared->Enter()) {
            done->set_value(false);
            return;
        }
        try {
            work();
            // What the work made is complete before the window's context uses it.
            glFinish();
            done->set_value(true);
        } catch (...) {
            // An exception from the work reaches the caller through the future's get, and the
            // thread still goes on to Leave.
            done->set_exception(std::current_exception());
        }
        // Letting go of the context (and the memory its work used) takes a few ms that the
        // caller need not wait for.
        shared->Leave();
    }));
    return ready;
}

bool Window::SetFullscreen(bool fullscreen) {
    if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log(std::string("window: could not switch fullscreen: ") + SDL_GetError());
        return false;
    }
    // Changed only after SDL has accepted the switch; on failure the flag and the sizes stay as
    // they were.
    fullscreen_ = fullscreen;
    RefreshSizes();
    return true;
}

}  // namespace engine
