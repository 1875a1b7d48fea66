// Frame-time report of the real window: the engine's renderer drawing 1,024 instanced cubes
// and a few overlay quads at 1080 × 1920, beside a bare OpenGL baseline that draws the same
// cubes with hand-written instancing, in the same run and the same window. Also the time
// from process start to the first frame shown.
//
//   bench_render                 frame report, then the start-up measurement
//   bench_render --frames 600    frames per round (3 rounds, engine and baseline alternate)
//   bench_render --startup-only  only the start-up measurement
//   bench_render --msaa 4        samples per pixel (default: chosen by machine, as the game)
//
// Without a display it uses SDL's offscreen driver. Swaps do not wait for the display, and
// every frame ends with glFinish so the GPU's (or llvmpipe's) work is inside the figure.
#include <epoxy/gl.h>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UiDrawList.h"
#include "engine/window/Window.h"

// Handed to posix_spawn in StartupReport, so that each child inherits this process's environment,
// including an SDL_VIDEODRIVER value set by PreferOffscreenWithoutDisplay.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace engine;

// The engine scene, the baseline's offset buffer and its instance count all derive from this.
// FrameReport also picks grid children up to index 63 * 16 = 1008, so a side below 32 would leave
// that lookup without enough cubes.
constexpr int kGrid = 32;  // 32 × 32 = 1,024 cubes
constexpr float kSpacing = 1.1f;
const Vec3 kCameraPos{0, 30, -22};

// Converts to fractional milliseconds. The double representation keeps the sub-millisecond part
// that an integer duration would cut off.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Maps a cube index to its place row by row, with the column from the remainder and the row from
// the quotient, centred on the origin. Index 0 gives x = z = (0 - 15.5) * 1.1 = -17.05, and index
// 33 gives column 1, row 1, so -15.95 for both. BuildScene and Baseline::Init both use it, which
// keeps the two pictures identical.
Vec3 CubePosition(int i) {
    float x = (static_cast<float>(i % kGrid) - (kGrid - 1) * 0.5f) * kSpacing;
    float z = (static_cast<float>(i / kGrid) - (kGrid - 1) * 0.5f) * kSpacing;
    return {x, 0, z};
}

