// The renderer on a real GL context (SDL offscreen driver under ctest, or Xvfb), checked on
// the pixels it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "WindowTestSupport.h"
#include "engine/log/Log.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UiDrawList.h"

using namespace engine;
using windowtest::PixelNear;

namespace {

constexpr Color32 kBlue{0, 0, 255, 255};

class RenderWindowTest : public windowtest::WindowFixture {
protected:
    void SetUp() override { OpenWindow(200, 300); }

    Scene& scene() { return engine->scene(); }

    /// Replaces the renderer with one drawing with `samples` per pixel.
    void UseRenderer(int samples) {
        engine->RemoveSystem(*render);
        render = std::make_unique<RenderSystem>(*window, samples);
        engine->AddSystem(*render);
    }

    /// A camera at `position` looking at `target`, blue background.
    Camera& AddCamera(Vec3 position, Vec3 target) {
        GameObject& go = scene().CreateObject("Main Camera");
        go.tag = "MainCamera";
        go.transform().SetPosition(position);
        go.transform().LookAt(target);
        Camera& cam = go.AddComponent<Camera>();
        cam.backgroundColor = Color(0, 0, 1);
        return cam;
    }

    /// A directional light shining along `direction`.
    void AddLight(Vec3 direction) {
        GameObject& go = scene().CreateObject("Light");
        go.transform().SetRotation(Quat::LookRotation(direction));
        go.AddComponent<Light>();
    }

    MeshRenderer& AddShape(PrimitiveType type, Vec3 position, MaterialPtr material,
                           const char* name = "shape") {
        GameObject& go = scene().CreateObject(name);
        go.transform().SetPosition(position);
        return go.AddComponent<MeshRenderer>(GetPrimitiveMesh(type), std::move(material));
    }

