/*
 * Casts one ray into Bullet's world and fills a RaycastHit for the nearest collider that is not a
 * trigger. Bullet does the search, while RayCallback filters candidates and remembers which
 * compound child or triangle was hit. Raycast maps that back to a collider and then sharpens the
 * result: ExactLocalHit solves boxes, spheres and capsules in shape space, and RefineMeshHit
 * solves a single mesh triangle in world space. Flush runs before anything is read from the world.
 * Results gather in a local copy, so the caller's hit is written only on success.
 */
#include "engine/physics/PhysicsBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/log/Log.h"
#include "engine/physics/PhysicsBackendInternal.h"
#include "engine/scene/GameObject.h"

namespace engine::detail {

// ---------------------------------------------------------------------------------- ray casts

namespace {

// Exact first intersection of a ray (unit `d` from `o`, shape-local) with a convex primitive,
// for hit points and normals more precise than Bullet's iterative convex cast.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, btScalar r,
               btScalar& t) {
    // Solves the quadratic for a unit `d`, which makes its leading coefficient 1. From (-5,0,0)
    // along +x at a unit sphere on the origin: b = -5, cc = 24, disc = 1, so t = 5 - 1 = 4.
    btVector3 m = o - c;
    btScalar b = m.dot(d), cc = m.length2() - r * r;
    btScalar disc = b * b - cc;
    if (disc < 0) return false;
    btScalar root = -b - std::sqrt(disc);
    // The nearer root is negative when the sphere lies behind the origin or surrounds it; both
    // count as a miss.
    if (root < 0) return false;
    t = root;
    return true;
}

// On false the caller keeps Bullet's own hit, so a shape type without a case here only loses
// precision. `d` has to be of unit length for `t` to be a distance.
bool ExactLocalHit(const btCollisionShape* shape, const btVector3& o, const btVector3& d,
                   btScalar& t, btVector3& n) {
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            btScalar tNear = 0;
            int axis = -1;
            // A negative entry parameter means the entry face is behind the origin: the ray starts
            // inside the box or points away from it.
            if (!SlabEntry(o, d, h, tNear, axis) || axis < 0 || tNear < 0) return false;
            t = tNear;
            n.setZero();
            // The normal opposes the motion: a ray moving towards +x comes in through the -x face.
            n[axis] = d[axis] > 0 ? -1 : 1;
            return true;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
            if (!RaySphere(o, d, btVector3(0, 0, 0), r, t)) return false;
            n = (o + d * t).normalized();
            return true;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(shape);
            int axis = c->getUpAxis();
            btScalar r = c->getRadius(), hh = c->getHalfHeight();
            bool found = false;
            btScalar best = BT_LARGE_FLOAT;
            // The cylinder part: drop the axis component and solve in the plane.
            btVector3 op = o, dp = d;
            // Without its axis component `dp` is no longer a unit vector, so this quadratic keeps
            // its leading coefficient `a`. Example with axis y, r = 1, o = (-3,-4,0), d =
            // (0.6,0.8,0): a = 0.36, b = -1.8, cc = 8, disc = 0.36, root = 3.33, along = -1.33.
            op[axis] = 0;
            dp[axis] = 0;
            btScalar a = dp.length2();
            // A ray parallel to the axis cannot enter through the side and would divide by almost
            // zero; only the end spheres can stop it.
            if (a > 1e-12f) {
                btScalar b = op.dot(dp), cc = op.length2() - r * r;
                btScalar disc = b * b - a * cc;
                if (disc >= 0) {
                    btScalar root = (-b - std::sqrt(disc)) / a;
                    btScalar along = o[axis] + d[axis] * root;
                    // The quadratic describes an endless cylinder, so an entry beyond the core
                    // segment is dropped and left to the end spheres.
                    if (root >= 0 && along >= -hh && along <= hh) {
                        best = root;
                        found = true;
                    }
                }
            }
            // Both ends are tried and the smallest distance wins, also against the cylinder hit
            // already found.
            for (btScalar side : {-hh, hh}) {
                btVector3 centre(0, 0, 0);
                centre[axis] = side;
                btScalar ts;
                if (RaySphere(o, d, centre, r, ts) && ts < best) {
                    best = ts;
                    found = true;
                }
            }
            if (!found) return false;
            t = best;
            btVector3 p = o + d * t;
            btVector3 core(0, 0, 0);
            // The normal points away from the nearest core point: straight out on the side, radial
            // on the round ends.
            core[axis] = std::clamp(p[axis], -hh, hh);
            n = (p - core).normalized();
            return true;
        }
        default:
            return false;
    }
}

