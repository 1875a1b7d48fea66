/*
 * Keeps two states of the pointer: the latest one, after everything queued, decides whether an
 * incoming press or release counts, and the current one is what the game has been shown. Advance
 * and Settle bring the current state forward by applying entries from the front; once the queue is
 * empty the two agree.
 */
#include "engine/input/PointerQueue.h"

#include <utility>

namespace engine {

void PointerQueue::Move(Vec2 position) {
    latest_ = position;
    if (!queue_.empty() && queue_.back().kind == Kind::move) {
        queue_.back().position = position;
        return;
    }
    queue_.push_back({Kind::move, position});
}

bool PointerQueue::Down(Vec2 position) {
    if (latestDown_) {
        Move(position);
        return false;
    }
    latest_ = position;
    latestDown_ = true;
    queue_.push_back({Kind::down, position});
    return true;
}

bool PointerQueue::Up(Vec2 position) {
    if (!latestDown_) {
        Move(position);
        return false;
    }
    latest_ = position;
    latestDown_ = false;
    queue_.push_back({Kind::up, position});
    return true;
}

void PointerQueue::Advance(InputFrame& frame) {
    frame.pressed = false;
    frame.released = false;
    bool changed = false;
    while (!queue_.empty()) {
        const Entry& e = queue_.front();
        if (e.kind != Kind::move) {
            // The entry stays queued for the next Advance. For down, move, up the first frame
            // reports a press at the moved position, the second the release.
            if (changed) break;  // one press or release per frame
            changed = true;
            currentDown_ = e.kind == Kind::down;
            (currentDown_ ? frame.pressed : frame.released) = true;
        }
        current_ = e.position;
        queue_.pop_front();
    }
    frame.pointer = current_;
    frame.pointerHeld = currentDown_;
}

void PointerQueue::Settle() {
    for (const Entry& e : queue_) {
        current_ = e.position;
        if (e.kind != Kind::move) currentDown_ = e.kind == Kind::down;
    }
    queue_.clear();
}

InputFrame TakeFrame(PointerQueue& pointer, std::vector<Key>& keys, std::string& text, int width,
                     int height) {
    InputFrame frame;
    pointer.Advance(frame);
    frame.keysDown = std::move(keys);
    // A moved-from container may hold anything valid, so it is emptied explicitly.
    keys.clear();
    frame.typedText = std::move(text);
    text.clear();
    frame.screenWidth = width;
    frame.screenHeight = height;
    return frame;
}

}  // namespace engine