    static Vec2 ScreenOf(const Camera& cam, Vec3 world) {
        Vec3 s = cam.WorldToScreenPoint(world);
        return {s.x, s.y};
    }
};

TEST_F(RenderWindowTest, RedCubeInFrontOfBlueBackgroundLitFromBehindTheCamera) {
    ASSERT_EQ(window->drawableWidth(), 200);
    ASSERT_EQ(window->drawableHeight(), 300);
    Camera& cam = AddCamera({0, 0, -5}, {0, 0, 0});
    AddLight({0, 0, 1});
    AddShape(PrimitiveType::cube, {0, 0, 0}, std::make_shared<Material>(Color(1, 0, 0)), "cube");

    // With the default multisampled target and drawn straight into the window.
    for (int samples : {4, 0}) {
        SCOPED_TRACE(samples);
        UseRenderer(samples);
        Image img = Frame();
        EXPECT_EQ(render->msaaSamples(), samples);
        ASSERT_EQ(img.width, 200);
        ASSERT_EQ(img.height, 300);
        // Fully lit front face: pure red. A wrong winding would show the unlit far face.
        EXPECT_TRUE(PixelNear(img, 100, 150, {255, 0, 0, 255}, 8));
        EXPECT_TRUE(PixelNear(img, 3, 3, kBlue, 0));
        EXPECT_TRUE(PixelNear(img, 196, 296, kBlue, 0));

        // The cube's silhouette lands where the camera's own projection says: the front
        // face's corner (0.5, 0.5, -0.5) seen from z = -5.
        Vec2 corner = ScreenOf(cam, {0.5f, 0.5f, -0.5f});
        EXPECT_GT(corner.x, 110);
        EXPECT_GT(corner.y, 160);
        EXPECT_TRUE(PixelNear(img, int(corner.x) - 3, int(corner.y) - 3, {255, 0, 0, 255}, 8));
        EXPECT_TRUE(PixelNear(img, int(corner.x) + 3, int(corner.y) + 3, kBlue, 0));
        EXPECT_TRUE(PixelNear(img, int(corner.x) + 3, 150, kBlue, 0));
    }
}

TEST_F(RenderWindowTest, PositiveXIsOnTheRightForACameraBehindAndAboveTheOrigin) {
    Camera& cam = AddCamera({0, 10, -10}, {0, 0, 0});
    AddLight({0, -1, 1});
    auto green = std::make_shared<Material>(Color(0, 1, 0));
    green->unlit = true;
    auto red = std::make_shared<Material>(Color(1, 0, 0));
    red->unlit = true;
    AddShape(PrimitiveType::sphere, {3, 0, 0}, green);
    AddShape(PrimitiveType::sphere, {-3, 0, 0}, red);

    Image img = Frame();
    Vec2 right = ScreenOf(cam, {3, 0, 0});
    Vec2 left = ScreenOf(cam, {-3, 0, 0});
    EXPECT_GT(right.x, 150);
    EXPECT_LT(left.x, 50);
    EXPECT_TRUE(PixelNear(img, int(right.x), int(right.y), {0, 255, 0, 255}, 2));
    EXPECT_TRUE(PixelNear(img, int(left.x), int(left.y), {255, 0, 0, 255}, 2));
}

TEST_F(RenderWindowTest, RenderersSharingMeshAndMaterialAreOneDrawCall) {
    AddCamera({0, 30, -30}, {0, 0, 0});
    AddLight({0, -1, 1});
    auto a = std::make_shared<Material>(Color(1, 0, 0));
    auto b = std::make_shared<Material>(Color(0, 1, 0));
    std::vector<MeshRenderer*> cubes;
    for (int i = 0; i < 100; ++i)
        cubes.push_back(&AddShape(PrimitiveType::cube, {float(i % 10), 0, float(i / 10)}, a));
    for (int i = 0; i < 30; ++i) AddShape(PrimitiveType::cube, {float(i), 2, 0}, b);
    AddShape(PrimitiveType::sphere, {0, 4, 0}, a);

    Frame();
    RenderStats s = render->lastFrameStats();
    EXPECT_EQ(s.batches, 3);
    EXPECT_EQ(s.drawCalls, 3);
    EXPECT_EQ(s.instances, 131);

    // A material swap on one cube, a disabled renderer and an inactive object.
    cubes[0]->SetSharedMaterial(b);
    cubes[1]->material()->color = Color(0, 0, 1);  // own copy: a batch of its own
    cubes[2]->SetEnabled(false);
    cubes[3]->gameObject().SetActive(false);
    Frame();
    s = render->lastFrameStats();
    EXPECT_EQ(s.batches, 4);
    EXPECT_EQ(s.instances, 129);

    // Back as before: nothing left over from the changes.
    cubes[0]->SetSharedMaterial(a);
    cubes[1]->SetSharedMaterial(a);
    cubes[2]->SetEnabled(true);
    cubes[3]->gameObject().SetActive(true);
    Frame();
    s = render->lastFrameStats();
    EXPECT_EQ(s.batches, 3);
    EXPECT_EQ(s.instances, 131);
}

TEST_F(RenderWindowTest, MovedAndRecolouredInstancesShowTheirNewState) {
    Camera& cam = AddCamera({0, 0, -10}, {0, 0, 0});
    AddLight({0, 0, 1});
    auto mat = std::make_shared<Material>(Color(1, 0, 0));
    mat->unlit = true;
    MeshRenderer& moving = AddShape(PrimitiveType::cube, {-2, 0, 0}, mat);
    AddShape(PrimitiveType::cube, {2, 0, 0}, mat);

    Image before = Frame();
    Vec2 oldSpot = ScreenOf(cam, {-2, 0, 0});
    Vec2 newSpot = ScreenOf(cam, {0, 3, 0});
    EXPECT_TRUE(PixelNear(before, int(oldSpot.x), int(oldSpot.y), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(PixelNear(before, int(newSpot.x), int(newSpot.y), kBlue, 0));

    moving.transform().SetPosition({0, 3, 0});
    mat->color = Color(1, 1, 0);  // shared: both cubes change
    Image after = Frame();
    Vec2 other = ScreenOf(cam, {2, 0, 0});
    EXPECT_TRUE(PixelNear(after, int(oldSpot.x), int(oldSpot.y), kBlue, 0));
    EXPECT_TRUE(PixelNear(after, int(newSpot.x), int(newSpot.y), {255, 255, 0, 255}, 2));
    EXPECT_TRUE(PixelNear(after, int(other.x), int(other.y), {255, 255, 0, 255}, 2));
}

TEST_F(RenderWindowTest, AnUnderlayLosesToWhatLiesAtItsDepthAndShowsElsewhere) {
    // Two quads in one plane tie on every shared pixel, so the one drawn first shows there:
    // the underlay must come second whatever order the draw list had otherwise.
    Camera& cam = AddCamera({0, 0, -5}, {0, 0, 0});
    auto red = std::make_shared<Material>(Color(1, 0, 0));
    red->unlit = true;
    auto green = std::make_shared<Material>(Color(0, 1, 0));
    green->unlit = true;
    MeshRenderer& small = AddShape(PrimitiveType::quad, {0, 0, 0}, red);
    MeshRenderer& large = AddShape(PrimitiveType::quad, {0, 0, 0}, green);
    large.transform().SetLocalScale({2, 2, 1});
    const Vec2 centre = ScreenOf(cam, {0, 0, 0});
    const Vec2 rim = ScreenOf(cam, {0.8f, 0.8f, 0});  // on the large quad only

    struct Case {
        bool smallUnder, largeUnder;
        Color32 centre;
    } cases[] = {{true, false, {0, 255, 0, 255}},
                 {false, true, {255, 0, 0, 255}},
                 {true, false, {0, 255, 0, 255}}};  // and back: a change takes effect
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smallUnder ? "small quad under" : "large quad under");
        small.SetUnderlay(c.smallUnder);
        large.SetUnderlay(c.largeUnder);
        Image img = Frame();
        EXPECT_TRUE(PixelNear(img, int(centre.x), int(centre.y), c.centre, 2));
        EXPECT_TRUE(PixelNear(img, int(rim.x), int(rim.y), {0, 255, 0, 255}, 2));
        EXPECT_EQ(render->lastFrameStats().batches, 2);
    }
}

TEST_F(RenderWindowTest, WhereSurfacesTieTheMaterialMadeFirstShowsWhereverItLiesInMemory) {
    // Two equal quads in one plane tie on every pixel; the group drawn first shows. That must
    // be the material made first, not the one the allocator happened to put lower.
    Camera& cam = AddCamera({0, 0, -5}, {0, 0, 0});
    MeshRenderer& a = AddShape(PrimitiveType::quad, {0, 0, 0}, nullptr);
    MeshRenderer& b = AddShape(PrimitiveType::quad, {0, 0, 0}, nullptr);
    const Vec2 centre = ScreenOf(cam, {0, 0, 0});
    auto unlit = [](Color c) {
        auto m = std::make_shared<Material>(c);
        m->unlit = true;
        return m;
    };
    const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255};
    for (const bool redFirst : {true, false, true}) {
        SCOPED_TRACE(redFirst ? "red made first" : "green made first");
        // The second material goes where a block freed just before lay, below the first.
        auto filler = std::make_shared<Material>();
        MaterialPtr first = unlit(redFirst ? Color(1, 0, 0) : Color(0, 1, 0));
        filler.reset();
        MaterialPtr second = unlit(redFirst ? Color(0, 1, 0) : Color(1, 0, 0));
        a.SetSharedMaterial(second);
        b.SetSharedMaterial(first);
        Image img = Frame();
        EXPECT_TRUE(PixelNear(img, int(centre.x), int(centre.y), redFirst ? red : green, 2))
            << (second.get() < first.get() ? "(the second lies lower)" : "(the first lies lower)");
    }
}

