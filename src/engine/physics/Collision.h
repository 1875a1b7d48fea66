#pragma once

#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

/// One point of a contact, as seen from the object that receives the callback.
struct ContactPoint {
    /// World position, midway between the two surfaces.
    Vec3 point;
    /// Unit normal pointing from the other collider towards this one (away from the surface
    /// that was hit, so mirroring a velocity about it gives a bounce).
    Vec3 normal;
    /// Distance between the surfaces along the normal: negative when they overlap. Bullet keeps
    /// contacts up to about 0.02 units apart, so a small positive value is normal.
    float separation = 0;
    /// This side's collider and the other side's.
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

/// What OnCollisionEnter receives. The pointers stay valid until the end of the frame; keep a
/// Ref to anything needed later. The object itself is a value the callback may copy.
struct Collision {
    /// The other side's collider (the first touching one when its body has several).
    Collider* collider = nullptr;
    /// The object that owns the other side: its rigid body's object, or its collider's.
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    /// The other side's rigid body, or nullptr for a static collider.
    Rigidbody* rigidbody = nullptr;
    /// This side's velocity minus the other side's, both as they were before the step in which
    /// the contact began (static and kinematic sides count as still).
    Vec3 relativeVelocity;
    /// At least one point.
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    /// The contact at `index`; throws std::out_of_range (caught and logged by the engine).
    const ContactPoint& GetContact(int index) const {
        return contacts.at(static_cast<std::size_t>(index));
    }
};

}  // namespace engine
