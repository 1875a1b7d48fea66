/*
 * Draws a frame per Render call through a GlRenderer, or only keeps a screen size for the camera
 * when there is no window. With a window, the constructor starts linking the shader programs on a
 * shared context, and the first Render collects them and creates the renderer. A failure there is
 * remembered in glFailed_ and error_, and later calls then draw nothing. Finished frames can be
 * read back or saved as a PNG.
 */
#include "engine/window/GlApi.h"

#include "engine/render/RenderSystem.h"

#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Png.h"
#include "engine/time/Time.h"
#include "engine/ui/UiDrawList.h"
#include "engine/window/Window.h"

namespace engine {
namespace detail {

// Result of the background link. The job fills it through a raw pointer, so its fields are read
// only after aheadDone_ has delivered; linked then also tells whether the programs still have to
// be deleted here.
struct LinkedAhead {
    GlRenderer::Programs programs;
    bool linked = false;
    std::string error;
};

}  // namespace detail

RenderSystem::RenderSystem(int width, int height) {
    SetHeadlessScreenSize(width, height);
    Camera::SetScreenSize(headlessW_, headlessH_);
}

RenderSystem::RenderSystem(Window& window, int msaaSamples)
    : window_(&window), wantSamples_(msaaSamples) {
    Camera::SetScreenSize(window.drawableWidth(), window.drawableHeight());
    // Compiling the programs is the largest part of the first frame's GL start (the driver's
    // compiler starts up with the first one); meanwhile this thread builds the scene.
    ahead_ = std::make_unique<detail::LinkedAhead>();
    aheadDone_ = window.RunWithSharedContext([ahead = ahead_.get()] {
        ahead->linked = detail::GlRenderer::LinkPrograms(ahead->programs, ahead->error);
    });
}

RenderSystem::~RenderSystem() {
    // Waits for the job before ahead_ is destroyed, since the job still writes to it. Programs
    // that a renderer took over have linked reset to false and are not deleted twice.
    if (aheadDone_.valid() && aheadDone_.get() && ahead_->linked) {
        window_->MakeCurrent();
        detail::GlRenderer::DeletePrograms(ahead_->programs);  // never taken by a renderer
    }
    if (gl_) {
        window_->MakeCurrent();
        gl_.reset();
    }
}

void RenderSystem::SetHeadlessScreenSize(int width, int height) {
    // A size of zero or less becomes 1, so 0x720 is kept as 1x720.
    headlessW_ = width > 0 ? width : 1;
    headlessH_ = height > 0 ? height : 1;
    if (headless()) Camera::SetScreenSize(headlessW_, headlessH_);
}

int RenderSystem::screenWidth() const {
    return window_ ? window_->drawableWidth() : headlessW_;
}
int RenderSystem::screenHeight() const {
    return window_ ? window_->drawableHeight() : headlessH_;
}

void RenderSystem::BeginFrame() {
    // Read again each frame, so the camera follows a resized window.
    Camera::SetScreenSize(screenWidth(), screenHeight());
}

void RenderSystem::Render() {
    // Comes before the early return, so it also runs headless and after a GL failure.
    director_.Update(Time::deltaTime());
    stats_ = {};
    // Cleared before drawing, so ReadLastFrame cannot hand out a copy of an earlier frame.
    lastFrameRetained_ = false;
    if (headless() || glFailed_) return;

    if (!gl_) {
        // Touching the window's buffers for the first time is much of a software rasteriser's
        // first frame: it starts now, beside the wait for the programs.
        detail::GlRenderer::StartClearingWindow();
        auto gl = std::make_unique<detail::GlRenderer>();
        std::string err;
        // The programs compiled beside the thread, if they were; they fail as they would here.
        const detail::GlRenderer::Programs* linked = nullptr;
        bool aheadFailed = false;
        if (aheadDone_.valid() && aheadDone_.get()) {
            aheadFailed = !ahead_->linked;
            if (aheadFailed) err = ahead_->error;
            if (!aheadFailed) linked = &ahead_->programs;
            ahead_->linked = false;  // the renderer owns them from here, even if it fails
        }
        // A failed background link skips Init and keeps the job's message. With no result from the
        // job, linked is null and Init is called without programs.
        if (aheadFailed || !gl->Init(err, linked)) {
            error_ = err;
            glFailed_ = true;
            Log(err + "; nothing will be drawn");
            return;
        }
        gl->SetSamples(wantSamples_);
        // Stored only after Init has succeeded, so a non-null gl_ means a usable renderer.
        gl_ = std::move(gl);
    }
    const Camera* cam = Camera::main();
    if (cam == nullptr && !warnedNoCamera_) {
        Log("render: the scene has no camera; only the overlay is drawn");
        warnedNoCamera_ = true;
    }
    const int w = window_->drawableWidth(), h = window_->drawableHeight();
    gl_->DrawFrame(cam, w, h, CurrentUiDrawList(), stats_,
                   ignoreBackBufferAge_ ? 0 : window_->BackBufferAge());
    ++framesDrawn_;
    if (retainLastFrame_) {
        // Copies the pixels before the frameDrawn_ callback runs, so the callback can already get
        // them through ReadLastFrame.
        gl_->ReadPixels(w, h, lastFrame_);
        lastFrameRetained_ = true;
    }
    if (frameDrawn_) frameDrawn_();
}

void RenderSystem::RedrawWhole() {
    if (headless() || !gl_) return;
    window_->MakeCurrent();
    // Local statistics keep stats_ at the values of the last Render; the frame count and the
    // callback are left alone too.
    RenderStats stats;
    gl_->DrawFrame(Camera::main(), window_->drawableWidth(), window_->drawableHeight(),
                   CurrentUiDrawList(), stats, -1);
    if (retainLastFrame_) {
        gl_->ReadPixels(window_->drawableWidth(), window_->drawableHeight(), lastFrame_);
        lastFrameRetained_ = true;
    }
}

int RenderSystem::msaaSamples() const {
    return gl_ ? gl_->samples() : 0;
}

bool RenderSystem::ReadLastFrame(Image& out, std::string& error) {
    error.clear();
    if (headless()) {
        error = "render: headless, no frame is drawn";
        return false;
    }
    if (framesDrawn_ == 0 || !gl_) {
        error = glFailed_ ? error_ : "render: no frame has been drawn yet";
        return false;
    }
    // Prefers the copy made right after drawing; otherwise the pixels are read from the window at
    // its present size.
    if (lastFrameRetained_) {
        out = lastFrame_;
        return true;
    }
    window_->MakeCurrent();
    gl_->ReadPixels(window_->drawableWidth(), window_->drawableHeight(), out);
    return true;
}

bool RenderSystem::SaveScreenshot(const std::filesystem::path& file, std::string& error) {
    Image frame;
    if (!ReadLastFrame(frame, error)) {
        error = "screenshot '" + file.string() + "': " + error;
        return false;
    }
    // Saves without alpha, as RGB. SavePng names the file in its own errors, so no prefix is added
    // here.
    return SavePng(frame, file, false, error);
}

}  // namespace engine
