#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

/// One condition of a transition.
struct AnimatorCondition {
    enum class Kind {
        trigger,     // the trigger `parameter` is set (it is consumed when the transition fires)
        boolEquals,  // the bool `parameter` equals `value`
        finished,    // the current state's clip has played to its end (never for a loop)
    };
    Kind kind = Kind::trigger;
    std::string parameter;
    bool value = true;

    static AnimatorCondition Trigger(std::string name) {
        return {Kind::trigger, std::move(name), true};
    }
    static AnimatorCondition Bool(std::string name, bool value) {
        return {Kind::boolEquals, std::move(name), value};
    }
    static AnimatorCondition Finished() { return {Kind::finished, {}, true}; }
};

/// A state plays one clip (or nothing), once or looping, at `speed` times the animator's.
struct AnimatorState {
    std::string name;
    AnimationClipPtr clip;
    bool loop = false;
    float speed = 1;
};

/// A move to state `to` when every condition holds. `from` -1 means from any state.
struct AnimatorTransition {
    int from = -1;
    int to = 0;
    std::vector<AnimatorCondition> conditions;
};

/// The state machine of an Animator as data, shared read-only by every animator that uses
/// it (AnimatorControllerPtr). The first state added is the default unless SetDefaultState
/// says otherwise. Each frame the animator takes the first transition whose conditions hold:
/// from-any transitions first, then those of the current state, each in the order added.
/// A from-any transition into the current state is taken only for a trigger (which restarts
/// the clip), never on bool or finished conditions alone (they would restart it every
/// frame). Unknown state names and empty condition lists throw std::invalid_argument
/// (a scene-building error). Not thread-safe while built.
class AnimatorController {
public:
    /// Adds a state; returns its index. Names must be unique and non-empty.
    int AddState(std::string name, AnimationClipPtr clip = nullptr, bool loop = false,
                 float speed = 1);
    void SetDefaultState(std::string_view name);

    void AddTransition(std::string_view from, std::string_view to,
                       std::vector<AnimatorCondition> conditions);
    void AddTransition(std::string_view from, std::string_view to, AnimatorCondition condition) {
        AddTransition(from, to, std::vector<AnimatorCondition>{std::move(condition)});
    }
    void AddAnyStateTransition(std::string_view to, std::vector<AnimatorCondition> conditions);
    void AddAnyStateTransition(std::string_view to, AnimatorCondition condition) {
        AddAnyStateTransition(to, std::vector<AnimatorCondition>{std::move(condition)});
    }

    /// Index of the state with this name, or -1.
    int FindState(std::string_view name) const;
    const std::vector<AnimatorState>& states() const { return states_; }
    const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
    /// Index of the default state, -1 while there are no states.
    int defaultState() const { return states_.empty() ? -1 : defaultState_; }

    /// A condition of some transition reads this trigger / this bool.
    bool UsesTrigger(std::string_view name) const;
    bool UsesBool(std::string_view name) const;

private:
    int Require(std::string_view name) const;
    void Add(int from, std::string_view to, std::vector<AnimatorCondition> conditions);

    std::vector<AnimatorState> states_;
    std::vector<AnimatorTransition> transitions_;
    int defaultState_ = 0;
};

using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

}  // namespace engine
