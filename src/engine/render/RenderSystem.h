#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "engine/image/Image.h"
#include "engine/render/VirtualCamera.h"
#include "engine/scene/EngineSystem.h"

namespace engine {

class Window;
namespace detail {
class GlRenderer;
struct LinkedAhead;
}  // namespace detail

/// What the last Render() drew.
struct RenderStats {
    // The figures describe the frame as shown, as if drawn whole (see `partial`).
    int drawCalls = 0;  // GL draw calls (scene and UI)
    int batches = 0;    // opaque (mesh, material) groups, one instanced call each
    int instances = 0;  // renderers drawn
    int uiQuads = 0;
    bool drawn = false;    // false in headless mode or when the renderer could not start
    bool partial = false;  // only what changed was drawn; the other pixels are an earlier frame's
};

/// The engine's renderer, added with engine.AddSystem(). Each frame, in the Render step:
/// the CameraDirector moves the main camera to the winning virtual camera; then, with a
/// window, the frame is drawn: clear to Camera::main()'s background colour, every live
/// MeshRenderer lit by Light::main() and RenderSettings::ambientLight, opaque ones instanced
/// (one draw call per mesh and material), transparent ones after them far to near, then
/// CurrentUiDrawList() on top. The caller shows the frame with Window::SwapBuffers().
///
/// Only what changed is drawn again when the window says its back buffer still holds a recent
/// frame (Window::BackBufferAge): the screen boxes of the renderers and overlay quads that
/// differ from the frames since, every pixel in them exactly as a whole frame draws it; a
/// moved camera or light redraws everything. When the window cannot tell, a still scene and
/// the overlay's first still quads are copied in from a kept layer instead of drawn again.
///
/// Headless (no window): nothing is drawn and no GL is touched; cameras, virtual cameras,
/// materials and textures work the same. Main thread only.
class RenderSystem : public EngineSystem {
public:
    /// Headless renderer; the screen size is `width` × `height` pixels.
    explicit RenderSystem(int width = 540, int height = 960);
    /// Multisampling chosen by the machine: 4 samples per pixel on a GPU, none on a software
    /// rasteriser (llvmpipe and the like), where it would cost more than it shows.
    static constexpr int kAutoMsaa = -1;

    /// Draws into `window`, whose GL context must be current on this thread. The window must
    /// outlive this system. GPU resources are made on the first frame; the shader programs are
    /// compiled from here on, beside the thread, where the window allows that. `msaaSamples` > 1
    /// draws with that many samples per pixel (anti-aliased edges), lowered to what the GPU
    /// allows, or none when it refuses; 0 or 1 draws without; kAutoMsaa decides by machine.
    explicit RenderSystem(Window& window, int msaaSamples = kAutoMsaa);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    bool headless() const { return window_ == nullptr; }
    /// Screen size in headless mode (pixels); ignored with a window.
    void SetHeadlessScreenSize(int width, int height);
    int screenWidth() const;
    int screenHeight() const;

    /// Sets the cameras' screen size (the window's drawable size, or the headless size).
    void BeginFrame() override;
    void Render() override;

    /// Samples per pixel the last frame was drawn with (0: no multisampling, or headless).
    int msaaSamples() const;

    CameraDirector& cameraDirector() { return director_; }
    const RenderStats& lastFrameStats() const { return stats_; }
    /// Why drawing stopped (the GL backend failed to start), or empty.
    const std::string& lastError() const { return error_; }

    /// Keeps a CPU copy of every frame drawn, so that SaveScreenshot works also after the
    /// frame was swapped (for example when the player closes the window). Costs one read back
    /// of the drawable per frame; off by default.
    void SetRetainLastFrame(bool retain) { retainLastFrame_ = retain; }

    /// Draws the last frame again, every pixel of it, from the scene and overlay as they are
    /// now (no time passes, no camera moves), leaving what later frames reuse alone. For
    /// checks that a frame drawn from what changed matches it drawn whole (call it from the
    /// frame-drawn hook, while the scene is as it was drawn); the game never needs it.
    void RedrawWhole();
    /// Called right after each frame is drawn, before any other system runs on (null: none).
    void SetFrameDrawnHook(std::function<void()> hook) { frameDrawn_ = std::move(hook); }
    /// Draws as if the window could not say what its back buffer holds, so a still scene is
    /// copied in from the kept layer instead. For checks of that path.
    void SetIgnoreBackBufferAge(bool ignore) { ignoreBackBufferAge_ = ignore; }

    /// The last frame drawn, rows from the bottom. Without SetRetainLastFrame call it after
    /// Engine::Frame() and before Window::SwapBuffers(). False (and `error`) in headless mode
    /// or before any frame was drawn.
    bool ReadLastFrame(Image& out, std::string& error);
    /// Writes the last frame drawn as a PNG file (RGB, rows top-down); see ReadLastFrame for
    /// when to call it. False and `error` (naming the file) on failure.
    bool SaveScreenshot(const std::filesystem::path& file, std::string& error);

private:
    Window* window_ = nullptr;
    std::unique_ptr<detail::GlRenderer> gl_;
    // The programs compiled on another thread until the first frame takes them.
    std::unique_ptr<detail::LinkedAhead> ahead_;
    std::future<bool> aheadDone_;
    CameraDirector director_;
    RenderStats stats_;
    std::string error_;
    Image lastFrame_;
    int headlessW_ = 540, headlessH_ = 960;
    int wantSamples_ = 0;
    std::uint64_t framesDrawn_ = 0;
    bool glFailed_ = false;
    bool retainLastFrame_ = false;
    bool lastFrameRetained_ = false;
    bool warnedNoCamera_ = false;
    bool ignoreBackBufferAge_ = false;
    std::function<void()> frameDrawn_;
};

}  // namespace engine
