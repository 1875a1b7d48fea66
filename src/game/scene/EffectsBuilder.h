#pragma once

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/effects/LossMoment.h"
#include "game/effects/WinMoment.h"
#include "game/scene/BoardBuilder.h"
#include "game/ui/ScreensBuilder.h"

namespace game {

/// Builds the template of the burst shown where an enemy is removed: a particle burst of
/// golden cubes flung up and out, falling and shrinking away within 0.8 s, after which the
/// effect switches itself off. A HitStopClock holds it while a loss's hit-stop lasts.
engine::GameObject& BuildEnemyDeathEffect(engine::Scene& scene);

/// The moments' components, for tests and wiring.
struct Moments {
    LossMoment* loss = nullptr;
    WinMoment* win = nullptr;
};

/// Builds "Moments", after the board and the screens: the loss moment with the copy holder
/// and the ring for the killer and a CameraShake on the play camera; the win moment with four
/// confetti systems (one per colour, two cannons at the near corners of a board of
/// `boardSize` cells) and a row of stars on the won screen; and a sparkle burst on every star
/// over the progress bar, for the moment its enemy is beaten.
Moments BuildMoments(engine::Scene& scene, int boardSize, const Board& board,
                     const Screens& screens);

}  // namespace game
