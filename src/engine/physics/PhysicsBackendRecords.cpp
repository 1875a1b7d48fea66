#include "engine/physics/PhysicsBackend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/log/Log.h"
#include "engine/physics/PhysicsBackendInternal.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace engine::detail {

// ----------------------------------------------------------------------------------- records

namespace {

// Bullet divides a body's velocity by (1 - d)^-dt each step; the game's drag divides it by
// 1 + drag × dt. Match them for the fixed step.
btScalar DampingFor(float drag) {
    if (drag <= 0) return 0;
    double dt = Time::fixedDeltaTime;
    double keep = std::pow(1.0 / (1.0 + drag * dt), 1.0 / dt);
    return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

Vec3 LinearFactor(RigidbodyConstraints c) {
    return {HasAny(c, RigidbodyConstraints::freezePositionX) ? 0.f : 1.f,
            HasAny(c, RigidbodyConstraints::freezePositionY) ? 0.f : 1.f,
            HasAny(c, RigidbodyConstraints::freezePositionZ) ? 0.f : 1.f};
}
Vec3 AngularFactor(RigidbodyConstraints c) {
    return {HasAny(c, RigidbodyConstraints::freezeRotationX) ? 0.f : 1.f,
            HasAny(c, RigidbodyConstraints::freezeRotationY) ? 0.f : 1.f,
            HasAny(c, RigidbodyConstraints::freezeRotationZ) ? 0.f : 1.f};
}

}  // namespace

Record& PhysicsBackend::NewRecord(Transform& t, Motion motion, bool isBody) {
    auto owned = std::make_unique<Record>();
    Record& r = *owned;
    r.id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    r.backend = this;
    r.motion = motion;
    r.isBody = isBody;
    r.transform = &t;
    r.gameObject = &t.gameObject();
    r.recordIndex = records_.size();
    records_.push_back(std::move(owned));
    r.syncIndex = sync_.size();
    sync_.push_back({&t, r.gameObject, 0, r.gameObject->layer(), &r});
    if (isBody && motion == Motion::dynamic) {
        r.dynamicIndex = dynamics_.size();
        dynamics_.push_back(&r);
    }
    MarkPending(r, true);
    return r;
}

void PhysicsBackend::DeleteRecord(Record* r) {
    Extract(*r);
    SwapRemove(dynamics_, &Record::dynamicIndex, r);
    SwapRemove(awake_, &Record::awakeIndex, r);
    SwapRemove(pending_, &Record::pendingIndex, r);
    std::size_t si = r->syncIndex;
    sync_[si] = sync_.back();
    sync_[si].record->syncIndex = si;
    sync_.pop_back();
    std::size_t ri = r->recordIndex;
    std::unique_ptr<Record> doomed = std::move(records_[ri]);
    if (ri + 1 != records_.size()) {
        records_[ri] = std::move(records_.back());
        records_[ri]->recordIndex = ri;
    }
    records_.pop_back();
}

void PhysicsBackend::Insert(Record& r) {
    if (r.inWorld || !r.object) return;
    constexpr int group = 1, mask = -1;  // the pair filter decides who meets whom
    if (auto* rb = btRigidBody::upcast(r.object.get());
        rb != nullptr && r.motion == Motion::dynamic && r.isBody) {
        world_->addRigidBody(rb, group, mask);
    } else {
        world_->addCollisionObject(r.object.get(), group, mask);
    }
    r.boundsSet = false;  // Bullet gave the new proxy its exact bounds
    r.inWorld = true;
    Wake(r);
}

void PhysicsBackend::Extract(Record& r) {
    if (!r.inWorld) return;
    // Removing the object releases its manifolds; their end callbacks settle the pair counts.
    world_->removeCollisionObject(r.object.get());
    r.inWorld = false;
}

void PhysicsBackend::Wake(Record& r, bool grewInPlace) {
    if (!grewInPlace) {
        if (overlapClock_ == std::numeric_limits<std::uintptr_t>::max()) ForgetOverlaps();
        r.changedAt = ++overlapClock_;
    }
    if (!r.inWorld) return;
    if (r.isBody && r.motion == Motion::dynamic) return;  // dynamic bodies never sleep
    r.object->forceActivationState(ACTIVE_TAG);
    if (r.awakeIndex == kNoIndex) {
        r.awakeIndex = awake_.size();
        awake_.push_back(&r);
    }
}

void PhysicsBackend::DropAllPairs() {
    // Bullet removes an object by searching the whole pair cache for its pairs, twice: after a
    // long hold at 64 x 64 that is thousands of objects times thousands of pairs (some 240
    // million instructions a reload). With the pairs gone first, each removal finds none.
    struct All final : btOverlapCallback {
        bool processOverlap(btBroadphasePair&) override { return true; }
    } all;
    broadphase_->getOverlappingPairCache()->processAllOverlappingPairs(&all, dispatcher_.get());
}

void PhysicsBackend::ForgetOverlaps() {
    // The clock ran out (after billions of changes): forget every proof and start again.
    btBroadphasePairArray& pairs =
        broadphase_->getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) pairs[i].m_internalInfo1 = nullptr;
    for (auto& r : records_) r->changedAt = 0;
    overlapClock_ = 1;
}

