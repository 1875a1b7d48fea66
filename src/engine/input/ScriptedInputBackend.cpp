/*
 * Feeds replay events and direct test calls into the same pointer queue, key list and text buffer,
 * from which Sample builds the frame. The index next_ walks the replay forward, so each event
 * fires once. Fractions become pixels when they are queued, so a new screen size must be set
 * before that.
 */
#include "engine/input/ScriptedInputBackend.h"

#include <algorithm>

#include "engine/log/Log.h"

namespace engine {

namespace {
constexpr double kTimeSlack = 1e-6;
}

ScriptedInputBackend::ScriptedInputBackend(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {}

void ScriptedInputBackend::SetScreenSize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
}

void ScriptedInputBackend::SetReplay(Replay replay) {
    replay_ = std::move(replay);
    next_ = 0;
}

// Both sides count y from the bottom, so nothing is flipped: (0.5, 0.4) on 540×960 gives (270,
// 384).
Vec2 ScriptedInputBackend::ToPixels(float x, float y) const {
    return {x * static_cast<float>(width_), y * static_cast<float>(height_)};
}

void ScriptedInputBackend::Down(float x, float y) {
    pointer_.Down(ToPixels(x, y));
}
void ScriptedInputBackend::Move(float x, float y) {
    pointer_.Move(ToPixels(x, y));
}
void ScriptedInputBackend::Up(float x, float y) {
    pointer_.Up(ToPixels(x, y));
}

void ScriptedInputBackend::KeyPress(Key key) {
    if (key != Key::none && std::find(keys_.begin(), keys_.end(), key) == keys_.end())
        keys_.push_back(key);
}

void ScriptedInputBackend::Fire(const ReplayEvent& e) {
    bool changed = true;
    switch (e.type) {
        case ReplayEvent::Type::down:
            changed = pointer_.Down(ToPixels(e.x, e.y));
            break;
        case ReplayEvent::Type::move:
            pointer_.Move(ToPixels(e.x, e.y));
            break;
        case ReplayEvent::Type::up:
            changed = pointer_.Up(ToPixels(e.x, e.y));
            break;
        case ReplayEvent::Type::key:
            KeyPress(e.key);
            break;
    }
    // Only a down or an up can clear `changed`, so the message needs just these two cases.
    if (!changed)
        Log(replay_.fileName + ":" + std::to_string(e.line) + ": replay: \"" +
            ReplayEventTypeName(e.type) + "\" ignored, the pointer is already " +
            (e.type == ReplayEvent::Type::down ? "down" : "up"));
}

void ScriptedInputBackend::FireDue(double time) {
    // Stopping at the first event not yet due relies on the events being sorted by t; a long frame
    // may fire several.
    while (next_ < replay_.events.size() && replay_.events[next_].t <= time + kTimeSlack)
        Fire(replay_.events[next_++]);
}

InputFrame ScriptedInputBackend::Sample(double time, float /*dt*/) {
    FireDue(time);
    return TakeFrame(pointer_, keys_, text_, width_, height_);
}

void ScriptedInputBackend::SettlePointer(double time) {
    FireDue(time);
    pointer_.Settle();
}

}  // namespace engine
