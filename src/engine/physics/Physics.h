#pragma once

#include <cstdint>
#include <limits>

#include "engine/physics/Collider.h"
#include "engine/render/Ray.h"
#include "engine/math/Math.h"

namespace engine {

class GameObject;
class PhysicsWorld;
class Rigidbody;
class Transform;

/// The first thing a ray met. Pointers stay valid until the end of the frame.
struct RaycastHit {
    Vec3 point;
    /// Unit surface normal at the hit, facing the ray's origin side.
    Vec3 normal;
    /// From the ray's origin to the point, in world units.
    float distance = 0;
    Collider* collider = nullptr;
    ColliderKind colliderKind = ColliderKind::box;
    /// The collider's object and transform.
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    /// The collider's rigid body, or nullptr.
    Rigidbody* rigidbody = nullptr;
    /// For a mesh collider: the mesh's UVs interpolated at the hit ((0, 0) when the mesh has
    /// none), and the index of the triangle hit. Otherwise (0, 0) and -1.
    Vec2 textureCoord;
    int triangleIndex = -1;
};

/// Game-side access to the current PhysicsWorld (the last one constructed and not yet
/// destroyed), so components need no plumbing. Main thread only.
class Physics {
public:
    /// Layer 2 is left out of ray casts unless a mask names it.
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
    static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    /// Casts a ray from `origin` along `direction` (any length but zero) up to `maxDistance`
    /// (unlimited by default) against the colliders whose object's layer is in `layerMask`.
    /// Fills `hit` with the nearest hit and returns true, or returns false. Triggers are not
    /// hit, nor is a convex collider that contains the origin. Poses are those of the last
    /// fixed step (or of enabling, for colliders enabled since); call SyncTransforms first to
    /// see transforms moved in between. Non-finite input is refused with a log line. Cost:
    /// a tree walk plus exact tests against the few colliders near the ray.
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity,
                        std::uint32_t layerMask = kDefaultRaycastLayers);

    /// Pushes every moved transform to the physics world now (otherwise done at each fixed
    /// step). Cost: one check per simulated object.
    static void SyncTransforms();

    static Vec3 gravity();
    static void SetGravity(const Vec3& gravity);

    /// The current world, or nullptr.
    static PhysicsWorld* world();
};

}  // namespace engine
