#pragma once

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "engine/scene/EngineSystem.h"
#include "engine/scene/Scene.h"

namespace engine {

/// Builds the objects of one scene (scene 0 is the game's main scene).
using SceneBuilder = std::function<void(Scene&)>;

/// Owns the scene and runs frames in the engine's fixed order. One Engine is current at a
/// time (the last one constructed); SceneManager reaches it. Main thread only.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The current engine, or nullptr.
    static Engine* current();

    Scene& scene() { return *scene_; }

    /// Adds a platform service; hooks run in the order systems were added. Not owned.
    void AddSystem(EngineSystem& system);
    void RemoveSystem(EngineSystem& system);

    void RegisterScene(int index, SceneBuilder builder);
    /// Builds scene `index` at once (start-up). Throws std::runtime_error for an unknown index
    /// or when the builder fails (the message says why).
    void LoadSceneNow(int index);
    /// Rebuilds scene `index` at the end of the current frame.
    void RequestLoadScene(int index);
    /// The index of the scene last built, or -1.
    int loadedSceneIndex() const { return loadedScene_; }

    /// Runs one frame covering `dt` seconds of game time:
    /// input, fixed steps, Start/Update, routines, render, end-of-frame routines, destruction
    /// and a requested scene load, then the systems' EndFrame.
    void Frame(float dt);

    /// Most fixed steps one frame may run; the rest of a long frame's time is dropped.
    int maxFixedStepsPerFrame = 5;

private:
    void Load(int index);

    std::unique_ptr<Scene> scene_;
    std::vector<EngineSystem*> systems_;
    std::map<int, SceneBuilder> builders_;
    std::optional<int> pendingLoad_;
    int loadedScene_ = -1;
    double accumulator_ = 0;
    Engine* previous_ = nullptr;
};

/// Scene loading as game code sees it.
class SceneManager {
public:
    /// Reloads the scene `index` at the end of this frame; class-wide state survives.
    static void LoadScene(int index);
    static int activeSceneIndex();
};

}  // namespace engine