// Keeps the closest hit as its base does, and adds the sub-shape information that the base class
// does not store.
class RayCallback final : public btCollisionWorld::ClosestRayResultCallback {
public:
    RayCallback(const btVector3& from, const btVector3& to, std::uint32_t mask)
        : ClosestRayResultCallback(from, to), mask_(mask) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        Record* r = PhysicsBackend::RecordOf(obj);
        if (r == nullptr || r->trigger) return false;
        // Layer 3 is tested against mask bit 3, value 8. The `& 31` keeps the shift within the 32
        // bits of the mask.
        if (((mask_ >> (r->gameObject->layer() & 31)) & 1u) == 0) return false;
        // A ray that starts inside a convex collider does not hit it.
        return !ShapeContains(obj->getCollisionShape(),
                              obj->getWorldTransform().invXform(m_rayFromWorld));
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
        // Both fields are rewritten with each accepted result; otherwise a closer hit on a plain
        // shape would keep the child or triangle of the farther one.
        if (result.m_localShapeInfo != nullptr) {
            part = result.m_localShapeInfo->m_shapePart;
            index = result.m_localShapeInfo->m_triangleIndex;
        } else {
            part = -1;
            index = -1;
        }
        return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    int part = -1;   // -1 with index: a compound child; otherwise a mesh part
    int index = -1;  // compound child or triangle

private:
    std::uint32_t mask_;
};

}  // namespace

