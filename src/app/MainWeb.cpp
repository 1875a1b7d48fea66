// The game in the browser: main() of the Emscripten build. The page gives no command line,
// and nothing may block, so the window loop of App.cpp becomes one call per animation frame
// (emscripten_set_main_loop_arg), and main() returns while the game goes on. The runtime is
// never torn down: a page is closed, not exited.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/FramePacer.h"
#include "app/GameRuntime.h"
#include "engine/i18n/Translate.h"
#include "engine/input/SdlInputBackend.h"
#include "engine/log/Log.h"
#include "engine/platform/BrowserVibrationBackend.h"
#include "engine/platform/JsonlAnalyticsClient.h"
#include "engine/platform/JsonlAttributionClient.h"
#include "engine/platform/LocalAdClient.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "engine/time/Random.h"
#include "engine/window/Window.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/scene/MainScene.h"

namespace {

// Where scripts/web packs assets/ (--preload-file assets@/assets), and the data folder that
// web/pre.js mounts on IndexedDB and reads back before main() runs.
const std::filesystem::path kAssets = "/assets";
const std::filesystem::path kDataDir = "/data";
// The compiled catalogues, packed from the build's locale/ folder.
const std::filesystem::path kLocaleDir = "/locale";

// Tells the page that the game is up: its first frame is on the canvas and takes input.
// clang-format off
EM_JS(void, PopfillSignalReady, (), {
    if (typeof document !== "undefined" && document.body) document.body.dataset.popfill = "ready";
});
// clang-format on

// Writes the data folder out to IndexedDB (web/pre.js coalesces the calls).
// clang-format off
EM_JS(void, PopfillSyncData, (), { Module["popfillSyncData"](); });

// Browsers start an AudioContext suspended until the page is touched or clicked. Emscripten's
// OpenAL resumes its contexts on a mouse press, key or touch start, but a mobile browser
// counts only the end of a touch (or a click) as the gesture that may start sound, so every
// context is also resumed on those; until then OpenAL plays into a stopped clock, silently.
EM_JS(void, PopfillInstallAudioUnlock, (), {
    var resume = function() {
        if (typeof AL === "undefined" || !AL.contexts) return;
        for (var id in AL.contexts) {
            var context = AL.contexts[id];
            if (context && context.audioCtx && context.audioCtx.state === "suspended")
                context.audioCtx.resume();
        }
    };
    ["pointerup", "touchend", "mouseup", "click", "keydown"].forEach(function(type) {
        document.addEventListener(type, resume, {capture: true, passive: true});
    });
});
// clang-format on

// The GL renderer under WebGL ("" when the browser does not tell): WebGL itself names only
// the browser ("WebKit WebGL").
// clang-format off
EM_JS(int, PopfillUnmaskedRenderer, (char* out, int size), {
    var name = "";
    try {
        var info = GLctx.getExtension("WEBGL_debug_renderer_info");
        if (info) name = String(GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL) || "");
    } catch (e) {
    }
    stringToUTF8(name, out, size);
    return lengthBytesUTF8(name);
});
// clang-format on

/// Multisampling as the desktop chooses it: none on a software rasteriser (Chromium's
/// SwiftShader, Mesa's llvmpipe), where it would cost more than it shows; otherwise the
/// renderer's own choice.
int MsaaSamples() {
    char buffer[256] = {};
    PopfillUnmaskedRenderer(buffer, sizeof buffer);
    const std::string renderer = buffer;
    if (!renderer.empty()) engine::Log("window: the browser draws with " + renderer);
    for (const char* software : {"SwiftShader", "llvmpipe", "softpipe", "Software"})
        if (renderer.find(software) != std::string::npos) return 0;
    return engine::RenderSystem::kAutoMsaa;
}

// A store write reaches IndexedDB at once; a write elsewhere in the data folder (analytics,
// attribution, the log) goes with the next one, when the page is hidden, or at this interval.
constexpr double kIdleSyncSeconds = 5.0;