// Acts only when no driver was chosen and neither an X11 nor a Wayland display is announced. It
// has to run before a window is created, because SDL reads the variable when its video part
// starts.
void PreferOffscreenWithoutDisplay() {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

/// The scene both runs show: a camera above and behind the grid, a light, 1,024 cubes with
/// one material, and four overlay quads.
void BuildScene(Scene& scene) {
    GameObject& camGo = scene.CreateObject("Main Camera");
    camGo.tag = "MainCamera";
    camGo.transform().SetPosition(kCameraPos);
    camGo.transform().LookAt({0, 0, 0});
    Camera& cam = camGo.AddComponent<Camera>();
    // Baseline::Draw repeats this colour in glClearColor. Change both together or the two pictures
    // differ.
    cam.backgroundColor = Color(0.55f, 0.75f, 0.95f);
    GameObject& light = scene.CreateObject("Light");
    light.transform().SetEulerAngles({50, -30, 0});
    light.AddComponent<Light>().intensity = 0.8f;

    // One material and one mesh are shared by all the cubes, rather than one of each per cube. The
    // colour is repeated as uColor in Baseline::Draw.
    auto mat = std::make_shared<Material>(Color(0.95f, 0.55f, 0.3f), "Cube");
    MeshPtr cube = GetPrimitiveMesh(PrimitiveType::cube);
    // FrameReport finds this object by the name "Grid" and picks its children by index, so the
    // name and the creation order of the cubes both matter.
    Transform& grid = scene.CreateObject("Grid").transform();
    for (int i = 0; i < kGrid * kGrid; ++i) {
        GameObject& go = scene.CreateObject("Cube", &grid);
        go.transform().SetLocalPosition(CubePosition(i));
        go.AddComponent<MeshRenderer>(cube, mat);
    }
}

// Replaces the content of the current draw list with two plain quads and two textured ones. The
// list keeps them from frame to frame, so one call is enough until someone clears it.
void FillOverlay(int w, int h) {
    auto& ui = CurrentUiDrawList();
    ui.Clear();
    auto pic = std::make_shared<Image>(64, 64);
    // The largest value is 63 * 4 = 252, so the gradient fits in a byte without wrapping.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pic->Set(x, y, {std::uint8_t(x * 4), std::uint8_t(y * 4), 200, 255});
    float fw = static_cast<float>(w), fh = static_cast<float>(h);
    ui.quads.push_back({{0, fh - 160, fw, 160}, Color(1, 1, 1, 0.6f), nullptr, {0, 0, 1, 1}});
    ui.quads.push_back({{40, fh - 130, 100, 100}, Color::White(), pic, {0, 0, 1, 1}});
    ui.quads.push_back(
        {{fw * 0.2f, 60, fw * 0.6f, 140}, Color(0.2f, 0.8f, 0.3f, 0.9f), nullptr, {0, 0, 1, 1}});
    // Sits 20 units inside the previous quad on every side. With w = 1080 the outer one starts at
    // x = 216 and is 648 wide, and this one starts at 236 and is 608 wide.
    ui.quads.push_back(
        {{fw * 0.2f + 20, 80, fw * 0.6f - 40, 100}, Color::White(), pic, {0, 0, 1, 1}});
}

// ---------------------------------------------------------------------------------------
// The baseline: the same cubes drawn with plain OpenGL, one static instance buffer, one
// instanced call, the same kind of lighting.

const char* kBaseVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec3 aOffset;
uniform mat4 uViewProj;
out vec3 vNormal;
void main() {
    vNormal = aNormal;
    gl_Position = uViewProj * vec4(aPos + aOffset, 1.0);
}
)";
// The light term is wrapped past the edge: a face turned straight to the light gets d = 1, one at
// right angles still gets 0.25 / 1.25 = 0.2, and d reaches 0 where the dot product is -0.25.
// uLightDir points the way the light travels, hence the minus sign. Brightness runs from 0.45 to
// 1.25 times the colour, so the clamp is needed at the bright end.
const char* kBaseFs = R"(#version 330 core
in vec3 vNormal;
uniform vec3 uLightDir;
uniform vec3 uColor;
out vec4 fragColor;
void main() {
    float d = max((dot(normalize(vNormal), -uLightDir) + 0.25) / 1.25, 0.0);
    fragColor = vec4(clamp(uColor * (0.45 + 0.8 * d), 0.0, 1.0), 1.0);
}
)";

// Owns its GL objects: Init once, Draw only after Init returned true, and the destructor frees
// them. All three need the window's GL context to be current.
struct Baseline {
    // Zero means "not created". The glDelete calls ignore zero names, so the destructor also works
    // after an Init that stopped half way.
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0, inst = 0;
    // fbo stays 0 when there is at most one sample per pixel. Draw then renders straight into the
    // window's framebuffer and skips the resolve.
    GLuint fbo = 0, rb[2] = {0, 0};  // the same multisampled target the engine draws into
    int samples = 0;
    GLsizei indexCount = 0;
    GLint viewProj = -1, lightDir = -1, color = -1;
    float vp[16];
    Vec3 light;

