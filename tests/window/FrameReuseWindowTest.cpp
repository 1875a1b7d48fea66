// The real game in a real window, checked frame by frame: a frame the renderer drew from what
// changed (only the boxes around changed renderers and quads, the rest left from the frame
// before, or copied in from the kept still layer) must be pixel for pixel the frame it would
// have drawn whole. The run covers the menu, a tap that starts the level, a long hold with the
// level's enemies moving, and the release.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "WindowTestSupport.h"
#include "app/GameRuntime.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/scene/MainScene.h"
#include "game/services/InitChecker.h"
#include "game/ui/FirstTimeHints.h"

namespace {

constexpr int kFrames = 240;

struct Case {
    const char* name;
    bool ignoreBackBufferAge;  // take the kept-layer path instead of the changed boxes
    int minReused;             // frames at least that must be drawn from an earlier one
    int level;                 // counted from 0
};

class FrameReuseWindowTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        windowtest::PrepareVideo();
        game::InitChecker::initFinished = false;
        game::InitChecker::watched = 0;
        game::FirstTimeHints::MarkEnemyCardsSeen();
        engine::WindowOptions options;
        options.width = 270;  // small: every frame is read back twice
        options.height = 480;
        options.vsync = false;
        std::string error;
        window_ = engine::Window::Create(options, error);
        ASSERT_NE(window_, nullptr) << "no GL window could be made: " << error;
    }
    void TearDown() override { window_.reset(); }

    std::unique_ptr<engine::Window> window_;
};

/// Pixels that differ between two frames, and the first of them (empty when none).
std::string Compare(const engine::Image& a, const engine::Image& b, int& count) {
    count = 0;
    std::string first;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
            if (a.pixels[i] == b.pixels[i] && a.pixels[i + 1] == b.pixels[i + 1] &&
                a.pixels[i + 2] == b.pixels[i + 2])
                continue;
            if (count++ == 0)
                first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return first;
}

TEST_P(FrameReuseWindowTest, EveryFrameMatchesTheSameFrameDrawnWhole) {
    ASSERT_NE(window_, nullptr);
    app::RecordingClients clients;
    app::GameRuntimeOptions options;
    options.window = window_.get();
    options.msaaSamples = 0;
    app::GameRuntime runtime(
        clients.clients(),
        [](engine::Scene& s) {
            game::BuildMainScene(
                s, game::SceneData{std::filesystem::path(POPFILL_SOURCE_DIR) / "assets",
                                   GetParam().level});
        },
        options);
    runtime.render().SetIgnoreBackBufferAge(GetParam().ignoreBackBufferAge);
    clients.input.SetScreenSize(window_->drawableWidth(), window_->drawableHeight());
    runtime.LoadFirstScene();

    int reused = 0, mismatched = 0, frame = 0;
    // Right after each frame is drawn, while the scene is as it was drawn: read it, draw it
    // again whole, read that, compare.
    runtime.render().SetFrameDrawnHook([&] {
        engine::RenderSystem& render = runtime.render();
        if (render.lastFrameStats().partial) ++reused;
        engine::Image drawn, whole;
        std::string error;
        ASSERT_TRUE(render.ReadLastFrame(drawn, error)) << error;
        render.RedrawWhole();
        ASSERT_TRUE(render.ReadLastFrame(whole, error)) << error;
        int count = 0;
        const std::string where = Compare(drawn, whole, count);
        if (count > 0 && mismatched++ < 5)
            ADD_FAILURE() << "frame " << frame << ": " << count << " pixels differ from the frame "
                          << "drawn whole, " << where;
    });
    for (frame = 0; frame < kFrames; ++frame) {
        if (frame == 40) clients.input.Down(0.12f, 0.3f);  // starts the level
        if (frame == 43) clients.input.Up(0.12f, 0.3f);
        if (frame == 60) clients.input.Down(0.12f, 0.3f);  // the hold
        if (frame == 200) clients.input.Up(0.12f, 0.3f);
        runtime.Frame(1.0f / 60.0f);
        window_->SwapBuffers();
    }
    runtime.render().SetFrameDrawnHook(nullptr);
    EXPECT_EQ(mismatched, 0);
    // The check means something only if enough frames were drawn from an earlier one (the
    // kept layer only helps while the scene stands still: the menu).
    EXPECT_GE(reused, GetParam().minReused) << "frames drawn from earlier ones: " << reused;
}