engine::LocalAdSettings AdSettings() {
    engine::LocalAdSettings s;
    s.drawToUiDrawList = false;  // the runtime draws the ad's screen over the UI
    return s;
}

double NowSeconds() {
    return emscripten_get_now() / 1000.0;
}

/// Everything the running game holds; made once by main() and kept for the life of the page.
struct WebGame {
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::SqlitePrefsStore> store;
    engine::SdlInputBackend input;
    std::unique_ptr<engine::LocalAdClient> ads;
    engine::BrowserVibrationBackend vibration;
    engine::JsonlAnalyticsClient analytics{kDataDir};
    engine::JsonlAttributionClient attribution{kDataDir};
    std::unique_ptr<app::GameRuntime> runtime;
    app::FramePacer pacer;
    bool hidden = false;
    bool ready = false;
    std::uint64_t storeWrites = 0;
    double lastSync = 0;

    void ApplyPause(const app::FramePacer::Step& step) {
        if (step.pausedNow || step.resumedNow) {
            runtime->audio().SetMuted(pacer.paused());
            runtime->audio().SetPaused(pacer.paused());
        }
        // As on the desktop: a player coming back finds a level in play on the pause screen.
        if (step.pausedNow) runtime->engine().SetPaused(true);
    }

    void Frame() {
        window->PollEvents([this](const SDL_Event& e) { input.HandleEvent(e); });
        if (window->drawableWidth() != lastWidth || window->drawableHeight() != lastHeight) {
            // A resize, a rotation or a new devicePixelRatio (the page zoomed or moved to
            // another screen): SDL has resized the canvas' drawing buffer to match.
            lastWidth = window->drawableWidth();
            lastHeight = window->drawableHeight();
            input.SetScreenSize(lastWidth, lastHeight);
            input.SetPixelScale(window->pixelScale().x, window->pixelScale().y);
        }
        // Only a hidden page pauses (visibilitychange); a page that is shown but has lost
        // focus to another window goes on, as a video would.
        const app::FramePacer::Step step = pacer.Next(!hidden, NowSeconds());
        ApplyPause(step);
        if (!step.runFrame) return;
        runtime->Frame(step.dt);
        window->SwapBuffers();
        if (!ready) {
            // The page keeps its loading screen over the canvas until this.
            ready = true;
            PopfillSignalReady();
            std::cout << "popfill: ready" << std::endl;
            engine::Log("page: the first frame is drawn");
        }
        const double now = NowSeconds();
        if (store->writeCount() != storeWrites || now - lastSync >= kIdleSyncSeconds) {
            storeWrites = store->writeCount();
            lastSync = now;
            PopfillSyncData();
        }
    }

    /// SDL reports visibilitychange as the window being hidden or shown. Animation frames
    /// stop in a hidden page, so the pause must happen here, when the event arrives, and not
    /// in a frame that would only come once the page is back.
    static int WatchVisibility(void* self, SDL_Event* e) {
        auto& game = *static_cast<WebGame*>(self);
        if (e->type != SDL_WINDOWEVENT) return 0;
        if (e->window.event == SDL_WINDOWEVENT_HIDDEN && !game.hidden) {
            game.hidden = true;
            game.ApplyPause(game.pacer.Next(false, NowSeconds()));
        } else if (e->window.event == SDL_WINDOWEVENT_SHOWN) {
            game.hidden = false;  // the next frame resumes
        }
        return 0;
    }

    int lastWidth = 0, lastHeight = 0;
};

void RunFrame(void* game) {
    static_cast<WebGame*>(game)->Frame();
}

/// The options a page passes as the program's arguments (Module.arguments; web/pre.js makes
/// them from the address, index.html?level=3&seed=7&nosound, when the page gives none),
/// checked as on the command line. Those that mean nothing in a page (a data folder, a
/// headless run, ...) are parsed and left unused. A bad one is logged and every one ignored.
app::Options PageOptions(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    app::ParseResult parsed = app::ParseCommandLine(args);
    if (!parsed.ok()) {
        engine::Log("page: ignoring the page's options: " + parsed.error);
        return {};
    }
    return parsed.options;
}

