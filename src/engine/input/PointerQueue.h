#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

/// The primary pointer's button changes and moves as they arrive between frames, handed to
/// the game one frame at a time so that none is lost: each frame applies the queued moves and
/// at most one press or release; a further press or release waits for the next frame. A press
/// and a release that both arrive before one frame therefore give a frame with `pressed` and
/// a later frame with `released`.
/// Positions are pixels with the origin at the bottom-left corner. Main thread only.
class PointerQueue {
public:
    /// Queues a move. Consecutive moves are merged (only the last one matters). O(1).
    void Move(Vec2 position);
    /// Queues a press at `position`. When the pointer is already down (after everything queued)
    /// only the move is queued and false is returned. O(1).
    bool Down(Vec2 position);
    /// Queues a release at `position`. When the pointer is already up only the move is queued
    /// and false is returned. O(1).
    bool Up(Vec2 position);
    /// Queues a release at the latest position when the pointer is down (focus lost, device
    /// gone). Returns whether it was down.
    bool Cancel() { return Up(latest_); }

    /// Fills frame.pointer, pointerHeld, pressed and released for the frame that starts now.
    void Advance(InputFrame& frame);
    /// Applies every queued change at once without any press or release: the next Advance
    /// finds the pointer where, and down or up as, the queue left it. O(queued).
    void Settle();

    /// Down after every queued change (what the next Down/Up is checked against).
    bool latestDown() const { return latestDown_; }
    /// Position after every queued move.
    Vec2 latestPosition() const { return latest_; }
    /// Changes still waiting for a later frame.
    std::size_t pending() const { return queue_.size(); }

private:
    enum class Kind : unsigned char { move, down, up };
    struct Entry {
        Kind kind;
        Vec2 position;
    };
    std::deque<Entry> queue_;
    Vec2 current_;
    bool currentDown_ = false;
    Vec2 latest_;
    bool latestDown_ = false;
};

/// The input frame that starts now, as every backend hands it over: the pointer's next step,
/// the keys and text gathered since the last frame (`keys` and `text` are left empty) and the
/// screen size in pixels.
InputFrame TakeFrame(PointerQueue& pointer, std::vector<Key>& keys, std::string& text, int width,
                     int height);

}  // namespace engine
