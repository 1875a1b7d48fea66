#pragma once

// Engine-internal: the OpenGL API the window and the renderer call. On the desktop that is
// OpenGL 3.3 core, loaded through libepoxy; in the browser it is OpenGL ES 3.0 (WebGL 2),
// from Emscripten's own headers. The renderer uses only what both have, and the few names
// that differ are bridged here, so its code is the same on both.

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>

/// ES has only the float form; the renderer only ever clears to 1.
inline void glClearDepth(double depth) {
    glClearDepthf(static_cast<GLfloat>(depth));
}
#else
#include <epoxy/gl.h>
#endif

namespace engine::detail {

/// The line every GLSL source starts with: GLSL 3.30 on the desktop; GLSL ES 3.00 in the
/// browser, with the default precisions ES fragment shaders need (high for the positions and
/// colour sums, as the desktop computes them).
#if defined(__EMSCRIPTEN__)
inline constexpr const char* kGlslHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n"
    "precision mediump sampler2D;\n";
#else
inline constexpr const char* kGlslHeader = "#version 330 core\n";
#endif

}  // namespace engine::detail