    // Builds everything Draw needs from the engine's own cube mesh, camera matrix and light
    // direction. Returns false on an incomplete framebuffer, a shader that does not compile or a
    // pending GL error.
    bool Init(const Mesh& cube, const Mat4& viewProjection, Vec3 lightDirection, int w, int h,
              int msaa) {
        samples = msaa;
        if (samples > 1) {
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(2, rb);
            glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      rb[1]);
            // This also catches a sample count the driver refused, because the renderbuffers then
            // have no storage and the framebuffer cannot be complete.
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        // Returns 0 on failure, which is never the name of a real shader.
        auto compile = [](GLenum kind, const char* src) {
            GLuint s = glCreateShader(kind);
            glShaderSource(s, 1, &src, nullptr);
            glCompileShader(s);
            GLint ok = 0;
            glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
            return ok ? s : 0u;
        };
        GLuint vs = compile(GL_VERTEX_SHADER, kBaseVs), fs = compile(GL_FRAGMENT_SHADER, kBaseFs);
        if (vs == 0 || fs == 0) return false;
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        // Deleting an attached shader only marks it. It lives on until the program that holds it
        // is deleted, so nothing else has to remember these names.
        glDeleteShader(vs);
        glDeleteShader(fs);
        viewProj = glGetUniformLocation(program, "uViewProj");
        lightDir = glGetUniformLocation(program, "uLightDir");
        color = glGetUniformLocation(program, "uColor");

        // Position and normal are interleaved as six floats per vertex. That gives the 24-byte
        // stride and the normal's offset of 12 used below. The mesh must have a normal for each
        // position.
        std::vector<float> verts;
        for (std::size_t i = 0; i < cube.positions.size(); ++i) {
            const Vec3 &p = cube.positions[i], &n = cube.normals[i];
            verts.insert(verts.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        std::vector<float> offsets;
        for (int i = 0; i < kGrid * kGrid; ++i) {
            Vec3 p = CubePosition(i);
            offsets.insert(offsets.end(), {p.x, p.y, p.z});
        }
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * 4), verts.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
        glGenBuffers(1, &inst);
        glBindBuffer(GL_ARRAY_BUFFER, inst);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(offsets.size() * 4), offsets.data(),
                     GL_STATIC_DRAW);
        // Location 3 must match aOffset in kBaseVs, and the 12-byte stride is one tightly packed
        // vec3.
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        // Advances the offset once per instance instead of once per vertex, so that cube i reads
        // entry i of the buffer.
        glVertexAttribDivisor(3, 1);
        glGenBuffers(1, &ibo);
        // The index buffer binding is stored in the vertex array object, so it has to be made
        // while vao is bound. That is why Draw binds only vao before its indexed call.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        // Four bytes per index, matching GL_UNSIGNED_INT in Draw.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(cube.indices.size() * 4),
                     cube.indices.data(), GL_STATIC_DRAW);
        indexCount = GLsizei(cube.indices.size());
        glBindVertexArray(0);
        // Copied once, so the baseline does not follow a camera that moves later. Draw uploads it
        // without transposing, which means GL reads it as column-major.
        std::memcpy(vp, viewProjection.m, sizeof vp);
        light = lightDirection;
        // GL keeps an error flag until it is read, so this one check covers the calls above,
        // including uniform lookups on a program that failed to link. It would also report an
        // error left by GL calls made before Init.
        return glGetError() == GL_NO_ERROR;
    }

    // Sets every piece of state it relies on each time, because engine frames run between baseline
    // frames in the same context and may leave other values behind.
    void Draw(int w, int h) const {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, w, h);
        // Must come before glClear, which respects the depth mask: with writes off, the old depth
        // values would stay and hide the new cubes.
        glDepthMask(GL_TRUE);
        glClearColor(0.55f, 0.75f, 0.95f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Clockwise triangles count as front faces, so together with GL_BACK the counter-clockwise
        // ones are dropped. This has to agree with the mesh's winding under the engine's
        // view-projection matrix.
        glFrontFace(GL_CW);
        glDisable(GL_BLEND);
        glUseProgram(program);
        glUniformMatrix4fv(viewProj, 1, GL_FALSE, vp);
        glUniform3f(lightDir, light.x, light.y, light.z);
        glUniform3f(color, 0.95f, 0.55f, 0.3f);
        glBindVertexArray(vao);
        glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, kGrid * kGrid);
        glBindVertexArray(0);
        // Resolves the samples into the window's framebuffer. Source and destination rectangles
        // must be the same size for a multisampled blit. Framebuffer 0 is left bound for the swap.
        if (fbo != 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
    }

    ~Baseline() {
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteBuffers(1, &inst);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(2, rb);
    }
};

