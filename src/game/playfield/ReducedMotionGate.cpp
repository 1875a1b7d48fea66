#include "game/playfield/ReducedMotionGate.h"

#include "engine/scene/Transform.h"
#include "game/core/Motion.h"

namespace game {

void ReducedMotionGate::Start() {
    // The same moment the motion components take their own start pose: before anything moved.
    restPosition_ = transform().position();
    restScale_ = transform().localScale();
    reduced_ = Motion::reduced();
    if (reduced_) Apply(true);
}

void ReducedMotionGate::Update() {
    const bool reduced = Motion::reduced();
    if (reduced != reduced_) Apply(reduced);
}

void ReducedMotionGate::Apply(bool reduced) {
    reduced_ = reduced;
    engine::Component* m = motion.get();
    if (m == nullptr) return;
    m->SetEnabled(!reduced);
    if (!reduced) return;
    transform().SetPosition(restPosition_);
    transform().SetLocalScale(restScale_);
}

}  // namespace game
