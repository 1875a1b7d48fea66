#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/input/InputBackend.h"
#include "engine/input/PointerQueue.h"
#include "engine/input/Replay.h"

namespace engine {

/// Input from a script: the events of a replay file, fired by frame time (the game time plus
/// any time spent paused, so a script can resume a paused game), and a direct API for
/// tests. Used for `--replay FILE`, for headless runs (where it simply reports no input) and
/// by scene tests. Reproducible: nothing depends on the wall clock. Main thread only.
///
/// A replay event fires in the first frame whose time is at or after its `t` (a
/// microsecond of slack absorbs the float rounding of summed frame times). Pointer events go
/// through a PointerQueue, so a down and an up at the same `t` still give a pressed frame and
/// a later released frame. Fractions are turned into pixels with the screen size of the frame
/// in which the event fires.
class ScriptedInputBackend : public InputBackend {
public:
    /// `width`×`height` pixels; 540×960 (the portrait window) by default.
    explicit ScriptedInputBackend(int width = 540, int height = 960);

    void SetScreenSize(int width, int height) override;
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }

    /// Plays `replay` from its first event; replaces a replay given before.
    void SetReplay(Replay replay);
    /// Every replay event has fired.
    bool replayFinished() const { return next_ >= replay_.events.size(); }
    /// Replay events not fired yet.
    std::size_t replayEventsLeft() const { return replay_.events.size() - next_; }

    /// Test API: events that take effect at the next Sample. Positions as fractions 0..1 of
    /// the screen from the left and from the bottom (like replay files)...
    void Down(float x, float y);
    void Move(float x, float y);
    void Up(float x, float y);
    /// ...or in pixels, origin bottom-left.
    void DownAt(Vec2 pixels) { pointer_.Down(pixels); }
    void MoveAt(Vec2 pixels) { pointer_.Move(pixels); }
    void UpAt(Vec2 pixels) { pointer_.Up(pixels); }
    void KeyPress(Key key);
    void Type(const std::string& text) { text_ += text; }

    /// Fires the replay events due at `time`, then applies the queued events (at most one
    /// press or release per frame). Cost: linear in the events fired.
    InputFrame Sample(double time, float dt) override;
    /// Fires the replay events due at `time` and applies every queued pointer change silently.
    void SettlePointer(double time) override;

private:
    Vec2 ToPixels(float x, float y) const;
    void Fire(const ReplayEvent& e);
    void FireDue(double time);

    PointerQueue pointer_;
    Replay replay_;
    std::size_t next_ = 0;
    std::vector<Key> keys_;
    std::string text_;
    int width_;
    int height_;
};

}  // namespace engine
