#pragma once

#include <memory>

#include "app/AdOverlaySystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/InputBackend.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AdClient.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/AttributionClient.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/HapticsBackend.h"
#include "engine/platform/LocalAdClient.h"
#include "engine/platform/RecordingAdClient.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiSystem.h"

namespace engine {
class Window;
}

namespace app {

/// The clients the game talks to, chosen by whoever runs it: the real ones in the app,
/// recording ones in tests and benchmarks. None is owned; each must outlive the runtime.
struct GameClients {
    engine::InputBackend& input;
    engine::AdClient& ads;
    engine::AnalyticsClient& analytics;
    engine::AttributionClient& attribution;
    engine::HapticsBackend& haptics;
    engine::PrefsStore& store;
};

struct GameRuntimeOptions {
    /// Draw into this window (its GL context current on this thread; it must outlive the
    /// runtime). Null: the headless renderer on a kHeadlessWidth × kHeadlessHeight screen.
    engine::Window* window = nullptr;
    engine::AudioSystem::Mode audio = engine::AudioSystem::Mode::off;
    /// An audio system made beforehand (the app opens the device while the window opens),
    /// used instead of one of mode `audio`. Not owned; it must outlive the runtime.
    engine::AudioSystem* madeAudio = nullptr;
    /// Samples per pixel of the window's renderer (RenderSystem's msaaSamples): by default
    /// chosen from the GL renderer's name, which a browser hides behind its own.
    int msaaSamples = engine::RenderSystem::kAutoMsaa;
};

/// The game as it runs: the engine with its systems in the game's frame order, the service
/// pointers the game code reads, and scene 0. The app, the scene tests and the benchmarks all
/// run the game through this one set-up, so a test sees every system the player's game has.
///
/// Frame order: input first; the ad client next, as it may swallow the pointer while an ad is
/// up; the UI; physics steps; audio; haptics; the ad client's screen over the UI; the renderer
/// draws; last, the store commits what the frame changed.
///
/// Construction installs the store in engine::PlayerPrefs and sets game::Services and
/// game::VibrationController::haptics; destruction clears the scene, removes them again and
/// flushes the store one last time. One runtime at a time; main thread only.
class GameRuntime {
public:
    /// The screen headless runs pretend to have: the default portrait window.
    static constexpr int kHeadlessWidth = 540;
    static constexpr int kHeadlessHeight = 960;

    /// `mainScene` builds scene 0 (normally game::MainSceneBuilder). When `clients.ads` is a
    /// LocalAdClient its screen is drawn over the UI, so it should not draw into the UI list
    /// itself (LocalAdSettings::drawToUiDrawList false).
    GameRuntime(const GameClients& clients, engine::SceneBuilder mainScene,
                const GameRuntimeOptions& options = {});
    ~GameRuntime();
    GameRuntime(const GameRuntime&) = delete;
    GameRuntime& operator=(const GameRuntime&) = delete;

    /// Builds scene 0. Throws std::runtime_error saying why when it cannot be built.
    void LoadFirstScene();
    /// Runs one frame covering `dt` seconds of game time.
    void Frame(float dt);

    engine::Engine& engine() { return engine_; }
    engine::Scene& scene() { return engine_.scene(); }
    engine::RenderSystem& render() { return *render_; }
    engine::AudioSystem& audio() { return audio_; }
    engine::Haptics& haptics() { return haptics_; }

private:
    /// Commits the store's changes once per frame that changed something.
    class StoreSystem : public engine::EngineSystem {
    public:
        explicit StoreSystem(engine::PrefsStore& store) : store_(store) {}
        void EndFrame() override { store_.Flush(); }

    private:
        engine::PrefsStore& store_;
    };

    GameClients clients_;
    // What the ad overlay draws when the ad client has no screen of its own: nothing.
    engine::AdOverlay noAdScreen_;
    std::unique_ptr<engine::AudioSystem> ownAudio_;  // unless one was made beforehand
    engine::AudioSystem& audio_;
    engine::InputSystem input_;
    AdOverlaySystem adOverlay_;
    std::unique_ptr<engine::RenderSystem> render_;
    engine::PhysicsWorld physics_;
    StoreSystem storeSystem_;
    engine::Haptics haptics_;
    engine::Engine engine_;
    engine::UiSystem ui_;
};

/// The clients tests and benchmarks run the game with: scripted input on the headless screen,
/// recording ad, analytics, attribution and rumble clients, and an in-memory store.
struct RecordingClients {
    engine::MemoryPrefsStore store;
    engine::ScriptedInputBackend input{GameRuntime::kHeadlessWidth, GameRuntime::kHeadlessHeight};
    engine::RecordingAdClient ads;
    engine::RecordingAnalyticsClient analytics;
    engine::RecordingAttributionClient attribution;
    engine::RecordingHapticsBackend haptics;

    GameClients clients() { return {input, ads, analytics, attribution, haptics, store}; }
};

}  // namespace app
