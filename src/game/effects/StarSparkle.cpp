#include "game/effects/StarSparkle.h"

namespace game {

void StarSparkle::Update() {
    engine::Animator* a = star.get();
    if (a == nullptr) return;
    const bool done = a->currentStateName() == "done";
    const float t = a->stateTime();
    // Entering the state restarts its clock, also when a trigger replays it.
    if (done && (!wasDone_ || t < lastTime_))
        if (engine::UiParticleSystem* s = sparkles.get()) s->Emit(count);
    wasDone_ = done;
    lastTime_ = t;
}

}  // namespace game
