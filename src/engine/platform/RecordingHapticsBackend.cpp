/*
 * Keeps a timed list of haptics calls for tests to inspect. Rumble and Stop both go through
 * Record, which appends under mutex_ and then wakes threads blocked in WaitFor; Poll is just
 * counted.
 */
#include <utility>

#include "engine/platform/HapticsBackend.h"

namespace engine {

RecordingHapticsBackend::RecordingHapticsBackend(std::function<double()> clock)
    : clock_(std::move(clock)) {}

void RecordingHapticsBackend::SetClock(std::function<double()> clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

void RecordingHapticsBackend::Record(HapticsCall call) {
    {
        std::lock_guard lock(mutex_);
        // Reading the time under the lock keeps list order and time order together, and stops
        // SetClock replacing clock_ mid-call.
        call.time =
            clock_
                ? clock_()
                : std::chrono::duration<double>(std::chrono::steady_clock::now() - born_).count();
        calls_.push_back(call);
    }
    changed_.notify_all();
}

void RecordingHapticsBackend::Rumble(float low, float high, float seconds) {
    Record({0, low, high, seconds, false});
}

void RecordingHapticsBackend::Stop() {
    Record({0, 0, 0, 0, true});
}

void RecordingHapticsBackend::Poll() {
    std::lock_guard lock(mutex_);
    ++polls_;
}

std::vector<HapticsCall> RecordingHapticsBackend::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int RecordingHapticsBackend::pollCount() const {
    std::lock_guard lock(mutex_);
    return polls_;
}

// The poll count is kept.
void RecordingHapticsBackend::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

bool RecordingHapticsBackend::WaitFor(
    const std::function<bool(const std::vector<HapticsCall>&)>& done,
    std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate runs with mutex_ held, so it must use the list passed to it and not call
    // calls().
    return changed_.wait_for(lock, timeout, [&] { return done(calls_); });
}

}  // namespace engine
