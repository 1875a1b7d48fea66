#pragma once

// Shared set-up of the tests that open a real window with a GL context.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/image/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/UiDrawList.h"
#include "engine/window/Window.h"

namespace windowtest {

/// Prepares SDL video for a window test. Without a display, SDL's offscreen driver is used
/// (as ctest does) instead of failing to find an X server; an explicit SDL_VIDEODRIVER is
/// respected. SDL video and the GL driver then stay loaded for the whole test process:
/// otherwise each closed window unloads the driver, and the leak checker reports the
/// driver's own long-lived allocations as leaks once their owner is gone.
inline void PrepareVideo() {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    static const bool kept = [] {
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    }();
    (void)kept;
}

/// A window, a renderer and an engine, torn down in the right order (scene, renderer,
/// window). A machine where no GL context can be made fails these tests; it never skips them.
class WindowFixture : public ::testing::Test {
protected:
    void OpenWindow(int width, int height) {
        PrepareVideo();
        engine::Time::Reset();
        engine::CurrentUiDrawList().Clear();
        engine::WindowOptions options;
        options.width = width;
        options.height = height;
        options.vsync = false;
        std::string error;
        window = engine::Window::Create(options, error);
        ASSERT_NE(window, nullptr) << "no GL window could be made: " << error;
        render = std::make_unique<engine::RenderSystem>(*window);
        engine = std::make_unique<engine::Engine>();
        engine->AddSystem(*render);
    }

    void TearDown() override {
        engine::CurrentUiDrawList().Clear();
        engine.reset();
        render.reset();
        window.reset();
    }

    /// Runs one engine frame and returns the picture it drew.
    engine::Image Frame() {
        engine->Frame(1.0f / 60.0f);
        engine::Image out;
        std::string error;
        EXPECT_TRUE(render->ReadLastFrame(out, error)) << error;
        window->SwapBuffers();
        return out;
    }

    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::RenderSystem> render;
    std::unique_ptr<engine::Engine> engine;
};

inline ::testing::AssertionResult PixelNear(const engine::Image& img, int x, int y,
                                            engine::Color32 want, int tolerance) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is outside " << img.width << "x" << img.height;
    engine::Color32 got = img.At(x, y);
    auto off = [&](int a, int b) { return a - b > tolerance || b - a > tolerance; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", " << int(got.g)
               << ", " << int(got.b) << "), expected (" << int(want.r) << ", " << int(want.g)
               << ", " << int(want.b) << ") within " << tolerance;
    return ::testing::AssertionSuccess();
}

}  // namespace windowtest