void PhysicsBackend::SleepAwake() {
    // A static or kinematic object that did not move cannot start or end a contact with
    // another such object, so the narrow phase skips those pairs until one of them moves.
    for (Record* r : awake_) {
        if (r->inWorld) r->object->forceActivationState(ISLAND_SLEEPING);
        r->awakeIndex = kNoIndex;
        r->reshaped = false;
    }
    awake_.clear();
    for (Record* r : dynamics_) r->reshaped = false;
}

void PhysicsBackend::MarkPending(Record& r, bool rebuild) {
    r.needsRebuild = r.needsRebuild || rebuild;
    if (r.pendingIndex == kNoIndex) {
        r.pendingIndex = pending_.size();
        pending_.push_back(&r);
    }
}

void PhysicsBackend::Flush() {
    while (!pending_.empty()) {
        Record* r = pending_.back();
        pending_.pop_back();
        r->pendingIndex = kNoIndex;
        if (r->needsRebuild || !r->inWorld) {
            Rebuild(*r);
        } else {
            // Geometry parameters changed: re-read the shapes in place, keeping the contacts.
            Vec3 s = r->transform->lossyScale();
            if (InRange(s, kMaxScale)) {
                const bool grew = Rescale(*r, s);
                if (r->inWorld) {
                    const bool moved =
                        PlaceObject(*r, r->transform->position(), r->transform->rotation());
                    Wake(*r, grew && !moved);
                }
            }
        }
    }
}

void PhysicsBackend::CreateObject(Record& r) {
    if (r.isBody && r.motion == Motion::dynamic) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &emptyShape_, btVector3(1, 1, 1));
        auto rb = std::make_unique<btRigidBody>(info);
        rb->forceActivationState(DISABLE_DEACTIVATION);
        // A body that was switched off (or set up before it joined) moves on at the velocity
        // it kept meanwhile; the pose comes from its transform.
        rb->setLinearVelocity(ToBt(r.body->velocity_));
        rb->setAngularVelocity(ToBt(r.body->angularVelocity_ * kDeg2Rad));
        r.object = std::move(rb);
    } else {
        r.object = std::make_unique<btCollisionObject>();
        r.object->setCollisionShape(&emptyShape_);
    }
    r.object->setUserPointer(&r);
    ApplyObjectFlags(r);
}

void PhysicsBackend::ApplyObjectFlags(Record& r) {
    int flags = r.object->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (r.motion == Motion::fixed) {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    } else if (!(r.isBody && r.motion == Motion::dynamic)) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r.object->setCollisionFlags(flags);
}

void PhysicsBackend::Rebuild(Record& r) {
    Extract(r);
    r.needsRebuild = false;
    Transform& t = *r.transform;
    SyncEntry& e = sync_[r.syncIndex];
    e.version = t.worldVersion();
    e.layer = r.gameObject->layer();
    Vec3 p = t.position();
    Quat q = t.rotation();
    Vec3 s = t.lossyScale();
    if (!r.object) CreateObject(r);
    if (!ValidPose(p, q, s)) {
        ReportBadPose(r, p, q, s);
        return;
    }
    r.badPoseLogged = false;
    r.syncedScale = s;
    if (!r.isBody) {
        ColliderState& cs = *r.collider->state_.get();
        bool ok = BuildShape(cs, s);
        ReportSize(cs, ok, s);
        if (!ok) {
            r.object->setCollisionShape(&emptyShape_);
            return;  // no size: stays out until a later sync gives it one
        }
        r.offset = cs.offset;
        r.object->setCollisionShape(cs.shape.get());
    } else {
        CollectBodyShapes(r, s);
        InstallBodyShape(r);
        ApplyBodyProperties(r);
    }
    ReleaseRetired(r);
    ApplyObjectFlags(r);
    ApplyMaterial(r);
    PlaceObject(r, p, q);
    Insert(r);
}

