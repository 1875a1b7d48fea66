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
    if (!(s == r.syncedScale)) {
        Rescale(r, s);
        if (!r.inWorld) return;
    }
    PlaceObject(r, p, q);
    Wake(r);
    if (layerChanged) {
        PurgePairs(&r);
        RefreshPairs(r);
    }
}

void PhysicsBackend::Rescale(Record& r, const Vec3& ws) {
    r.syncedScale = ws;
    // Bullet keeps contact points relative to the objects, which did not move: points made
    // for the old size would survive, so the narrow phase drops them this step.
    r.reshaped = true;
    if (!r.isBody) {
        ColliderState& s = *r.collider->state_.get();
        btCollisionShape* before = s.shape.get();
        bool ok = BuildShape(s, ws);
        ReportSize(s, ok, ws);
        if (!ok) {
            Extract(r);
            r.object->setCollisionShape(&emptyShape_);
            return;
        }
        r.offset = s.offset;
        if (s.shape.get() != before || !r.inWorld) {
            Extract(r);
            r.object->setCollisionShape(s.shape.get());
            s.retired.reset();
            Insert(r);
        }
        return;
    }
    if (!CollectBodyShapes(r, ws)) {
        // A part appeared, vanished or changed type: the body takes its new shape.
        Extract(r);
        InstallBodyShape(r);
        ReleaseRetired(r);
        ApplyBodyProperties(r);
        ApplyMaterial(r);
        Insert(r);
        return;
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
}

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
