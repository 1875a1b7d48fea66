#pragma once

// Engine-internal: the thread that sends the continuous haptic again while it runs
// (HapticsWorkerDesktop.cpp). A build without threads (the browser) has none
// (HapticsWorkerWeb.cpp), and Haptics then sends from its frame step instead.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace engine::detail {

class HapticsWorker {
public:
    using Clock = std::chrono::steady_clock;
    /// Runs with the mutex held: sends what is due and returns when to run again
    /// (time_point::max(): only when woken).
    using Step = std::function<Clock::time_point()>;

    /// Stops the thread and joins it.
    virtual ~HapticsWorker() = default;
    /// With the mutex held: runs the step again soon, whatever time it asked for.
    virtual void Wake() = 0;
};

/// Starts a thread that runs `step` under `mutex` whenever it is due or woken; nullptr where
/// the build has no threads. `mutex` must outlive the worker.
std::unique_ptr<HapticsWorker> StartHapticsWorker(std::mutex& mutex, HapticsWorker::Step step);

}  // namespace engine::detail