using bench::Summarise;
using Summary = bench::Spread;

void PrintRow(const char* name, const Summary& s) {
    std::printf("  %-34s median %7.3f ms   p99 %7.3f ms   %8.1f fps\n", name, s.median, s.p99,
                s.fps());
}

// main sets it before either report runs. A negative value is printed as "by machine", and
// StartupReport passes the number on to its children as text.
int gMsaa = RenderSystem::kAutoMsaa;  // --msaa N

// Times four cases in one window: the baseline, the engine without overlay, with overlay, and with
// overlay plus moving cubes. Returns 1 only if the window or the baseline cannot be set up; slow
// figures do not make it fail.
int FrameReport(int framesPerRound, int rounds) {
    WindowOptions options;
    options.width = 1080;
    options.height = 1920;
    options.vsync = false;
    options.resizable = false;
    std::string error;
    auto window = Window::Create(options, error);
    if (!window) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    // The real drawable size, which can differ from the size asked for. The baseline's target, its
    // viewport and the overlay all use it, so both paths fill the same number of pixels.
    const int w = window->drawableWidth(), h = window->drawableHeight();

    double baseBest = 0, engineBest = 0;
    {
        // Everything in this block is destroyed before window, so GL objects are released while
        // their context still exists.
        RenderSystem render(*window, gMsaa);
        Engine eng;
        eng.AddSystem(render);
        BuildScene(eng.scene());
        FillOverlay(w, h);

        eng.Frame(1.0f / 60.0f);  // starts the renderer: its sample count is known after
        std::printf("window %dx%d, %s video driver, %s, MSAA %dx, vsync %s\n", w, h,
                    window->videoDriver().c_str(), window->glDescription().c_str(),
                    render.msaaSamples(), window->vsync() ? "on" : "off");
        Camera* cam = Camera::main();
        Baseline base;
        if (!base.Init(*GetPrimitiveMesh(PrimitiveType::cube), cam->viewProjectionMatrix(),
                       Light::main()->direction(), w, h, render.msaaSamples())) {
            std::fprintf(stderr, "bench_render: the baseline could not start\n");
            return 1;
        }
        // Moving cubes: every frame 64 cubes bob, as popping cubes do in play.
        std::vector<Transform*> movers;
        Transform& grid = eng.scene().Find("Grid")->transform();
        // Takes children 0, 16, 32 and so on up to 1008. With 32 cubes in a row these are columns
        // 0 and 16 of each row, spread over the whole grid.
        for (int i = 0; i < 64; ++i) movers.push_back(&grid.GetChild(i * 16));

        std::vector<double> baseMs, bareMs, engineMs, movingMs;
        // Runs one frame and returns its milliseconds. The swap and glFinish are inside the timed
        // span, so the figure covers finished drawing and not just queued commands.
        auto timeFrame = [&](auto&& draw) {
            auto t0 = Clock::now();
            draw();
            window->SwapBuffers();
            glFinish();
            return Ms(Clock::now() - t0);
        };
        // Warm up both paths (shader compiles, first uploads).
        for (int i = 0; i < 30; ++i) {
            timeFrame([&] { base.Draw(w, h); });
            timeFrame([&] { eng.Frame(1.0f / 60.0f); });
        }
        // Read while the last engine frame had both cubes and overlay, so drawCalls minus batches
        // in the report is the overlay's share.
        RenderStats stats = render.lastFrameStats();
        // A copy, not a reference, because each block clears the live list and then restores it
        // from here.
        const std::vector<UiQuad> overlay = CurrentUiDrawList().quads;
        // Small alternating blocks, so that all paths see the same machine load.
        constexpr int kBlock = 10;
        // With 600 frames and 3 rounds this is 1800 / 10 = 180 blocks, giving 1800 samples each
        // for the baseline and the overlay case, and 900 each for the two half-length cases.
        const int blocks = std::max(1, framesPerRound * rounds / kBlock);
        for (int r = 0; r < blocks; ++r) {
            for (int i = 0; i < kBlock; ++i) baseMs.push_back(timeFrame([&] { base.Draw(w, h); }));
            CurrentUiDrawList().Clear();
            for (int i = 0; i < kBlock / 2; ++i)
                bareMs.push_back(timeFrame([&] { eng.Frame(1.0f / 60.0f); }));
            CurrentUiDrawList().quads = overlay;
            for (int i = 0; i < kBlock; ++i)
                engineMs.push_back(timeFrame([&] { eng.Frame(1.0f / 60.0f); }));
            for (int i = 0; i < kBlock / 2; ++i) {
                movingMs.push_back(timeFrame([&] {
                    // Time moves by 0.05 per frame inside a block; block 2, frame 3 gives 23 *
                    // 0.05 = 1.15. Adding k shifts each cube's phase, so they bob between -0.5 and
                    // 0.5 out of step.
                    float t = static_cast<float>(r * kBlock + i) * 0.05f;
                    for (std::size_t k = 0; k < movers.size(); ++k) {
                        // The position updates are inside the timed lambda on purpose of
                        // measurement: this row includes the cost of changing the transforms as
                        // well as drawing them.
                        Vec3 p = movers[k]->localPosition();
                        movers[k]->SetLocalPosition({p.x, 0.5f * std::sin(t + k), p.z});
                    }
                    eng.Frame(1.0f / 60.0f);
                }));
            }
        }
        Summary b = Summarise(baseMs), c = Summarise(bareMs), e = Summarise(engineMs),
                m = Summarise(movingMs);
        // The frame count shown is the baseline's; the cubes-only and moving cases have half as
        // many.
        std::printf(
            "frame time, %zu frames (alternating blocks), scene: %d cubes in %d call(s), "
            "overlay: %d quads in %d call(s)\n",
            baseMs.size(), stats.instances, stats.batches, stats.uiQuads,
            stats.drawCalls - stats.batches);
        PrintRow("baseline (raw GL, cubes only)", b);
        PrintRow("engine, cubes only", c);
        PrintRow("engine, cubes + overlay", e);
        PrintRow("engine, + 64 cubes moving/frame", m);
        // Ratios of frame rates, so higher is better for the engine: 450 fps against a baseline of
        // 500 prints 90.0 %.
        std::printf(
            "  engine with overlay / baseline fps: %.1f %% (target >= 90 %%); "
            "same picture (cubes only): %.1f %%\n",
            100.0 * e.fps() / b.fps(), 100.0 * c.fps() / b.fps());
        baseBest = b.fps();
        engineBest = e.fps();
    }
    (void)baseBest;
    (void)engineBest;
    return 0;  // a report for people to compare, never a pass/fail
}

