#pragma once

#include "engine/math/Math.h"

namespace engine {

/// The on-screen pointer that a game controller's left stick moves. Pure arithmetic, no SDL:
/// SdlInputBackend feeds it stick values and advances it once per frame.
/// Positions are pixels with the origin at the bottom-left corner. Main thread only.
class ControllerPointer {
public:
    /// Stick deflections up to this length (of 1) are treated as rest, so a worn stick that
    /// does not centre exactly does not drift the pointer.
    static constexpr float kDeadZone = 0.2f;

    /// Speed at full deflection, in screen heights per second (the same feel on every size).
    float speed = 0.75f;

    /// Converts an SDL axis reading (-32768..32767) to -1..1.
    static float AxisToUnit(int value);
    /// Applies the radial dead zone: zero inside kDeadZone, then rescaled so that the edge of
    /// the dead zone is 0 and full deflection is 1, keeping the direction.
    static Vec2 ApplyDeadZone(Vec2 stick);

    /// The stick in -1..1 per axis, x to the right and y UP (SDL's y axis grows downwards;
    /// the caller flips it).
    void SetStick(Vec2 stick) { stick_ = stick; }
    Vec2 stick() const { return stick_; }

    /// Moves the pointer by the stick for `dt` seconds on a screen of `width`×`height` pixels,
    /// clamped to the screen. Returns whether the position changed.
    bool Advance(float dt, int width, int height);

    Vec2 position() const { return position_; }
    /// Puts the pointer at `position`, clamped to the screen last given to OnScreenSize.
    void SetPosition(Vec2 position);
    /// The screen changed size: keeps the pointer at the same fraction of the screen (the
    /// centre when there was no screen before).
    void OnScreenSize(int width, int height);

private:
    Vec2 stick_;
    Vec2 position_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine
