/*
 * Runs the haptics step on its own thread, under the caller's mutex, then sleeps until the time
 * the step asked for, a wake or a stop request. The waits release the mutex, so other holders get
 * their turn between steps.
 */
#include "engine/platform/HapticsWorker.h"

#include <condition_variable>
#include <stop_token>
#include <thread>
#include <utility>

namespace engine::detail {
namespace {

class ThreadWorker final : public HapticsWorker {
public:
    ThreadWorker(std::mutex& mutex, Step step) : mutex_(mutex), step_(std::move(step)) {
        thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    }
    // Must not run with the mutex held: the thread needs it back to leave its wait, so the join
    // would never return.
    ~ThreadWorker() override {
        thread_.request_stop();  // wakes the thread through its stop token
        thread_.join();
    }

    void Wake() override {
        woken_ = true;
        wake_.notify_all();
    }

private:
    void Run(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            // Cleared before the step, so a wake made from inside it still cuts the next wait
            // short.
            woken_ = false;
            const Clock::time_point due = step_();
            const auto woken = [this] { return woken_; };
            if (due == Clock::time_point::max())
                wake_.wait(lock, stop, woken);
            else
                wake_.wait_until(lock, stop, due, woken);
        }
    }

    std::mutex& mutex_;
    Step step_;
    std::condition_variable_any wake_;
    bool woken_ = false;  // guarded by mutex_
    std::jthread thread_;
};

}  // namespace

std::unique_ptr<HapticsWorker> StartHapticsWorker(std::mutex& mutex, HapticsWorker::Step step) {
    return std::make_unique<ThreadWorker>(mutex, std::move(step));
}

}  // namespace engine::detail
