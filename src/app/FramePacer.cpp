#include "app/FramePacer.h"

#include <algorithm>

namespace app {

FramePacer::Step FramePacer::Next(bool focused, double now) {
    Step step;
    if (!focused) {
        if (!paused_) {
            paused_ = true;
            step.pausedNow = true;
        }
        return step;
    }
    if (paused_) {
        paused_ = false;
        step.resumedNow = true;
        last_ = now;  // the time away is not game time
    }
    if (!started_) {
        started_ = true;
        last_ = now;
    }
    step.runFrame = true;
    step.dt = std::clamp(static_cast<float>(now - last_), 0.0f, kMaxFrame);
    last_ = now;
    return step;
}

double FramePacer::SleepAfterFrame(double now, double period) {
    if (period <= 0) return 0;
    if (due_ < 0) due_ = now;  // the first frame starts the rhythm
    due_ += period;
    if (due_ <= now) {
        // The frame ran past its slot: the next one starts at once, on a new rhythm.
        due_ = now;
        return 0;
    }
    return due_ - now;
}

}  // namespace app
