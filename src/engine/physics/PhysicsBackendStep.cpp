#include "engine/physics/PhysicsBackend.h"

#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/physics/PhysicsBackendInternal.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine::detail {

// -------------------------------------------------------------------------------------- step

namespace {

bool BtFinite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

}  // namespace

void PhysicsBackend::Step(float dt) {
    if (dispatching_) {
        Log("physics: a fixed step was requested from inside a physics callback; ignored");
        return;
    }
    if (!(dt > 0) || !std::isfinite(dt)) {
        Log("physics: fixed step of " + std::to_string(dt) + " s ignored");
        return;
    }
    Flush();
    SyncAll();
    for (Record* r : dynamics_) {
        if (!r->object) {
            r->preStepVelocity = {};
            continue;
        }
        auto* rb = static_cast<btRigidBody*>(r->object.get());
        r->preStepVelocity = FromBt(rb->getLinearVelocity());
        r->preStepOrigin = rb->getWorldTransform().getOrigin();
    }
    world_->stepSimulation(dt, 0, dt);
    releasingPredictive_ = true;
    world_->ReleasePredictive();
    releasingPredictive_ = false;
    SweepFastSpheres();
    WriteBack();
    SleepAwake();
    CollectEvents();
    Dispatch();
}

void PhysicsBackend::SyncTransforms() {
    Flush();
    SyncAll();
}

void PhysicsBackend::SyncAll() {
    for (SyncEntry& e : sync_) {
        std::uint64_t v = e.transform->worldVersion();
        int layer = e.gameObject->layer();
        if (v == e.version && layer == e.layer) continue;
        SyncRecord(*e.record, e);
    }
}

void PhysicsBackend::SyncRecord(Record& r, SyncEntry& e) {
    bool layerChanged = e.layer != r.gameObject->layer();
    e.version = r.transform->worldVersion();
    e.layer = r.gameObject->layer();
    if (!r.inWorld) {
        Rebuild(r);  // out for a bad pose or no size: try again with the new values
        return;
    }
    Vec3 p = r.transform->position();
    Quat q = r.transform->rotation();
    Vec3 s = r.transform->lossyScale();
    if (!ValidPose(p, q, s)) {
        ReportBadPose(r, p, q, s);
        return;
    }
    r.badPoseLogged = false;
    bool grew = true;  // nothing but growth in place so far
    if (!(s == r.syncedScale)) {
        grew = Rescale(r, s);
        if (!r.inWorld) return;
    }
    const bool moved = PlaceObject(r, p, q);
    Wake(r, grew && !moved && !layerChanged);
    if (layerChanged) {
        PurgePairs(&r);
        RefreshPairs(r);
    }
}

namespace {

/// What a shape covers, enough to tell whether a resized one still holds the old one.
struct Extent {
    int type = -1;
    btVector3 size{0, 0, 0};  // box: half extents; sphere: radius; capsule: radius, half height
};

Extent ExtentOf(const btCollisionShape* shape) {
    Extent e;
    if (shape == nullptr) return e;
    e.type = shape->getShapeType();
    switch (e.type) {
        case BOX_SHAPE_PROXYTYPE:
            e.size = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            e.size.setX(static_cast<const btSphereShape*>(shape)->getRadius());
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(shape);
            e.size = {c->getRadius(), c->getHalfHeight(), static_cast<btScalar>(c->getUpAxis())};
            break;
        }
        default:
            e.type = -1;  // not judged: any change counts as a change
    }
    return e;
}

/// `after` covers all of `before`, both centred at the same place and turned the same way.
bool Holds(const Extent& after, const Extent& before) {
    if (after.type != before.type || after.type < 0) return false;
    switch (after.type) {
        case BOX_SHAPE_PROXYTYPE:
            return after.size.x() >= before.size.x() && after.size.y() >= before.size.y() &&
                   after.size.z() >= before.size.z();
        case SPHERE_SHAPE_PROXYTYPE:
            return after.size.x() >= before.size.x();
        case CAPSULE_SHAPE_PROXYTYPE:
            // Same axis, a radius no smaller and tips no nearer: every point within the old
            // radius of the old core is within the new radius of the new one.
            return after.size.z() == before.size.z() && after.size.x() >= before.size.x() &&
                   after.size.x() + after.size.y() >= before.size.x() + before.size.y();
        default:
            return false;
    }
}

}  // namespace

bool PhysicsBackend::Rescale(Record& r, const Vec3& ws) {
    r.syncedScale = ws;
    // Bullet keeps contact points relative to the objects, which did not move: points made
    // for the old size would survive, so the narrow phase drops them this step.
    r.reshaped = true;
    r.roomyBounds = true;
    if (!r.isBody) {
        ColliderState& s = *r.collider->state_.get();
        btCollisionShape* before = s.shape.get();
        const Extent old = ExtentOf(before);
        bool ok = BuildShape(s, ws);
        ReportSize(s, ok, ws);
        if (!ok) {
            Extract(r);
            r.object->setCollisionShape(&emptyShape_);
            return false;
        }
        r.offset = s.offset;  // a moved offset shows as a moved pose
        if (s.shape.get() != before || !r.inWorld) {
            Extract(r);
            r.object->setCollisionShape(s.shape.get());
            s.retired.reset();
            Insert(r);
            return false;
        }
        return Holds(ExtentOf(s.shape.get()), old);
    }
    if (!CollectBodyShapes(r, ws)) {
        // A part appeared, vanished or changed type: the body takes its new shape.
        Extract(r);
        InstallBodyShape(r);
        ReleaseRetired(r);
        ApplyBodyProperties(r);
        ApplyMaterial(r);
        Insert(r);
        return false;
    }
    if (r.builtShapes.size() == 1) {
        r.offset = r.builtParts[0]->state_.get()->offset;
    } else if (r.compound) {
        for (std::size_t i = 0; i < r.builtParts.size(); ++i) {
            btTransform local(btQuaternion::getIdentity(),
                              ToBt(r.builtParts[i]->state_.get()->offset));
            r.compound->updateChildTransform(static_cast<int>(i), local, false);
        }
        r.compound->recalculateLocalAabb();
    }
    ApplyBodyProperties(r);
    return false;  // bodies: not judged
}

