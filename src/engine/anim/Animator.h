#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/anim/AnimatorController.h"
#include "engine/scene/Component.h"

namespace engine {

class GameObject;

/// Plays the clips of an AnimatorController on its object, driven by trigger and bool
/// parameters. Every Update (while enabled and active) it takes at most one transition, then
/// advances the current state's clip by Time::deltaTime() × speed, writes the curves' values
/// at the new time and then fires the clip events passed on the way (each once per pass;
/// a looping clip fires them again on every loop). Entering a state starts its clip at 0 and
/// the same Update already advances it, so after n frames of dt a clip stands at n × dt.
/// A clip that played to its end writes its last values once and then leaves the
/// properties alone, so game code may change them afterwards. A disabled animator neither
/// advances nor writes; it keeps its state, parameters and set triggers for when it is
/// enabled again. A trigger stays set until a transition consumes it or ResetTrigger.
/// Unknown parameter, state, path and event names are logged once per animator and name.
/// Cost per Update: the curves of the current clip (a path lookup each) and its events; an
/// animator whose clip has ended and whose transitions found nothing to do costs next to
/// nothing until a parameter, the state or the controller changes.
/// Main thread only.
class Animator final : public Component {
public:
    Animator() = default;
    explicit Animator(AnimatorControllerPtr controller) : controller_(std::move(controller)) {}

    /// Speed multiplier for every state (0 pauses); negative values count as 0.
    float speed = 1;

    /// Replaces the state machine; the default state starts at the next Update.
    void SetController(AnimatorControllerPtr controller);
    const AnimatorControllerPtr& controller() const { return controller_; }

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    /// False for a bool never set.
    bool GetBool(std::string_view name) const;

    /// Jumps to state `name` at time 0, without a transition.
    void Play(std::string_view name);
    /// The current state's name (empty before the first Update or without a controller).
    std::string currentStateName() const;
    /// Seconds played in the current state (wrapped for loops).
    float stateTime() const { return time_; }
    /// The current state's clip has played to its end (never for a loop; at once without clip).
    bool stateFinished() const { return finished_; }

    /// Advances by `dt` seconds of game time (Update passes Time::deltaTime()).
    void Advance(float dt);
    void Update() override;

private:
    void Enter(int state);
    bool TryTransitions();
    bool Holds(const AnimatorCondition& c) const;
    void Apply(const AnimationClip& clip, float t);
    /// Fires the events with from < time <= to (from <= time when `inclusiveStart`). Returns
    /// false when an event stopped this animator or changed its state.
    bool FireEvents(const AnimationClip& clip, float from, float to, bool inclusiveStart);
    void Dispatch(const AnimationClip& clip, const std::string& event);
    GameObject* Resolve(const std::string& path);
    void LogOnce(const std::string& key, const std::string& line);

    AnimatorControllerPtr controller_;
    std::map<std::string, bool, std::less<>> bools_;
    std::set<std::string, std::less<>> triggers_;
    std::set<std::string> reported_;
    int state_ = -1;
    float time_ = 0;
    bool finished_ = false;
    bool firstStep_ = false;
    // Nothing can happen until a parameter, the state or the controller changes: the clip has
    // ended (or there is none) and the transitions were tried with the values as they are.
    bool atRest_ = false;
    std::uint64_t serial_ = 0;  // grows with every state entry
};

}  // namespace engine
