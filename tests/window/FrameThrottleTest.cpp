// The window never lets the game run ahead of the GPU by more than its frame limit: a swap
// that does not block (offscreen driver, no vsync) would otherwise let the driver queue
// frames without end, each holding its own memory.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "WindowTestSupport.h"

using namespace engine;

namespace {

/// Overdraw that keeps a software rasteriser busy far longer than it takes to submit.
void FillHeavyOverlay(int width, int height) {
    auto& quads = CurrentUiDrawList().quads;
    quads.clear();
    for (int i = 0; i < 600; ++i) {
        quads.push_back({{0, 0, static_cast<float>(width), static_cast<float>(height)},
                         Color(i % 2 == 0 ? 1.0f : 0.0f, 0.5f, 0.2f, 0.3f),
                         nullptr,
                         {0, 0, 1, 1}});
    }
}

bool Signalled(GLsync fence) {
    GLenum r = glClientWaitSync(fence, 0, 0);
    return r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED;
}

struct ThrottleCase {
    const char* label;
    int requested;  // WindowOptions::maxFramesInFlight
    int expected;   // the limit the window keeps
    friend void PrintTo(const ThrottleCase& c, std::ostream* os) { *os << c.label; }
};

class FrameThrottleTest : public ::testing::TestWithParam<ThrottleCase> {
protected:
    void TearDown() override {
        CurrentUiDrawList().Clear();
        engine.reset();
        render.reset();
        window.reset();
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<RenderSystem> render;
    std::unique_ptr<Engine> engine;
};

TEST_P(FrameThrottleTest, AfterEachSwapTheGpuHasFinishedAllButTheNewestFrames) {
    const ThrottleCase c = GetParam();
    windowtest::PrepareVideo();
    Time::Reset();
    WindowOptions options;
    options.width = 200;
    options.height = 300;
    options.vsync = false;  // swaps never block: only the throttle can hold the game back
    options.maxFramesInFlight = c.requested;
    std::string error;
    window = Window::Create(options, error);
    ASSERT_NE(window, nullptr) << "no GL window could be made: " << error;
    render = std::make_unique<RenderSystem>(*window);
    engine = std::make_unique<Engine>();
    engine->AddSystem(*render);
    FillHeavyOverlay(window->drawableWidth(), window->drawableHeight());

    // Our own fence after each frame's drawing tells whether the GPU has finished it.
    constexpr int kFrames = 12;
    std::vector<GLsync> frameDone;
    for (int i = 0; i < kFrames; ++i) {
        engine->Frame(1.0f / 60.0f);
        frameDone.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
        ASSERT_NE(frameDone.back(), nullptr);
        window->SwapBuffers();
        EXPECT_LE(window->framesInFlight(), c.expected) << "after frame " << i;
        // Fences signal in order: the newest frame past the limit stands for all before it.
        if (const int j = i - c.expected; j >= 0) {
            EXPECT_TRUE(Signalled(frameDone[j]))
                << "frame " << j << " still queued after the swap of frame " << i;
        }
    }
    EXPECT_EQ(render->lastFrameStats().uiQuads, 600);
    for (GLsync f : frameDone) glDeleteSync(f);
    // The window is closed with its last frames still in flight (TearDown).
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FrameThrottleTest,
    ::testing::Values(ThrottleCase{"OneFrame", 1, 1}, ThrottleCase{"TwoFrames", 2, 2},
                      ThrottleCase{"ZeroMeansOne", 0, 1}, ThrottleCase{"NegativeMeansOne", -3, 1}),
    [](const ::testing::TestParamInfo<ThrottleCase>& info) { return info.param.label; });

}  // namespace
