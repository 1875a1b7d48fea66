#pragma once

// Engine-internal: what the window does differently for the desktop's OpenGL 3.3 core
// context (WindowGlDesktop.cpp) and the browser's OpenGL ES 3.0 / WebGL 2 one
// (WindowGlWeb.cpp). The build compiles the one for its target.

#include <memory>
#include <string>

namespace engine::detail {

/// Sets SDL's GL attributes for the kind and version of context this target needs, after
/// they were reset and before the window is made (the surface format is the same on both).
void SetGlContextAttributes();
/// The context asked for, for messages ("OpenGL 3.3 core").
const char* GlContextName();
/// Empty when the current context can run the renderer; otherwise why not.
std::string CheckGlContext();
/// Whether SwapBuffers bounds the frames in flight with a fence per frame. The browser
/// presents a frame when the script returns to it and allows no blocking wait, so there the
/// page's own frame loop is the bound.
bool ThrottleWithFences();
/// How many frames ago the content of the current context's back buffer was drawn: 1 when it
/// still holds the last frame (a single-buffered surface, or a swap chain that says so), N
/// for the frame N swaps back, 0 when the platform cannot tell (its content is then unknown).
/// Ask after the swap and before drawing.
int BackBufferAge();
/// Called once the context is made (see WindowGlDesktop.cpp: sanitizer builds only).
void KeepGlDriverMapped();

/// A context in the current one's share group, for one other thread, current there without a
/// surface. Only where SDL drives GL through EGL and the driver draws without a surface.
class SharedGlContext {
public:
    virtual ~SharedGlContext() = default;
    /// On the thread that uses it: makes the context and makes it current there.
    virtual bool Enter() = 0;
    /// On the same thread, after Enter succeeded: releases the context and destroys it.
    virtual void Leave() = 0;
};
/// Takes what a shared context needs from the context current on this thread; null where
/// there can be none.
std::unique_ptr<SharedGlContext> PrepareSharedGlContext();

}  // namespace engine::detail
