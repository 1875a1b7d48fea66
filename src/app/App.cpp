#include "app/App.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <system_error>

#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/DesktopWindow.h"
#include "app/FramePacer.h"
#include "app/FrameReport.h"
#include "app/GameRuntime.h"
#include "app/SceneDump.h"
#include "app/WindowMemory.h"
#include "app/WindowPlacement.h"
#include "engine/i18n/Translate.h"
#include "engine/input/Replay.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/input/SdlInputBackend.h"
#include "engine/log/Log.h"
#include "engine/platform/JsonlAnalyticsClient.h"
#include "engine/platform/JsonlAttributionClient.h"
#include "engine/platform/LocalAdClient.h"
#include "engine/platform/SdlRumbleBackend.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "engine/time/Random.h"
#include "engine/time/Time.h"
#include "engine/render/Png.h"
#include "engine/window/Window.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/scene/MainScene.h"
#include "game/ui/UiArt.h"

namespace app {
namespace {

std::atomic<bool> stopRequested{false};

extern "C" void OnSignal(int) {
    stopRequested = true;
}

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe.parent_path();
}

void StartControllers() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) != 0)
        engine::Log(std::string("no game controllers: ") + SDL_GetError());
}

/// Everything one run of the game needs, torn down in reverse order of declaration:
/// the scene goes first, then the systems, then the window.
struct Session {
    const Options& options;
    std::unique_ptr<engine::Window> window;
    std::optional<engine::Replay> replay;
    std::future<std::unique_ptr<engine::AudioSystem>> audio;  // opening beside the window
    std::future<void> art;  // the screens' pictures, drawn beside the window
    int status = 0;
    WindowOpening opening{};  // where the window opened, and what the command line chose

    int Run(const std::filesystem::path& assets, const std::filesystem::path& dataDir,
            engine::PrefsStore& store) {
        engine::ScriptedInputBackend scripted(GameRuntime::kHeadlessWidth,
                                              GameRuntime::kHeadlessHeight);
        std::unique_ptr<engine::SdlInputBackend> sdlInput;
        engine::InputBackend* backend = &scripted;
        if (replay) scripted.SetReplay(std::move(*replay));
        if (window != nullptr) {
            scripted.SetScreenSize(window->drawableWidth(), window->drawableHeight());
            if (!options.replay) {
                sdlInput = std::make_unique<engine::SdlInputBackend>();
                sdlInput->SetScreenSize(window->drawableWidth(), window->drawableHeight());
                sdlInput->SetPixelScale(window->pixelScale().x, window->pixelScale().y);
                backend = sdlInput.get();
            }
        }

        auto adMode = engine::ParseAdMode(options.ads).value_or(engine::AdMode::local);
        engine::LocalAdSettings adSettings;
        adSettings.drawToUiDrawList = false;  // the runtime draws its screen over the UI
        engine::LocalAdClient ads(adMode, adSettings);
        engine::SdlRumbleBackend rumble([&]() {
            return sdlInput ? sdlInput->controllers() : std::vector<SDL_GameController*>{};
        });
        engine::JsonlAnalyticsClient analytics(dataDir);
        engine::JsonlAttributionClient attribution(dataDir);

        // Declared before the runtime, which uses it until it goes.
        const std::unique_ptr<engine::AudioSystem> sound = audio.get();
        GameRuntimeOptions runtimeOptions;
        runtimeOptions.window = window.get();
        runtimeOptions.madeAudio = sound.get();
        GameRuntime runtime({*backend, ads, analytics, attribution, rumble, store},
                            game::MainSceneBuilder({assets, options.level, options.dev}),
                            runtimeOptions);
        if (options.screenshot) runtime.render().SetRetainLastFrame(true);
        try {
            art.get();
            runtime.LoadFirstScene();
        } catch (const std::exception& e) {
            std::cerr << "popfill: " << e.what() << "\n";
            engine::Log(std::string("start-up failed: ") + e.what());
            return 1;
        }

        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        if (window != nullptr) {
            RunWindow(runtime, sdlInput.get(), scripted, store);
        } else {
            for (std::int64_t frame = 0; !stopRequested; ++frame) {
                if (options.frames && frame >= *options.frames) break;
                runtime.Frame(engine::Time::fixedDeltaTime);
            }
        }
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);

