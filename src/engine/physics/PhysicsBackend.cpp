/*
 * Sets up and tears down the Bullet world of one backend and keeps its settings, gravity and the
 * layer matrix. The constructor wires the Bullet objects together and installs process-wide
 * callbacks that live backends share through a counter. Setters check their input first, then
 * store it and push it to objects already present, so a refused value changes nothing.
 */
#include "engine/physics/PhysicsBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "engine/log/Log.h"
#include "engine/physics/PhysicsBackendInternal.h"
#include "engine/scene/GameObject.h"

namespace engine::detail {

namespace {

// Combining rules: the bouncier side wins, friction is the geometric mean.
btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}
// Frictions 0.9 and 0.4 give sqrt(0.36) = 0.6. The clamp keeps a negative product away from sqrt,
// which would return NaN.
btScalar CombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::sqrt(std::max(btScalar(0), a->getFriction() * b->getFriction()));
}

int gLiveBackends = 0;
bool gNoWorldLogged = false;

}  // namespace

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
    // The pair cache holds a bare pointer, so filter_ must outlive broadphase_; the destructor
    // resets broadphase_ by hand while filter_ still exists.
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    std::fill(std::begin(layerMatrix_), std::end(layerMatrix_), 0xFFFFFFFFu);
    // Bullet has one set of these callbacks per process: the first backend installs them and the
    // last one to go clears the contact pair.
    if (gLiveBackends++ == 0) {
        gContactStartedCallback = &OnContactStarted;
        gContactEndedCallback = &OnContactEnded;
        gCalculateCombinedRestitutionCallback = &CombineRestitution;
        gCalculateCombinedFrictionCallback = &CombineFriction;
    }
}

PhysicsBackend::~PhysicsBackend() {
    DetachAll();
    // These objects point at one another without owning, so they go in reverse order of
    // construction, the world first.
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
    // Taking objects out of Bullet can end contacts; this flag makes ContactCountChanged ignore
    // them while the pair table is being dropped.
    tearingDown_ = true;
    // Objects are extracted before the ColliderStates below are deleted, because those own the
    // shapes the objects use.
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
    on_.clear();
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

// ---------------------------------------------------------------------------------- settings

void PhysicsBackend::SetGravity(const Vec3& g) {
    if (!InRange(g, kMaxCoordinate)) {
        Log("physics: gravity " + FormatVec3(g) + " refused: not finite or too large");
        return;
    }
    gravity_ = g;
    world_->setGravity(ToBt(g));
    // Each Bullet body stores its own gravity, so the new value is written to every built dynamic
    // body that uses gravity.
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
        // Both rows change together to keep the matrix symmetric: for layers 3 and 5, bit 5 of row
        // 3 and bit 3 of row 5.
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
    // LayersCollide masks its indices, so without this test layer 32 would be answered as layer 0.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return LayersCollide(a, b);
}

std::size_t PhysicsBackend::objectCount() {
    // Pending additions are built first, so a collider enabled a moment ago is counted.
    Flush();
    return static_cast<std::size_t>(world_->getNumCollisionObjects());
}

void LogNoWorld(const std::string& what) {
    // One flag serves all callers: after a logged Raycast, a SetGravity without a world stays
    // silent.
    if (gNoWorldLogged) return;
    gNoWorldLogged = true;
    Log("physics: " + what + " without a PhysicsWorld; create one and add it to the engine");
}

}  // namespace engine::detail
