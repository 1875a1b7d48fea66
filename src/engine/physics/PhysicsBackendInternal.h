#pragma once
// Engine-internal: what the files of PhysicsBackend share. Only those files include it.
//
// The backend, one concern a file:
//   PhysicsBackend.cpp              Bullet's world set up and torn down, gravity, layer matrix
//   PhysicsBackendRecords.cpp       records: their Bullet objects, shapes, properties and poses
//   PhysicsBackendRegistration.cpp  colliders and bodies joining, leaving and being changed
//   PhysicsBackendShapes.cpp        a collider's Bullet shape for a world scale
//   PhysicsBackendPairFilter.cpp    which pairs meet, and the narrow phase's shortcuts
//   PhysicsBackendContacts.cpp      touching pairs counted, and the enter events they raise
//   PhysicsBackendStep.cpp          the fixed step and the sync of moved transforms
//   PhysicsBackendSweeps.cpp        exact sweeps of small fast spheres
//   PhysicsBackendRaycast.cpp       ray casts

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/physics/PhysicsBackend.h"

namespace engine::detail {

// Bounds that keep Bullet's float arithmetic (and its AABB overflow guard) out of trouble.
constexpr float kMaxCoordinate = 1.0e5f;
constexpr float kMaxScale = 1.0e4f;
constexpr float kMaxExtent = 1.0e5f;
// A world half extent or radius below this counts as no size at all.
constexpr float kMinExtent = 1.0e-4f;
constexpr float kBoxMargin = 0.04f;  // Bullet's usual convex margin, kept inside the box

inline btVector3 ToBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

inline bool InRange(const Vec3& v, float limit) {
    return v.IsFinite() && std::fabs(v.x) <= limit && std::fabs(v.y) <= limit &&
           std::fabs(v.z) <= limit;
}
inline bool ValidPose(const Vec3& p, const Quat& q, const Vec3& s) {
    return InRange(p, kMaxCoordinate) && q.IsFinite() && InRange(s, kMaxScale);
}

inline std::string Describe(const Collider& c) {
    return std::string(c.TypeName()) + " on '" + c.name() + "'";
}

template <class T>
void SwapRemove(std::vector<T*>& list, std::size_t T::*indexField, T* item) {
    std::size_t i = item->*indexField;
    if (i == kNoIndex || i >= list.size() || list[i] != item) return;
    list[i] = list.back();
    list[i]->*indexField = i;
    list.pop_back();
    item->*indexField = kNoIndex;
}

// Whether a point (in the shape's own frame) lies inside a convex shape, surface included.
inline bool ShapeContains(const btCollisionShape* shape, const btVector3& p) {
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            return std::fabs(p.x()) <= h.x() && std::fabs(p.y()) <= h.y() &&
                   std::fabs(p.z()) <= h.z();
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
            return p.length2() <= r * r;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(shape);
            btVector3 q = p;
            int axis = c->getUpAxis();
            q[axis] -= std::clamp(p[axis], -c->getHalfHeight(), c->getHalfHeight());
            return q.length2() <= c->getRadius() * c->getRadius();
        }
        case COMPOUND_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < c->getNumChildShapes(); ++i)
                if (ShapeContains(c->getChildShape(i), c->getChildTransform(i).invXform(p)))
                    return true;
            return false;
        }
        default:
            return false;
    }
}

// Where the line o + d·t enters the box of half extents `h` (centred on the origin, axis
// aligned): the entry parameter `tNear` and the axis of the face it comes in through (-1 when
// it is inside on every axis it moves along). False when the line misses the box.
inline bool SlabEntry(const btVector3& o, const btVector3& d, const btVector3& h, btScalar& tNear,
                      int& axis) {
    tNear = -BT_LARGE_FLOAT;
    btScalar tFar = BT_LARGE_FLOAT;
    axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i]) return false;
            continue;
        }
        btScalar t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    return true;
}

class PhysicsBackend::World final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    // Continuous collision leaves "predictive" manifolds that would otherwise live until the
    // next step and point at bodies removed in between; they are only needed inside a step.
    void ReleasePredictive() { releasePredictiveContacts(); }
    /// An object's broadphase bounds after it moved or changed size: Bullet's own, but with
    /// room to grow for a record with roomyBounds (PhysicsBackendStep.cpp says why).
    void UpdateBounds(btCollisionObject* o);
    /// Bullet's per-step bounds update of the active objects, through UpdateBounds.
    void updateAabbs() override;
    /// Only rigid bodies have a kinematic state to save, and all of them are in
    /// m_nonStaticRigidBodies: the thousands of cubes are plain collision objects.
    void saveKinematicState(btScalar timeStep) override;
    /// Islands and the solver only act on dynamic bodies and constraints; a world of static and
    /// kinematic objects skips them (see PhysicsBackendStep.cpp).
    void calculateSimulationIslands() override;
    void solveConstraints(btContactSolverInfo& solverInfo) override;

private:
    bool NothingToSolve() const;
};

/// Keeps pairs that PhysicsBackend::PairAllowed refuses out of the broadphase.
class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

/// Bullet's contact callbacks: a manifold of a pair gained its first point or lost its last.
void OnContactStarted(btPersistentManifold* const& m);
void OnContactEnded(btPersistentManifold* const& m);

}  // namespace engine::detail
