/*
 * Plays two kinds of rumble on one backend: step patterns driven by a frame clock, and a
 * continuous haptic driven by the steady clock. Play and PlayPreset both end in PlayPattern, which
 * sends the opening steps; BeginFrame then moves the clock on and PlayDueSteps sends the rest. The
 * continuous haptic goes through SendContinuous, run by the worker, or by BeginFrame and
 * WakeContinuous when there is none. The two meet in patternActive_, which mutes continuous sends,
 * and in the dirty flag, which brings them back once the pattern ends. Both are read and changed
 * here under mutex_.
 */
#include "engine/platform/Haptics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/platform/HapticsWorker.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

constexpr double kMaxContinuousSeconds = 3600.0;
// Steps due within this much of the clock are played now rather than a frame late.
constexpr double kDueSlack = 1e-6;

}  // namespace

Haptics::Haptics(HapticsBackend& backend, HapticsSettings settings)
    : backend_(backend), settings_(std::move(settings)), threadFree_(settings_.threadFree) {
    // Written as negated comparisons so that NaN also falls back to the minimum. The refresh is
    // settled first because the window is measured against it: 0 and 0.001 both become 0.005.
    if (!(settings_.continuousRefresh > 0.005)) settings_.continuousRefresh = 0.005;
    if (!(settings_.continuousWindow >= settings_.continuousRefresh))
        settings_.continuousWindow = settings_.continuousRefresh;
}

Haptics::~Haptics() {
    {
        std::lock_guard lock(mutex_);
        continuous_.active = false;
    }
    // The lock is released before this, since the worker needs mutex_ to finish its turn and
    // joining while holding it could deadlock.
    worker_.reset();  // stops and joins the thread
    std::lock_guard lock(mutex_);
    backend_.Stop();  // leave no motor running for the rest of a send window
}

// --- patterns (main thread) --------------------------------------------------------------

void Haptics::Play(HapticType type, bool onRumble) {
    // `none` must return here: its pattern is empty, and PlayPattern would take that as an order
    // to stop.
    if (type == HapticType::none || (!onRumble && !backend_.isPhoneHaptics())) return;
    PlayPattern(PredefinedPattern(type));
}

void Haptics::PlayPreset(const HapticPreset& preset) {
    PlayPattern(preset.ForRumble());
}

void Haptics::PlayPattern(const HapticPattern& pattern) {
    std::lock_guard lock(mutex_);
    bool wasPlaying = patternActive_;
    pattern_ = pattern;
    patternStart_ = clock_.load();
    nextStep_ = 0;
    patternActive_ = !pattern_.empty();
    bool startsAtOnce = patternActive_ && pattern_.steps().front().time <= kDueSlack;
    // Whatever rumbles now (the last pattern, the continuous haptic) gives way to the new
    // pattern's opening silence, or ends when the new pattern is empty.
    if (!startsAtOnce && (wasPlaying || (continuous_.active && patternActive_))) backend_.Stop();
    if (patternActive_) {
        PlayDueSteps();
    } else if (continuous_.active) {
        // The Stop above may have silenced the motors, so the continuous haptic is sent now
        // instead of at its next refresh.
        continuous_.dirty = true;
        WakeContinuous();
    }
}

void Haptics::PlayDueSteps() {
    const double now = clock_.load();
    const auto& steps = pattern_.steps();
    while (nextStep_ < steps.size() && patternStart_ + steps[nextStep_].time <= now + kDueSlack) {
        const HapticStep& s = steps[nextStep_++];
        // A step due at 5.0 for 0.2 s but reached at 5.15 is sent for 0.05 s.
        double remaining = patternStart_ + s.time + s.duration - now;
        if (remaining <= kDueSlack) continue;  // a long frame went past it
        backend_.Rumble(s.low, s.high, static_cast<float>(remaining));
    }
    // Tested against the whole length, so the continuous haptic stays muted through gaps between
    // steps and during the last one.
    if (patternStart_ + pattern_.length() <= now + kDueSlack) {
        patternActive_ = false;
        if (continuous_.active) {
            continuous_.dirty = true;  // the continuous haptic takes over again
            WakeContinuous();
        }
    }
}

