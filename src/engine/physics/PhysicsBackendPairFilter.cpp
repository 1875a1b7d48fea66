#include "engine/physics/PhysicsBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsBackendInternal.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine::detail {

// ------------------------------------------------------------------------------------- pairs

bool PhysicsBackend::PairAllowed(const Record& a, const Record& b) const {
    if (a.gameObject == b.gameObject) return false;
    if (a.motion == Motion::fixed && b.motion == Motion::fixed) return false;
    if (a.motion == Motion::kinematic && b.motion == Motion::kinematic && !a.trigger && !b.trigger)
        return false;
    if (!LayersCollide(a.gameObject->layer(), b.gameObject->layer())) return false;
    // A static collider riding under a body (a child of its object) never meets that body.
    if (a.body == nullptr && b.isBody && a.transform->IsChildOf(*b.transform)) return false;
    if (b.body == nullptr && a.isBody && b.transform->IsChildOf(*a.transform)) return false;
    return true;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    Record* a = PhysicsBackend::RecordOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    Record* b = PhysicsBackend::RecordOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (a == nullptr || b == nullptr) return false;
    return a->backend->PairAllowed(*a, *b);
}

namespace {

// Radius of a sphere around the shape's origin that holds all of it, or -1 when unknown.
btScalar BoundingRadius(const btCollisionShape* shape) {
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            return static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin().length();
        case SPHERE_SHAPE_PROXYTYPE:
            return static_cast<const btSphereShape*>(shape)->getRadius();
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(shape);
            return c->getRadius() + c->getHalfHeight();
        }
        default:
            return -1;
    }
}

// A sphere or capsule as its core segment (a point for a sphere) in its own frame plus radius.
bool RoundCore(const btCollisionShape* shape, int& axis, btScalar& halfHeight, btScalar& radius) {
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        axis = 1;
        halfHeight = 0;
        radius = static_cast<const btSphereShape*>(shape)->getRadius();
        return true;
    }
    if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        auto* c = static_cast<const btCapsuleShape*>(shape);
        axis = c->getUpAxis();
        halfHeight = c->getHalfHeight();
        radius = c->getRadius();
        return true;
    }
    return false;
}

// Whether `a`'s centre lies inside `b` (the centre of a box, sphere or capsule is inside it).
bool CentreInside(const btCollisionObject* a, const btCollisionObject* b) {
    int type = a->getCollisionShape()->getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE &&
        type != CAPSULE_SHAPE_PROXYTYPE)
        return false;
    return ShapeContains(b->getCollisionShape(),
                         b->getWorldTransform().invXform(a->getWorldTransform().getOrigin()));
}

// A sphere's or capsule's core (segment, or point for a sphere) in the frame of box `box`,
// with the box's half extents: what the overlap and separation tests below work on.
struct CoreInBox {
    btVector3 a, b;  // core end points
    btScalar radius;
    btVector3 half;     // the box's half extents
    btVector3 nearest;  // the core point nearest the box centre
};

CoreInBox Relate(const btCollisionObject* round, const btCollisionObject* box) {
    int axis = 1;
    btScalar hh = 0, r = 0;
    RoundCore(round->getCollisionShape(), axis, hh, r);
    btVector3 p0(0, 0, 0), p1(0, 0, 0);
    p0[axis] = -hh;
    p1[axis] = hh;
    btTransform toBox = box->getWorldTransform().inverseTimes(round->getWorldTransform());
    CoreInBox c;
    c.a = toBox * p0;
    c.b = toBox * p1;
    c.radius = r;
    c.half = static_cast<const btBoxShape*>(box->getCollisionShape())->getHalfExtentsWithMargin();
    btVector3 ab = c.b - c.a;
    btScalar len2 = ab.length2();
    btScalar t = len2 > 0 ? std::clamp(-c.a.dot(ab) / len2, btScalar(0), btScalar(1)) : btScalar(0);
    c.nearest = c.a + ab * t;
    return c;
}

// Some ball of the core (the one around its point nearest the box centre) reaches the box.
bool CoreReachesBox(const CoreInBox& c) {
    const btVector3& q = c.nearest;
    btVector3 k(std::clamp(q.x(), -c.half.x(), c.half.x()),
                std::clamp(q.y(), -c.half.y(), c.half.y()),
                std::clamp(q.z(), -c.half.z(), c.half.z()));
    return (q - k).length2() <= c.radius * c.radius;
}

// A separating axis with a gap above `slack`: the box's three face normals, and the direction
// from the core's nearest point to the box centre (no core point lies beyond that point along
// it).
bool CoreSeparatedFromBox(const CoreInBox& c, btScalar slack) {
    for (int i = 0; i < 3; ++i) {
        btScalar lo = std::min(c.a[i], c.b[i]) - c.radius, hi = std::max(c.a[i], c.b[i]) + c.radius;
        if (lo - c.half[i] > slack || -c.half[i] - hi > slack) return true;
    }
    btScalar d = c.nearest.length();
    if (d <= 0) return false;
    btVector3 n = -c.nearest / d;  // from the core towards the box centre (the origin here)
    btScalar boxReach = c.half.x() * std::fabs(n.x()) + c.half.y() * std::fabs(n.y()) +
                        c.half.z() * std::fabs(n.z());
    return d - boxReach - c.radius > slack;
}

