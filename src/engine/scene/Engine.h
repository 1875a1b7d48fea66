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

    /// Runs one frame covering `dt` seconds of game time (none while paused):
    /// input, fixed steps, Start/Update, routines, render, end-of-frame routines, destruction
    /// and a requested scene load, then the systems' EndFrame.
    void Frame(float dt);

    /// Most fixed steps one frame may run; the rest of a long frame's time is dropped.
    int maxFixedStepsPerFrame = 5;

    /// The game pause: from the next frame on, frames go on but cover no game time, as if the
    /// window were in the background, except that input, the UI and rendering keep going so a
    /// pause screen can show and take presses. In a paused frame Time::deltaTime() is 0,
    /// Time::time() stands still and Time::paused() is true: no fixed physics step runs, no
    /// WaitSeconds ends, animators and everything that moves by game time stand still, and the
    /// audio system holds every sound. Start, Update and the NextFrame and EndOfFrame routines
    /// still run, so game code that acts on input rather than on time checks Time::paused().
    /// The frame that asks has already been given its time and runs to its end as usual.
    /// Loading a scene ends the pause. Cost: none per frame.
    void SetPaused(bool paused) { paused_ = paused; }
    /// The pause as asked for (the current frame's own: Time::paused()).
    bool paused() const { return paused_; }

private:
    void Load(int index);

    std::unique_ptr<Scene> scene_;
    std::vector<EngineSystem*> systems_;
    std::map<int, SceneBuilder> builders_;
    std::optional<int> pendingLoad_;
    int loadedScene_ = -1;
    double accumulator_ = 0;
    bool paused_ = false;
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
