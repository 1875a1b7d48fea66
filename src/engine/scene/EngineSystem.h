#pragma once

namespace engine {

/// A platform service driven by the engine's frame (input, physics, rendering, audio, the
/// store). Hooks run on the main thread in the frame order:
///   1. BeginFrame   input is sampled, platform callbacks are delivered;
///   2. FixedStep    once per fixed physics step, including its contact callbacks;
///   3./4.           Start/Update, timed routines (the scene);
///   5. Render;
///   6./7.           end-of-frame routines, destruction, scene load (the scene);
///      EndFrame     after everything else (the store commits its changes here).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}
    virtual void FixedStep(float /*dt*/) {}
    virtual void Render() {}
    virtual void EndFrame() {}
    /// The scene is about to be cleared for a reload (objects are still there).
    virtual void BeforeSceneUnload() {}
    /// A scene has just been built and its Awake/OnEnable calls have run.
    virtual void AfterSceneLoad() {}
};

}  // namespace engine
