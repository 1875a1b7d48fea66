/*
 * Compares a clip event's name with "DisableSelf", deactivating the object on a match and
 * returning false otherwise.
 */
#include "game/playfield/AnimationEvent.h"

#include "engine/scene/GameObject.h"

namespace game {

void AnimationEvent::DisableSelf() {
    gameObject().SetActive(false);
}

bool AnimationEvent::OnAnimationEvent(const std::string& name) {
    if (name != "DisableSelf") return false;
    DisableSelf();
    return true;
}

}  // namespace game
