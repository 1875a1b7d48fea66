// The real main scene run the way the game runs it (app::GameRuntime: every engine system in
// the game's frame order, the headless renderer) with scripted input, recording ad, event and
// rumble clients and an in-memory store, driven frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "app/GameRuntime.h"
#include "game/core/DevMode.h"
#include "game/core/EventManager.h"
#include "game/scene/MainScene.h"
#include "game/services/InitChecker.h"
#include "game/services/Services.h"
#include "game/ui/FirstTimeHints.h"

namespace scenetest {

using game::BuildMainScene;
using game::EventManager;
using game::GameState;
using game::InitChecker;
using game::SceneData;
using game::Services;

class MainSceneFixture : public ::testing::Test {
protected:
    MainSceneFixture()
        : runtime(recording.clients(), [this](engine::Scene& s) { BuildScene(s); }) {}

    void SetUp() override {
        InitChecker::initFinished = false;
        InitChecker::watched = 0;
        // A player who has met every enemy: the first-time cards, which take the first tap of
        // a level, stay away unless a test asks for them.
        game::FirstTimeHints::MarkEnemyCardsSeen();
    }
    /// The scene goes while the test's own hooks are still in place; the runtime removes the
    /// services and the store when the fixture goes.
    void TearDown() override {
        engine.scene().Clear();
        game::DevMode::SetEnabled(false);
    }
    /// Builds scene 0: the shipped main scene from the source tree's assets, with the
    /// developer controls when `devMode` is set.
    virtual void BuildScene(engine::Scene& s) {
        BuildMainScene(
            s, SceneData{std::filesystem::path(POPFILL_SOURCE_DIR) / "assets", {}, devMode});
    }
    /// Runs `n` frames of 0.02 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime.Frame(0.02f);
    }
    GameState state() const { return EventManager::ins->currentState; }

    bool devMode = false;  // as --dev
    app::RecordingClients recording;
    app::GameRuntime runtime;
    engine::Engine& engine = runtime.engine();
    engine::MemoryPrefsStore& store = recording.store;
    engine::ScriptedInputBackend& scripted = recording.input;
    engine::RecordingAdClient& ads = recording.ads;
    engine::RecordingAnalyticsClient& analytics = recording.analytics;
    engine::RecordingAttributionClient& attribution = recording.attribution;
    engine::RecordingHapticsBackend& rumble = recording.haptics;
};

}  // namespace scenetest