// Each kind of change a frame may have to redraw, one per frame, in a small scene: a frame
// drawn from what changed must equal the frame drawn whole after every one of them.
class FrameReuseStepsTest : public windowtest::WindowFixture {
protected:
    /// A 200 x 300 window over a scene with a camera above and behind the origin and a light.
    engine::Scene& OpenScene(engine::Color background) {
        OpenWindow(200, 300);
        engine::Scene& scene = engine->scene();
        engine::GameObject& camObject = scene.CreateObject("Main Camera");
        camObject.tag = "MainCamera";
        camObject.transform().SetPosition({0, 8, -8});
        camObject.transform().LookAt({0, 0, 0});
        camObject.AddComponent<engine::Camera>().backgroundColor = background;
        scene.CreateObject("Light").AddComponent<engine::Light>();
        return scene;
    }
};

TEST_F(FrameReuseStepsTest, EveryKindOfChangeIsRedrawn) {
    using namespace engine;
    Scene& scene = OpenScene(Color(0.1f, 0.1f, 0.3f));
    auto cube = [&](Vec3 at, MaterialPtr m) -> MeshRenderer& {
        GameObject& go = scene.CreateObject("cube");
        go.transform().SetPosition(at);
        return go.AddComponent<MeshRenderer>(GetPrimitiveMesh(PrimitiveType::cube), std::move(m));
    };
    auto red = std::make_shared<Material>(Color(1, 0, 0));
    auto green = std::make_shared<Material>(Color(0, 1, 0));
    auto blue = std::make_shared<Material>(Color(0, 0, 1));
    MeshRenderer& jumper = cube({-3, 0, 0}, red);
    MeshRenderer& doomed = cube({0, 0, 2}, red);
    cube({2, 0, -2}, green);  // recoloured through its shared material
    MeshRenderer& swapped = cube({-2, 0, -2}, red);
    auto image = std::make_shared<Image>(2, 2);
    for (auto& p : image->pixels) p = 255;
    auto& quads = CurrentUiDrawList().quads;
    quads.push_back({{10, 10, 30, 20}, Color(1, 1, 0), nullptr, {0, 0, 1, 1}});
    quads.push_back({{150, 250, 20, 20}, Color::White(), image, {0, 0, 1, 1}});
    // A picture clear but for its middle: only the middle's pixels count as changed.
    auto framed = std::make_shared<Image>(8, 8);
    for (int y = 3; y < 5; ++y)
        for (int x = 3; x < 5; ++x) framed->Set(x, y, Color32{255, 255, 255, 255});
    quads.push_back({{20, 120, 48, 48}, Color::White(), framed, {0, 0, 1, 1}});
    quads.push_back({{120, 120, 40, 40}, Color(1, 0.5f, 0), framed, {1, 1, -1, -1}});  // flipped
    quads.push_back({{100, 10, 20, 20}, Color(0, 1, 1), nullptr, {0, 0, 1, 1}});

    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"nothing", [] {}},
        {"a cube jumps across the board",
         [&] {
             jumper.transform().SetPosition({3, 0, 1});
         }},
        {"a shared material changes colour", [&] { green->color = Color(1, 0, 1); }},
        {"a renderer takes another material", [&] { swapped.SetSharedMaterial(blue); }},
        {"a cube is destroyed", [&] { Destroy(doomed.gameObject()); }},
        {"(it goes at the end of that frame)", [] {}},
        {"a quad jumps",
         [&] {
             quads[0].rect = {140, 150, 30, 20};
         }},
        {"a quad's picture changes",
         [&] {
             for (std::size_t i = 0; i < image->pixels.size(); i += 4) image->pixels[i + 1] = 0;
             ++image->version;
         }},
        {"a picture's clear border fills in",
         [&] {
             for (int x = 0; x < 8; ++x) framed->Set(x, 0, Color32{0, 200, 0, 255});
             for (int y = 0; y < 8; ++y) framed->Set(7, y, Color32{0, 0, 200, 128});
             ++framed->version;
         }},
        {"a picture with a clear border moves",
         [&] {
             quads[2].rect = {30, 110, 48, 48};
         }},
        {"a flipped picture shows another part",
         [&] {
             quads[3].uv = {1, 0.5f, -0.5f, 0.5f};
         }},
        {"a quad fades out", [&] { quads[3].color.a = 0; }},
        {"a faded quad moves",
         [&] {
             quads[3].rect = {110, 60, 40, 40};
         }},
        {"it fades in again", [&] { quads[3].color.a = 1; }},
        {"the last quad goes", [&] { quads.pop_back(); }},
        {"a cube moves back",
         [&] {
             jumper.transform().SetPosition({-3, 0, 0});
         }},
        {"nothing again", [] {}},
    };
    int mismatched = 0, partial = 0;
    const char* step = "settling";
    render->SetFrameDrawnHook([&] {
        if (render->lastFrameStats().partial) ++partial;
        Image drawn, whole;
        std::string error;
        ASSERT_TRUE(render->ReadLastFrame(drawn, error)) << error;
        render->RedrawWhole();
        ASSERT_TRUE(render->ReadLastFrame(whole, error)) << error;
        int count = 0;
        const std::string where = Compare(drawn, whole, count);
        if (count > 0) ++mismatched;
        EXPECT_EQ(count, 0) << step << ": the frame drawn from what changed differs from it "
                            << "drawn whole, " << where;
    });
    Frame();
    Frame();
    for (const auto& [name, change] : steps) {
        step = name;
        change();
        Frame();
    }
    render->SetFrameDrawnHook(nullptr);
    EXPECT_EQ(mismatched, 0);
    EXPECT_GE(partial, static_cast<int>(steps.size()) - 2)
        << "frames drawn from earlier ones: " << partial << " of " << steps.size() + 2;
    CurrentUiDrawList().Clear();
}

