#pragma once

namespace app {

/// Turns the real clock into frame times for the window loop, and pauses the game while the
/// window is in the background: no frame runs (so no game time passes), and the time spent
/// away never reaches the next frame.
class FramePacer {
public:
    /// Longest frame the game sees, seconds; a longer stall (a drag of the window) is cut.
    static constexpr float kMaxFrame = 0.1f;

    struct Step {
        bool runFrame = false;    // run one engine frame now
        float dt = 0;             // its length, seconds of game time
        bool pausedNow = false;   // the game just went into the background pause
        bool resumedNow = false;  // the game just came back from it
    };

    /// Called once per loop turn with whether the window has focus (and is not minimised)
    /// and the real clock in seconds.
    Step Next(bool focused, double nowSeconds);
    /// Called after a frame was shown, with the real clock and the shortest time between two
    /// frames (one refresh of the display): how long to sleep before the next loop turn, so a
    /// swap that does not wait for the display never runs the loop flat out. Frames keep a
    /// steady rhythm; a frame that ran past its slot is followed at once, on a new rhythm.
    double SleepAfterFrame(double nowSeconds, double periodSeconds);
    bool paused() const { return paused_; }

private:
    bool paused_ = false;
    bool started_ = false;
    double last_ = 0;
    double due_ = -1;  // when the next frame may start; below 0 before the first
};

}  // namespace app