/// The child of the start-up measurement: window, renderer, scene, one frame shown.
int StartupChild() {
    // This clock starts inside the child, so the breakdown leaves out process creation and
    // loading. The parent's total, timed from before the spawn, includes them.
    auto t0 = Clock::now();
    WindowOptions options;  // what the game opens: 540 × 960, vsync on
    std::string error;
    auto window = Window::Create(options, error);
    if (!window) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    auto tWindow = Clock::now();
    {
        RenderSystem render(*window, gMsaa);
        Engine eng;
        eng.AddSystem(render);
        BuildScene(eng.scene());
        FillOverlay(window->drawableWidth(), window->drawableHeight());
        auto tScene = Clock::now();
        // The first Frame also starts the renderer, so the "frame" figure holds that work as well
        // as the drawing.
        eng.Frame(1.0f / 60.0f);
        window->SwapBuffers();
        glFinish();
        auto tShown = Clock::now();
        std::printf("shown window=%.1f scene=%.1f frame=%.1f\n", Ms(tWindow - t0),
                    Ms(tScene - tWindow), Ms(tShown - tScene));
        // Standard output is a pipe here and therefore fully buffered. Without the flush the line
        // would leave only at exit, and the parent's time would include tearing down the scene and
        // renderer.
        std::fflush(stdout);
    }
    return 0;
}

