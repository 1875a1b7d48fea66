// The SDL window: size, HiDPI conversion, the events it reports, and GL work beside it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"

using namespace engine;

namespace {

// Opens windows and checks the sizes they report, the mapping from window coordinates to pixels,
// the events they pass on and GL work run beside them. The first two tests call Window::Create
// directly; the others use OpenWindow, which builds window, renderer and engine in that order.
// Synthetic events go through SDL's own queue and come out of PollEvents or WaitEvents, so they
// take the same path as real ones. The last three tests branch on videoDriver(), because the
// outcome of the background work depends on a shared context being available.
class WindowTest : public windowtest::WindowFixture {};

TEST_F(WindowTest, DefaultsArePortraitWithADrawableAndTheContextIsCoreProfile) {
    windowtest::PrepareVideo();
    std::string error;
    WindowOptions options;
    options.vsync = false;
    auto w = Window::Create(options, error);
    ASSERT_NE(w, nullptr) << error;
    EXPECT_EQ(w->width(), 540);
    EXPECT_EQ(w->height(), 960);
    // A HiDPI display may give more pixels than window units, so the drawable has a lower bound
    // here, not an exact size.
    EXPECT_GE(w->drawableWidth(), 540);
    EXPECT_GE(w->drawableHeight(), 960);
    EXPECT_TRUE(w->focused());
    EXPECT_FALSE(w->quitRequested());
    Vec2 scale = w->pixelScale();
    EXPECT_FLOAT_EQ(scale.x, static_cast<float>(w->drawableWidth()) / 540.0f);
    // Window coordinates are top-left based; pixels are bottom-left based.
    Vec2 topLeft = w->WindowToPixels(0, 0);
    EXPECT_FLOAT_EQ(topLeft.x, 0);
    EXPECT_FLOAT_EQ(topLeft.y, static_cast<float>(w->drawableHeight()));
    // y = 960 is the bottom edge of the default window, so the flip gives pixel row 0, while x is
    // only scaled: at a scale of 2, x = 100 becomes 200.
    Vec2 p = w->WindowToPixels(100, 960);
    EXPECT_FLOAT_EQ(p.x, 100 * scale.x);
    EXPECT_FLOAT_EQ(p.y, 0);
    EXPECT_FALSE(w->glDescription().empty());
}

TEST_F(WindowTest, AbsurdSizesAreRefusedWithAMessage) {
    // Each pair breaks the limits in its own way: a zero width, a negative height, and a width far
    // too large beside a plausible height. Refusal means a null window plus a message, not a
    // clamped size.
    for (auto [wd, ht] : {std::pair{0, 960}, std::pair{540, -1}, std::pair{100000, 100}}) {
        WindowOptions options;
        options.width = wd;
        options.height = ht;
        std::string error;
        EXPECT_EQ(Window::Create(options, error), nullptr);
        EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    }
}

TEST_F(WindowTest, EventsReachTheHandlerAfterFocusMinimiseAndQuitBookkeeping) {
    OpenWindow(200, 300);
    // The event carries this window's id so that it is addressed to the window under test. SDL
    // copies the event into its queue, so the local may go out of scope at once.
    auto push = [&](Uint8 windowEvent) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window->windowId();
        e.window.event = windowEvent;
        SDL_PushEvent(&e);
    };
    // Without this drain, start-up events would show up in the first step and break its count of
    // exactly one event seen.
    window->PollEvents();  // whatever the driver queued at start-up

    // The steps are cumulative: each row starts from the state the previous one left. Being
    // focused takes both keyboard focus and not being minimised, and lost or gained is reported
    // only when that combined state changes. Focus gained while minimised is remembered, so
    // RESTORED alone turns focused back to true and reports the gain.
    struct Step {
        Uint8 event;
        bool focused, lost, gained;
    } steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, false, true, false},
        {SDL_WINDOWEVENT_FOCUS_GAINED, true, false, true},
        {SDL_WINDOWEVENT_MINIMIZED, false, true, false},
        {SDL_WINDOWEVENT_FOCUS_LOST, false, false, false},    // already unfocused
        {SDL_WINDOWEVENT_FOCUS_GAINED, false, false, false},  // still minimised
        {SDL_WINDOWEVENT_RESTORED, true, false, true},
    };
    for (const Step& s : steps) {
        push(s.event);
        std::vector<Uint8> seen;
        WindowEvents ev = window->PollEvents([&](const SDL_Event& e) {
            if (e.type == SDL_WINDOWEVENT) {
                seen.push_back(e.window.event);
                // The window's state is updated before the handler runs.
                EXPECT_EQ(window->focused(), s.focused);
            }
        });
        // The cast makes a failing step print its event as a number, because a Uint8 would be
        // streamed as a character.
        EXPECT_EQ(window->focused(), s.focused) << int(s.event);
        EXPECT_EQ(ev.focusLost, s.lost) << int(s.event);
        EXPECT_EQ(ev.focusGained, s.gained) << int(s.event);
        EXPECT_FALSE(ev.quit);
        // This must be an ASSERT: with nothing seen, reading seen[0] below would be out of bounds.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], s.event);
    }

    SDL_Event user{};
    user.type = SDL_USEREVENT;
    SDL_PushEvent(&user);
    int users = 0;
    // The event is already queued, so the wait has something to deliver. The comparison adds 1 for
    // a user event and 0 for anything else the driver slips in.
    window->WaitEvents(100, [&](const SDL_Event& e) { users += e.type == SDL_USEREVENT; });
    EXPECT_EQ(users, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Quit shows up twice: in the result of the poll that met it, and in the window's own state,
    // which is still set after that poll.
    EXPECT_TRUE(window->PollEvents().quit);
    EXPECT_TRUE(window->quitRequested());
}

