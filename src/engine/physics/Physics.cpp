/*
 * Forwards static calls to the current PhysicsWorld, looked up afresh on each call, so no world
 * pointer is kept here. Without a world, Raycast and SetGravity log through LogNoWorld, while
 * SyncTransforms does nothing.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsBackend.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// With no world, `hit` is left untouched.
bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask) {
    PhysicsWorld* w = PhysicsWorld::current();
    if (w == nullptr) {
        detail::LogNoWorld("Physics::Raycast was called");
        return false;
    }
    return w->Raycast(origin, direction, hit, maxDistance, layerMask);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::current()) w->SyncTransforms();
}

// Falls back to (0, -9.81, 0), the backend's own starting value.
Vec3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::current();
    return w != nullptr ? w->gravity() : Vec3{0, -9.81f, 0};
}

void Physics::SetGravity(const Vec3& gravity) {
    if (PhysicsWorld* w = PhysicsWorld::current()) {
        w->SetGravity(gravity);
    } else {
        detail::LogNoWorld("Physics::SetGravity was called");
    }
}

PhysicsWorld* Physics::world() {
    return PhysicsWorld::current();
}

}  // namespace engine
