#pragma once

#include "engine/image/Color.h"
#include "engine/image/Image.h"
#include "engine/math/Math.h"

namespace game::art {

/// Pictures for the screens, drawn in code with anti-aliased edges: shapes are signed distance
/// fields sampled once per pixel. Each picture is drawn once per process for each set of
/// arguments (a few milliseconds at most) and the same one handed out to every later call,
/// so every scene build shares it: draw into a copy, never into it. Rows bottom-up, as
/// engine::Image.

/// A filled disc of `fill` on transparent.
engine::ImagePtr Disc(engine::Color32 fill, int size = 64);

/// A ring `thickness` (a fraction of the radius) wide, white: tint it with the image colour.
engine::ImagePtr Ring(float thickness, int size = 128);

/// A five-pointed star with rounded tips, light grey with a darker rim, so that a tint both
/// dims it (grey) and lights it (gold) while the rim still reads.
engine::ImagePtr Star(int size = 128);

/// A speaker, white on transparent: with sound waves when `on`, with a cross beside it when
/// off.
engine::ImagePtr SpeakerIcon(bool on, int size = 128);

/// A phone, white on transparent: with buzz marks on both sides when `on`, struck through
/// when off.
engine::ImagePtr PhoneIcon(bool on, int size = 128);

/// A hand pointing up with its index finger, white with a dark outline; the fingertip, where
/// it touches, is at kFingertip (fractions of the picture from the lower left).
inline constexpr engine::Vec2 kFingertip{0.39f, 0.93f};
engine::ImagePtr PointingHand(int size = 256);

/// Draws every picture the main scene's screens and hints ask for, so that its build finds
/// them drawn. Safe on any thread: start-up runs it while the window opens.
void DrawSceneArt();

}  // namespace game::art