bool PhysicsBackend::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                             float maxDistance, std::uint32_t layerMask) {
    // An infinite maxDistance is allowed and gets shortened below; only NaN is refused.
    if (!InRange(origin, kMaxCoordinate) || !direction.IsFinite() || std::isnan(maxDistance)) {
        Log("physics: Raycast refused: origin " + FormatVec3(origin) + ", direction " +
            FormatVec3(direction) + ", length " + std::to_string(maxDistance) +
            " are not all usable");
        return false;
    }
    float len = direction.Length();
    // Written as a negated comparison so that a NaN length fails too.
    if (!(len > 1e-20f) || !std::isfinite(len)) {
        Log("physics: Raycast refused: direction " + FormatVec3(direction) +
            " has no usable length");
        return false;
    }
    if (maxDistance < 0) return false;
    Flush();
    if (world_->getNumCollisionObjects() == 0) return false;
    Vec3 dir = direction / len;
    // An unlimited ray only needs to reach the far side of the world's bounds; a ray of
    // sensible length keeps Bullet's float hit fractions precise.
    btVector3 wmin, wmax;
    broadphase_->getBroadphaseAabb(wmin, wmax);
    Vec3 lo = FromBt(wmin), hi = FromBt(wmax);
    // Takes the farther bound on each axis. With bounds of -10 to 10 and the origin at zero this
    // gives (10,10,10), so reach is 17.32 + 1 = 18.32.
    Vec3 far{std::max(std::fabs(origin.x - lo.x), std::fabs(origin.x - hi.x)),
             std::max(std::fabs(origin.y - lo.y), std::fabs(origin.y - hi.y)),
             std::max(std::fabs(origin.z - lo.z), std::fabs(origin.z - hi.z))};
    float reach = far.Length() + 1.0f;
    float length = std::min(maxDistance, reach);
    if (!(length > 0)) return false;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayCallback cb(from, to, layerMask);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    const Record* r = RecordOf(cb.m_collisionObject);
    if (r == nullptr) return false;
    // Stays -1 for a plain shape and for a triangle hit.
    int child = cb.part == -1 ? cb.index : -1;
    Collider* c = ColliderFor(*r, child);
    // A triangle index alone does not tell which mesh part of the compound it belongs to, so the
    // first mesh part stands in until the refinement below.
    if (r->isBody && r->builtParts.size() > 1 && cb.part != -1) {
        c = nullptr;  // a triangle of one of the body's mesh parts: found below
        for (Collider* p : r->builtParts)
            if (p->kind() == ColliderKind::mesh) {
                c = p;
                break;
            }
    }
    if (c == nullptr) return false;
    RaycastHit out;
    // The fraction is relative to the segment from `from` to `to`, whose length is `length`.
    out.distance = cb.m_closestHitFraction * length;
    out.point = FromBt(cb.m_hitPointWorld);
    out.normal = FromBt(cb.m_hitNormalWorld).Normalized();
    out.collider = c;
    out.colliderKind = c->kind();
    out.gameObject = &c->gameObject();
    out.transform = &c->transform();
    out.rigidbody = r->isBody ? r->body : nullptr;
    if (c->kind() != ColliderKind::mesh) {
        // Sharpen Bullet's convex-cast result with an exact test against the shape it hit.
        const btCollisionShape* shape = cb.m_collisionObject->getCollisionShape();
        btTransform world = cb.m_collisionObject->getWorldTransform();
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && child >= 0) {
            auto* compound = static_cast<const btCompoundShape*>(shape);
            if (child < compound->getNumChildShapes()) {
                // The child's offset comes after the object's pose, giving the frame in which the
                // child shape is centred.
                world = world * compound->getChildTransform(child);
                shape = compound->getChildShape(child);
            }
        }
        btVector3 lo = world.invXform(from);
        // The transposed basis of a rotation is its inverse. The direction stays a unit vector, so
        // the local `t` is also the world distance.
        btVector3 ld = world.getBasis().transpose() * ToBt(dir);
        btScalar t = 0;
        btVector3 ln;
        // The exact hit is taken only if it agrees with Bullet's: 7.50 replaces 7.48, but 7.30
        // would be rejected and Bullet's values kept.
        if (ExactLocalHit(shape, lo, ld, t, ln) && t <= length &&
            std::fabs(t - out.distance) < 0.05f) {
            out.distance = t;
            out.point = origin + dir * t;
            out.normal = FromBt(world.getBasis() * ln).Normalized();
        }
    }
    if (c->kind() == ColliderKind::mesh && cb.part != -1) {
        if (r->isBody && r->builtParts.size() > 1) {
            bool found = false;
            for (Collider* p : r->builtParts) {
                if (p->kind() != ColliderKind::mesh) continue;
                if (RefineMeshHit(*r, *p, cb.index, origin, dir, length, out)) {
                    out.collider = p;
                    out.gameObject = &p->gameObject();
                    out.transform = &p->transform();
                    found = true;
                    break;
                }
            }
            (void)found;
        } else {
            RefineMeshHit(*r, *c, cb.index, origin, dir, length, out);
        }
    }
    hit = out;
    return true;
}