        std::string error;
        if (options.dumpScene && !WriteSceneDump(runtime.scene(), *options.dumpScene, error)) {
            std::cerr << "popfill: " << error << "\n";
            status = 1;
        }
        if (options.screenshot && !runtime.render().SaveScreenshot(*options.screenshot, error)) {
            std::cerr << "popfill: " << error << "\n";
            status = 1;
        }
        return status;
    }

    /// The window loop: real frame times (capped), and the engine's own pause while the window
    /// is in the background: no frames, so no game time, and the sound muted.
    void RunWindow(GameRuntime& runtime, engine::SdlInputBackend* sdlInput,
                   engine::ScriptedInputBackend& scripted, engine::PrefsStore& store) {
        DesktopWindow desktop(*window, store, opening);
        auto forward = [&](const SDL_Event& e) {
            if (desktop.HandleEvent(e)) return;  // the window's own keys are not the game's
            if (sdlInput != nullptr) sdlInput->HandleEvent(e);
        };
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        FramePacer pacer;
        const double refreshRate = window->refreshRate();
        const std::unique_ptr<FrameReport> report = FrameReport::FromEnvironment();
        bool controllersStarted = false;
        for (std::int64_t frame = 0; !stopRequested;) {
            engine::WindowEvents ev =
                window->focused() ? window->PollEvents(forward) : window->WaitEvents(100, forward);
            if (ev.quit || window->quitRequested()) break;
            desktop.Tick();
            if (ev.resized || desktop.TakeSizeChange()) {
                int w = window->drawableWidth(), h = window->drawableHeight();
                scripted.SetScreenSize(w, h);
                if (sdlInput != nullptr) {
                    sdlInput->SetScreenSize(w, h);
                    sdlInput->SetPixelScale(window->pixelScale().x, window->pixelScale().y);
                }
            }
            FramePacer::Step step = pacer.Next(
                window->focused(), static_cast<double>(SDL_GetPerformanceCounter()) / frequency);
            if (step.pausedNow || step.resumedNow) {
                runtime.audio().SetMuted(pacer.paused());
                runtime.audio().SetPaused(pacer.paused());
            }
            // A player coming back finds the level on the pause screen, not already running;
            // in any other state the game lets go of the pause in its first frame.
            if (step.pausedNow) runtime.engine().SetPaused(true);
            if (!step.runFrame) continue;
            // --fixed-step: the window plays like a headless run, one fixed step per frame, so a
            // replay gives the same picture on every machine.
            const float dt = options.fixedStep ? engine::Time::fixedDeltaTime : step.dt;
            runtime.Frame(dt);
            window->SwapBuffers();
            if (report) report->FrameShown(*window, HoldInProgress());
            if (!controllersStarted) {
                // Not before the first frame: it would only hold it up by a few ms. Controllers
                // already plugged in arrive as device-added events of the next poll.
                controllersStarted = true;
                StartControllers();
            }
            if (options.frames && ++frame >= *options.frames) break;
            if (report) continue;  // measuring what frames cost: no cap
            // One frame per refresh at most. A swap that waits for the display already keeps
            // that pace; the margin keeps this sleep from ever making it miss a refresh.
            const double period = (window->vsync() ? 0.95 : 1.0) / refreshRate;
            const double sleep = pacer.SleepAfterFrame(
                static_cast<double>(SDL_GetPerformanceCounter()) / frequency, period);
            if (sleep >= 0.001) SDL_Delay(static_cast<Uint32>(sleep * 1000.0));
        }
        desktop.Save();  // the runtime flushes the store as it goes
        std::string error;
        if (report && !report->Write(error)) engine::Log(error);
    }
};

}  // namespace

std::filesystem::path FindAssetsDir() {
    if (const char* env = std::getenv("POPFILL_ASSETS"); env != nullptr && *env != '\0') return env;
    const std::filesystem::path exe = ExecutableDir();
    std::error_code ec;
    if (!exe.empty()) {
        // An install moved as a whole (another --prefix, a package unpacked elsewhere), then
        // the build tree's link to the source data.
        for (auto candidate : {exe / POPFILL_DATA_DIR_FROM_BINDIR, exe / "assets"}) {
            if (std::filesystem::is_regular_file(candidate / "pictures" / "index.json", ec))
                return candidate.lexically_normal();
        }
    }
    return POPFILL_DATA_DIR;
}