void Haptics::Advance(float seconds) {
    double dt = seconds > 0 && std::isfinite(seconds) ? seconds : 0.0;
    std::lock_guard lock(mutex_);
    clock_.store(clock_.load() + dt);
    if (patternActive_) PlayDueSteps();
}

void Haptics::BeginFrame() {
    {
        // This scope ends before Advance, which locks the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        backend_.Poll();
        if (worker_ == nullptr && continuous_.active) SendContinuous();
    }
    Advance(settings_.frameSeconds ? settings_.frameSeconds() : Time::deltaTime());
}

void Haptics::Stop() {
    std::lock_guard lock(mutex_);
    patternActive_ = false;
    pattern_ = HapticPattern{};
    nextStep_ = 0;
    continuous_.active = false;
    continuous_.dirty = false;
    backend_.Stop();
    if (worker_ != nullptr) worker_->Wake();
}

// --- the continuous haptic -----------------------------------------------------------------

void Haptics::PlayContinuous(float intensity, float sharpness, float durationSeconds) {
    if (!(durationSeconds > 0)) {
        StopContinuous();
        return;
    }
    // The cap also turns an infinite duration into an hour, keeping the conversion to clock ticks
    // in range.
    double seconds = std::min(static_cast<double>(durationSeconds), kMaxContinuousSeconds);
    auto [low, high] = RumbleLevels(intensity, sharpness);
    std::lock_guard lock(mutex_);
    continuous_.active = true;
    continuous_.dirty = true;
    continuous_.low = low;
    continuous_.high = high;
    continuous_.end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(seconds));
    if (worker_ == nullptr && !threadFree_) {
        // The thread waits for this lock before its first send.
        worker_ = detail::StartHapticsWorker(mutex_, [this] { return SendContinuous(); });
        // If no worker could be started, this object stays thread-free and later calls don't try
        // again.
        threadFree_ = worker_ == nullptr;
    }
    WakeContinuous();
}

void Haptics::UpdateContinuous(float intensity, float sharpness) {
    auto [low, high] = RumbleLevels(intensity, sharpness);
    std::lock_guard lock(mutex_);
    if (!continuous_.active) return;
    continuous_.low = low;
    continuous_.high = high;
    continuous_.dirty = true;
    WakeContinuous();
}

void Haptics::StopContinuous() {
    std::lock_guard lock(mutex_);
    if (!continuous_.active) return;
    continuous_.active = false;
    continuous_.dirty = false;
    // A playing pattern owns the motors, so stopping them here would cut its current step short.
    if (!patternActive_) backend_.Stop();
    if (worker_ != nullptr) worker_->Wake();
}

bool Haptics::isContinuousPlaying() const {
    std::lock_guard lock(mutex_);
    return continuous_.active;
}

Haptics::Clock::time_point Haptics::SendContinuous() {
    if (!continuous_.active) return Clock::time_point::max();
    const auto now = Clock::now();
    if (now >= continuous_.end) {
        continuous_.active = false;
        if (!patternActive_) backend_.Stop();
        return Clock::time_point::max();
    }
    if (continuous_.dirty || now >= continuous_.nextSend) {
        continuous_.dirty = false;
        // While a pattern plays, the refresh time still moves on but nothing is sent.
        if (!patternActive_) {
            double left = std::chrono::duration<double>(continuous_.end - now).count();
            backend_.Rumble(continuous_.low, continuous_.high,
                            static_cast<float>(std::min(settings_.continuousWindow, left)));
        }
        continuous_.nextSend =
            now + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(settings_.continuousRefresh));
    }
    // Capped at the end so the haptic is closed on time: with 0.1 s left and a 0.25 s refresh, the
    // next turn is due in 0.1 s.
    return std::min(continuous_.nextSend, continuous_.end);
}

void Haptics::WakeContinuous() {
    if (worker_ != nullptr)
        worker_->Wake();
    else if (threadFree_)
        SendContinuous();
}

}  // namespace engine
