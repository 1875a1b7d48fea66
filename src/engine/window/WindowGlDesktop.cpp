#include "engine/window/GlApi.h"

#include "engine/window/WindowGl.h"

#include <SDL.h>

#include <string>
#include <vector>

#if defined(POPFILL_SANITIZED)
#include <dlfcn.h>
#include <link.h>
#endif

namespace engine::detail {

void SetGlContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
}

const char* GlContextName() {
    return "OpenGL 3.3 core";
}

std::string CheckGlContext() {
    if (epoxy_gl_version() >= 33) return {};
    const GLubyte* renderer = glGetString(GL_RENDERER);
    return "the OpenGL context is version " + std::to_string(epoxy_gl_version()) +
           ", 3.3 or later is needed (" +
           (renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "?") + ")";
}

bool ThrottleWithFences() {
    return true;
}

// Sanitizer builds only. SDL loads the GL driver for the context and unloads it when video
// shuts down (SDL_Quit). The driver holds a few blocks for its whole life through its own
// globals; once it is unmapped, the exit-time leak check finds them with no owner and no frame
// it can name, and fails every windowed run. Keeping the libraries loaded now (the driver
// among them) mapped until exit leaves those blocks reachable; a leak of the game's own code
// is still found, and a real one inside the driver now names the driver's frames.
void KeepGlDriverMapped() {
#if defined(POPFILL_SANITIZED)
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    for (const std::string& name : loaded) {
        // RTLD_NOLOAD: only marks what is already there; the extra reference is dropped at once.
        if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    }
#endif
}

}  // namespace engine::detail
