#pragma once

#include <string>

namespace engine {

/// Implemented by components whose operations animation clips may call. When a clip event
/// fires, the animator offers its name to every component on its own object that implements
/// this interface, in component order; each answers whether it knows the name:
///
///     class AnimationEvent : public engine::Component, public engine::AnimationEventReceiver {
///         bool OnAnimationEvent(const std::string& name) override {
///             if (name != "DisableSelf") return false;
///             DisableSelf();
///             return true;
///         }
///     };
///
/// Called on the main thread during the animator's Update, through SafeCall.
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    /// Runs the operation `name`; returns false when this component has none by that name.
    virtual bool OnAnimationEvent(const std::string& name) = 0;
};

}  // namespace engine
