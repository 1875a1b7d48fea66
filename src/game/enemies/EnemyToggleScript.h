#pragma once

#include "engine/scene/Component.h"
#include "engine/math/Math.h"
#include "engine/time/Routine.h"

namespace game {

/// The toggling enemy: blinks in and out at random spots within 4 units of the field centre
/// (GameManager::instance->centerObj; the world origin when there is none). Its state lives in
/// the objects: shown = child 4 active with its MeshRenderer enabled and the root's collider
/// enabled; pending = child 4 active, renderer and collider off; hidden = child 4 inactive,
/// renderer and collider off. Each run of waitAndToggleFunc jumps, then hides a shown enemy
/// for toggleTime − 1.5 s, or turns a hidden one pending for 1.5 s and shows it for
/// toggleTime − 1.5 s, and starts the next run.
///
/// The first run starts once, when the enemy is created: in Awake, which comes with the
/// enemy's first activation (the level table switches each clone on as it places it). Nothing
/// starts it again. Deactivating the enemy ends the chain for good, so after a continue
/// switches it back on it stays where and as it was (shown, pending or hidden); disabling
/// the component stops the chain too. Main thread only; a few component and object switches
/// per run, nothing per frame.
class EnemyToggleScript : public engine::Component {
public:
    /// Jump radius about the field centre, world units.
    static constexpr float kJumpRadius = 4.0f;
    /// Height of a jump above the centre, world units.
    static constexpr float kJumpHeight = 0.1f;
    /// Length of the pending phase, seconds.
    static constexpr float kPendingSeconds = 1.5f;
    /// Index of the visible body among the enemy's children.
    static constexpr int kBodyChild = 4;

    /// Sets the shown and hidden phases to toggleTime − 1.5 s each; seconds.
    float toggleTime = 0;
    /// Random range given by Init; stored only (the jump radius is kJumpRadius).
    float range = 0;
    /// The last jump's offset from the field centre, world units.
    engine::Vec3 random;

    /// Sets `toggleTime` = `time` (seconds) and `range` = `randomRange`.
    void Init(float time, float randomRange);
    /// A new run of the toggling routine, to be started on this component.
    engine::Routine waitAndToggleFunc();

    bool WantsUpdate() const override { return false; }
    void Awake() override;
    void OnDisable() override;

private:
    engine::RoutineHandle run_;
};

}  // namespace game