// For a sphere or capsule against a box: which is the round one, or false for other pairs.
bool RoundAndBox(const btCollisionObject* a, const btCollisionObject* b,
                 const btCollisionObject*& round, const btCollisionObject*& box) {
    int ta = a->getCollisionShape()->getShapeType(), tb = b->getCollisionShape()->getShapeType();
    auto isRound = [](int t) {
        return t == SPHERE_SHAPE_PROXYTYPE || t == CAPSULE_SHAPE_PROXYTYPE;
    };
    if (isRound(ta) && tb == BOX_SHAPE_PROXYTYPE) {
        round = a;
        box = b;
        return true;
    }
    if (isRound(tb) && ta == BOX_SHAPE_PROXYTYPE) {
        round = b;
        box = a;
        return true;
    }
    return false;
}

// Far enough apart that no contact point can exist (Bullet keeps points up to a few hundredths
// of a unit apart; the slack is generous). Spheres and capsules measure from their core, the
// other shape by its bounding sphere.
bool SurelyApart(const btCollisionObject* a, const btCollisionObject* b) {
    constexpr btScalar slack = 0.1f;
    const btCollisionShape* sa = a->getCollisionShape();
    const btCollisionShape* sb = b->getCollisionShape();
    int axis = 1;
    btScalar hh = 0, r = 0;
    const btCollisionObject* round = a;
    const btCollisionObject* other = b;
    if (!RoundCore(sa, axis, hh, r)) {
        round = b;
        other = a;
        if (!RoundCore(sb, axis, hh, r)) {
            btScalar ra = BoundingRadius(sa), rb = BoundingRadius(sb);
            if (ra < 0 || rb < 0) return false;
            btScalar reach = ra + rb + slack;
            return (a->getWorldTransform().getOrigin() - b->getWorldTransform().getOrigin())
                       .length2() > reach * reach;
        }
    }
    btScalar ro = BoundingRadius(other->getCollisionShape());
    if (ro < 0) return false;
    btVector3 q = round->getWorldTransform().invXform(other->getWorldTransform().getOrigin());
    btVector3 core(0, 0, 0);
    core[axis] = std::clamp(q[axis], -hh, hh);
    btScalar reach = r + ro + slack;
    if ((q - core).length2() > reach * reach) return true;
    if (other->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    return CoreSeparatedFromBox(Relate(round, other), slack);
}

bool SurelyOverlap(const btCollisionObject* a, const btCollisionObject* b) {
    if (CentreInside(a, b) || CentreInside(b, a)) return true;
    const btCollisionObject *round, *box;
    return RoundAndBox(a, b, round, box) && CoreReachesBox(Relate(round, box));
}

bool HasPoints(btBroadphasePair& pair, btManifoldArray& scratch) {
    if (pair.m_algorithm == nullptr) return false;
    scratch.resize(0);
    pair.m_algorithm->getAllContactManifolds(scratch);
    for (int i = 0; i < scratch.size(); ++i)
        if (scratch[i]->getNumContacts() > 0) return true;
    return false;
}

}  // namespace

void PhysicsBackend::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                  const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!o0->isActive() && !o1->isActive()) return;
    Record* a = RecordOf(o0);
    Record* b = RecordOf(o1);
    if (a != nullptr && b != nullptr) {
        // Proven to overlap, and since then neither side changed but by growing in place: they
        // still overlap. Most of a growing cylinder's pairs end here.
        const auto proven = reinterpret_cast<std::uintptr_t>(pair.m_internalInfo1);
        if (proven != 0 && a->changedAt <= proven && b->changedAt <= proven) return;
        btManifoldArray& scratch = a->backend->manifoldScratch_;
        bool touching = HasPoints(pair, scratch);
        if (touching) {
            // Two static or kinematic objects already touching need no fresh contact points
            // (no solver uses them), only the answer whether they still touch. This keeps a
            // growing cylinder cheap over the cubes it already covers.
            if (a->motion != Motion::dynamic && b->motion != Motion::dynamic &&
                SurelyOverlap(o0, o1)) {
                pair.m_internalInfo1 = reinterpret_cast<void*>(a->backend->overlapClock_);
                return;
            }
            if (a->reshaped || b->reshaped) {
                // Points made for the old size: start afresh (a contact that is found again in
                // this step is not a new one).
                for (int i = 0; i < scratch.size(); ++i) scratch[i]->clearManifold();
                touching = false;
            }
        }
        if (!touching && SurelyApart(o0, o1)) return;  // bounds overlap, shapes apart
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

void PhysicsBackend::PurgePairs(const Record* only) {
    // Pairs that no longer qualify (a layer or the matrix changed) leave the pair cache, which
    // ends their contacts; the broadphase adds them again if they qualify later.
    struct Purger final : btOverlapCallback {
        PhysicsBackend* self;
        const Record* only;
        bool processOverlap(btBroadphasePair& pair) override {
            Record* a = RecordOf(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject));
            Record* b = RecordOf(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
            if (a == nullptr || b == nullptr) return false;
            if (only != nullptr && a != only && b != only) return false;
            return !self->PairAllowed(*a, *b);
        }
    } purger;
    purger.self = this;
    purger.only = only;
    broadphase_->getOverlappingPairCache()->processAllOverlappingPairs(&purger, dispatcher_.get());
}

}  // namespace engine::detail