TEST_F(RenderWindowTest, TexturedQuadShowsItsPictureUprightAndUnmirrored) {
    Camera& cam = AddCamera({0, 0, -2}, {0, 0, 0});
    Image pic(2, 2);
    pic.Set(0, 0, {255, 0, 0, 255});      // bottom-left
    pic.Set(1, 0, {0, 255, 0, 255});      // bottom-right
    pic.Set(0, 1, {255, 255, 255, 255});  // top-left
    pic.Set(1, 1, {0, 0, 0, 255});        // top-right
    auto tex = std::make_shared<Texture2D>(pic, "checker");
    tex->filterMode = FilterMode::point;
    auto mat = std::make_shared<Material>();
    mat->mainTexture = tex;
    mat->unlit = true;
    AddShape(PrimitiveType::quad, {0, 0, 0}, mat);

    Image img = Frame();
    auto at = [&](float x, float y) { return ScreenOf(cam, {x, y, 0}); };
    struct Case {
        Vec2 p;
        Color32 want;
    } cases[] = {{at(-0.25f, -0.25f), {255, 0, 0, 255}},
                 {at(0.25f, -0.25f), {0, 255, 0, 255}},
                 {at(-0.25f, 0.25f), {255, 255, 255, 255}},
                 {at(0.25f, 0.25f), {0, 0, 0, 255}}};
    for (const Case& c : cases) EXPECT_TRUE(PixelNear(img, int(c.p.x), int(c.p.y), c.want, 2));

    // Changed pixels show after Apply.
    tex->SetPixel(0, 0, Color(0, 0, 1));
    tex->Apply();
    img = Frame();
    EXPECT_TRUE(PixelNear(img, int(cases[0].p.x), int(cases[0].p.y), kBlue, 2));
}