void PhysicsBackend::ReleaseRetired(Record& r) {
    if (!r.isBody) {
        r.collider->state_.get()->retired.reset();
        return;
    }
    for (Collider* c : r.parts) c->state_.get()->retired.reset();
}

bool PhysicsBackend::CollectBodyShapes(Record& r, const Vec3& worldScale) {
    partScratch_.clear();
    shapeScratch_.clear();
    for (Collider* c : r.parts) {
        ColliderState& cs = *c->state_.get();
        if (c->kind() == ColliderKind::mesh && r.motion == Motion::dynamic) {
            if (!r.meshSkipLogged) {
                Log("physics: " + Describe(*c) +
                    " is left out of its non-kinematic Rigidbody: mesh colliders only work on "
                    "static or kinematic objects");
                r.meshSkipLogged = true;
            }
            continue;
        }
        bool ok = BuildShape(cs, worldScale);
        ReportSize(cs, ok, worldScale);
        if (!ok) continue;
        partScratch_.push_back(c);
        shapeScratch_.push_back(cs.shape.get());
    }
    bool same = shapeScratch_ == r.builtShapes;
    r.builtParts = partScratch_;
    r.builtShapes = shapeScratch_;
    return same;
}

void PhysicsBackend::InstallBodyShape(Record& r) {
    // Single-shape bodies use the shape directly, offset by its center: their origin (and
    // centre of mass) sits at the collider's centre. Several shapes make a compound.
    std::unique_ptr<btCompoundShape> old = std::move(r.compound);
    if (r.builtShapes.empty()) {
        r.offset = {};
        r.object->setCollisionShape(&emptyShape_);
    } else if (r.builtShapes.size() == 1) {
        r.offset = r.builtParts[0]->state_.get()->offset;
        r.object->setCollisionShape(r.builtShapes[0]);
    } else {
        r.offset = {};
        r.compound =
            std::make_unique<btCompoundShape>(false, static_cast<int>(r.builtShapes.size()));
        for (std::size_t i = 0; i < r.builtShapes.size(); ++i) {
            btTransform local(btQuaternion::getIdentity(),
                              ToBt(r.builtParts[i]->state_.get()->offset));
            r.compound->addChildShape(local, r.builtShapes[i]);
        }
        r.object->setCollisionShape(r.compound.get());
    }
}

void PhysicsBackend::ApplyBodyProperties(Record& r) {
    if (!r.isBody || r.motion != Motion::dynamic || !r.object) return;
    auto* rb = static_cast<btRigidBody*>(r.object.get());
    const Rigidbody& b = *r.body;
    btCollisionShape* shape = rb->getCollisionShape();
    btVector3 inertia(1, 1, 1);
    if (shape == &emptyShape_) {
        inertia *= b.mass_ / 6.0f;  // a unit cube's, so a body without colliders still turns
    } else {
        shape->calculateLocalInertia(b.mass_, inertia);
    }
    rb->setMassProps(b.mass_, inertia);
    rb->updateInertiaTensor();
    rb->setDamping(DampingFor(b.drag_), DampingFor(b.angularDrag_));
    rb->setLinearFactor(ToBt(LinearFactor(b.constraints_)));
    rb->setAngularFactor(ToBt(AngularFactor(b.constraints_)));
    if (b.useGravity_) {
        rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(ToBt(gravity_));
    } else {
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(btVector3(0, 0, 0));
    }
    // Continuous collision for bodies that move more than half their size in one step.
    // Single spheres are swept exactly after each step instead (SweepFastSpheres): Bullet's
    // predictive contacts would slow them before the touch and hide short contacts.
    btVector3 mn, mx;
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        rb->setCcdMotionThreshold(0);
    } else if (shape != &emptyShape_) {
        shape->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 ext = (mx - mn) * 0.5f;
        btScalar half = std::min({ext.x(), ext.y(), ext.z()});
        rb->setCcdMotionThreshold(half * 0.5f);
        rb->setCcdSweptSphereRadius(half * 0.4f);
    } else {
        rb->setCcdMotionThreshold(0);
    }
}

