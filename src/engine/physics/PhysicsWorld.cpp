/*
 * Forwards the simulation calls to the Bullet backend it owns, and keeps the file-wide pointer to
 * the current world, which construction takes over and destruction hands back to the world before
 * it.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/PhysicsBackend.h"
#include "engine/scene/Engine.h"

namespace engine {

namespace {
PhysicsWorld* currentWorld = nullptr;
}

PhysicsWorld::PhysicsWorld()
    : backend_(std::make_unique<detail::PhysicsBackend>()), previous_(currentWorld) {
    currentWorld = this;
    if (Engine* engine = Engine::current()) backend_->AdoptScene(engine->scene());
}

PhysicsWorld::~PhysicsWorld() {
    // Components registered here forget it; the engine stops calling it.
    backend_->DetachAll();
    if (Engine* engine = Engine::current()) engine->RemoveSystem(*this);
    // With A built before B, destroying B makes A current again; destroying A first leaves B
    // current.
    if (currentWorld == this) currentWorld = previous_;
}

PhysicsWorld* PhysicsWorld::current() {
    return currentWorld;
}

void PhysicsWorld::FixedStep(float dt) {
    // A zero, negative or non-finite dt, or a call from inside a physics callback, is logged and
    // skips the whole step.
    backend_->Step(dt);
}

void PhysicsWorld::BeforeSceneUnload() {
    backend_->DropAllPairs();
    backend_->ReleaseAll();
}

Vec3 PhysicsWorld::gravity() const {
    return backend_->gravity();
}

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    backend_->SetGravity(gravity);
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    backend_->SetLayerCollision(a, b, collide);
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
    return backend_->GetLayerCollision(a, b);
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                           float maxDistance, std::uint32_t layerMask) {
    return backend_->Raycast(origin, direction, hit, maxDistance, layerMask);
}

void PhysicsWorld::SyncTransforms() {
    // Runs the same flush and sync that open a step, but does not advance the simulation.
    backend_->SyncTransforms();
}

std::size_t PhysicsWorld::objectCount() const {
    return backend_->objectCount();
}

std::size_t PhysicsWorld::touchingPairCount() const {
    return backend_->touchingPairCount();
}

}  // namespace engine
