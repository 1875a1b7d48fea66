#pragma once

#include <string>

#include "engine/anim/AnimationEventReceiver.h"
#include "engine/scene/Component.h"

namespace game {

/// Lets an animation clip hide its own object at the end of the clip (event "DisableSelf").
class AnimationEvent : public engine::Component, public engine::AnimationEventReceiver {
public:
    /// Deactivates the object that carries this component.
    void DisableSelf();
    bool OnAnimationEvent(const std::string& name) override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace game
