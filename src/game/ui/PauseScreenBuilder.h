#pragma once

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/ui/ScreensBuilder.h"

namespace game {

/// Builds the game pause on `canvas`, over every screen: "Pause" (the PauseMenu, always
/// active) with its hidden "Pause Screen" (a backdrop that takes every press, a card with
/// resume and the sound, vibration, music and reduced-motion switches). Adds the pause button
/// to the top-left corner of the heads-up display (`screens.game`), so it shows only while a
/// level is played, and a music button to the settings panel (the parent of
/// `screens.soundButton`), whose buttons then share its width equally. Build it last, so it
/// draws over the rest.
void BuildPauseScreen(engine::Scene& scene, engine::Transform& canvas, const Screens& screens);

}  // namespace game
