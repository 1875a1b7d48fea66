#pragma once

#include <cstdint>

namespace engine {

/// The game clock. Advanced by the engine once per frame; read anywhere on the main thread.
/// In window mode the frame time comes from the real clock (capped); in headless mode each
/// frame advances a fixed step, so runs are reproducible. Not reset by scene loads.
///
/// While the game is paused (Engine::SetPaused) frames go on but no game time passes:
/// deltaTime() is 0 and time() stands still, so nothing that runs on game time moves.
class Time {
public:
    /// Seconds of game time that the current frame covers; 0 in a paused frame.
    static float deltaTime() { return deltaTime_; }
    /// Seconds of game time since the process started; stands still while paused.
    static double time() { return time_; }
    /// Seconds that the current frame covers, paused or not. Input runs on this clock (a
    /// replay's events, a controller's pointer), so it goes on over a paused game.
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    /// Seconds of frames since the process started, paused ones included; the same as time()
    /// until the game first pauses.
    static double unscaledTime() { return unscaledTime_; }
    /// Frames run since the process started, paused ones included; the first frame is 1.
    static std::int64_t frameCount() { return frameCount_; }
    /// Whether the current frame is paused: it covers no game time.
    static bool paused() { return paused_; }
    /// Length of one physics step, in seconds.
    static constexpr float fixedDeltaTime = 0.02f;

    /// Engine only: starts a new frame that covers `dt` seconds, of game time too unless it is
    /// `paused`.
    static void BeginFrame(float dt, bool paused = false) {
        paused_ = paused;
        unscaledDeltaTime_ = dt;
        unscaledTime_ += dt;
        deltaTime_ = paused ? 0.0f : dt;
        time_ += deltaTime_;
        ++frameCount_;
    }
    /// Engine and tests: back to the process start.
    static void Reset() {
        deltaTime_ = 0;
        unscaledDeltaTime_ = 0;
        time_ = 0;
        unscaledTime_ = 0;
        frameCount_ = 0;
        paused_ = false;
    }

private:
    static inline float deltaTime_ = 0;
    static inline float unscaledDeltaTime_ = 0;
    static inline double time_ = 0;
    static inline double unscaledTime_ = 0;
    static inline std::int64_t frameCount_ = 0;
    static inline bool paused_ = false;
};

}  // namespace engine
