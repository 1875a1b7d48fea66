#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/physics/Physics.h"
#include "engine/scene/EngineSystem.h"
#include "engine/math/Math.h"

namespace engine {

class Scene;

namespace detail {
class PhysicsBackend;
}

/// The physics simulation on Bullet, run as an engine system: add it to the Engine
/// (engine.AddSystem(world)). It becomes the current world when constructed (Physics::world())
/// and stops being it when destroyed; colliders and rigid bodies join the current world when
/// they are enabled. Colliders already live in the current engine's scene when the world is
/// created join it at once.
///
/// Each FixedStep, in order: transforms moved since the last step are pushed to Bullet
/// (static and kinematic objects are teleported, dynamic ones keep their velocity), Bullet
/// advances one step, dynamic bodies write their pose back to their transforms, new contacts
/// and trigger entries are collected and then delivered: OnTriggerEnter first, then
/// OnCollisionEnter, each to every enabled component of the objects involved. A pair reports
/// once per touching streak; an object destroyed or deactivated by an earlier callback of the
/// same step gets no later ones.
///
/// Which pairs touch at all: at least one side must have a rigid body; two kinematic bodies
/// only meet through a trigger; two colliders of one object, or a static collider and a body
/// it is a child of, never meet; and the layer matrix must allow the pair. "Touching" is
/// Bullet's contact distance: surfaces up to about 0.02 units apart count.
///
/// Cost: the per-step work grows with the objects that moved, not with the level: static and
/// kinematic objects that did not move are skipped (one version check each). Main thread only.
class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The current world, or nullptr.
    static PhysicsWorld* current();

    /// One simulation step of `dt` seconds (the engine passes Time::fixedDeltaTime).
    void FixedStep(float dt) override;
    /// Before a reload every object goes: their pairs are dropped first, then all of them
    /// leave in one pass.
    void BeforeSceneUnload() override;

    /// Gravity in units/s² for every body with useGravity; (0, -9.81, 0) by default.
    Vec3 gravity() const;
    void SetGravity(const Vec3& gravity);

    /// Whether objects on layers `a` and `b` (0–31) collide and trigger; true for every pair
    /// by default. Changing it wakes the objects of both layers.
    void SetLayerCollision(int a, int b, bool collide);
    bool GetLayerCollision(int a, int b) const;

    /// See Physics::Raycast.
    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                 float maxDistance = Physics::kInfinity,
                 std::uint32_t layerMask = Physics::kDefaultRaycastLayers);
    /// See Physics::SyncTransforms.
    void SyncTransforms();

    /// Objects currently in the Bullet world (one per static or trigger collider, one per body).
    std::size_t objectCount() const;
    /// Pairs currently touching.
    std::size_t touchingPairCount() const;

    /// Engine internal: the Bullet side, for the physics components.
    detail::PhysicsBackend& backend() { return *backend_; }

private:
    std::unique_ptr<detail::PhysicsBackend> backend_;
    PhysicsWorld* previous_ = nullptr;
};

}  // namespace engine
