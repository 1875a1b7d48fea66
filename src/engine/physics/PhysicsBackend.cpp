#include "engine/physics/PhysicsBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/log/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsBackendInternal.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace engine::detail {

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

bool BtFinite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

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

// Combining rules: the bouncier side wins, friction is the geometric mean.
btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}
btScalar CombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::sqrt(std::max(btScalar(0), a->getFriction() * b->getFriction()));
}

void ContactChanged(btPersistentManifold* m, int delta) {
    Record* a = PhysicsBackend::RecordOf(m->getBody0());
    Record* b = PhysicsBackend::RecordOf(m->getBody1());
    if (a == nullptr || b == nullptr || a->backend != b->backend) return;
    a->backend->ContactCountChanged(*a, *b, delta);
}

int gLiveBackends = 0;
bool gNoWorldLogged = false;

}  // namespace

void OnContactStarted(btPersistentManifold* const& m) {
    ContactChanged(m, +1);
}
void OnContactEnded(btPersistentManifold* const& m) {
    ContactChanged(m, -1);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    Record* a = PhysicsBackend::RecordOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    Record* b = PhysicsBackend::RecordOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (a == nullptr || b == nullptr) return false;
    return a->backend->PairAllowed(*a, *b);
}

std::string FormatVec3(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", static_cast<double>(v.x),
                  static_cast<double>(v.y), static_cast<double>(v.z));
    return buf;
}

// ------------------------------------------------------------------------------------- world

PhysicsBackend::PhysicsBackend() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    dispatcher_->setNearCallback(&PhysicsBackend::NearCallback);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ =
        std::make_unique<World>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    // Static and kinematic objects sleep unless they moved: only moved objects need new bounds.
    world_->setForceUpdateAllAabbs(false);
    world_->setGravity(ToBt(gravity_));
    filter_ = std::make_unique<PairFilter>();
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    std::fill(std::begin(layerMatrix_), std::end(layerMatrix_), 0xFFFFFFFFu);
    if (gLiveBackends++ == 0) {
        gContactStartedCallback = &OnContactStarted;
        gContactEndedCallback = &OnContactEnded;
        gCalculateCombinedRestitutionCallback = &CombineRestitution;
        gCalculateCombinedFrictionCallback = &CombineFriction;
    }
}

PhysicsBackend::~PhysicsBackend() {
    DetachAll();
    world_.reset();
    solver_.reset();
    broadphase_.reset();
    dispatcher_.reset();
    config_.reset();
    if (--gLiveBackends == 0) {
        gContactStartedCallback = nullptr;
        gContactEndedCallback = nullptr;
    }
}

void PhysicsBackend::DetachAll() {
    tearingDown_ = true;
    for (auto& r : records_) Extract(*r);
    for (ColliderState* s : colliders_) {
        s->collider->state_.set(nullptr);
        delete s;
    }
    for (BodyState* b : bodies_) {
        b->body->state_.set(nullptr);
        delete b;
    }
    colliders_.clear();
    bodies_.clear();
    records_.clear();
    sync_.clear();
    dynamics_.clear();
    awake_.clear();
    pending_.clear();
    pairs_.clear();
    dirtyPairs_.clear();
    events_.clear();
    tearingDown_ = false;
}

// ----------------------------------------------------------------------------------- records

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
    r.inWorld = true;
    Wake(r);
}

void PhysicsBackend::Extract(Record& r) {
    if (!r.inWorld) return;
    // Removing the object releases its manifolds; their end callbacks settle the pair counts.
    world_->removeCollisionObject(r.object.get());
    r.inWorld = false;
}

