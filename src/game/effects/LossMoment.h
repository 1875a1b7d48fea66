#pragma once

#include <cstdint>

#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "game/core/GameState.h"
#include "game/effects/CameraShake.h"

namespace game {

/// How a loss looks; the rules of the loss (the fail state, its sounds, haptics and analytics,
/// the enemies switched off, their bursts created) have all happened when this starts, and
/// none of them waits for it.
///
/// On `fail`: a hit-stop of kHitStopSeconds holds the effects (HitStopClock) while a copy of
/// the enemy that touched the growing shape stands where it was, its hit marker (the rule's
/// marker, its child 1) drawn larger above it and a bright ring flashing under it; the real
/// enemy is already switched off, so the copy is only drawn (renderers, no colliders or
/// scripts). Then the camera shakes a little (not with reduced motion) and the ring turns red
/// and pulses; the fail screen fades in meanwhile (its FadeIn waits for the hit-stop). On
/// `game` (a paid continue) the copy and the ring go. One per scene (`ins`). Main thread.
class LossMoment : public engine::Component {
public:
    static inline LossMoment* ins = nullptr;
    static constexpr float kHitStopSeconds = 0.3f;
    static constexpr float kShakeSeconds = 0.35f;
    static constexpr float kShakeAmplitude = 0.35f;
    /// How much larger the killer's hit marker is drawn.
    static constexpr float kMarkerScale = 1.5f;

    /// The hit-stop holds the effects now.
    static bool HitStopActive() { return ins != nullptr && ins->hitStopLeft_ > 0; }

    /// Shakes the view after the hit-stop (the play camera's).
    engine::Ref<CameraShake> shake;
    /// The ring under the killer: inactive until a loss. Its MeshRenderer colours flash.
    engine::Ref<engine::GameObject> ring;
    /// The ring's bright material: white in the hit-stop, red after it.
    engine::MaterialPtr ringMaterial;
    /// Holds the copy of the killer (its children are made at a loss and go at a continue).
    engine::Ref<engine::Transform> standIn;

    void UpdateState(GameState state);
    /// The enemy whose hit marker (child 1) shows, that is the one that touched the growing
    /// shape: an enemy under the level's enemy parent, or a shot (which goes at the end of the
    /// frame it hit in). nullptr when none shows.
    static engine::Transform* FindKiller();
    /// Seconds since the loss (0 without one).
    float sinceLoss() const { return since_; }
    bool showing() const { return showing_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void Begin();
    void Snapshot(engine::Transform& killer);
    void CopyLook(engine::Transform& from, engine::Transform& into, bool isRoot);
    void Clear();
    void Animate();

    engine::Ref<engine::Transform> marker_;  // the copy of the killer's hit marker
    engine::Vec3 markerRest_;
    float hitStopLeft_ = 0;
    float since_ = 0;
    std::int64_t lossFrame_ = -1;
    bool snapshotDue_ = false;
    bool showing_ = false;
    bool still_ = false;  // reduced motion: no pulse, no bob
};

}  // namespace game
