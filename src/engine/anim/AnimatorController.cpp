/*
 * Builds and checks the state machine that animators later read. States are only ever appended, so
 * the indices stored in transitions and in the default state stay valid. Names are resolved to
 * indices while building, which means a state must be added before a transition or default refers
 * to it. Bad input throws before anything is stored.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>
#include <stdexcept>

namespace engine {

// Duplicate names are refused because FindState returns the first match, which would leave the
// second state unreachable by name.
int AnimatorController::AddState(std::string name, AnimationClipPtr clip, bool loop, float speed) {
    if (name.empty()) throw std::invalid_argument("animator: a state needs a name");
    if (FindState(name) >= 0)
        throw std::invalid_argument("animator: state '" + name + "' exists already");
    if (!std::isfinite(speed) || speed < 0)
        throw std::invalid_argument("animator: state '" + name +
                                    "' needs a finite speed of at least 0");
    states_.push_back({std::move(name), std::move(clip), loop, speed});
    return static_cast<int>(states_.size()) - 1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::Require(std::string_view name) const {
    int i = FindState(name);
    if (i < 0) throw std::invalid_argument("animator: no state named '" + std::string(name) + "'");
    return i;
}

void AnimatorController::SetDefaultState(std::string_view name) {
    defaultState_ = Require(name);
}

// Both callers supply `from` as a checked index or -1. An empty condition list is refused because
// it would count as fulfilled on every try.
void AnimatorController::Add(int from, std::string_view to,
                             std::vector<AnimatorCondition> conditions) {
    int target = Require(to);
    if (conditions.empty())
        throw std::invalid_argument("animator: the transition to '" + std::string(to) +
                                    "' needs a condition");
    for (const auto& c : conditions)
        if (c.kind != AnimatorCondition::Kind::finished && c.parameter.empty())
            throw std::invalid_argument("animator: a condition of the transition to '" +
                                        std::string(to) + "' names no parameter");
    transitions_.push_back({from, target, std::move(conditions)});
}

void AnimatorController::AddTransition(std::string_view from, std::string_view to,
                                       std::vector<AnimatorCondition> conditions) {
    Add(Require(from), to, std::move(conditions));
}

void AnimatorController::AddAnyStateTransition(std::string_view to,
                                               std::vector<AnimatorCondition> conditions) {
    Add(-1, to, std::move(conditions));
}

// Animator::SetTrigger drops names for which this returns false. The kind is compared too, so a
// bool of the same name does not count.
bool AnimatorController::UsesTrigger(std::string_view name) const {
    for (const auto& t : transitions_)
        for (const auto& c : t.conditions)
            if (c.kind == AnimatorCondition::Kind::trigger && c.parameter == name) return true;
    return false;
}

// Scans every transition, including those whose source state is never entered; a false result only
// makes Animator::SetBool log.
bool AnimatorController::UsesBool(std::string_view name) const {
    for (const auto& t : transitions_)
        for (const auto& c : t.conditions)
            if (c.kind == AnimatorCondition::Kind::boolEquals && c.parameter == name) return true;
    return false;
}

}  // namespace engine
