#include "engine/window/GlApi.h"

#include "engine/window/WindowGl.h"

#include <SDL.h>

#include <string>

namespace engine::detail {

void SetGlContextAttributes() {
    // WebGL 2 is OpenGL ES 3.0; SDL's Emscripten driver makes it through EGL.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
}

const char* GlContextName() {
    return "WebGL 2 (OpenGL ES 3.0)";
}

std::string CheckGlContext() {
    // The context exists only when the browser gave WebGL 2 (-sMIN_WEBGL_VERSION=2).
    return {};
}

bool ThrottleWithFences() {
    return false;
}

void KeepGlDriverMapped() {}

std::unique_ptr<SharedGlContext> PrepareSharedGlContext() {
    // A WebGL context belongs to its page's canvas and thread.
    return nullptr;
}

int BackBufferAge() {
    // The page's drawing buffer is cleared after each frame it shows (no preserveDrawingBuffer).
    return 0;
}

}  // namespace engine::detail
