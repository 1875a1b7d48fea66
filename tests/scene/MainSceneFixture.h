// The real main scene with the engine systems the game runs on (real physics, the UI, the
// headless renderer, scripted input, recording ad and event clients, an in-memory store),
// driven frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

#include "engine/audio/AudioSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/AttributionClient.h"
#include "engine/platform/RecordingAdClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Engine.h"
#include "engine/ui/UiSystem.h"
#include "game/core/EventManager.h"
#include "game/scene/MainScene.h"
#include "game/services/InitChecker.h"
#include "game/services/Services.h"

namespace scenetest {

using game::BuildMainScene;
using game::EventManager;
using game::GameState;
using game::InitChecker;
using game::SceneData;
using game::Services;

class MainSceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerPrefs::Install(&store);
        InitChecker::initFinished = false;
        InitChecker::watched = 0;
        Services::ads = &ads;
        Services::analytics = &analytics;
        Services::attribution = &attribution;
        for (engine::EngineSystem* s : std::initializer_list<engine::EngineSystem*>{
                 &input, &ads, &ui, &physics, &audio, &render})
            engine.AddSystem(*s);
        engine.RegisterScene(0, [this](engine::Scene& s) { BuildScene(s); });
    }
    void TearDown() override {
        engine.scene().Clear();
        Services::ads = nullptr;
        Services::analytics = nullptr;
        Services::attribution = nullptr;
        engine::PlayerPrefs::Install(nullptr);
    }
    /// Builds scene 0: the shipped main scene from the source tree's assets.
    virtual void BuildScene(engine::Scene& s) {
        BuildMainScene(s, SceneData{std::filesystem::path(POPFILL_SOURCE_DIR) / "assets", {}});
    }
    /// Runs `n` frames of 0.02 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02f);
    }
    GameState state() const { return EventManager::ins->currentState; }

    engine::MemoryPrefsStore store;
    engine::ScriptedInputBackend scripted{540, 960};
    engine::InputSystem input{&scripted};
    engine::RecordingAdClient ads;
    engine::RecordingAnalyticsClient analytics;
    engine::RecordingAttributionClient attribution;
    engine::PhysicsWorld physics;
    engine::AudioSystem audio{engine::AudioSystem::Mode::off};
    engine::RenderSystem render{540, 960};
    engine::Engine engine;
    engine::UiSystem ui{engine};
};

}  // namespace scenetest
