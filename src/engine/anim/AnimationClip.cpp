/*
 * Stores animation curves and timed events, and computes a curve's value at a given time. The
 * typed Add methods convert their keys to four floats and pass them to AddCurve, which checks,
 * sorts and stores them. Evaluate relies on that order, since it finds its key pair by binary
 * search. The clip's length grows with each later key or event, so it covers them all in whatever
 * order they are added.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

// Outside the keys the curve holds its first or last value, and a curve without keys gives four
// zeros. The front test is written negated because every comparison with NaN is false.
std::array<float, 4> AnimationCurve::Evaluate(float t) const {
    if (times.empty()) return {};
    if (!(t > times.front())) return values.front();  // also NaN
    if (t >= times.back()) return values.back();
    // First key strictly after t; t lies in [times[i-1], times[i]).
    auto it = std::upper_bound(times.begin(), times.end(), t);
    // The two tests above leave t strictly between the first and last key, so i is at least 1 and
    // below the key count, and both i - 1 and i are valid.
    std::size_t i = static_cast<std::size_t>(it - times.begin());
    const auto& a = values[i - 1];
    const auto& b = values[i];
    float span = times[i] - times[i - 1];
    // On and off have no value between, so an active curve steps whatever its interpolation says.
    // Returning here also keeps a zero span out of the division below.
    if (property == AnimatedProperty::active || interpolation == Interpolation::constant ||
        span <= 0)
        return a;
    float u = (t - times[i - 1]) / span;
    // Eases in and out with no slope at either key: u = 0.25 becomes 0.0625 * 2.5 = 0.15625, while
    // 0.5 stays 0.5.
    if (interpolation == Interpolation::smooth) u = u * u * (3 - 2 * u);
    std::array<float, 4> out{};
    for (std::size_t k = 0; k < 4; ++k) out[k] = a[k] + (b[k] - a[k]) * u;
    return out;
}

AnimationClip::AnimationClip(std::string name, float length) : name_(std::move(name)) {
    SetLength(length);
}

// Negated forms are not needed here: isfinite already turns away NaN and both infinities. The text
// in what names the kind of time in the message.
void AnimationClip::CheckTime(float t, const char* what) const {
    if (!std::isfinite(t) || t < 0)
        throw std::invalid_argument("animation clip '" + name_ + "': " + what +
                                    " time must be a finite number of seconds, at least 0");
}

void AnimationClip::SetLength(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        throw std::invalid_argument("animation clip '" + name_ +
                                    "': length must be finite and at least 0");
    float last = 0;
    for (const auto& c : curves_)
        if (!c.times.empty()) last = std::max(last, c.times.back());
    for (const auto& e : events_) last = std::max(last, e.time);
    length_ = std::max(seconds, last);
}

// All keys are checked before anything is stored, so a rejected curve leaves the clip as it was.
// The returned reference is to the stored curve, and AddColor uses it at once to attach its
// setter.
AnimationCurve& AnimationClip::AddCurve(std::string path, AnimatedProperty property,
                                        Interpolation interpolation,
                                        std::vector<std::pair<float, std::array<float, 4>>> keys) {
    if (keys.empty())
        throw std::invalid_argument("animation clip '" + name_ + "': a curve needs keys");
    for (const auto& k : keys) {
        CheckTime(k.first, "key");
        for (float v : k.second)
            if (!std::isfinite(v))
                throw std::invalid_argument("animation clip '" + name_ +
                                            "': key values must be finite");
    }
    // Stable, so keys with equal times keep the order given. Two keys at 1 s between others make a
    // jump: the curve runs towards the first of them, and at 1 s Evaluate starts from the second.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    AnimationCurve c;
    c.path = std::move(path);
    c.property = property;
    c.interpolation = interpolation;
    // Times and values are filled together and must stay the same length, as Evaluate uses one
    // index for both.
    for (auto& k : keys) {
        c.times.push_back(k.first);
        c.values.push_back(k.second);
        length_ = std::max(length_, k.first);
    }
    curves_.push_back(std::move(c));
    return curves_.back();
}

namespace {
// Brings keys of any value type into the one form AddCurve takes; f maps a value to its four
// floats, with unused places set to 0.
template <class V, class F>
std::vector<std::pair<float, std::array<float, 4>>> Convert(const std::vector<Keyframe<V>>& keys,
                                                            F f) {
    std::vector<std::pair<float, std::array<float, 4>>> out;
    out.reserve(keys.size());
    for (const auto& k : keys) out.emplace_back(k.time, f(k.value));
    return out;
}
std::array<float, 4> Of(const Vec3& v) {
    return {v.x, v.y, v.z, 0};
}
}  // namespace

AnimationClip& AnimationClip::AddLocalPosition(std::string path, std::vector<Keyframe<Vec3>> keys,
                                               Interpolation interpolation) {
    AddCurve(std::move(path), AnimatedProperty::localPosition, interpolation, Convert(keys, Of));
    return *this;
}

AnimationClip& AnimationClip::AddLocalScale(std::string path, std::vector<Keyframe<Vec3>> keys,
                                            Interpolation interpolation) {
    AddCurve(std::move(path), AnimatedProperty::localScale, interpolation, Convert(keys, Of));
    return *this;
}

// Angles are blended as plain numbers, not along the shorter arc: from 350 to 10 the halfway value
// is 180. For a short turn the keys should run from 350 to 370.
AnimationClip& AnimationClip::AddLocalEulerAngles(std::string path,
                                                  std::vector<Keyframe<Vec3>> keys,
                                                  Interpolation interpolation) {
    AddCurve(std::move(path), AnimatedProperty::localEulerAngles, interpolation, Convert(keys, Of));
    return *this;
}

AnimationClip& AnimationClip::AddAnchoredPosition(std::string path,
                                                  std::vector<Keyframe<Vec2>> keys,
                                                  Interpolation interpolation) {
    AddCurve(std::move(path), AnimatedProperty::anchoredPosition, interpolation,
             Convert(keys, [](const Vec2& v) {
                 return std::array<float, 4>{v.x, v.y, 0, 0};
             }));
    return *this;
}

AnimationClip& AnimationClip::AddColor(std::string path, std::vector<Keyframe<Color>> keys,
                                       Interpolation interpolation, ColorSetter setter) {
    AnimationCurve& c = AddCurve(std::move(path), AnimatedProperty::color, interpolation,
                                 Convert(keys, [](const Color& v) {
                                     return std::array<float, 4>{v.r, v.g, v.b, v.a};
                                 }));
    c.colorSetter = std::move(setter);
    return *this;
}

// Stored as 1 or 0 in the first float. Each state holds until the next key's time is reached.
AnimationClip& AnimationClip::AddActive(std::string path, std::vector<Keyframe<bool>> keys) {
    AddCurve(std::move(path), AnimatedProperty::active, Interpolation::constant,
             Convert(keys, [](bool v) {
                 return std::array<float, 4>{v ? 1.0f : 0.0f, 0, 0, 0};
             }));
    return *this;
}

AnimationClip& AnimationClip::AddEvent(float time, std::string name) {
    CheckTime(time, "event");
    if (name.empty())
        throw std::invalid_argument("animation clip '" + name_ + "': an event needs a name");
    // Finds the place after events of the same time, so the list stays sorted and simultaneous
    // events keep the order in which they were added.
    auto pos = std::upper_bound(events_.begin(), events_.end(), time,
                                [](float t, const AnimationClipEvent& e) { return t < e.time; });
    events_.insert(pos, {time, std::move(name)});
    length_ = std::max(length_, time);
    return *this;
}

}  // namespace engine