// --------------------------------------------------------------------------------- bounds

namespace {

// Room given on each side, as a share of the object's size along that axis, plus a little.
// Bullet's broadphase re-collides an object against the whole tree whenever its bounds leave
// the volume it has on file (only a few hundredths of a unit larger): a cylinder growing a
// little every frame did so every other step, and under a 64 x 64 grid each time met the
// thousands of cubes it already covers. With a quarter of its size to grow into, it does so
// a few dozen times in a whole hold; the extra pairs in the margin are cheap "surely apart"
// answers in the near callback.
constexpr btScalar kRoomShare = 0.25f;
constexpr btScalar kRoomMin = 0.05f;

}  // namespace

void PhysicsBackend::World::UpdateBounds(btCollisionObject* o) {
    Record* r = RecordOf(o);
    if (r == nullptr || !r->roomyBounds || r->motion == Motion::dynamic ||
        o->getBroadphaseHandle() == nullptr) {
        updateSingleAabb(o);
        return;
    }
    // The exact bounds as Bullet's updateSingleAabb makes them for an object that does not
    // move by itself.
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
    const btVector3 size = hi - lo;
    const btVector3 room = size * kRoomShare + btVector3(kRoomMin, kRoomMin, kRoomMin);
    bool refit = !r->boundsSet;
    for (int i = 0; i < 3 && !refit; ++i) {
        const bool outgrown = lo[i] < r->boundsMin[i] || hi[i] > r->boundsMax[i];
        // Shrunk far inside: refit, or the margin would keep pairs it no longer needs.
        const bool loose = (r->boundsMax[i] - r->boundsMin[i]) - size[i] > 4 * room[i];
        refit = outgrown || loose;
    }
    if (refit) {
        r->boundsMin = lo - room;
        r->boundsMax = hi + room;
        r->boundsSet = true;
    }
    getBroadphase()->setAabb(o->getBroadphaseHandle(), r->boundsMin, r->boundsMax, getDispatcher());
}

void PhysicsBackend::World::updateAabbs() {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (m_forceUpdateAllAabbs || o->isActive()) UpdateBounds(o);
    }
}

// ---------------------------------------------------------------------------- islands, solver

void PhysicsBackend::World::saveKinematicState(btScalar timeStep) {
    // Bullet walks every collision object for the rigid bodies among them. Ours are made
    // dynamic or are re-created on a change of kind, so the list of non-static rigid bodies
    // holds every one that could be kinematic.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
            body->saveKinematicState(timeStep);
    }
}

bool PhysicsBackend::World::NothingToSolve() const {
    // Islands group the dynamic bodies (every other object has none) and the solver pushes
    // them apart; with no dynamic body, joint or predictive contact they only walk the
    // thousands of cube objects and manifolds of a 64 x 64 level to find nothing to do. The
    // island tags they would write are written afresh by the first step that needs them.
    return m_nonStaticRigidBodies.size() == 0 && m_constraints.size() == 0 &&
           m_predictiveManifolds.size() == 0;
}

void PhysicsBackend::World::calculateSimulationIslands() {
    if (NothingToSolve()) return;
    btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void PhysicsBackend::World::solveConstraints(btContactSolverInfo& solverInfo) {
    if (NothingToSolve()) return;
    btDiscreteDynamicsWorld::solveConstraints(solverInfo);
}

// ------------------------------------------------------------------------------ write back

void PhysicsBackend::WriteBack() {
    for (Record* r : dynamics_) {
        if (!r->inWorld) continue;
        auto* rb = static_cast<btRigidBody*>(r->object.get());
        const btTransform& tr = rb->getWorldTransform();
        Transform& t = *r->transform;
        btQuaternion bq = tr.getRotation();
        Vec3 origin = FromBt(tr.getOrigin());
        if (!InRange(origin, kMaxCoordinate) || !FromBt(bq).IsFinite() ||
            !BtFinite(rb->getLinearVelocity()) || !BtFinite(rb->getAngularVelocity())) {
            Log("physics: the body of '" + r->gameObject->name +
                "' left the usable range; it is put back where it was and stopped");
            rb->setLinearVelocity(btVector3(0, 0, 0));
            rb->setAngularVelocity(btVector3(0, 0, 0));
            PlaceObject(*r, t.position(), t.rotation());
            continue;
        }
        Quat q = FromBt(bq);
        t.SetPosition(origin - q * r->offset);
        t.SetRotation(q);
        sync_[r->syncIndex].version = t.worldVersion();
    }
}

}  // namespace engine::detail