TEST_F(RenderWindowTest, TransparentSurfacesBlendOverWhatIsBehindThem) {
    Camera& cam = AddCamera({0, 0, -5}, {0, 0, 0});
    auto red = std::make_shared<Material>(Color(1, 0, 0));
    red->unlit = true;
    auto glass = std::make_shared<Material>(Color(1, 1, 1, 0.5f));
    glass->unlit = true;
    glass->transparent = true;
    AddShape(PrimitiveType::cube, {0, 0, 2}, red);       // behind the glass
    AddShape(PrimitiveType::quad, {0.6f, 0, 0}, glass);  // half over the cube

    Image img = Frame();
    Vec2 overCube = ScreenOf(cam, {0.3f, 0, 0});
    Vec2 overSky = ScreenOf(cam, {0.95f, 0.4f, 0});
    EXPECT_TRUE(PixelNear(img, int(overCube.x), int(overCube.y), {255, 128, 128, 255}, 3));
    EXPECT_TRUE(PixelNear(img, int(overSky.x), int(overSky.y), {128, 128, 255, 255}, 3));
}

TEST_F(RenderWindowTest, OverlayQuadsDrawOnTopInOrderWithBlending) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    auto& ui = CurrentUiDrawList();
    ui.quads.push_back({{10, 10, 40, 40}, Color(1, 0, 0, 1), nullptr, {0, 0, 1, 1}});
    ui.quads.push_back({{30, 10, 40, 40}, Color(1, 1, 1, 0.5f), nullptr, {0, 0, 1, 1}});
    auto pic = std::make_shared<Image>(2, 1);
    pic->Set(0, 0, {0, 255, 0, 255});
    pic->Set(1, 0, {255, 255, 0, 255});
    ui.quads.push_back({{100, 200, 40, 20}, Color::White(), pic, {0, 0, 1, 1}});

    Image img = Frame();
    EXPECT_TRUE(PixelNear(img, 20, 30, {255, 0, 0, 255}, 0));      // red alone
    EXPECT_TRUE(PixelNear(img, 40, 30, {255, 128, 128, 255}, 2));  // white 50 % over red
    EXPECT_TRUE(PixelNear(img, 60, 30, {128, 128, 255, 255}, 2));  // white 50 % over blue
    EXPECT_TRUE(PixelNear(img, 103, 210, {0, 255, 0, 255}, 2));    // the image's left pixel
    EXPECT_TRUE(PixelNear(img, 137, 210, {255, 255, 0, 255}, 2));  // its right pixel
    EXPECT_EQ(render->lastFrameStats().uiQuads, 3);
    EXPECT_EQ(render->lastFrameStats().drawCalls, 1);  // solid quads join the picture's call

    // An image changed in place (new version) is uploaded again.
    pic->Set(0, 0, {255, 0, 255, 255});
    ++pic->version;
    img = Frame();
    EXPECT_TRUE(PixelNear(img, 103, 210, {255, 0, 255, 255}, 2));

    // A second picture drawn over the first needs a call of its own, and keeps the order.
    auto other = std::make_shared<Image>(1, 1);
    other->Set(0, 0, {0, 255, 255, 255});
    ui.quads.push_back({{120, 200, 40, 20}, Color::White(), other, {0, 0, 1, 1}});
    img = Frame();
    EXPECT_EQ(render->lastFrameStats().drawCalls, 2);
    EXPECT_TRUE(PixelNear(img, 103, 210, {255, 0, 255, 255}, 2));
    EXPECT_TRUE(PixelNear(img, 130, 210, {0, 255, 255, 255}, 2));
}

