#pragma once

#include <cstdint>

namespace engine {

/// The game clock. Advanced by the engine once per frame; read anywhere on the main thread.
/// In window mode the frame time comes from the real clock (capped); in headless mode each
/// frame advances a fixed step, so runs are reproducible. Not reset by scene loads.
class Time {
public:
    /// Seconds of game time that the current frame covers.
    static float deltaTime() { return deltaTime_; }
    /// Seconds of game time since the process started.
    static double time() { return time_; }
    /// Frames run since the process started; the first frame is 1.
    static std::int64_t frameCount() { return frameCount_; }
    /// Length of one physics step, in seconds.
    static constexpr float fixedDeltaTime = 0.02f;

    /// Engine only: starts a new frame that covers `dt` seconds.
    static void BeginFrame(float dt) {
        deltaTime_ = dt;
        time_ += dt;
        ++frameCount_;
    }
    /// Engine and tests: back to the process start.
    static void Reset() {
        deltaTime_ = 0;
        time_ = 0;
        frameCount_ = 0;
    }

private:
    static inline float deltaTime_ = 0;
    static inline double time_ = 0;
    static inline std::int64_t frameCount_ = 0;
};

}  // namespace engine