std::filesystem::path FindLocaleDir() {
    const std::filesystem::path exe = ExecutableDir();
    if (!exe.empty()) {
        for (auto candidate : {exe / POPFILL_LOCALE_DIR_FROM_BINDIR, exe / "locale"}) {
            std::error_code ec;
            for (std::filesystem::directory_iterator it(candidate, ec), end; !ec && it != end;
                 it.increment(ec)) {
                const auto catalogue =
                    it->path() / "LC_MESSAGES" / (std::string(engine::kTextDomain) + ".mo");
                std::error_code fileError;
                if (std::filesystem::is_regular_file(catalogue, fileError))
                    return candidate.lexically_normal();
            }
        }
    }
    return POPFILL_LOCALE_DIR;
}

int Run(const std::vector<std::string>& args) {
    ParseResult parsed = ParseCommandLine(args);
    if (!parsed.ok()) {
        std::cerr << "popfill: " << parsed.error
                  << "\nTry 'popfill --help' for more information.\n";
        return 2;
    }
    const Options& options = parsed.options;
    // Before any text is shown, so that --help, too, comes in the player's language.
    const engine::LanguageSetup language = engine::SetUpLanguage(FindLocaleDir(), options.language);
    if (options.help) {
        std::cout << HelpText();
        return 0;
    }
    if (options.version) {
        std::cout << VersionText();
        return 0;
    }

    Session session{options, nullptr, std::nullopt, {}, {}};
    std::string error;
    if (options.replay) {
        session.replay = engine::LoadReplay(*options.replay, error);
        if (!session.replay) {
            std::cerr << "popfill: " << error << "\n";
            return 2;
        }
    }

    std::optional<DataFolder> data = ResolveDataFolder(options.dataDir, error);
    if (!data) {
        std::cerr << "popfill: " << error << "\n";
        return 1;
    }
    const std::filesystem::path& dataDir = data->path;
    engine::Logger::SetFile(dataDir / "popfill.log");
    engine::Log("popfill " POPFILL_VERSION " starting; data folder " + dataDir.string());
    for (const std::string& note : data->notes) engine::Log(note);
    engine::Log("i18n: texts in " + (language.language.empty() ? "English" : language.language) +
                " (" + language.asked + ")" +
                (language.problem.empty() ? "" : "; not as asked: " + language.problem));

    std::uint32_t seed = options.seed ? *options.seed : std::random_device{}();
    engine::Random::InitState(seed);

    const std::filesystem::path assets = FindAssetsDir();
    game::EncryptedPlayerPrefs::SetKeySource(assets / "config" / "store_keys.json");

    // Neither needs the store or the window, which take most of the time to the first frame:
    // the sound device (10-15 ms, most of it finding there is none) and the screens' pictures
    // (about 10 ms) get ready on threads of their own meanwhile.
    const engine::AudioSystem::Mode audioMode = options.nosound ? engine::AudioSystem::Mode::off
                                                : options.headless
                                                    ? engine::AudioSystem::Mode::loopback
                                                    : engine::AudioSystem::Mode::device;
    session.audio = std::async(std::launch::async, [audioMode] {
        return std::make_unique<engine::AudioSystem>(audioMode);
    });
    session.art = std::async(std::launch::async, game::art::DrawSceneArt);

    // Opened before the window, which opens where the player left it; on a thread of its own
    // while the GL driver, the larger part of the window's cost, loads.
    std::optional<engine::SqlitePrefsStore> store;
    std::future<void> storeOpened = std::async(
        std::launch::async, [&store, &dataDir] { store.emplace(dataDir / "prefs.sqlite3"); });
    if (!options.headless) {
        // Video first, for the displays' bounds; SDL_Quit at the end takes this start back.
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        engine::Window::LoadGlDriver();
    }
    storeOpened.get();
    if (!options.headless) {
        session.opening = PlanWindowOpening(options, RecallWindow(*store), UsableDisplayBounds());
        engine::WindowOptions wo;
        session.opening.ApplyTo(wo);
        session.window = engine::Window::Create(wo, error);
        if (session.window == nullptr) {
            std::cerr << "popfill: cannot open the window: " << error
                      << "\n(--headless runs without one)\n";
            engine::Log("cannot open the window: " + error);
            SDL_Quit();
            return 1;
        }
        {
            std::string iconError;
            if (auto icon = engine::LoadPngImage(assets / "pictures" / "00_heart.png", iconError))
                session.window->SetIcon(*icon, 4);
            else
                engine::Log("no window icon: " + iconError);
        }
    }

    const int status = session.Run(assets, dataDir, *store);
    store.reset();
    session.window.reset();
    SDL_Quit();
    engine::Log("popfill stopped");
    engine::Logger::CloseFile();
    return status;
}

}  // namespace app