TEST_F(RenderWindowTest, ScreenshotIsTheLastFrameWithTheTopRowFirst) {
    AddCamera({0, 0, -5}, {0, 0, 0});
    CurrentUiDrawList().quads.push_back({{0, 0, 20, 20}, Color(1, 0, 0), nullptr, {0, 0, 1, 1}});
    Frame();

    auto path = std::filesystem::temp_directory_path() /
                ("popfill_shot_" + std::to_string(getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(render->SaveScreenshot(path, error)) << error;
    auto png = LoadPngImage(path, error);
    std::filesystem::remove(path);
    ASSERT_TRUE(png) << error;
    EXPECT_EQ(png->width, 200);
    EXPECT_EQ(png->height, 300);
    // LoadPngImage returns rows from the bottom: the red square is bottom-left on screen.
    EXPECT_TRUE(PixelNear(*png, 5, 5, {255, 0, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(*png, 5, 290, kBlue, 0));

    // With the frame retained, the screenshot still works after the swap.
    render->SetRetainLastFrame(true);
    CurrentUiDrawList().quads[0].color = Color(0, 1, 0);
    Frame();  // swaps
    ASSERT_TRUE(render->SaveScreenshot(path, error)) << error;
    png = LoadPngImage(path, error);
    std::filesystem::remove(path);
    ASSERT_TRUE(png) << error;
    EXPECT_TRUE(PixelNear(*png, 5, 5, {0, 255, 0, 255}, 0));

    EXPECT_FALSE(render->SaveScreenshot("/nonexistent-dir/shot.png", error));
    EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos) << error;
}

TEST_F(RenderWindowTest, BrokenMeshIsSkippedWithAMessageAndTheRestIsDrawn) {
    Camera& cam = AddCamera({0, 0, -5}, {0, 0, 0});
    auto bad = std::make_shared<Mesh>();
    bad->name = "broken";
    bad->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    bad->indices = {0, 1, 7};
    auto mat = std::make_shared<Material>(Color(1, 0, 0));
    mat->unlit = true;
    GameObject& go = scene().CreateObject("bad");
    go.AddComponent<MeshRenderer>(bad, mat);
    AddShape(PrimitiveType::cube, {1.5f, 0, 0}, mat);

    std::vector<std::string> lines;
    Logger::SetSink([&](std::string_view l) { lines.emplace_back(l); });
    Image img = Frame();
    Frame();
    Logger::SetSink({});
    int mentions = 0;
    for (const auto& l : lines)
        if (l.find("broken") != std::string::npos) ++mentions;
    EXPECT_EQ(mentions, 1);
    Vec2 cube = ScreenOf(cam, {1.5f, 0, 0});
    EXPECT_TRUE(PixelNear(img, int(cube.x), int(cube.y), {255, 0, 0, 255}, 2));
}

// The programs compiled on another thread while the first scene is built must draw every
// pixel as those compiled on the window's own: each mesh program variant and the overlay.
TEST_F(RenderWindowTest, ProgramsCompiledBesideTheWindowDrawAsThoseCompiledOnIt) {
    AddCamera({0, 1, -5}, {0, 0, 0});
    AddLight({0.3f, -0.6f, 1});
    AddShape(PrimitiveType::cube, {-1.2f, 0.6f, 0}, std::make_shared<Material>(Color(1, 0, 0)));
    auto checker = std::make_shared<Texture2D>(2, 2);
    checker->SetPixel(0, 0, Color(1, 1, 0));
    checker->SetPixel(1, 1, Color(0, 1, 1));
    auto textured = std::make_shared<Material>(Color::White());
    textured->mainTexture = checker;
    AddShape(PrimitiveType::cube, {1.2f, 0.6f, 0}, textured);
    auto edged = std::make_shared<Material>(Color(0, 1, 0));
    edged->edgeShade = {0.2f, 0.8f};
    AddShape(PrimitiveType::cube, {-1.2f, -0.9f, 0}, edged);
    auto edgedTextured = std::make_shared<Material>(*textured);
    edgedTextured->edgeShade = {0.2f, -0.8f};
    AddShape(PrimitiveType::cube, {1.2f, -0.9f, 0}, edgedTextured);
    CurrentUiDrawList().quads.push_back({{10, 10, 60, 30}, Color(1, 1, 1, 0.5f), nullptr});
    Frame();  // the scene's renderers and camera are live from here on
    const int w = window->drawableWidth(), h = window->drawableHeight();

    auto draw = [&](const detail::GlRenderer::Programs* linked) {
        detail::GlRenderer gl;
        gl.SetSamples(0);
        std::string error;
        EXPECT_TRUE(gl.Init(error, linked)) << error;
        RenderStats stats;
        gl.DrawFrame(Camera::main(), w, h, CurrentUiDrawList(), stats, -1);
        Image out;
        gl.ReadPixels(w, h, out);
        return out;
    };
    const Image here = draw(nullptr);
    detail::GlRenderer::Programs programs;
    bool linked = false;
    std::string error;
    auto link = [&] { linked = detail::GlRenderer::LinkPrograms(programs, error); };
    // Where the platform gives no context beside the window, they are taken over all the same.
    if (!window->RunWithSharedContext(link).get()) link();
    ASSERT_TRUE(linked) << error;
    const Image beside = draw(&programs);

    ASSERT_EQ(here.pixels.size(), beside.pixels.size());
    EXPECT_TRUE(here.pixels == beside.pixels);
    // Each shape and the overlay showed: the comparison was of a drawn frame.
    int drawn = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) drawn += here.At(x, y) != kBlue ? 1 : 0;
    EXPECT_GT(drawn, w * h / 10);
    EXPECT_FALSE(PixelNear(here, 40, 25, kBlue, 10)) << "the overlay quad is missing";
}

}  // namespace
