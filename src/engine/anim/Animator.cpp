/*
 * Runs one state of an AnimatorController at a time, turning elapsed time into property values and
 * event calls. Update passes the frame time to Advance, which tries the transitions, moves time_
 * on, writes the curves through Apply and then lets FireEvents and Dispatch call the components.
 * Values are written before events go out, so a receiver sees the object already posed for the new
 * time. Setters and event receivers may call back into the animator, so serial_ records each state
 * entry or controller change and lets a running event loop notice it. atRest_ short-circuits
 * Advance, so whatever could make a transition possible has to clear it.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationEventReceiver.h"
#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// State -1 makes the next Advance enter the new controller's default state. Bools, set triggers
// and the names already logged carry over. Raising serial_ ends an event loop that is running when
// a receiver swaps the controller.
void Animator::SetController(AnimatorControllerPtr controller) {
    controller_ = std::move(controller);
    state_ = -1;
    time_ = 0;
    finished_ = false;
    firstStep_ = false;
    atRest_ = false;
    ++serial_;
}

// The set insertion succeeds only the first time a key is seen. Callers prefix the key with its
// kind, so a trigger and a bool of the same name are reported separately.
void Animator::LogOnce(const std::string& key, const std::string& line) {
    if (reported_.insert(key).second) Log(line);
}

// With a controller, a trigger that none of its transitions reads is dropped. Without one, every
// name is kept and can be consumed after a controller is set.
void Animator::SetTrigger(std::string_view name) {
    if (controller_ && !controller_->UsesTrigger(name)) {
        LogOnce("trigger:" + std::string(name), "anim: animator on '" + this->name() +
                                                    "' has no trigger '" + std::string(name) + "'");
        return;
    }
    triggers_.emplace(name);
    // Wakes a resting animator; otherwise Advance would return before trying the transitions.
    atRest_ = false;
}

void Animator::ResetTrigger(std::string_view name) {
    auto it = triggers_.find(name);
    if (it != triggers_.end()) triggers_.erase(it);
    atRest_ = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    return triggers_.find(name) != triggers_.end();
}

// Unlike SetTrigger, an unknown name is logged but its value is still stored, so GetBool returns
// it.
void Animator::SetBool(std::string_view name, bool value) {
    if (controller_ && !controller_->UsesBool(name))
        LogOnce("bool:" + std::string(name),
                "anim: animator on '" + this->name() + "' has no bool '" + std::string(name) + "'");
    // The lookup comes first because emplace leaves an existing entry unchanged.
    auto it = bools_.find(name);
    if (it != bools_.end())
        it->second = value;
    else
        bools_.emplace(std::string(name), value);
    atRest_ = false;
}

bool Animator::GetBool(std::string_view name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

// Conditions are not checked and set triggers stay set. When a receiver calls this, the events
// left in the running step are dropped, because Enter raises serial_.
void Animator::Play(std::string_view name) {
    int i = controller_ ? controller_->FindState(name) : -1;
    if (i < 0) {
        LogOnce("state:" + std::string(name), "anim: animator on '" + this->name() +
                                                  "' has no state '" + std::string(name) + "'");
        return;
    }
    Enter(i);
}

std::string Animator::currentStateName() const {
    if (!controller_ || state_ < 0 || state_ >= static_cast<int>(controller_->states().size()))
        return {};
    return controller_->states()[static_cast<std::size_t>(state_)].name;
}

// Needs a controller and a valid state index. A state without a clip counts as finished at once,
// so a finished condition can move it on at the next Advance.
void Animator::Enter(int state) {
    state_ = state;
    time_ = 0;
    firstStep_ = true;
    finished_ = !controller_->states()[static_cast<std::size_t>(state)].clip;
    atRest_ = false;
    ++serial_;
}

// Only reads, so a failed transition consumes nothing. A bool never set reads as false, so a
// condition asking for false holds from the start.
bool Animator::Holds(const AnimatorCondition& c) const {
    switch (c.kind) {
        case AnimatorCondition::Kind::trigger:
            return IsTriggerSet(c.parameter);
        case AnimatorCondition::Kind::boolEquals:
            return GetBool(c.parameter) == c.value;
        case AnimatorCondition::Kind::finished:
            return finished_;
    }
    return false;
}

// Pass 0 looks at the transitions from any state, pass 1 at those of the current state. Triggers
// are consumed only once all conditions hold, and only those the taken transition names; others
// stay set for later.
bool Animator::TryTransitions() {
    const auto& transitions = controller_->transitions();
    for (int pass = 0; pass < 2; ++pass) {
        for (const AnimatorTransition& t : transitions) {
            if (pass == 0 ? t.from != -1 : t.from != state_) continue;
            if (pass == 0 && t.to == state_) {
                // From any state back into itself: only a trigger may restart the clip.
                bool byTrigger = std::any_of(
                    t.conditions.begin(), t.conditions.end(),
                    [](const auto& c) { return c.kind == AnimatorCondition::Kind::trigger; });
                if (!byTrigger) continue;
            }
            if (!std::all_of(t.conditions.begin(), t.conditions.end(),
                             [this](const auto& c) { return Holds(c); }))
                continue;
            for (const auto& c : t.conditions)
                if (c.kind == AnimatorCondition::Kind::trigger) ResetTrigger(c.parameter);
            Enter(t.to);
            return true;
        }
    }
    return false;
}

// Walks one child name per turn: for "a/b" it finds "a" from 0 to 1, then "b" from 2. A missing
// child ends the walk with null.
GameObject* Animator::Resolve(const std::string& path) {
    if (path.empty()) return &gameObject();
    Transform* t = &transform();
    std::size_t start = 0;
    while (t != nullptr && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::size_t end = slash == std::string::npos ? path.size() : slash;
        t = t->Find(std::string_view(path).substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return t != nullptr ? &t->gameObject() : nullptr;
}

// Targets are looked up on each call, so children added or renamed later are picked up. A curve
// without a target is skipped and the rest are still written.
void Animator::Apply(const AnimationClip& clip, float t) {
    for (const AnimationCurve& c : clip.curves()) {
        GameObject* target = Resolve(c.path);
        if (target == nullptr) {
            LogOnce("path:" + c.path, "anim: clip '" + clip.name() + "' on '" + name() +
                                          "' animates '" + c.path + "', which is not there");
            continue;
        }
        const auto v = c.Evaluate(t);
        switch (c.property) {
            case AnimatedProperty::localPosition:
                target->transform().SetLocalPosition({v[0], v[1], v[2]});
                break;
            case AnimatedProperty::localScale:
                target->transform().SetLocalScale({v[0], v[1], v[2]});
                break;
            case AnimatedProperty::localEulerAngles:
                target->transform().SetLocalEulerAngles({v[0], v[1], v[2]});
                break;
            case AnimatedProperty::anchoredPosition:
                if (auto* rt = target->GetComponent<ui::RectTransform>()) {
                    rt->anchoredPosition = {v[0], v[1]};
                } else {
                    LogOnce("rect:" + c.path, "anim: clip '" + clip.name() +
                                                  "' moves the rectangle of '" + target->name +
                                                  "', which has no RectTransform");
                }
                break;
            case AnimatedProperty::color: {
                Color col{v[0], v[1], v[2], v[3]};
                if (c.colorSetter) {
                    SafeCall(*this, "colour curve", [&] { c.colorSetter(*target, col); });
                } else if (auto* g = target->GetComponent<ui::Graphic>()) {
                    g->color = col;
                } else {
                    LogOnce("color:" + c.path,
                            "anim: clip '" + clip.name() + "' colours '" + target->name +
                                "', which has no UI graphic and the curve no setter");
                }
                break;
            }
            case AnimatedProperty::active:
                target->SetActive(v[0] >= 0.5f);
                break;
        }
    }
}

// The event is offered to every receiver even after one has handled it; the log line is written
// only when none did.
void Animator::Dispatch(const AnimationClip& clip, const std::string& event) {
    bool handled = false;
    for (Component* c : gameObject().GetComponents<Component>()) {
        auto* receiver = dynamic_cast<AnimationEventReceiver*>(c);
        if (receiver == nullptr) continue;
        bool h = false;
        SafeCall(*c, "OnAnimationEvent", [&] { h = receiver->OnAnimationEvent(event); });
        handled = handled || h;
    }
    if (!handled)
        LogOnce("event:" + event, "anim: event '" + event + "' of clip '" + clip.name() + "' on '" +
                                      name() + "': no component there has that operation");
}

// The end is inclusive and the start normally exclusive, so adjoining steps share no event: one at
// 0.5 fires in the step 0.25 to 0.5 and not in 0.5 to 0.75. An inclusive start lets an event at
// time 0 fire.
bool Animator::FireEvents(const AnimationClip& clip, float from, float to, bool inclusiveStart) {
    const std::uint64_t serial = serial_;
    for (const AnimationClipEvent& e : clip.events()) {
        bool started = inclusiveStart ? e.time >= from : e.time > from;
        if (!started || e.time > to) continue;
        Dispatch(clip, e.name);
        if (serial_ != serial || !isActiveAndEnabled()) return false;
    }
    return true;
}

void Animator::Advance(float dt) {
    // A level keeps thousands of popped cubes' animators enabled long after their clips ended.
    if (atRest_) return;
    AnimatorControllerPtr controller = controller_;  // kept alive while events run
    if (!controller || controller->states().empty()) return;
    if (state_ < 0 || state_ >= static_cast<int>(controller->states().size()))
        Enter(controller->defaultState());
    const bool moved = TryTransitions();

    const AnimatorState& st = controller->states()[static_cast<std::size_t>(state_)];
    AnimationClipPtr clip = st.clip;
    const bool loop = st.loop;
    // A negative or non-finite dt counts as 0, so time never runs backwards. With dt 0.5, speed 2
    // and state speed 0.25 the step is 0.25.
    float step = (dt > 0 && std::isfinite(dt)) ? dt : 0;
    step *= std::max(0.0f, std::isfinite(speed) ? speed : 0.0f) * st.speed;
    const bool inclusive = firstStep_;
    firstStep_ = false;
    // After a move into a state without a clip the animator stays awake once more, since that
    // state's own transitions have not been tried yet.
    if (!clip || finished_) {
        // The transitions saw the values as they are now; only a change can move it on.
        atRest_ = !moved;
        return;
    }

    const float len = clip->length();
    const float from = time_;
    // A looping clip of zero length is played as a one-shot, which also avoids dividing by zero
    // below.
    if (!loop || len <= 0) {
        float to = std::min(from + step, len);
        time_ = to;
        // Set before curves and events run, so a receiver already sees stateFinished() as true on
        // the last step.
        if (to >= len) finished_ = true;
        Apply(*clip, to);
        // An active curve or a colour setter may have switched this object off; the events of this
        // step are then not fired.
        if (!isActiveAndEnabled()) return;
        FireEvents(*clip, from, to, inclusive);
        return;
    }

    // With length 1, from 0.75 and step 2.5, the total is 3.25: three wraps, ending at 0.25.
    // Events fire for 0.75 to 1, once for 0 to 1, then for 0 to 0.25.
    float total = from + step;
    float wraps = std::floor(total / len);
    float to = total - wraps * len;
    if (to >= len || to < 0) to = 0;  // rounding at the loop seam
    time_ = to;
    Apply(*clip, to);
    if (!isActiveAndEnabled()) return;
    if (wraps < 1) {
        FireEvents(*clip, from, to, inclusive);
        return;
    }
    // The rest of this pass, one whole pass for any loops skipped in a long frame, then the
    // start of the current pass.
    if (!FireEvents(*clip, from, len, inclusive)) return;
    if (wraps >= 2 && !FireEvents(*clip, 0, len, true)) return;
    FireEvents(*clip, 0, to, true);
}

void Animator::Update() {
    Advance(Time::deltaTime());
}

}  // namespace engine
