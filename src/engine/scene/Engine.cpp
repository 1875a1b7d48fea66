/*
 * Runs the game frame by frame and replaces scenes. A frame sets the clock, spends game time in
 * fixed steps, then updates, renders and destroys; only after that does it carry out a requested
 * scene load, so the request does not tear the scene down in mid-update. Systems are called in the
 * order they were added.
 */
#include "engine/scene/Engine.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {
namespace {
Engine* currentEngine = nullptr;
}

Engine::Engine() : scene_(std::make_unique<Scene>()), previous_(currentEngine) {
    currentEngine = this;
}

Engine::~Engine() {
    scene_->Clear();
    if (currentEngine == this) currentEngine = previous_;
}

Engine* Engine::current() {
    return currentEngine;
}

void Engine::AddSystem(EngineSystem& system) {
    if (std::find(systems_.begin(), systems_.end(), &system) == systems_.end())
        systems_.push_back(&system);
}

void Engine::RemoveSystem(EngineSystem& system) {
    systems_.erase(std::remove(systems_.begin(), systems_.end(), &system), systems_.end());
}

void Engine::RegisterScene(int index, SceneBuilder builder) {
    builders_[index] = std::move(builder);
}

void Engine::LoadSceneNow(int index) {
    // Checked before Load, which starts by clearing the running scene; an unknown index thus
    // leaves that scene standing.
    if (!builders_.contains(index))
        throw std::runtime_error("scene " + std::to_string(index) + " does not exist");
    Load(index);
}

void Engine::RequestLoadScene(int index) {
    if (!builders_.contains(index)) {
        Log("scene: LoadScene(" + std::to_string(index) + ") ignored: no such scene");
        return;
    }
    pendingLoad_ = index;
}

void Engine::Load(int index) {
    for (EngineSystem* s : systems_) s->BeforeSceneUnload();
    scene_->Clear();
    accumulator_ = 0;
    paused_ = false;  // the new scene has no pause screen up
    scene_->BeginBuild();
    try {
        builders_.at(index)(*scene_);
    } catch (const std::exception& e) {
        // A failed build leaves an empty scene, the earlier loadedScene_ and no AfterSceneLoad
        // call.
        scene_->EndBuild();
        scene_->Clear();
        throw std::runtime_error("scene " + std::to_string(index) +
                                 " failed to build: " + e.what());
    }
    // Set before EndBuild, which runs the activations held back during the build, so they already
    // see the new index.
    loadedScene_ = index;
    scene_->EndBuild();
    for (EngineSystem* s : systems_) s->AfterSceneLoad();
}

void Engine::Frame(float dt) {
    Time::BeginFrame(dt, paused_);
    for (EngineSystem* s : systems_) s->BeginFrame();

    accumulator_ += Time::deltaTime();
    int steps = 0;
    constexpr double kFixed = Time::fixedDeltaTime;
    while (accumulator_ + 1e-7 >= kFixed && steps < maxFixedStepsPerFrame) {
        for (EngineSystem* s : systems_) s->FixedStep(Time::fixedDeltaTime);
        accumulator_ -= kFixed;
        ++steps;
    }
    // With a limit of 5, a backlog of 5.5 steps runs five and keeps half a step, while 7.5 steps
    // runs five and drops the other 2.5.
    if (steps == maxFixedStepsPerFrame && accumulator_ > kFixed) accumulator_ = 0;
    // The tolerance in the loop can run a step a hair early and leave a tiny negative remainder.
    if (accumulator_ < 0) accumulator_ = 0;

    scene_->RunStartAndUpdate();
    scene_->RunRoutines();
    for (EngineSystem* s : systems_) s->Render();
    scene_->RunEndOfFrameRoutines();
    scene_->ProcessDestroyed();
    if (pendingLoad_) {
        int index = *pendingLoad_;
        // Emptied before loading, so a request made by the builder is kept for the end of the next
        // frame, and a failed load is not retried.
        pendingLoad_.reset();
        try {
            Load(index);
        } catch (const std::exception& e) {
            Log(std::string("scene: ") + e.what());
        }
    }
    for (EngineSystem* s : systems_) s->EndFrame();
}

void SceneManager::LoadScene(int index) {
    if (currentEngine == nullptr) {
        Log("scene: LoadScene(" + std::to_string(index) + ") ignored: no engine is running");
        return;
    }
    currentEngine->RequestLoadScene(index);
}

int SceneManager::activeSceneIndex() {
    return currentEngine != nullptr ? currentEngine->loadedSceneIndex() : -1;
}

}  // namespace engine
