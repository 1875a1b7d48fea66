#include "engine/window/GlApi.h"

#include "engine/window/WindowGl.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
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

namespace {

// The few EGL and GLX entry points and values the age query needs, fetched through SDL so that
// nothing links against a windowing library SDL did not choose.
using EglGetCurrentDisplay = void* (*)();
using EglGetCurrentSurface = void* (*)(std::int32_t readdraw);
using EglQueryString = const char* (*)(void* display, std::int32_t name);
using EglQuerySurface = unsigned (*)(void* display, void* surface, std::int32_t attribute,
                                     std::int32_t* value);
constexpr std::int32_t kEglDraw = 0x3059, kEglExtensions = 0x3055, kEglRenderBuffer = 0x3086,
                       kEglSingleBuffer = 0x3085, kEglBufferAge = 0x313D,
                       kEglLargestPbuffer = 0x3058;
// And those a shared context needs.
using EglGetCurrentContext = void* (*)();
using EglQueryContext = unsigned (*)(void* display, void* context, std::int32_t attribute,
                                     std::int32_t* value);
using EglChooseConfig = unsigned (*)(void* display, const std::int32_t* attributes, void** configs,
                                     std::int32_t size, std::int32_t* count);
using EglBindApi = unsigned (*)(std::uint32_t api);
using EglCreateContext = void* (*)(void* display, void* config, void* share,
                                   const std::int32_t* attributes);
using EglMakeCurrent = unsigned (*)(void* display, void* draw, void* read, void* context);
using EglDestroyContext = unsigned (*)(void* display, void* context);
using EglReleaseThread = unsigned (*)();
constexpr std::int32_t kEglConfigId = 0x3028, kEglNone = 0x3038, kEglMajorVersion = 0x3098,
                       kEglMinorVersion = 0x30FB, kEglProfileMask = 0x30FD,
                       kEglCoreProfileBit = 0x1, kEglContextFlags = 0x30FC,
                       kEglForwardCompatibleBit = 0x2;
constexpr std::uint32_t kEglOpenGlApi = 0x30A2;
using GlxGetCurrentDisplay = void* (*)();
using GlxGetCurrentDrawable = unsigned long (*)();
using GlxQueryExtensionsString = const char* (*)(void* display, int screen);
using GlxQueryDrawable = void (*)(void* display, unsigned long drawable, int attribute,
                                  unsigned* value);
constexpr int kGlxBackBufferAge = 0x20F4;

bool HasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + n, name)) {
        const bool starts = p == list || p[-1] == ' ';
        if (starts && (p[n] == '\0' || p[n] == ' ')) return true;
    }
    return false;
}

template <typename F>
F Proc(const char* name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

int EglAge() {
    static const auto getDisplay = Proc<EglGetCurrentDisplay>("eglGetCurrentDisplay");
    static const auto getSurface = Proc<EglGetCurrentSurface>("eglGetCurrentSurface");
    static const auto queryString = Proc<EglQueryString>("eglQueryString");
    static const auto querySurface = Proc<EglQuerySurface>("eglQuerySurface");
    if (!getDisplay || !getSurface || !queryString || !querySurface) return 0;
    void* display = getDisplay();
    void* surface = getSurface(kEglDraw);
    if (display == nullptr || surface == nullptr) return 0;
    // A pbuffer (SDL's offscreen driver draws into one) has a single colour buffer that a
    // swap leaves alone, so it always holds what was drawn last. Only a pbuffer answers the
    // EGL_LARGEST_PBUFFER query; any other surface leaves the value as it was.
    constexpr std::int32_t kUnanswered = -1;
    std::int32_t value = kUnanswered;
    if (querySurface(display, surface, kEglLargestPbuffer, &value) != 0 && value != kUnanswered)
        return 1;
    value = 0;
    if (querySurface(display, surface, kEglRenderBuffer, &value) != 0 && value == kEglSingleBuffer)
        return 1;
    static const bool hasAge =
        HasExtension(queryString(display, kEglExtensions), "EGL_EXT_buffer_age");
    if (!hasAge) return 0;
    value = 0;
    return querySurface(display, surface, kEglBufferAge, &value) != 0 && value > 0 ? value : 0;
}

int GlxAge() {
    static const auto getDisplay = Proc<GlxGetCurrentDisplay>("glXGetCurrentDisplay");
    static const auto getDrawable = Proc<GlxGetCurrentDrawable>("glXGetCurrentDrawable");
    static const auto queryExtensions = Proc<GlxQueryExtensionsString>("glXQueryExtensionsString");
    static const auto queryDrawable = Proc<GlxQueryDrawable>("glXQueryDrawable");
    if (!getDisplay || !getDrawable || !queryExtensions || !queryDrawable) return 0;
    void* display = getDisplay();
    const unsigned long drawable = getDrawable();
    if (display == nullptr || drawable == 0) return 0;
    // Asking for an attribute the server does not know raises an X error: check first.
    static const bool hasAge = HasExtension(queryExtensions(display, 0), "GLX_EXT_buffer_age");
    if (!hasAge) return 0;
    unsigned value = 0;
    queryDrawable(display, drawable, kGlxBackBufferAge, &value);
    return static_cast<int>(value);
}

/// Whether SDL drives the current context through EGL (else GLX, or nothing known).
bool UsesEgl() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    const std::string name = driver;
    if (name == "x11") return SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE);
    return name == "offscreen" || name == "wayland" || name == "kmsdrm";
}

