#pragma once

// Engine-internal: what the window does differently for the desktop's OpenGL 3.3 core
// context (WindowGlDesktop.cpp) and the browser's OpenGL ES 3.0 / WebGL 2 one
// (WindowGlWeb.cpp). The build compiles the one for its target.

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
/// Called once the context is made (see WindowGlDesktop.cpp: sanitizer builds only).
void KeepGlDriverMapped();

}  // namespace engine::detail
