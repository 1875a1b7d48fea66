#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

/// Where haptics end up: a two-motor rumble. Haptics serialises every call (they come from
/// the main thread and from the continuous-haptics thread, never at the same time).
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    /// Runs the low- and high-frequency motors at `low` and `high` (0..1) for `seconds`,
    /// replacing whatever plays now. Must return quickly.
    virtual void Rumble(float low, float high, float seconds) = 0;
    /// Stops both motors at once.
    virtual void Stop() = 0;
    /// Main thread, once per frame, before anything plays in that frame: refresh device lists.
    virtual void Poll() {}
    /// True for the device's own vibration (a phone's, through the browser), which also plays
    /// the short taps that a controller's rumble leaves out (Haptics::Play).
    virtual bool isPhoneHaptics() const { return false; }
};

/// One call a RecordingHapticsBackend received. `time` is its clock's reading, in seconds.
struct HapticsCall {
    double time = 0;
    float low = 0;
    float high = 0;
    float duration = 0;
    bool stop = false;  // a Stop() call (levels and duration 0)
};

/// Test twin of a rumble device: records every call with the time it came. Any thread.
class RecordingHapticsBackend final : public HapticsBackend {
public:
    /// `clock` gives the time recorded with each call; empty: seconds of the steady clock
    /// since construction. It is called from whichever thread plays.
    explicit RecordingHapticsBackend(std::function<double()> clock = {});

    void Rumble(float low, float high, float seconds) override;
    void Stop() override;
    void Poll() override;

    void SetClock(std::function<double()> clock);
    /// A copy of the calls so far, oldest first.
    std::vector<HapticsCall> calls() const;
    int pollCount() const;
    void Clear();
    /// Waits until `done(calls)` holds or `timeout` passes; returns whether it held.
    bool WaitFor(const std::function<bool(const std::vector<HapticsCall>&)>& done,
                 std::chrono::milliseconds timeout) const;

private:
    void Record(HapticsCall call);

    std::function<double()> clock_;
    std::chrono::steady_clock::time_point born_ = std::chrono::steady_clock::now();
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<HapticsCall> calls_;
    int polls_ = 0;
};

}  // namespace engine