class EglSharedContext final : public SharedGlContext {
public:
    EglSharedContext(void* display, void* share, void* config)
        : display_(display), share_(share), config_(config) {}

    bool Enter() override {
        if (!bindApi_ || !create_ || !makeCurrent_ || !destroy_ || !release_) return false;
        // The bound API belongs to the thread, and an OpenGL context shares only with another.
        if (bindApi_(kEglOpenGlApi) == 0) return false;
        // As SDL asks for the window's context (SetGlContextAttributes).
        const std::int32_t attributes[] = {kEglMajorVersion, 3,
                                           kEglMinorVersion, 3,
                                           kEglProfileMask,  kEglCoreProfileBit,
                                           kEglContextFlags, kEglForwardCompatibleBit,
                                           kEglNone};
        context_ = create_(display_, config_, share_, attributes);
        if (context_ == nullptr) {
            release_();
            return false;
        }
        if (makeCurrent_(display_, nullptr, nullptr, context_) == 0) {
            destroy_(display_, context_);
            context_ = nullptr;
            release_();
            return false;
        }
        return true;
    }

    void Leave() override {
        makeCurrent_(display_, nullptr, nullptr, nullptr);
        destroy_(display_, context_);
        context_ = nullptr;
        release_();
#if defined(__GLIBC__)
        // The driver's work on this thread left its heap (an arena of its own) full of freed
        // blocks that the allocator keeps: about 8 MB of resident memory for the game's whole
        // run. Handing them back touches no block in use.
        malloc_trim(0);
#endif
    }

private:
    void* display_;
    void* share_;
    void* config_;
    void* context_ = nullptr;
    EglBindApi bindApi_ = Proc<EglBindApi>("eglBindAPI");
    EglCreateContext create_ = Proc<EglCreateContext>("eglCreateContext");
    EglMakeCurrent makeCurrent_ = Proc<EglMakeCurrent>("eglMakeCurrent");
    EglDestroyContext destroy_ = Proc<EglDestroyContext>("eglDestroyContext");
    EglReleaseThread release_ = Proc<EglReleaseThread>("eglReleaseThread");
};

}  // namespace

std::unique_ptr<SharedGlContext> PrepareSharedGlContext() {
    if (!UsesEgl()) return nullptr;
    const auto getDisplay = Proc<EglGetCurrentDisplay>("eglGetCurrentDisplay");
    const auto getContext = Proc<EglGetCurrentContext>("eglGetCurrentContext");
    const auto queryString = Proc<EglQueryString>("eglQueryString");
    const auto queryContext = Proc<EglQueryContext>("eglQueryContext");
    const auto chooseConfig = Proc<EglChooseConfig>("eglChooseConfig");
    if (!getDisplay || !getContext || !queryString || !queryContext || !chooseConfig)
        return nullptr;
    void* display = getDisplay();
    void* context = getContext();
    if (display == nullptr || context == nullptr) return nullptr;
    // Without a surface of its own the other thread's context needs this to be current.
    if (!HasExtension(queryString(display, kEglExtensions), "EGL_KHR_surfaceless_context"))
        return nullptr;
    std::int32_t id = 0;
    if (queryContext(display, context, kEglConfigId, &id) == 0) return nullptr;
    const std::int32_t byId[] = {kEglConfigId, id, kEglNone};
    void* config = nullptr;
    std::int32_t count = 0;
    if (chooseConfig(display, byId, &config, 1, &count) == 0 || count < 1) return nullptr;
    return std::make_unique<EglSharedContext>(display, context, config);
}

int BackBufferAge() {
    // Which window-system interface SDL drives the context through decides which query is
    // safe to call: a GLX lookup hands back a stub for any name, even one it lacks.
    if (UsesEgl()) return EglAge();
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::string(driver) == "x11" ? GlxAge() : 0;
}

}  // namespace engine::detail
