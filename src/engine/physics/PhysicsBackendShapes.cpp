/*
 * Turns collider settings and a world scale into Bullet shapes, and refuses those with no usable
 * size. BuildShape works out the offset and dimensions for each kind and updates an existing shape
 * of the right type where it can, so that objects pointing at it need not change. For a mesh it
 * first has BuildMesh validate the data and build the triangle tree, which is then kept across
 * scale changes. The shapes belong to the ColliderState, and callers pass BuildShape's result on
 * to ReportSize, which logs a failure once.
 */
#include "engine/physics/PhysicsBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsBackendInternal.h"
#include "engine/physics/SphereCollider.h"

namespace engine::detail {

// ------------------------------------------------------------------------------------ shapes

namespace {

Vec3 Abs(const Vec3& v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
float MinComponent(const Vec3& v) {
    return std::min({v.x, v.y, v.z});
}
float MaxComponent(const Vec3& v) {
    return std::max({v.x, v.y, v.z});
}

}  // namespace

bool PhysicsBackend::BuildMesh(ColliderState& s) {
    auto& mc = static_cast<MeshCollider&>(*s.collider);
    // Set before any check, so a refused mesh is not examined and logged again at each rebuild.
    // The null meshTree is what tells BuildShape about the refusal.
    s.meshChecked = true;
    s.mesh = mc.mesh();
    const Mesh* m = s.mesh.get();
    auto refuse = [&](const std::string& why) {
        Log("physics: " + Describe(mc) + ": mesh " + (m != nullptr ? "'" + m->name + "' " : "") +
            "refused: " + why + "; the collider takes no part in physics");
        // m points into what s.mesh holds, so the reset has to come after the message has used its
        // name.
        s.mesh.reset();
        return false;
    };
    if (m == nullptr) return refuse("no mesh set");
    if (m->indices.empty() || m->positions.empty()) return refuse("it has no triangles");
    if (m->indices.size() % 3 != 0) return refuse("its index count is not a multiple of 3");
    // Bullet takes both counts as int, so a count above 2147483647 would not survive the casts
    // below.
    if (m->indices.size() / 3 > 0x7FFFFFFFu || m->positions.size() > 0x7FFFFFFFu)
        return refuse("it is too large");
    // Bullet follows the indices straight into the position array, so each must be below its size:
    // 4 positions allow 0 to 3.
    for (std::uint32_t i : m->indices)
        if (i >= m->positions.size())
            return refuse("index " + std::to_string(i) + " is outside its positions");
    for (const Vec3& p : m->positions)
        if (!InRange(p, kMaxExtent)) return refuse("position " + FormatVec3(p) + " is not usable");
    // Collision needs no UVs, so a mismatch is logged but the mesh is still accepted.
    if (!m->uvs.empty() && m->uvs.size() != m->positions.size())
        Log("physics: " + Describe(mc) + ": mesh '" + m->name +
            "' has a UV count unlike its position count; hits report no texture coordinate");
    // Bullet reads the shared, immutable mesh in place; the state keeps it alive.
    s.meshArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(m->indices.size() / 3),
        reinterpret_cast<int*>(const_cast<std::uint32_t*>(m->indices.data())),
        static_cast<int>(3 * sizeof(std::uint32_t)), static_cast<int>(m->positions.size()),
        const_cast<btScalar*>(&m->positions[0].x), static_cast<int>(sizeof(Vec3)));
    s.meshTree = std::make_unique<btBvhTriangleMeshShape>(s.meshArray.get(), true, true);
    return true;
}

bool PhysicsBackend::BuildShape(ColliderState& s, const Vec3& ws) {
    Collider& c = *s.collider;
    // Sizes use the scale's magnitude, while centres keep its sign so that a mirrored object
    // mirrors its offset: at scale x = -2, size 1 gives a half extent of 1 and centre 1 an offset
    // of -2.
    Vec3 a = Abs(ws);
    switch (c.kind()) {
        case ColliderKind::box: {
            auto& bc = static_cast<BoxCollider&>(c);
            Vec3 he = Scale(bc.size(), a) * 0.5f;
            s.offset = Scale(bc.center(), ws);
            if (!(MinComponent(he) >= kMinExtent) || !(MaxComponent(he) <= kMaxExtent)) break;
            // Keeps the margin within a fifth of the thinnest half extent: 0.1 caps it at 0.02,
            // which leaves a core of 0.08 and still 0.1 on the outside.
            btScalar margin = std::min(kBoxMargin, MinComponent(he) * 0.2f);
            btBoxShape* box = s.shape && s.shape->getShapeType() == BOX_SHAPE_PROXYTYPE
                                  ? static_cast<btBoxShape*>(s.shape.get())
                                  : nullptr;
            if (box == nullptr) {
                s.shape = std::make_unique<btBoxShape>(ToBt(he));
                box = static_cast<btBoxShape*>(s.shape.get());
            }
            // The margin goes first because btBoxShape's setMargin adjusts the stored dimensions
            // itself; the next call then overwrites them with the exact core size.
            box->setMargin(margin);
            box->setImplicitShapeDimensions(ToBt(he) - btVector3(margin, margin, margin));
            return true;
        }
        case ColliderKind::sphere: {
            auto& sc = static_cast<SphereCollider&>(c);
            // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
            // becomes 1.5.
            float r = sc.radius() * MaxComponent(a);
            s.offset = Scale(sc.center(), ws);
            // The negated comparisons also refuse a NaN radius, for which both tests are false.
            if (!(r >= kMinExtent) || !(r <= kMaxExtent)) break;
            if (s.shape && s.shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
                static_cast<btSphereShape*>(s.shape.get())->setUnscaledRadius(r);
            } else {
                s.shape = std::make_unique<btSphereShape>(r);
            }
            return true;
        }
        case ColliderKind::capsule: {
            auto& cc = static_cast<CapsuleCollider&>(c);
            int axis = static_cast<int>(cc.direction());
            float along = axis == 0 ? a.x : axis == 1 ? a.y : a.z;
            float across = axis == 0   ? std::max(a.y, a.z)
                           : axis == 1 ? std::max(a.x, a.z)
                                       : std::max(a.x, a.y);
            float r = cc.radius() * across;
            // The height includes both round ends. With height 2 and radius 0.5 along Y at scale
            // (2, 3, 1), r is 1 and the straight part is 6 - 2 = 4; a height below the diameter
            // gives 0.
            float cylinder = std::max(0.0f, cc.height() * along - 2.0f * r);
            s.offset = Scale(cc.center(), ws);
            if (!(r >= kMinExtent) || !(r <= kMaxExtent) || !(cylinder <= kMaxExtent)) break;
            // A shape of another type replaces the current one, which may still be in use.
            auto replace = [&s](std::unique_ptr<btCollisionShape> fresh) {
                // Rebuild frees the retired shape through ReleaseRetired, after the object has
                // been given its new one.
                if (s.shape) s.retired = std::move(s.shape);
                s.shape = std::move(fresh);
            };
            if (cylinder <= 0) {
                // No straight part left: a sphere, which Bullet tests against boxes exactly
                // and much faster than a capsule (a wide growing cylinder is one).
                if (s.shape && s.shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
                    static_cast<btSphereShape*>(s.shape.get())->setUnscaledRadius(r);
                } else {
                    replace(std::make_unique<btSphereShape>(r));
                }
                return true;
            }
            // A capsule shape has its axis fixed when it is made, so another direction needs a new
            // shape.
            if (s.shape && s.shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE &&
                s.capsuleAxis == axis) {
                // Resize in place so the pairs (and their contacts) survive a growing capsule.
                auto* cap = static_cast<btCapsuleShape*>(s.shape.get());
                btVector3 dims(r, r, r);
                // Bullet stores half the straight length here: with r = 1 and cylinder = 4 the
                // dimensions along Y are (1, 2, 1), for a total height of 2 × (2 + 1) = 6.
                dims[axis] = cylinder * 0.5f;
                cap->btConvexInternalShape::setMargin(r);  // a capsule's margin is its radius
                cap->setImplicitShapeDimensions(dims);
            } else if (axis == 0) {
                replace(std::make_unique<btCapsuleShapeX>(r, cylinder));
            } else if (axis == 1) {
                replace(std::make_unique<btCapsuleShape>(r, cylinder));
            } else {
                replace(std::make_unique<btCapsuleShapeZ>(r, cylinder));
            }
            s.capsuleAxis = axis;
            return true;
        }
        case ColliderKind::mesh: {
            s.offset = {};
            if (!s.meshChecked) BuildMesh(s);
            if (!s.meshTree) {
                s.shape.reset();
                return false;
            }
            // Refuses a scale that flattens the mesh on some axis; the scaled bounds below limit
            // the other end.
            if (!(MinComponent(a) >= kMinExtent)) break;
            btVector3 mn = s.meshTree->getLocalAabbMin(), mx = s.meshTree->getLocalAabbMax();
            if (!InRange(Scale(FromBt(mn), a), kMaxExtent) ||
                !InRange(Scale(FromBt(mx), a), kMaxExtent))
                break;
            // The scale sits in a wrapper around the unscaled tree, so a new scale costs no new
            // tree. It keeps its sign, which mirrors the mesh.
            if (s.shape && s.shape->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE) {
                s.shape->setLocalScaling(ToBt(ws));
            } else {
                s.shape =
                    std::make_unique<btScaledBvhTriangleMeshShape>(s.meshTree.get(), ToBt(ws));
            }
            return true;
        }
    }
    // Reached when a size was refused. The offset may already be new and an old shape may remain
    // in the state, so callers must not use either after a false result.
    return false;
}

// Logs once per spell without a usable size: a good size clears the flag, so a later failure is
// reported again.
void PhysicsBackend::ReportSize(ColliderState& s, bool ok, const Vec3& worldScale) {
    if (ok) {
        s.sizeLogged = false;
        return;
    }
    if (s.sizeLogged) return;
    s.sizeLogged = true;
    if (s.collider->kind() == ColliderKind::mesh && !s.meshTree) return;  // refusal already logged
    Log("physics: " + Describe(*s.collider) + " has no usable size at world scale " +
        FormatVec3(worldScale) + "; it takes no part in physics until it has one");
}

}  // namespace engine::detail
