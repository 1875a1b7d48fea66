#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/Color.h"
#include "engine/math/Math.h"

namespace engine {

class GameObject;

/// How a curve moves between two keys: straight (linear), easing out of one key and into
/// the next (smooth: zero slope at both keys), or holding the earlier key's value (constant).
enum class Interpolation { linear, smooth, constant };

/// What a curve drives on its target object.
enum class AnimatedProperty {
    localPosition,     // Transform local position (Vec3)
    localScale,        // Transform local scale (Vec3)
    localEulerAngles,  // Transform local rotation as Euler angles in degrees (Vec3)
    anchoredPosition,  // RectTransform anchored position (x, y) in reference units
    color,             // UI Graphic colour, or a colour setter (Color)
    active,            // the object's own active flag (always held, never blended)
};

template <class V>
struct Keyframe {
    float time = 0;  // seconds from the clip start
    V value{};
};

/// Writes an animated colour to a target object (a material colour, say). Receives the
/// target object, so one clip serves every copy of an object.
using ColorSetter = std::function<void(GameObject& target, const Color& value)>;

/// One animated property of one object. `path` names the object below the animator's
/// object by child names separated by '/' ("" is the animator's own object). Values are up to
/// four floats (x, y, z / r, g, b, a / the flag as 0 or 1).
struct AnimationCurve {
    std::string path;
    AnimatedProperty property = AnimatedProperty::localScale;
    Interpolation interpolation = Interpolation::linear;
    std::vector<float> times;                  // ascending
    std::vector<std::array<float, 4>> values;  // one per time
    ColorSetter colorSetter;                   // colour curves only; empty: the Graphic

    /// The value at `t` seconds: the first key's before it, the last key's after it.
    std::array<float, 4> Evaluate(float t) const;
};

/// A named operation called at a time of the clip (see AnimationEventReceiver).
struct AnimationClipEvent {
    float time = 0;
    std::string name;
};

/// A short animation as data: curves on the animator's object or its children, and events.
/// Built in code by the scene builder, then shared read-only between animators (and their
/// copies) through AnimationClipPtr. The length grows to the last key or event time unless
/// set longer. Adding keys with a negative or non-finite time or value, no keys, or an event
/// without a name throws std::invalid_argument (a scene-building error). Not thread-safe while
/// built.
class AnimationClip {
public:
    explicit AnimationClip(std::string name = "", float length = 0);

    const std::string& name() const { return name_; }
    /// Seconds; at least the time of the last key or event.
    float length() const { return length_; }
    void SetLength(float seconds);

    AnimationClip& AddLocalPosition(std::string path, std::vector<Keyframe<Vec3>> keys,
                                    Interpolation interpolation = Interpolation::linear);
    AnimationClip& AddLocalScale(std::string path, std::vector<Keyframe<Vec3>> keys,
                                 Interpolation interpolation = Interpolation::linear);
    AnimationClip& AddLocalEulerAngles(std::string path, std::vector<Keyframe<Vec3>> keys,
                                       Interpolation interpolation = Interpolation::linear);
    AnimationClip& AddAnchoredPosition(std::string path, std::vector<Keyframe<Vec2>> keys,
                                       Interpolation interpolation = Interpolation::linear);
    /// A colour for the target's UI Graphic, or for `setter` when one is given.
    AnimationClip& AddColor(std::string path, std::vector<Keyframe<Color>> keys,
                            Interpolation interpolation = Interpolation::linear,
                            ColorSetter setter = {});
    AnimationClip& AddActive(std::string path, std::vector<Keyframe<bool>> keys);
    /// Calls the operation `name` on the animator object's components at `time`.
    AnimationClip& AddEvent(float time, std::string name);

    const std::vector<AnimationCurve>& curves() const { return curves_; }
    /// Events in time order (equal times in the order added).
    const std::vector<AnimationClipEvent>& events() const { return events_; }

private:
    AnimationCurve& AddCurve(std::string path, AnimatedProperty property,
                             Interpolation interpolation,
                             std::vector<std::pair<float, std::array<float, 4>>> keys);
    void CheckTime(float t, const char* what) const;

    std::string name_;
    float length_ = 0;
    std::vector<AnimationCurve> curves_;
    std::vector<AnimationClipEvent> events_;
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

}  // namespace engine