void PhysicsBackend::Wake(Record& r) {
    if (!r.inWorld) return;
    if (r.isBody && r.motion == Motion::dynamic) return;  // dynamic bodies never sleep
    r.object->forceActivationState(ACTIVE_TAG);
    if (r.awakeIndex == kNoIndex) {
        r.awakeIndex = awake_.size();
        awake_.push_back(&r);
    }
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
                Rescale(*r, s);
                if (r->inWorld) {
                    PlaceObject(*r, r->transform->position(), r->transform->rotation());
                    Wake(*r);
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

void PhysicsBackend::PlaceObject(Record& r, const Vec3& position, const Quat& rotation) {
    btTransform tr(ToBt(rotation), ToBt(position + rotation * r.offset));
    if (r.isBody && r.motion == Motion::dynamic) {
        auto* rb = static_cast<btRigidBody*>(r.object.get());
        rb->setCenterOfMassTransform(tr);  // keeps the velocity
    } else {
        r.object->setWorldTransform(tr);
        r.object->setInterpolationWorldTransform(tr);
    }
    if (r.inWorld) world_->updateSingleAabb(r.object.get());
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
    for (const auto& comp : go.components()) {
        auto* b = dynamic_cast<Rigidbody*>(comp.get());
        BodyState* s = b != nullptr ? b->state_.get() : nullptr;
        if (s != nullptr && s->backend == this) return s;
    }
    return nullptr;
}

Collider* PhysicsBackend::ColliderFor(const Record& r, int childIndex) const {
    if (!r.isBody) return r.collider;
    if (r.builtParts.empty()) return nullptr;
    if (r.builtParts.size() > 1 && childIndex >= 0 &&
        static_cast<std::size_t>(childIndex) < r.builtParts.size())
        return r.builtParts[static_cast<std::size_t>(childIndex)];
    return r.builtParts[0];
}

// ------------------------------------------------------------------------------ registration

void PhysicsBackend::AddCollider(Collider& c) {
    if (c.state_.get() != nullptr) return;
    auto* s = new ColliderState;
    s->backend = this;
    s->collider = &c;
    s->index = colliders_.size();
    colliders_.push_back(s);
    c.state_.set(s);
    BodyState* body = BodyOn(c.gameObject());
    if (body != nullptr && !c.isTrigger()) {
        Record& br = *body->record;
        Extract(br);
        br.parts.push_back(&c);
        s->body = &br;
        MarkPending(br, true);
        return;
    }
    Motion motion = Motion::fixed;
    if (body != nullptr) motion = body->body->isKinematic_ ? Motion::kinematic : Motion::dynamic;
    Record& r = NewRecord(c.transform(), motion, false);
    r.collider = &c;
    r.trigger = c.isTrigger();
    r.body = body != nullptr ? body->body : nullptr;
    s->own = &r;
}

void PhysicsBackend::RemoveCollider(Collider& c) {
    ColliderState* s = c.state_.get();
    if (s == nullptr || s->backend != this) return;
    if (s->own != nullptr) {
        DeleteRecord(s->own);
        s->own = nullptr;
    }
    if (s->body != nullptr) {
        Record& br = *s->body;
        Extract(br);  // its contacts end now; the body is rebuilt without it before next use
        br.parts.erase(std::remove(br.parts.begin(), br.parts.end(), &c), br.parts.end());
        if (br.object) br.object->setCollisionShape(&emptyShape_);
        br.compound.reset();
        br.builtParts.clear();
        br.builtShapes.clear();
        MarkPending(br, true);
        s->body = nullptr;
    }
    c.state_.set(nullptr);
    SwapRemove(colliders_, &ColliderState::index, s);
    delete s;
}

void PhysicsBackend::SetRidingTriggers(const GameObject& go, Rigidbody* body, Motion motion) {
    for (Collider* c : go.GetComponents<Collider>()) {
        ColliderState* s = c->state_.get();
        if (s == nullptr || s->backend != this || s->own == nullptr || !s->own->trigger) continue;
        Record& r = *s->own;
        Extract(r);
        r.body = body;
        r.motion = motion;
        if (r.object) ApplyObjectFlags(r);
        MarkPending(r, true);
    }
}

void PhysicsBackend::AddBody(Rigidbody& b) {
    if (b.state_.get() != nullptr) return;
    GameObject& go = b.gameObject();
    if (BodyOn(go) != nullptr) {
        Log("physics: a second Rigidbody on '" + go.name + "' is ignored");
        return;
    }
    auto* s = new BodyState;
    s->backend = this;
    s->body = &b;
    s->index = bodies_.size();
    bodies_.push_back(s);
    b.state_.set(s);
    Motion motion = b.isKinematic_ ? Motion::kinematic : Motion::dynamic;
    Record& r = NewRecord(b.transform(), motion, true);
    r.body = &b;
    s->record = &r;
    // The object's solid colliders become the body's parts.
    for (Collider* c : go.GetComponents<Collider>()) {
        ColliderState* cs = c->state_.get();
        if (cs == nullptr || cs->backend != this || c->isTrigger()) continue;
        if (cs->own != nullptr) {
            DeleteRecord(cs->own);
            cs->own = nullptr;
        }
        cs->body = &r;
        r.parts.push_back(c);
    }
    SetRidingTriggers(go, &b, motion);
}

void PhysicsBackend::RemoveBody(Rigidbody& b) {
    BodyState* s = b.state_.get();
    if (s == nullptr || s->backend != this) return;
    Record* r = s->record;
    if (r->isBody && r->motion == Motion::dynamic && r->object) {
        auto* rb = static_cast<btRigidBody*>(r->object.get());
        b.velocity_ = FromBt(rb->getLinearVelocity());
        b.angularVelocity_ = FromBt(rb->getAngularVelocity()) * kRad2Deg;
    }
    std::vector<Collider*> parts = std::move(r->parts);
    GameObject& go = *r->gameObject;
    DeleteRecord(r);
    b.state_.set(nullptr);
    SwapRemove(bodies_, &BodyState::index, s);
    delete s;
    // Its colliders stay behind as static ones.
    for (Collider* c : parts) {
        ColliderState* cs = c->state_.get();
        cs->body = nullptr;
        Record& own = NewRecord(c->transform(), Motion::fixed, false);
        own.collider = c;
        cs->own = &own;
    }
    SetRidingTriggers(go, nullptr, Motion::fixed);
}

void PhysicsBackend::DetachBodyNow(Rigidbody& b) {
    // The component is being freed without OnDisable: drop its Bullet object without touching
    // its (possibly half-destroyed) object. Its colliders keep their shapes but no Bullet object.
    BodyState* s = b.state_.get();
    if (s == nullptr || s->backend != this) return;
    Record* r = s->record;
    for (Collider* c : r->parts)
        if (ColliderState* cs = c->state_.get()) cs->body = nullptr;
    for (ColliderState* cs : colliders_)
        if (cs->own != nullptr && cs->own->body == &b) {
            Extract(*cs->own);
            cs->own->body = nullptr;
            cs->own->motion = Motion::fixed;
            if (cs->own->object) ApplyObjectFlags(*cs->own);
            MarkPending(*cs->own, true);
        }
    DeleteRecord(r);
    b.state_.set(nullptr);
    SwapRemove(bodies_, &BodyState::index, s);
    delete s;
}

void PhysicsBackend::AdoptScene(Scene& scene) {
    std::function<void(Transform&)> walk = [&](Transform& t) {
        GameObject& go = t.gameObject();
        if (!go.activeInHierarchy()) return;
        for (const auto& comp : go.components()) {
            if (!comp->enabled()) continue;
            if (auto* c = dynamic_cast<Collider*>(comp.get())) AddCollider(*c);
            if (auto* b = dynamic_cast<Rigidbody*>(comp.get())) AddBody(*b);
        }
        for (int i = 0; i < t.childCount(); ++i) walk(t.GetChild(i));
    };
    for (Transform* root : scene.roots()) walk(*root);
}

void PhysicsBackend::ColliderGeometryChanged(Collider& c) {
    ColliderState* s = c.state_.get();
    if (s == nullptr) return;
    Record* r = s->own != nullptr ? s->own : s->body;
    if (r == nullptr) return;
    if (c.kind() == ColliderKind::mesh) {
        // New geometry: the object lets go of the old shape before it is freed.
        Extract(*r);
        if (r->object) r->object->setCollisionShape(&emptyShape_);
        r->compound.reset();
        r->builtParts.clear();
        r->builtShapes.clear();
        s->shape.reset();
        s->meshTree.reset();
        s->meshArray.reset();
        s->mesh.reset();
        s->meshChecked = false;
        MarkPending(*r, true);
        return;
    }
    MarkPending(*r, false);
}

void PhysicsBackend::ColliderTriggerChanged(Collider& c) {
    RemoveCollider(c);
    AddCollider(c);
}

void PhysicsBackend::ColliderMaterialChanged(Collider& c) {
    ColliderState* s = c.state_.get();
    if (s == nullptr) return;
    Record* r = s->own != nullptr ? s->own : s->body;
    if (r != nullptr) ApplyMaterial(*r);
}

void PhysicsBackend::BodyKindChanged(Rigidbody& b) {
    BodyState* s = b.state_.get();
    if (s == nullptr) return;
    Record& r = *s->record;
    Motion motion = b.isKinematic_ ? Motion::kinematic : Motion::dynamic;
    if (motion == r.motion) return;
    Extract(r);
    r.object.reset();  // a kinematic body is a plain object, a dynamic one a btRigidBody
    r.compound.reset();
    r.builtParts.clear();
    r.builtShapes.clear();
    r.preStepVelocity = {};
    if (motion == Motion::kinematic) {
        SwapRemove(dynamics_, &Record::dynamicIndex, &r);
        b.velocity_ = {};
        b.angularVelocity_ = {};
    } else {
        r.dynamicIndex = dynamics_.size();
        dynamics_.push_back(&r);
    }
    r.motion = motion;
    MarkPending(r, true);
    SetRidingTriggers(*r.gameObject, &b, motion);
}

void PhysicsBackend::BodyPropertiesChanged(Rigidbody& b) {
    BodyState* s = b.state_.get();
    if (s == nullptr) return;
    Record& r = *s->record;
    if (r.motion != Motion::dynamic || !r.object || r.needsRebuild) return;
    ApplyBodyProperties(r);
    auto* rb = static_cast<btRigidBody*>(r.object.get());
    rb->setLinearVelocity(rb->getLinearVelocity() * rb->getLinearFactor());
    rb->setAngularVelocity(rb->getAngularVelocity() * rb->getAngularFactor());
}

Vec3 PhysicsBackend::BodyVelocity(const Rigidbody& b) const {
    const BodyState* s = b.state_.get();
    const Record& r = *s->record;
    if (r.motion != Motion::dynamic) return {};
    if (!r.object) return b.velocity_;
    if (r.reportApproach) return r.preStepVelocity;
    return FromBt(static_cast<const btRigidBody*>(r.object.get())->getLinearVelocity());
}

Vec3 PhysicsBackend::BodyAngularVelocity(const Rigidbody& b) const {
    const BodyState* s = b.state_.get();
    const Record& r = *s->record;
    if (r.motion != Motion::dynamic) return {};
    if (!r.object) return b.angularVelocity_;
    return FromBt(static_cast<const btRigidBody*>(r.object.get())->getAngularVelocity()) * kRad2Deg;
}

void PhysicsBackend::SetBodyVelocity(Rigidbody& b, const Vec3& v) {
    Record& r = *b.state_.get()->record;
    if (r.motion != Motion::dynamic) return;
    if (!r.object) Rebuild(r);
    r.reportApproach = false;
    static_cast<btRigidBody*>(r.object.get())->setLinearVelocity(ToBt(v));
}

void PhysicsBackend::SetBodyAngularVelocity(Rigidbody& b, const Vec3& degreesPerSecond) {
    Record& r = *b.state_.get()->record;
    if (r.motion != Motion::dynamic) return;
    if (!r.object) Rebuild(r);
    r.reportApproach = false;
    static_cast<btRigidBody*>(r.object.get())
        ->setAngularVelocity(ToBt(degreesPerSecond * kDeg2Rad));
}

void PhysicsBackend::AddBodyForce(Rigidbody& b, const Vec3& f, ForceMode mode) {
    Record& r = *b.state_.get()->record;
    if (r.motion != Motion::dynamic) return;
    if (!r.object) Rebuild(r);
    r.reportApproach = false;
    auto* rb = static_cast<btRigidBody*>(r.object.get());
    // Bullet scales forces and impulses by the linear factor, so frozen axes stay still.
    switch (mode) {
        case ForceMode::force:
            rb->applyCentralForce(ToBt(f));
            break;
        case ForceMode::acceleration:
            rb->applyCentralForce(ToBt(f * b.mass_));
            break;
        case ForceMode::impulse:
            rb->applyCentralImpulse(ToBt(f));
            break;
        case ForceMode::velocityChange:
            rb->applyCentralImpulse(ToBt(f * b.mass_));
            break;
    }
}

Rigidbody* PhysicsBackend::AttachedBody(const Collider& c) const {
    const ColliderState* s = c.state_.get();
    if (s == nullptr) return nullptr;
    if (s->body != nullptr) return s->body->body;
    if (s->own != nullptr) return s->own->body;
    return nullptr;
}

// ------------------------------------------------------------------------------------ shapes

bool PhysicsBackend::BuildMesh(ColliderState& s) {
    auto& mc = static_cast<MeshCollider&>(*s.collider);
    s.meshChecked = true;
    s.mesh = mc.mesh();
    const Mesh* m = s.mesh.get();
    auto refuse = [&](const std::string& why) {
        Log("physics: " + Describe(mc) + ": mesh " + (m != nullptr ? "'" + m->name + "' " : "") +
            "refused: " + why + "; the collider takes no part in physics");
        s.mesh.reset();
        return false;
    };
    if (m == nullptr) return refuse("no mesh set");
    if (m->indices.empty() || m->positions.empty()) return refuse("it has no triangles");
    if (m->indices.size() % 3 != 0) return refuse("its index count is not a multiple of 3");
    if (m->indices.size() / 3 > 0x7FFFFFFFu || m->positions.size() > 0x7FFFFFFFu)
        return refuse("it is too large");
    for (std::uint32_t i : m->indices)
        if (i >= m->positions.size())
            return refuse("index " + std::to_string(i) + " is outside its positions");
    for (const Vec3& p : m->positions)
        if (!InRange(p, kMaxExtent)) return refuse("position " + FormatVec3(p) + " is not usable");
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
    Vec3 a = Abs(ws);
    switch (c.kind()) {
        case ColliderKind::box: {
            auto& bc = static_cast<BoxCollider&>(c);
            Vec3 he = Scale(bc.size(), a) * 0.5f;
            s.offset = Scale(bc.center(), ws);
            if (!(MinComponent(he) >= kMinExtent) || !(MaxComponent(he) <= kMaxExtent)) break;
            btScalar margin = std::min(kBoxMargin, MinComponent(he) * 0.2f);
            btBoxShape* box = s.shape && s.shape->getShapeType() == BOX_SHAPE_PROXYTYPE
                                  ? static_cast<btBoxShape*>(s.shape.get())
                                  : nullptr;
            if (box == nullptr) {
                s.shape = std::make_unique<btBoxShape>(ToBt(he));
                box = static_cast<btBoxShape*>(s.shape.get());
            }
            box->setMargin(margin);
            box->setImplicitShapeDimensions(ToBt(he) - btVector3(margin, margin, margin));
            return true;
        }
        case ColliderKind::sphere: {
            auto& sc = static_cast<SphereCollider&>(c);
            float r = sc.radius() * MaxComponent(a);
            s.offset = Scale(sc.center(), ws);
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
            float cylinder = std::max(0.0f, cc.height() * along - 2.0f * r);
            s.offset = Scale(cc.center(), ws);
            if (!(r >= kMinExtent) || !(r <= kMaxExtent) || !(cylinder <= kMaxExtent)) break;
            // A shape of another type replaces the current one, which may still be in use.
            auto replace = [&s](std::unique_ptr<btCollisionShape> fresh) {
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
            if (s.shape && s.shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE &&
                s.capsuleAxis == axis) {
                // Resize in place so the pairs (and their contacts) survive a growing capsule.
                auto* cap = static_cast<btCapsuleShape*>(s.shape.get());
                btVector3 dims(r, r, r);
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
            if (!(MinComponent(a) >= kMinExtent)) break;
            btVector3 mn = s.meshTree->getLocalAabbMin(), mx = s.meshTree->getLocalAabbMax();
            if (!InRange(Scale(FromBt(mn), a), kMaxExtent) ||
                !InRange(Scale(FromBt(mx), a), kMaxExtent))
                break;
            if (s.shape && s.shape->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE) {
                s.shape->setLocalScaling(ToBt(ws));
            } else {
                s.shape =
                    std::make_unique<btScaledBvhTriangleMeshShape>(s.meshTree.get(), ToBt(ws));
            }
            return true;
        }
    }
    return false;
}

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
        btManifoldArray& scratch = a->backend->manifoldScratch_;
        bool touching = HasPoints(pair, scratch);
        if (touching) {
            // Two static or kinematic objects already touching need no fresh contact points
            // (no solver uses them), only the answer whether they still touch. This keeps a
            // growing cylinder cheap over the cubes it already covers.
            if (a->motion != Motion::dynamic && b->motion != Motion::dynamic &&
                SurelyOverlap(o0, o1))
                return;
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

void PhysicsBackend::ContactCountChanged(Record& a, Record& b, int delta) {
    // Predictive manifolds never announced a start; their release must not end a real contact.
    if (tearingDown_ || releasingPredictive_) return;
    std::uint64_t lo = std::min(a.id, b.id), hi = std::max(a.id, b.id);
    PairState& st = pairs_[(lo << 32) | hi];
    if (st.count <= 0 && delta > 0) {
        st.a = &a;
        st.b = &b;
    }
    st.count = std::max(0, st.count + delta);
    if (!st.dirty) {
        st.dirty = true;
        dirtyPairs_.push_back((lo << 32) | hi);
    }
}

std::size_t PhysicsBackend::touchingPairCount() const {
    std::size_t n = 0;
    for (const auto& [key, st] : pairs_)
        if (st.count > 0) ++n;
    return n;
}

// -------------------------------------------------------------------------------------- step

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
        world_->updateSingleAabb(rb);
    }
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

// ------------------------------------------------------------------------------------ events

void PhysicsBackend::CollectEvents() {
    events_.clear();
    contacts_.clear();
    // Pairs whose manifold count changed: a pair that touches now and did not after the last
    // step has begun a streak.
    for (std::uint64_t key : dirtyPairs_) {
        auto it = pairs_.find(key);
        if (it == pairs_.end()) continue;
        PairState& st = it->second;
        st.dirty = false;
        bool now = st.count > 0;
        if (now && !st.touching) QueueEvent(st);
        st.touching = now;
        if (!now) pairs_.erase(it);
    }
    dirtyPairs_.clear();
}

void PhysicsBackend::QueueEvent(PairState& st) {
    Record& a = *st.a;
    Record& b = *st.b;
    if (!a.inWorld || !b.inWorld) return;
    btBroadphasePair* pair = broadphase_->getOverlappingPairCache()->findPair(
        a.object->getBroadphaseHandle(), b.object->getBroadphaseHandle());
    if (pair == nullptr || pair->m_algorithm == nullptr) return;
    manifoldScratch_.resize(0);
    pair->m_algorithm->getAllContactManifolds(manifoldScratch_);
    auto first = static_cast<std::uint32_t>(contacts_.size());
    for (int m = 0; m < manifoldScratch_.size(); ++m) {
        const btPersistentManifold* mf = manifoldScratch_[m];
        bool aIsBody0 = mf->getBody0() == a.object.get();
        for (int i = 0; i < mf->getNumContacts(); ++i) {
            const btManifoldPoint& pt = mf->getContactPoint(i);
            Vec3 n = FromBt(pt.m_normalWorldOnB);  // points from body 1 towards body 0
            Collider* ca = ColliderFor(a, aIsBody0 ? pt.m_index0 : pt.m_index1);
            Collider* cb = ColliderFor(b, aIsBody0 ? pt.m_index1 : pt.m_index0);
            if (ca == nullptr || cb == nullptr) continue;
            contacts_.push_back(
                {FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                 aIsBody0 ? n : -n, pt.getDistance(), ca, cb});
        }
    }
    auto count = static_cast<std::uint32_t>(contacts_.size()) - first;
    if (count == 0) return;
    Event e;
    e.firstContact = first;
    e.contactCount = count;
    e.relativeVelocity = a.preStepVelocity - b.preStepVelocity;
    if (a.isBody) e.bodyA = Ref<Rigidbody>(a.body);
    if (b.isBody) e.bodyB = Ref<Rigidbody>(b.body);
    if (!a.trigger && !b.trigger) {
        // Callbacks of this step read the velocity each body came in with (see Rigidbody).
        a.reportApproach = a.isBody && a.motion == Motion::dynamic;
        b.reportApproach = b.isBody && b.motion == Motion::dynamic;
    }
    e.a = Ref<Collider>(contacts_[first].colliderA);
    e.b = Ref<Collider>(contacts_[first].colliderB);
    if (a.trigger || b.trigger) {
        e.kind = EventKind::trigger;
        if (a.trigger && !b.trigger) std::swap(e.a, e.b);  // a is the one entering
    } else {
        e.kind = EventKind::collision;
    }
    events_.push_back(std::move(e));
}

void PhysicsBackend::Dispatch() {
    if (events_.empty()) return;
    dispatching_ = true;
    for (const Event& e : events_) {
        if (e.kind != EventKind::trigger) continue;
        DeliverTrigger(e.a, e.b);  // the entering object first, then the trigger
        DeliverTrigger(e.b, e.a);
    }
    for (const Event& e : events_) {
        if (e.kind != EventKind::collision) continue;
        DeliverCollision(e, true);
        DeliverCollision(e, false);
    }
    for (Record* r : dynamics_) r->reportApproach = false;
    dispatching_ = false;
}

namespace {
// An object still able to receive a physics callback.
bool Reachable(const Collider& c) {
    const GameObject& go = c.gameObject();
    return !go.destroyQueued() && go.activeInHierarchy() && c.isSimulated();
}
}  // namespace

void PhysicsBackend::DeliverCollision(const Event& e, bool sideA) {
    std::shared_ptr<Collider> self = (sideA ? e.a : e.b).lock();
    std::shared_ptr<Collider> other = (sideA ? e.b : e.a).lock();
    if (!self || !other || !Reachable(*self)) return;
    Collision& col = collisionScratch_;
    col.collider = other.get();
    col.rigidbody = (sideA ? e.bodyB : e.bodyA).get();
    col.gameObject = col.rigidbody != nullptr ? &col.rigidbody->gameObject() : &other->gameObject();
    col.transform = &col.gameObject->transform();
    col.relativeVelocity = sideA ? e.relativeVelocity : -e.relativeVelocity;
    col.contacts.clear();
    for (std::uint32_t i = e.firstContact; i < e.firstContact + e.contactCount; ++i) {
        const PendingContact& pc = contacts_[i];
        col.contacts.push_back({pc.point, sideA ? pc.normal : -pc.normal, pc.separation,
                                sideA ? pc.colliderA : pc.colliderB,
                                sideA ? pc.colliderB : pc.colliderA});
    }
    GameObject& go = self->gameObject();
    for (std::size_t i = 0; i < go.components().size(); ++i) {
        if (go.destroyQueued() || !go.activeInHierarchy()) break;
        std::shared_ptr<Component> c = go.components()[i];
        if (!c->enabled()) continue;
        SafeCall(*c, "OnCollisionEnter", [&] { c->OnCollisionEnter(col); });
    }
}

void PhysicsBackend::DeliverTrigger(const Ref<Collider>& target, const Ref<Collider>& argument) {
    std::shared_ptr<Collider> self = target.lock();
    std::shared_ptr<Collider> other = argument.lock();
    if (!self || !other || !Reachable(*self)) return;
    GameObject& go = self->gameObject();
    for (std::size_t i = 0; i < go.components().size(); ++i) {
        if (go.destroyQueued() || !go.activeInHierarchy()) break;
        std::shared_ptr<Component> c = go.components()[i];
        if (!c->enabled()) continue;
        SafeCall(*c, "OnTriggerEnter", [&] { c->OnTriggerEnter(*other); });
    }
}

// ---------------------------------------------------------------------------------- settings

void PhysicsBackend::SetGravity(const Vec3& g) {
    if (!InRange(g, kMaxCoordinate)) {
        Log("physics: gravity " + FormatVec3(g) + " refused: not finite or too large");
        return;
    }
    gravity_ = g;
    world_->setGravity(ToBt(g));
    for (Record* r : dynamics_) {
        if (r->object && r->body->useGravity_)
            static_cast<btRigidBody*>(r->object.get())->setGravity(ToBt(g));
    }
}

void PhysicsBackend::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log("physics: SetLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
            ") ignored: layers are 0..31");
        return;
    }
    if (GetLayerCollision(a, b) == collide) return;
    if (collide) {
        layerMatrix_[a] |= 1u << b;
        layerMatrix_[b] |= 1u << a;
    } else {
        layerMatrix_[a] &= ~(1u << b);
        layerMatrix_[b] &= ~(1u << a);
    }
    // Pairs that no longer qualify end; pairs that now do are found.
    PurgePairs(nullptr);
    for (auto& r : records_) {
        int layer = r->gameObject->layer();
        if (layer == a || layer == b) RefreshPairs(*r);
    }
}

bool PhysicsBackend::GetLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return LayersCollide(a, b);
}

std::size_t PhysicsBackend::objectCount() {
    Flush();
    return static_cast<std::size_t>(world_->getNumCollisionObjects());
}

// ---------------------------------------------------------------------------------- ray casts

namespace {

// Exact first intersection of a ray (unit `d` from `o`, shape-local) with a convex primitive,
// for hit points and normals more precise than Bullet's iterative convex cast.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, btScalar r,
               btScalar& t) {
    btVector3 m = o - c;
    btScalar b = m.dot(d), cc = m.length2() - r * r;
    btScalar disc = b * b - cc;
    if (disc < 0) return false;
    btScalar root = -b - std::sqrt(disc);
    if (root < 0) return false;
    t = root;
    return true;
}

bool ExactLocalHit(const btCollisionShape* shape, const btVector3& o, const btVector3& d,
                   btScalar& t, btVector3& n) {
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            btScalar tNear = 0;
            int axis = -1;
            if (!SlabEntry(o, d, h, tNear, axis) || axis < 0 || tNear < 0) return false;
            t = tNear;
            n.setZero();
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
            op[axis] = 0;
            dp[axis] = 0;
            btScalar a = dp.length2();
            if (a > 1e-12f) {
                btScalar b = op.dot(dp), cc = op.length2() - r * r;
                btScalar disc = b * b - a * cc;
                if (disc >= 0) {
                    btScalar root = (-b - std::sqrt(disc)) / a;
                    btScalar along = o[axis] + d[axis] * root;
                    if (root >= 0 && along >= -hh && along <= hh) {
                        best = root;
                        found = true;
                    }
                }
            }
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
            core[axis] = std::clamp(p[axis], -hh, hh);
            n = (p - core).normalized();
            return true;
        }
        default:
            return false;
    }
}

