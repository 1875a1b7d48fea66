#include "engine/physics/PhysicsBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/physics/PhysicsBackendInternal.h"

namespace engine::detail {

// ------------------------------------------------------------------------------------ sweeps

namespace {

// Exact swept-sphere tests in a target shape's own frame. A centre moving from `o` by `d`
// (fraction 0 to 1) touches the target when it comes within `reach` of the target's core:
// a box's inner box (its edges are rounded by the margin), a sphere's centre, a capsule's
// segment.

// First fraction at which the centre comes within `reach` of point `c`.
bool EnterBall(const btVector3& o, const btVector3& d, const btVector3& c, btScalar reach,
               btScalar& t) {
    btVector3 m = o - c;
    btScalar a = d.length2(), b = m.dot(d), cc = m.length2() - reach * reach;
    if (a <= 0 || cc <= 0 || b >= 0) return false;
    btScalar disc = b * b - a * cc;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / a;
    return t <= 1;
}

// The same for the segment through `c` along `axis`, `half` to either side (its side only).
bool EnterRod(const btVector3& o, const btVector3& d, int axis, const btVector3& c, btScalar half,
              btScalar reach, btScalar& t) {
    btVector3 m = o - c, dp = d;
    m[axis] = 0;
    dp[axis] = 0;
    btScalar a = dp.length2(), b = m.dot(dp), cc = m.length2() - reach * reach;
    if (a <= 1e-12f || cc <= 0 || b >= 0) return false;
    btScalar disc = b * b - a * cc;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / a;
    if (t > 1) return false;
    btScalar along = o[axis] + d[axis] * t - c[axis];
    return std::fabs(along) <= half;
}

// First fraction at which the centre enters the box of half extents `h` from outside.
bool EnterSlabs(const btVector3& o, const btVector3& d, const btVector3& h, btScalar& t) {
    btScalar lo = 0;
    int axis = -1;
    if (!SlabEntry(o, d, h, lo, axis) || lo < 0 || lo > 1) return false;
    t = lo;
    return true;
}

// The nearest point of a box, sphere or capsule core to `p`, and the core's own radius.
bool NearestOnCore(const btCollisionShape* shape, const btVector3& p, btVector3& q,
                   btScalar& coreRadius) {
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            // As the narrow phase sees a box: the inner box rounded by the margin.
            auto* box = static_cast<const btBoxShape*>(shape);
            btVector3 h = box->getHalfExtentsWithoutMargin();
            q = btVector3(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
                          std::clamp(p.z(), -h.z(), h.z()));
            coreRadius = box->getMargin();
            return true;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            q.setZero();
            coreRadius = static_cast<const btSphereShape*>(shape)->getRadius();
            return true;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(shape);
            q.setZero();
            q[c->getUpAxis()] =
                std::clamp(p[c->getUpAxis()], -c->getHalfHeight(), c->getHalfHeight());
            coreRadius = c->getRadius();
            return true;
        }
        default:
            return false;
    }
}

// First fraction at which the centre comes within `reach` of the target's core.
bool EnterCore(const btCollisionShape* shape, const btVector3& o, const btVector3& d,
               btScalar reach, btScalar& t) {
    bool hit = false;
    btScalar best = 2, ti = 0;
    auto keep = [&](bool found) {
        if (found && ti < best) {
            best = ti;
            hit = true;
        }
    };
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            // The inner box grown by `reach` and the margin: three slabs, twelve edge rods and
            // eight corner balls.
            auto* box = static_cast<const btBoxShape*>(shape);
            btVector3 h = box->getHalfExtentsWithoutMargin();
            reach += box->getMargin();
            for (int i = 0; i < 3; ++i) {
                btVector3 grown = h;
                grown[i] += reach;
                keep(EnterSlabs(o, d, grown, ti));
                int j = (i + 1) % 3, k = (i + 2) % 3;
                for (btScalar sj : {-1.0f, 1.0f})
                    for (btScalar sk : {-1.0f, 1.0f}) {
                        btVector3 c(0, 0, 0);
                        c[j] = sj * h[j];
                        c[k] = sk * h[k];
                        keep(EnterRod(o, d, i, c, h[i], reach, ti));
                    }
            }
            for (int corner = 0; corner < 8; ++corner) {
                btVector3 c((corner & 1) ? h.x() : -h.x(), (corner & 2) ? h.y() : -h.y(),
                            (corner & 4) ? h.z() : -h.z());
                keep(EnterBall(o, d, c, reach, ti));
            }
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            keep(EnterBall(o, d, btVector3(0, 0, 0),
                           reach + static_cast<const btSphereShape*>(shape)->getRadius(), ti));
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(shape);
            int axis = c->getUpAxis();
            btScalar r = reach + c->getRadius(), hh = c->getHalfHeight();
            keep(EnterRod(o, d, axis, btVector3(0, 0, 0), hh, r, ti));
            for (btScalar side : {-hh, hh}) {
                btVector3 end(0, 0, 0);
                end[axis] = side;
                keep(EnterBall(o, d, end, r, ti));
            }
            break;
        }
        default:
            break;
    }
    if (hit) t = best;
    return hit;
}

