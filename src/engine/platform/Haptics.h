#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/platform/HapticPattern.h"
#include "engine/platform/HapticsBackend.h"
#include "engine/scene/EngineSystem.h"

namespace engine {

namespace detail {
class HapticsWorker;
}

struct HapticsSettings {
    /// Seconds the current frame took; patterns advance by it. Empty: Time::deltaTime().
    std::function<float()> frameSeconds;
    /// How often the continuous haptic is sent again to the device, seconds.
    double continuousRefresh = 0.25;
    /// How long each of those sends lasts, seconds; a little more than the refresh so the
    /// motors never drop out between sends, and short so they stop soon if the game hangs.
    double continuousWindow = 0.35;
    /// Sends the continuous haptic again from BeginFrame instead of from a thread of its own,
    /// so the sends come at most once a frame. A build without threads (the browser) always
    /// runs so.
    bool threadFree = false;
};

/// The haptics library: predefined haptics, authored patterns and one continuous haptic,
/// played on a HapticsBackend (a controller's rumble on the desktop). Whether the player
/// wants vibration is the game's business: every call here plays.
///
/// Predefined haptics and patterns play on the main thread: their first steps go out inside
/// the call, later ones from BeginFrame (Advance) as the frame time passes; a step reached
/// late is shortened so the pattern still ends on time, and a step a long frame skipped
/// entirely is dropped. A new pattern replaces the one playing.
///
/// The continuous haptic runs on its own thread (started on first use, joined by the
/// destructor), sent again every `continuousRefresh` seconds; thread-free (see
/// HapticsSettings::threadFree), each change is sent inside the call and the refreshes and the
/// end come from BeginFrame. While a pattern plays it holds back, and it resumes when the
/// pattern ends. Once StopContinuous or Stop returns, no more continuous output reaches the
/// backend.
///
/// Play*, Stop*, Advance, BeginFrame, isPatternPlaying: main thread. isContinuousPlaying,
/// playbackTime: any thread. The backend must outlive this object.
class Haptics final : public EngineSystem {
public:
    explicit Haptics(HapticsBackend& backend, HapticsSettings settings = {});
    /// Stops everything and joins the continuous thread.
    ~Haptics() override;
    Haptics(const Haptics&) = delete;
    Haptics& operator=(const Haptics&) = delete;

    /// Plays a predefined haptic (`none` plays nothing and leaves what plays alone). With
    /// `onRumble` false the haptic is meant for a phone's own haptics only: on a rumble backend
    /// nothing plays and whatever plays goes on (HapticsBackend::isPhoneHaptics).
    void Play(HapticType type, bool onRumble = true);
    /// Plays `pattern` from its start, replacing the pattern playing. An empty pattern stops
    /// the pattern playing.
    void PlayPattern(const HapticPattern& pattern);
    /// Plays the form of `preset` meant for rumble devices.
    void PlayPreset(const HapticPreset& preset);

    /// Starts the continuous haptic at `intensity` and `sharpness` (0..1, clamped) for
    /// `durationSeconds` (at most an hour), replacing one already running. A duration of 0
    /// or less (or NaN) stops it instead.
    void PlayContinuous(float intensity, float sharpness, float durationSeconds);
    /// Changes the running continuous haptic at once; nothing when none runs.
    void UpdateContinuous(float intensity, float sharpness);
    /// Stops the continuous haptic; nothing when none runs.
    void StopContinuous();
    /// Stops the pattern and the continuous haptic and silences the device.
    void Stop();

    /// Main thread.
    bool isPatternPlaying() const { return patternActive_; }
    bool isContinuousPlaying() const;
    /// Seconds of frame time this object has advanced through (the pattern clock).
    double playbackTime() const { return clock_.load(); }

    /// Frame step 1: the backend's Poll, then Advance by `frameSeconds`.
    void BeginFrame() override;
    /// Moves the pattern clock on by `seconds` (negative or NaN count as 0) and plays the
    /// steps now due.
    void Advance(float seconds);

private:
    using Clock = std::chrono::steady_clock;

    void PlayDueSteps();
    /// Sends the continuous haptic when it is due and ends it once its time is over. Returns
    /// when it is due next (time_point::max() while none runs). mutex_ held.
    Clock::time_point SendContinuous();
    /// Has SendContinuous run soon: on the thread's next turn, or at once without a thread.
    /// mutex_ held.
    void WakeContinuous();

    HapticsBackend& backend_;
    HapticsSettings settings_;

    // Guards everything below and every backend call.
    mutable std::mutex mutex_;

    // Pattern playback (written on the main thread).
    HapticPattern pattern_;
    double patternStart_ = 0;
    std::size_t nextStep_ = 0;
    bool patternActive_ = false;
    std::atomic<double> clock_{0};

    // The continuous haptic (shared with the thread).
    struct Continuous {
        bool active = false;
        bool dirty = false;  // send now, do not wait for the refresh
        float low = 0, high = 0;
        Clock::time_point end{};
        Clock::time_point nextSend{};
    } continuous_;

    bool threadFree_ = false;
    std::unique_ptr<detail::HapticsWorker> worker_;  // last: joined before the rest goes away
};

}  // namespace engine
