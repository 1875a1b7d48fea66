/*
 * Sets the time scale of the particle system found at Awake to 0 or 1, on enable and every Update.
 */
#include "game/effects/HitStopClock.h"

#include "engine/scene/GameObject.h"
#include "game/effects/LossMoment.h"

namespace game {

void HitStopClock::Awake() {
    if (auto* p = gameObject().GetComponent<engine::ParticleSystem>()) particles_ = *p;
}

void HitStopClock::Apply() {
    if (engine::ParticleSystem* p = particles_.get())
        p->timeScale = LossMoment::HitStopActive() ? 0.0f : 1.0f;
}

}  // namespace game