// Where the step's motion of a sphere (radius `radius`, centre `p0` to `p1`, world) first
// touches `shape` placed at `world`, when the narrow phase would miss or misjudge that touch:
// the sphere touches nothing of it at the start, meets it head-on enough to matter, and at the
// end it has either left it again or sunk deep into it. Compounds test their children.
bool SweptTouch(const btCollisionShape* shape, const btTransform& world, const btVector3& p0,
                const btVector3& p1, btScalar radius, btScalar& t) {
    constexpr btScalar kSkin = 0.004f;  // about Bullet's contact distance for small shapes
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        auto* c = static_cast<const btCompoundShape*>(shape);
        bool hit = false;
        for (int i = 0; i < c->getNumChildShapes(); ++i) {
            btScalar ti;
            if (SweptTouch(c->getChildShape(i), world * c->getChildTransform(i), p0, p1, radius,
                           ti) &&
                (!hit || ti < t)) {
                t = ti;
                hit = true;
            }
        }
        return hit;
    }
    btVector3 o = world.invXform(p0), e = world.invXform(p1), d = e - o;
    btVector3 q;
    btScalar coreRadius;
    if (!NearestOnCore(shape, o, q, coreRadius)) return false;
    if ((o - q).length() - coreRadius <= radius + kSkin) return false;  // the narrow phase's
    btScalar ti;
    if (!EnterCore(shape, o, d, radius, ti)) return false;
    btVector3 at = o + d * ti;
    NearestOnCore(shape, at, q, coreRadius);
    btVector3 n = at - q;
    if (n.length2() <= 0) return false;
    if (n.normalized().dot(d) > -0.01f * d.length()) return false;  // a bare graze
    NearestOnCore(shape, e, q, coreRadius);
    btScalar endGap = (e - q).length() - coreRadius - radius;
    if (endGap <= kSkin && endGap >= -0.1f * radius) return false;  // the next step sees it
    t = ti;
    return true;
}

}  // namespace

void PhysicsBackend::SweepFastSpheres() {
    // A small fast sphere can touch a box, sphere or capsule only between two steps, or end a
    // step deep inside one (with a misleading normal). Such a sphere is stopped where it first
    // touched, velocity untouched: the next step's narrow phase and solver then see a proper
    // contact, which begins once and reports the incoming velocity.
    constexpr btScalar kInset = 0.001f;  // left this far inside, so the contact is certain
    struct Gather final : btBroadphaseAabbCallback {
        std::vector<Record*>* out = nullptr;
        bool process(const btBroadphaseProxy* p) override {
            if (Record* o = RecordOf(static_cast<const btCollisionObject*>(p->m_clientObject)))
                out->push_back(o);
            return true;
        }
    } gather;
    gather.out = &sweepScratch_;
    for (Record* r : dynamics_) {
        if (!r->inWorld) continue;
        auto* rb = static_cast<btRigidBody*>(r->object.get());
        const btCollisionShape* shape = rb->getCollisionShape();
        if (shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) continue;
        btScalar radius = static_cast<const btSphereShape*>(shape)->getRadius();
        btVector3 p0 = r->preStepOrigin, p1 = rb->getWorldTransform().getOrigin();
        btVector3 motion = p1 - p0;
        if (motion.length2() <= radius * radius * 0.0025f) continue;  // under 5% of the radius
        btVector3 pad(radius, radius, radius);
        sweepScratch_.clear();
        btVector3 lo = p0, hi = p0;
        lo.setMin(p1);
        hi.setMax(p1);
        broadphase_->aabbTest(lo - pad, hi + pad, gather);
        btScalar best = 1;
        bool found = false;
        for (Record* o : sweepScratch_) {
            if (o == r || !o->inWorld || o->trigger || o->motion == Motion::dynamic) continue;
            if (!PairAllowed(*r, *o)) continue;
            std::uint64_t lo = std::min(r->id, o->id), hi = std::max(r->id, o->id);
            auto it = pairs_.find((lo << 32) | hi);
            if (it != pairs_.end() && it->second.count > 0) continue;  // already in contact
            btScalar t;
            if (SweptTouch(o->object->getCollisionShape(), o->object->getWorldTransform(), p0, p1,
                           radius - kInset, t) &&
                t < best) {
                best = t;
                found = true;
            }
        }
        if (!found) continue;
        btTransform tr = rb->getWorldTransform();
        tr.setOrigin(p0 + motion * best);
        rb->setCenterOfMassTransform(tr);
        world_->UpdateBounds(rb);
    }
}

}  // namespace engine::detail
