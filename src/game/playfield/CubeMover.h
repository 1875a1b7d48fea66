#pragma once

#include "engine/anim/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/math/Math.h"

namespace game {

/// One fill cube: pops up when the growing cylinder touches it, is knocked down by enemies,
/// and shows the highlight while it belongs to the shape of the current hold.
class CubeMover : public engine::Component {
public:
    bool once = true;          // down, may be popped
    bool enemyCanHit = false;  // up: an enemy contact knocks it down
    bool isCurrent = false;    // popped during the current hold
    engine::MaterialPtr scaleUpColor;
    engine::MaterialPtr finishedColor;  // the picture colour, set by the colour reader
    engine::Ref<engine::Animator> anim;
    engine::Vec3 firstPos;  // the resting place, taken when the cube is first switched on
    /// Shown over the cell when an enemy knocks the cube down (may be empty: no cue).
    engine::Ref<engine::GameObject> knockDownCue;

    void UpdateColor(bool clicked, bool disableDeath);
    /// Hook for the cube's own animation.
    void CloseAnimator();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;
    bool WantsUpdate() const override { return false; }

private:
    engine::Ref<engine::MeshRenderer> renderer_;  // looked up once, in Awake
};

}  // namespace game