// Starts a fresh process for each run, one after another, and times it until its "shown" line
// arrives. A single failed run ends the report with 1. runs must be at least 1, since the median
// and worst figures read from totals.
int StartupReport(const char* self, int runs) {
    std::vector<double> totals;
    std::string lastBreakdown;
    for (int r = 0; r < runs; ++r) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, and it closes the read end,
        // which only the parent uses.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char arg0[] = "bench_render";
        char arg1[] = "--startup-child";
        std::string samples = std::to_string(gMsaa);
        char arg2[] = "--msaa";
        // The order matters: main enters StartupChild as soon as it meets --startup-child, so
        // --msaa and its value must come first or they would not be read.
        char* argv[] = {arg0, arg2, samples.data(), arg1, nullptr};
        pid_t pid = 0;
        auto t0 = Clock::now();
        // posix_spawn returns the error number itself, which is why rc, not errno, goes to
        // strerror.
        int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its own write end, or the read loop below would never see end of
        // file and would hang.
        close(fds[1]);
        if (rc != 0) {
            std::fprintf(stderr, "bench_render: cannot start %s: %s\n", self, std::strerror(rc));
            close(fds[0]);
            return 1;
        }
        std::string line;
        char buf[256];
        ssize_t n;
        double shownAt = -1;
        // Output may arrive in pieces, so it is collected, and the time is taken once, when the
        // first newline is in. Reading goes on to end of file, which comes when the child has
        // closed its end.
        while ((n = read(fds[0], buf, sizeof buf)) > 0) {
            line.append(buf, static_cast<std::size_t>(n));
            if (shownAt < 0 && line.find('\n') != std::string::npos)
                shownAt = Ms(Clock::now() - t0);
        }
        close(fds[0]);
        int status = 0;
        // Collects the child's exit status so that no zombie is left, and ensures that one run has
        // ended before the next begins.
        waitpid(pid, &status, 0);
        // shownAt is still negative if the child ended without printing a full line. A child that
        // printed but then crashed or returned an error is rejected too.
        if (shownAt < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_render: the start-up run failed\n");
            return 1;
        }
        totals.push_back(shownAt);
        lastBreakdown = line.substr(0, line.find('\n'));
    }
    // Sorted so that the middle entry is the median and the last is the worst; with 7 runs the
    // median is index 3.
    std::sort(totals.begin(), totals.end());
    std::printf(
        "process start to first frame shown (540x960, vsync on, MSAA %s, %d cubes), "
        "%d runs:\n",
        gMsaa < 0 ? "by machine" : (std::to_string(gMsaa) + "x").c_str(), kGrid * kGrid, runs);
    std::printf("  median %.1f ms, worst %.1f ms (target <= 250 ms); last run, ms: %s\n",
                totals[totals.size() / 2], totals.back(), lastBreakdown.c_str());
    return 0;
}

}  // namespace

// Options are handled from left to right. An unknown option, or --frames or --msaa without a
// value, prints the usage and returns 2.
int main(int argc, char** argv) {
    PreferOffscreenWithoutDisplay();
    int frames = 600;
    bool startupOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--startup-child") return StartupChild();
        if (a == "--startup-only")
            startupOnly = true;
        else if (a == "--frames" && i + 1 < argc)
            frames = std::max(10, std::atoi(argv[++i]));
        else if (a == "--msaa" && i + 1 < argc)
            gMsaa = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: bench_render [--frames N] [--msaa SAMPLES] [--startup-only]\n");
            return 2;
        }
    }
    if (!startupOnly) {
        int rc = FrameReport(frames, 3);
        if (rc != 0) return rc;
    }
    // On Linux this path names the running executable, so the spawn does not depend on the working
    // directory or on how the program was called. FrameReport's window is already gone, so it does
    // not compete with the children.
    return StartupReport("/proc/self/exe", 7);
}
