#include "game/playfield/KnockDownCue.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/Motion.h"

namespace game {

void KnockDownCue::Awake() {
    if (auto* r = gameObject().GetComponent<engine::MeshRenderer>()) {
        renderer_ = r;
        r->material();  // its own copy, so that this flash fades alone
    }
    thickness_ = transform().localScale().y;
    still_ = Motion::reduced();
    Show(0);
}

void KnockDownCue::Update() {
    age_ += engine::Time::deltaTime();
    const float t = std::clamp(progress(), 0.0f, 1.0f);
    Show(t);
    if (t >= 1.0f) engine::Destroy(gameObject());
}

void KnockDownCue::Show(float t) {
    // Fast out, slow to settle: the eye catches the start, the fade does not linger.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t);
    const float width = still_ ? startWidth : startWidth + (endWidth - startWidth) * eased;
    transform().SetLocalScale({width, thickness_, width});
    if (engine::MeshRenderer* r = renderer_.get()) {
        const engine::MaterialPtr& m = r->material();
        m->color.a = startAlpha * (1.0f - t) * (1.0f - t);
    }
}

}  // namespace game
