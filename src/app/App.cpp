#include "app/App.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <random>
#include <system_error>

#include "app/CommandLine.h"
#include "app/SceneDump.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Replay.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "engine/scene/Engine.h"
#include "engine/time/Random.h"
#include "engine/time/Time.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/scene/MainScene.h"

namespace app {
namespace {

std::atomic<bool> stopRequested{false};

extern "C" void OnSignal(int) { stopRequested = true; }

/// Commits the store's changes once per frame that changed something.
class StoreSystem : public engine::EngineSystem {
public:
    void EndFrame() override { engine::PlayerPrefs::Flush(); }
};

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : exe.parent_path();
}

bool ResolveDataDir(const Options& options, std::filesystem::path& out, std::string& error) {
    if (options.dataDir) {
        out = *options.dataDir;
    } else {
        char* pref = SDL_GetPrefPath("popfill", "popfill");
        if (pref == nullptr) {
            error = std::string("cannot find the user data folder: ") + SDL_GetError() +
                    " (use --data-dir DIR)";
            return false;
        }
        out = pref;
        SDL_free(pref);
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec || !std::filesystem::is_directory(out)) {
        error = "cannot use data folder " + out.string() + ": " +
                (ec ? ec.message() : std::string("not a folder"));
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path FindAssetsDir() {
    if (const char* env = std::getenv("POPFILL_ASSETS"); env != nullptr && *env != '\0') return env;
    std::filesystem::path exe = ExecutableDir();
    std::error_code ec;
    for (auto candidate : {exe / "assets", exe / ".." / "share" / "popfill" / "assets"}) {
        if (!exe.empty() && std::filesystem::is_directory(candidate, ec)) return candidate;
    }
    return POPFILL_ASSETS_DIR;
}

int Run(const std::vector<std::string>& args) {
    ParseResult parsed = ParseCommandLine(args);
    if (!parsed.ok()) {
        std::cerr << "popfill: " << parsed.error << "\nTry 'popfill --help' for more information.\n";
        return 2;
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::cout << HelpText();
        return 0;
    }
    if (options.version) {
        std::cout << "popfill " << POPFILL_VERSION << "\n";
        return 0;
    }

    std::string error;
    std::optional<engine::Replay> replay;
    if (options.replay) {
        replay = engine::LoadReplay(*options.replay, error);
        if (!replay) {
            std::cerr << "popfill: " << error << "\n";
            return 2;
        }
    }

    std::filesystem::path dataDir;
    if (!ResolveDataDir(options, dataDir, error)) {
        std::cerr << "popfill: " << error << "\n";
        return 1;
    }
    engine::Logger::SetFile(dataDir / "popfill.log");
    engine::Log("popfill " POPFILL_VERSION " starting; data folder " + dataDir.string());

    std::uint32_t seed = options.seed ? *options.seed : std::random_device{}();
    engine::Random::InitState(seed);

    const std::filesystem::path assets = FindAssetsDir();
    game::EncryptedPlayerPrefs::SetKeySource(assets / "config" / "store_keys.json");

    int status = 0;
    {
        engine::SqlitePrefsStore store(dataDir / "prefs.sqlite3");
        engine::PlayerPrefs::Install(&store);
        {
            // Headless runs mix sound in memory so timing matches a real device.
            engine::AudioSystem audio(options.nosound   ? engine::AudioSystem::Mode::off
                                      : options.headless ? engine::AudioSystem::Mode::loopback
                                                         : engine::AudioSystem::Mode::device);
            engine::ScriptedInputBackend scripted;
            if (replay) scripted.SetReplay(std::move(*replay));
            engine::InputSystem input(&scripted);

            engine::Engine engine;
            StoreSystem storeSystem;
            engine.AddSystem(input);
            engine.AddSystem(audio);
            engine.AddSystem(storeSystem);
            game::SceneData data{assets};
            engine.RegisterScene(0, [data](engine::Scene& s) { game::BuildMainScene(s, data); });
            try {
                engine.LoadSceneNow(0);
            } catch (const std::exception& e) {
                std::cerr << "popfill: " << e.what() << "\n";
                engine::Log(std::string("start-up failed: ") + e.what());
                status = 1;
            }

            if (status == 0) {
                if (!options.headless)
                    engine::Log("no window in this build yet; running without one (Ctrl+C stops)");
                std::signal(SIGINT, OnSignal);
                std::signal(SIGTERM, OnSignal);
                for (std::int64_t frame = 0; !stopRequested; ++frame) {
                    if (options.frames && frame >= *options.frames) break;
                    engine.Frame(engine::Time::fixedDeltaTime);
                }
                std::signal(SIGINT, SIG_DFL);
                std::signal(SIGTERM, SIG_DFL);
                if (options.dumpScene && !WriteSceneDump(engine.scene(), *options.dumpScene, error)) {
                    std::cerr << "popfill: " << error << "\n";
                    status = 1;
                }
            }
            engine.scene().Clear();
            engine.RemoveSystem(storeSystem);
            engine.RemoveSystem(audio);
            engine.RemoveSystem(input);
        }
        engine::PlayerPrefs::Flush();
        engine::PlayerPrefs::Install(nullptr);
    }
    engine::Log("popfill stopped");
    engine::Logger::CloseFile();
    return status;
}

}  // namespace app