TEST_F(WindowTest, ResizingChangesTheDrawableAndTheCameraScreen) {
    OpenWindow(200, 300);
    SDL_SetWindowSize(window->sdlWindow(), 240, 320);
    bool resized = false;
    // The resize may be reported some polls later, so this retries up to 20 times with 5 ms
    // pauses, about 100 ms in total, and stops at the first poll that reports it.
    for (int i = 0; i < 20 && !resized; ++i) {
        resized = window->PollEvents().resized;
        if (!resized) SDL_Delay(5);
    }
    ASSERT_TRUE(resized);
    EXPECT_EQ(window->drawableWidth(), 240);
    EXPECT_EQ(window->drawableHeight(), 320);
    // Drawing a whole frame shows that the renderer follows the new size too, not just the
    // window's own numbers.
    Image img = Frame();
    EXPECT_EQ(img.width, 240);
    EXPECT_EQ(img.height, 320);
    EXPECT_EQ(render->screenWidth(), 240);
}

TEST_F(WindowTest, WorkBesideTheWindowMakesObjectsItsContextUses) {
    OpenWindow(64, 64);
    const std::vector<std::uint32_t> written = {0x01020304u, 0xA0B0C0D0u, 7u, 0xFFFFFFFFu};
    GLuint buffer = 0;
    // A plain bool and a plain GLuint are enough although another thread may write them: get() on
    // the future orders those writes before the reads below.
    bool ran = false;
    std::future<bool> done = window->RunWithSharedContext([&] {
        ran = true;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(written.size() * 4), written.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    });
    const bool shared = done.get();
    EXPECT_EQ(shared, ran) << "the future must say whether the work ran";
    // SDL's offscreen driver is EGL on a driver that draws without a surface: there the work
    // must not fall back to the window's thread.
    if (window->videoDriver() == "offscreen") {
        EXPECT_TRUE(shared);
    }
    if (!shared) return;
    ASSERT_NE(buffer, 0u);
    // GL recognises a buffer name only once it has been bound, which the work did. A context
    // outside the share group would not know the name.
    ASSERT_TRUE(glIsBuffer(buffer)) << "the buffer is not in the window's share group";
    // Starts as zeros, so equality with the written values can only come from the read-back.
    std::vector<std::uint32_t> read(written.size(), 0);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(read.size() * 4), read.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(read, written) << "the work was not finished when the future became ready";
    glDeleteBuffers(1, &buffer);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WindowTest, WorkBesideTheWindowThatFailsSaysSoAndLeavesTheNextOneWorking) {
    OpenWindow(64, 64);
    std::future<bool> failed =
        window->RunWithSharedContext([] { throw std::runtime_error("no programs today"); });
    if (window->videoDriver() != "offscreen") {
        // Without a shared context the work never runs, so it cannot fail.
        EXPECT_FALSE(failed.get());
        return;
    }
    // The exception thrown inside the work is stored in the future and rethrown here, on the
    // calling thread.
    EXPECT_THROW(failed.get(), std::runtime_error);
    // The failed work's thread let go of its context: the next one gets one of its own.
    bool ran = false;
    EXPECT_TRUE(window->RunWithSharedContext([&] { ran = true; }).get());
    EXPECT_TRUE(ran);
}

TEST_F(WindowTest, AWindowClosingWaitsForTheWorkBesideIt) {
    OpenWindow(64, 64);
    // Atomic because no future is kept to order the worker's write before the read at the end. The
    // work refers to it by reference, so it has to outlive the window's closing.
    std::atomic<bool> finished{false};
    // Nobody waits for this future: the window must, before its context goes.
    (void)window->RunWithSharedContext([&] {
        // The pause makes it likely that the work is still running when the window is reset; the
        // flag is set last, after the GL calls.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glDeleteBuffers(1, &buffer);
        finished = true;
    });
    // Read before the resets, since the window is gone by the time the answer is needed.
    const bool shared = window->videoDriver() == "offscreen";
    // Same order as TearDown: the engine refers to the renderer and the renderer to the window, so
    // users go before what they use. TearDown then finds null pointers, and resetting those does
    // nothing.
    engine.reset();
    render.reset();
    window.reset();
    if (shared) {
        EXPECT_TRUE(finished.load()) << "the window closed while work beside it ran";
    }
}

}  // namespace