// Each false return comes before `hit` is first written, so a failed refinement leaves Bullet's
// values intact.
bool PhysicsBackend::RefineMeshHit(const Record& r, const Collider& mesh, int triangle,
                                   const Vec3& origin, const Vec3& dir, float maxDistance,
                                   RaycastHit& hit) const {
    const ColliderState* s = mesh.state_.get();
    if (s == nullptr || !s->mesh || !s->shape || triangle < 0) return false;
    const Mesh& m = *s->mesh;
    auto t = static_cast<std::size_t>(triangle);
    if (t >= m.triangleCount()) return false;
    // The triangle in world space, exactly as Bullet holds it: object pose, compound child
    // offset and the shape's scaling.
    btTransform world = r.object->getWorldTransform();
    // Relies on compound child i being built from builtParts[i]; the two orders must stay in step.
    if (r.compound) {
        for (std::size_t i = 0; i < r.builtParts.size(); ++i)
            if (r.builtParts[i] == &mesh)
                world = world * r.compound->getChildTransform(static_cast<int>(i));
    }
    btVector3 scaling = s->shape->getLocalScaling();
    // Three indices make a triangle: triangle 4 uses entries 12, 13 and 14.
    std::uint32_t idx[3] = {m.indices[3 * t], m.indices[3 * t + 1], m.indices[3 * t + 2]};
    double v[3][3];
    for (int k = 0; k < 3; ++k) {
        btVector3 w = world * (ToBt(m.positions[idx[k]]) * scaling);
        v[k][0] = w.x();
        v[k][1] = w.y();
        v[k][2] = w.z();
    }
    // Möller–Trumbore in double precision: distance and barycentric weights of the hit.
    double o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
    double e1[3], e2[3], pv[3], tv[3], qv[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = v[1][k] - v[0][k];
        e2[k] = v[2][k] - v[0][k];
        tv[k] = o[k] - v[0][k];
    }
    auto cross = [](const double* a, const double* b, double* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto dot = [](const double* a, const double* b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    cross(d, e2, pv);
    double det = dot(e1, pv);
    double u = 0, w = 0;
    bool exact = false;
    // The determinant vanishes when the ray runs parallel to the triangle's plane or the triangle
    // has no area.
    if (std::fabs(det) > 1e-18) {
        double inv = 1.0 / det;
        // `u` weighs the second vertex and `w` the third. For (0,0,0), (4,0,0), (0,4,0) and a ray
        // from (1,2,5) along -z: det = 16, u = 4/16 = 0.25, w = 8/16 = 0.5, dist = 80/16 = 5.
        u = dot(tv, pv) * inv;
        cross(tv, e1, qv);
        w = dot(d, qv) * inv;
        double dist = dot(e2, qv) * inv;
        constexpr double tol = 1e-6;
        if (u >= -tol && w >= -tol && u + w <= 1 + tol && dist >= -tol &&
            dist <= maxDistance + tol) {
            exact = true;
            // The tolerance admits weights slightly outside the triangle; clamping keeps the
            // interpolation below within its corners.
            u = std::clamp(u, 0.0, 1.0);
            w = std::clamp(w, 0.0, 1.0 - u);
            dist = std::max(dist, 0.0);
            hit.distance = static_cast<float>(dist);
            hit.point = {static_cast<float>(o[0] + d[0] * dist),
                         static_cast<float>(o[1] + d[1] * dist),
                         static_cast<float>(o[2] + d[2] * dist)};
        }
    }
    if (!exact) {
        // Bullet saw a hit the exact test misses by a hair (an edge): weights from its point.
        double p[3] = {hit.point.x - v[0][0], hit.point.y - v[0][1], hit.point.z - v[0][2]};
        // Solves for the weights with dot products of the edges; distance and point remain
        // Bullet's. A vanishing `denom` means a triangle without area.
        double d00 = dot(e1, e1), d01 = dot(e1, e2), d11 = dot(e2, e2);
        double d20 = dot(p, e1), d21 = dot(p, e2);
        double denom = d00 * d11 - d01 * d01;
        if (std::fabs(denom) < 1e-30) return false;
        u = std::clamp((d11 * d20 - d01 * d21) / denom, 0.0, 1.0);
        w = std::clamp((d00 * d21 - d01 * d20) / denom, 0.0, 1.0 - u);
    }
    double n[3];
    cross(e1, e2, n);
    double nl = std::sqrt(dot(n, n));
    if (nl > 0) {
        // Negating the length flips all three components in the division below. A zero-length
        // normal skips this and keeps Bullet's.
        if (dot(n, d) > 0) nl = -nl;  // face the ray's origin side
        hit.normal = {static_cast<float>(n[0] / nl), static_cast<float>(n[1] / nl),
                      static_cast<float>(n[2] / nl)};
    }
    hit.triangleIndex = triangle;
    // Needs one texture coordinate per position; otherwise textureCoord is left as it was. The
    // first vertex gets the remaining weight, 0.25 for u = 0.25 and w = 0.5.
    if (m.uvs.size() == m.positions.size()) {
        double b0 = 1.0 - u - w;
        const Vec2& t0 = m.uvs[idx[0]];
        const Vec2& t1 = m.uvs[idx[1]];
        const Vec2& t2 = m.uvs[idx[2]];
        hit.textureCoord = {static_cast<float>(b0 * t0.x + u * t1.x + w * t2.x),
                            static_cast<float>(b0 * t0.y + u * t1.y + w * t2.y)};
    }
    return true;
}

}  // namespace engine::detail