class RayCallback final : public btCollisionWorld::ClosestRayResultCallback {
public:
    RayCallback(const btVector3& from, const btVector3& to, std::uint32_t mask)
        : ClosestRayResultCallback(from, to), mask_(mask) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        Record* r = PhysicsBackend::RecordOf(obj);
        if (r == nullptr || r->trigger) return false;
        if (((mask_ >> (r->gameObject->layer() & 31)) & 1u) == 0) return false;
        // A ray that starts inside a convex collider does not hit it.
        return !ShapeContains(obj->getCollisionShape(),
                              obj->getWorldTransform().invXform(m_rayFromWorld));
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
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
    if (!InRange(origin, kMaxCoordinate) || !direction.IsFinite() || std::isnan(maxDistance)) {
        Log("physics: Raycast refused: origin " + FormatVec3(origin) + ", direction " +
            FormatVec3(direction) + ", length " + std::to_string(maxDistance) +
            " are not all usable");
        return false;
    }
    float len = direction.Length();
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
    int child = cb.part == -1 ? cb.index : -1;
    Collider* c = ColliderFor(*r, child);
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
                world = world * compound->getChildTransform(child);
                shape = compound->getChildShape(child);
            }
        }
        btVector3 lo = world.invXform(from);
        btVector3 ld = world.getBasis().transpose() * ToBt(dir);
        btScalar t = 0;
        btVector3 ln;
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
    if (r.compound) {
        for (std::size_t i = 0; i < r.builtParts.size(); ++i)
            if (r.builtParts[i] == &mesh)
                world = world * r.compound->getChildTransform(static_cast<int>(i));
    }
    btVector3 scaling = s->shape->getLocalScaling();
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
    if (std::fabs(det) > 1e-18) {
        double inv = 1.0 / det;
        u = dot(tv, pv) * inv;
        cross(tv, e1, qv);
        w = dot(d, qv) * inv;
        double dist = dot(e2, qv) * inv;
        constexpr double tol = 1e-6;
        if (u >= -tol && w >= -tol && u + w <= 1 + tol && dist >= -tol &&
            dist <= maxDistance + tol) {
            exact = true;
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
        if (dot(n, d) > 0) nl = -nl;  // face the ray's origin side
        hit.normal = {static_cast<float>(n[0] / nl), static_cast<float>(n[1] / nl),
                      static_cast<float>(n[2] / nl)};
    }
    hit.triangleIndex = triangle;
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

void LogNoWorld(const std::string& what) {
    if (gNoWorldLogged) return;
    gNoWorldLogged = true;
    Log("physics: " + what + " without a PhysicsWorld; create one and add it to the engine");
}

}  // namespace engine::detail
