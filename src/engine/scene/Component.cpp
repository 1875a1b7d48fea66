/*
 * Ties a component to its owner's scene: changes of the enabled flag and routine calls are passed
 * on to the scene, which does the lifecycle work.
 */
#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}

const std::string& Component::name() const {
    return owner_->name;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Without an owner, or once destroyed, only the flag changes and the scene is not told.
    if (owner_ == nullptr || destroyed_) return;
    Scene& scene = owner_->scene();
    scene.StartMayChange();
    if (enabled) {
        if (owner_->activeInHierarchy()) {
            if (scene.building() && !awoken_) return;  // the build's end runs it
            scene.ActivateComponent(*this);
        }
    } else {
        scene.DeactivateComponent(*this);
    }
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ != nullptr && owner_->activeInHierarchy();
}

// Needs an owner: owner_ is still null while a component's constructor runs, so routines cannot be
// started there.
RoutineHandle Component::StartRoutine(Routine routine) {
    return owner_->scene().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    owner_->scene().StopRoutine(handle);
}

void Component::StopAllRoutines() {
    owner_->scene().StopRoutinesOf(*this);
}

}  // namespace engine