void PhysicsBackend::ApplyMaterial(Record& r) {
    if (!r.object) return;
    const Collider* c = r.isBody ? (r.builtParts.empty() ? nullptr : r.builtParts[0]) : r.collider;
    float bounciness = 0.0f, friction = 0.6f;
    if (c != nullptr && c->sharedMaterial()) {
        const PhysicMaterial& m = *c->sharedMaterial();
        if (std::isfinite(m.bounciness)) bounciness = std::clamp(m.bounciness, 0.0f, 1.0f);
        if (std::isfinite(m.friction)) friction = std::clamp(m.friction, 0.0f, 10.0f);
    }
    r.object->setRestitution(bounciness);
    r.object->setFriction(friction);
    r.object->setRollingFriction(0);
}

bool PhysicsBackend::PlaceObject(Record& r, const Vec3& position, const Quat& rotation) {
    btTransform tr(ToBt(rotation), ToBt(position + rotation * r.offset));
    const bool moved = !(tr == r.object->getWorldTransform());
    if (r.isBody && r.motion == Motion::dynamic) {
        auto* rb = static_cast<btRigidBody*>(r.object.get());
        rb->setCenterOfMassTransform(tr);  // keeps the velocity
    } else {
        r.object->setWorldTransform(tr);
        r.object->setInterpolationWorldTransform(tr);
    }
    if (r.inWorld) world_->UpdateBounds(r.object.get());
    return moved;
}

void PhysicsBackend::ReportBadPose(Record& r, const Vec3& p, const Quat& q, const Vec3& s) {
    if (r.badPoseLogged) return;
    r.badPoseLogged = true;
    Log("physics: '" + r.gameObject->name + "' has an unusable pose (position " + FormatVec3(p) +
        ", rotation " + FormatVec3({q.x, q.y, q.z}) + "/" + std::to_string(q.w) + ", scale " +
        FormatVec3(s) + "): its physics object keeps its last good pose");
}

void PhysicsBackend::RefreshPairs(Record& r) {
    // The pair filter runs when a pair first overlaps; after a layer or matrix change, ask the
    // broadphase again for everything the object overlaps (existing pairs are kept).
    if (!r.inWorld) return;
    struct Adder final : btBroadphaseAabbCallback {
        btBroadphaseProxy* self;
        btOverlappingPairCache* cache;
        bool process(const btBroadphaseProxy* p) override {
            if (p != self) cache->addOverlappingPair(self, const_cast<btBroadphaseProxy*>(p));
            return true;
        }
    } adder;
    adder.self = r.object->getBroadphaseHandle();
    adder.cache = broadphase_->getOverlappingPairCache();
    broadphase_->aabbTest(adder.self->m_aabbMin, adder.self->m_aabbMax, adder);
    Wake(r);
}

BodyState* PhysicsBackend::BodyOn(const GameObject& go) const {
    auto it = on_.find(&go);
    return it != on_.end() ? it->second.body : nullptr;
}

const std::vector<Collider*>& PhysicsBackend::CollidersOn(const GameObject& go) {
    std::vector<Collider*>& out = collidersOnScratch_;
    out.clear();
    auto it = on_.find(&go);
    const ColliderState* first = it != on_.end() ? it->second.colliders : nullptr;
    if (first == nullptr) return out;
    if (first->nextOnObject == nullptr) {
        out.push_back(first->collider);
        return out;
    }
    for (const auto& comp : go.components())
        for (const ColliderState* s = first; s != nullptr; s = s->nextOnObject)
            if (static_cast<Component*>(s->collider) == comp.get()) out.push_back(s->collider);
    return out;
}

void PhysicsBackend::ForgetObjectIfEmpty(const GameObject* go) {
    auto it = on_.find(go);
    if (it != on_.end() && it->second.body == nullptr && it->second.colliders == nullptr)
        on_.erase(it);
}

Collider* PhysicsBackend::ColliderFor(const Record& r, int childIndex) const {
    if (!r.isBody) return r.collider;
    if (r.builtParts.empty()) return nullptr;
    if (r.builtParts.size() > 1 && childIndex >= 0 &&
        static_cast<std::size_t>(childIndex) < r.builtParts.size())
        return r.builtParts[static_cast<std::size_t>(childIndex)];
    return r.builtParts[0];
}

}  // namespace engine::detail
