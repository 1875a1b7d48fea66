#pragma once

#include <vector>

#include "engine/fx/ParticleSystem.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "game/core/GameState.h"

namespace game {

/// How a win looks; the win itself (the state, the level advanced and stored, the finisher's
/// sweep, the win camera) has happened when this starts. On `done`: a burst of confetti from
/// every cannon of every confetti system (left out with reduced motion), and the stars of the
/// level's beaten enemies on the won screen lighting up one after another. One per scene.
/// Main thread.
class WinMoment : public engine::Component {
public:
    static constexpr float kFirstStarDelay = 0.45f;
    static constexpr float kStarInterval = 0.3f;

    /// Where the confetti is fired from, in the confetti systems' own space.
    struct Cannon {
        engine::Vec3 origin;
        engine::Vec3 direction;
    };
    /// One system per colour; each fires `confettiPerCannon` pieces from every cannon.
    std::vector<engine::Ref<engine::ParticleSystem>> confetti;
    std::vector<Cannon> cannons;
    int confettiPerCannon = 20;
    /// The won screen's row of stars: child k is star k, with an Animator that has the
    /// trigger "done". The row shows one star per beaten enemy (at most three), laid out as
    /// the stars over the progress bar are.
    engine::Ref<engine::Transform> stars;

    /// Stars the row shows for the level being played.
    static int StarCount();

    void UpdateState(GameState state);

    void OnEnable() override;
    void OnDisable() override;
    bool WantsUpdate() const override { return false; }

private:
    void LayOutStars(int count);
    engine::Routine LightStars(int count);

    engine::RoutineHandle lighting_;
};

}  // namespace game
