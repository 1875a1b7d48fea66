#pragma once

#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/RuntimeSlot.h"
#include "engine/scene/Component.h"

namespace engine {

class Rigidbody;

namespace detail {
class PhysicsBackend;
struct ColliderState;
}  // namespace detail

/// The shape families a collider can have; reported by ray casts.
enum class ColliderKind { box, sphere, capsule, mesh };

/// Name of a collider kind ("box", "sphere", "capsule", "mesh").
const char* ColliderKindName(ColliderKind kind);

/// Base of the collider components. A collider joins the current PhysicsWorld when it is
/// enabled on an active object and leaves it when disabled, deactivated or removed; leaving
/// ends its contacts at once.
///
/// A collider on an object that carries a Rigidbody belongs to that body; otherwise it is
/// static (it still follows its transform when game code moves it, and it collides with
/// rigid bodies, kinematic ones included). Colliders on child objects are not part of a parent's
/// Rigidbody: give the body's object its colliders directly.
///
/// Size parameters are in the object's local units: the world size follows the transform's
/// world scale (Transform::lossyScale), re-read at every fixed step in which the transform
/// changed. A collider whose world size is zero takes no part in physics until it has a size
/// again (logged). Main thread only.
class Collider : public Component {
public:
    ~Collider() override;
    bool WantsUpdate() const override { return false; }

    virtual ColliderKind kind() const = 0;

    /// A trigger reports OnTriggerEnter instead of colliding: nothing bounces off it, and ray
    /// casts pass through it.
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);

    /// The material shared with other colliders, or null for the default values.
    const PhysicMaterialPtr& sharedMaterial() const { return material_; }
    /// Assigns the material and applies its values at once.
    void SetSharedMaterial(PhysicMaterialPtr material);

    /// The Rigidbody this collider belongs to while both are simulated, or nullptr.
    Rigidbody* attachedRigidbody() const;
    /// Part of a physics world right now (enabled, active, with a world and a non-zero size).
    bool isSimulated() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider() = default;
    Collider(const Collider&) = default;

    /// Subclasses call this after changing a size parameter.
    void GeometryChanged();
    /// The collider to name in a log line, or nullptr while a constructor runs (the component
    /// has no object yet).
    const Collider* logSubject() const { return constructing_ ? nullptr : this; }
    bool constructing_ = false;

private:
    friend class detail::PhysicsBackend;

    bool isTrigger_ = false;
    PhysicMaterialPtr material_;
    detail::RuntimeSlot<detail::ColliderState> state_;
};

}  // namespace engine