// A scene that stands still for a while under a moving quad: the frames after it copy the
// kept scene into each box instead of drawing it, until the scene changes again.
TEST_F(FrameReuseStepsTest, AStillSceneUnderAMovingQuadIsCopiedUntilItChanges) {
    using namespace engine;
    Scene& scene = OpenScene(Color(0.2f, 0.1f, 0.1f));
    auto material = std::make_shared<Material>(Color(0.9f, 0.6f, 0.1f));
    std::vector<Transform*> cubes;
    for (float x : {-2.0f, 0.0f, 2.0f}) {
        GameObject& go = scene.CreateObject("cube");
        go.transform().SetPosition({x, 0, 0});
        go.AddComponent<MeshRenderer>(GetPrimitiveMesh(PrimitiveType::cube), material);
        cubes.push_back(&go.transform());
    }
    auto image = std::make_shared<Image>(4, 4);
    for (int y = 1; y < 3; ++y)
        for (int x = 0; x < 4; ++x) image->Set(x, y, Color32{255, 255, 255, 160});
    auto& quads = CurrentUiDrawList().quads;
    quads.push_back({{20, 140, 40, 40}, Color(0.2f, 0.4f, 1), image, {0, 0, 1, 1}});

    int mismatched = 0, partial = 0, frames = 0;
    std::string step;
    render->SetFrameDrawnHook([&] {
        ++frames;
        if (render->lastFrameStats().partial) ++partial;
        Image drawn, whole;
        std::string error;
        ASSERT_TRUE(render->ReadLastFrame(drawn, error)) << error;
        render->RedrawWhole();
        ASSERT_TRUE(render->ReadLastFrame(whole, error)) << error;
        int count = 0;
        const std::string where = Compare(drawn, whole, count);
        if (count > 0 && mismatched++ < 5)
            ADD_FAILURE() << step << ": " << count << " pixels differ from the frame drawn "
                          << "whole, " << where;
    });
    auto slide = [&](const char* name, int n, float dx) {
        for (int i = 0; i < n; ++i) {
            step = std::string(name) + ", frame " + std::to_string(i);
            quads[0].rect.x += dx;
            Frame();
        }
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a cube under the quad moves",
         [&] {
             cubes[1]->SetPosition({0, 0.5f, 0.5f});
         }},
        {"the cubes' material changes colour", [&] { material->color = Color(0.1f, 0.8f, 0.3f); }},
        {"a cube goes", [&] { Destroy(cubes[0]->gameObject()); }},
    };
    slide("the quad slides over the still scene", 40, 3);
    for (const auto& [name, change] : changes) {
        step = name;
        change();
        Frame();
        slide("the quad slides back", 40, -3);
        slide("and on again", 40, 3);
    }
    render->SetFrameDrawnHook(nullptr);
    EXPECT_EQ(mismatched, 0);
    EXPECT_GE(partial, frames - 10)
        << "frames drawn from earlier ones: " << partial << " of " << frames;
    CurrentUiDrawList().Clear();
}

// Level 15 is the largest picture, with enemies that roam while the shape grows; level 1's
// menu stands still under its animated hints, which is when the kept layer is used.
INSTANTIATE_TEST_SUITE_P(Paths, FrameReuseWindowTest,
                         ::testing::Values(Case{"ChangedBoxes", false, kFrames * 3 / 4, 11},
                                           Case{"KeptLayer", true, 20, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