/// Opens the window, the store and the runtime and builds the first scene. Nothing, after
/// logging why, when the game cannot start.
WebGame* Start(const app::Options& page) {
    engine::Log("popfill " POPFILL_VERSION " starting in the browser; data folder " +
                kDataDir.string());
    // The browser names its language in LANG (Emscripten makes it from navigator.language,
    // "de_DE.UTF-8"); a page's --lang comes first, as on the command line.
    const engine::LanguageSetup language = engine::SetUpLanguage(kLocaleDir, page.language);
    engine::Log("i18n: texts in " + (language.language.empty() ? "English" : language.language) +
                " (" + language.asked + ")" +
                (language.problem.empty() ? "" : "; not as asked: " + language.problem));
    engine::Random::InitState(page.seed ? *page.seed : std::random_device{}());
    game::EncryptedPlayerPrefs::SetKeySource(kAssets / "config" / "store_keys.json");

    // Touch arrives as touch only: without these SDL would also make a mouse press of each
    // finger (and a finger of each mouse press), and the game would see every tap twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    auto game = std::make_unique<WebGame>();
    engine::WindowOptions wo;
    // The page's CSS sizes the canvas (100vw × 100vh); SDL takes that size, and with highDpi
    // draws at devicePixelRatio times it. This is only the size before the first layout.
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) == EMSCRIPTEN_RESULT_SUCCESS &&
        cssW >= 1 && cssH >= 1) {
        wo.width = static_cast<int>(cssW);
        wo.height = static_cast<int>(cssH);
    }
    std::string error;
    game->window = engine::Window::Create(wo, error);
    if (game->window == nullptr) {
        std::cerr << "popfill: cannot open the canvas: " << error << "\n";
        engine::Log("cannot open the canvas: " + error);
        return nullptr;
    }
    engine::Log("window: " + game->window->glDescription() + ", " +
                std::to_string(game->window->drawableWidth()) + "x" +
                std::to_string(game->window->drawableHeight()) + " pixels");
    game->store = std::make_unique<engine::SqlitePrefsStore>(kDataDir / "prefs.sqlite3");
    game->lastWidth = game->window->drawableWidth();
    game->lastHeight = game->window->drawableHeight();
    game->input.SetScreenSize(game->lastWidth, game->lastHeight);
    game->input.SetPixelScale(game->window->pixelScale().x, game->window->pixelScale().y);

    app::GameRuntimeOptions options;
    options.window = game->window.get();
    options.msaaSamples = MsaaSamples();
    options.audio =
        page.nosound ? engine::AudioSystem::Mode::off : engine::AudioSystem::Mode::device;
    game->ads = std::make_unique<engine::LocalAdClient>(
        engine::ParseAdMode(page.ads).value_or(engine::AdMode::local), AdSettings());
    game->runtime = std::make_unique<app::GameRuntime>(
        app::GameClients{game->input, *game->ads, game->analytics, game->attribution,
                         game->vibration, *game->store},
        game::MainSceneBuilder({kAssets, page.level, page.dev}), options);
    PopfillInstallAudioUnlock();
    try {
        game->runtime->LoadFirstScene();
    } catch (const std::exception& e) {
        std::cerr << "popfill: " << e.what() << "\n";
        engine::Log(std::string("start-up failed: ") + e.what());
        return nullptr;
    }
    SDL_AddEventWatch(&WebGame::WatchVisibility, game.get());
    // The store may have been created or moved aside at open: keep that too.
    PopfillSyncData();
    game->lastSync = NowSeconds();
    return game.release();
}

}  // namespace

int main(int argc, char** argv) {
    engine::Logger::SetFile(kDataDir / "popfill.log");
    WebGame* game = Start(PageOptions(argc, argv));
    if (game == nullptr) return 1;
    // fps 0: one frame per animation frame of the browser, which follows the display and
    // stops while the page is hidden. main() returns at once; the loop goes on.
    emscripten_set_main_loop_arg(&RunFrame, game, 0, false);
    return 0;
}
