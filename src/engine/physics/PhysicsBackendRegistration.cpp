/*
 * Ties colliders and rigid bodies to the records that stand for them in the Bullet world, and
 * carries later changes of geometry, material, motion and velocity over to those records. A
 * collider's state points either to a record of its own or to the record of the body on its
 * GameObject: solid colliders become parts of the body, while triggers keep their own record and
 * follow the body's motion. The on_ map, keyed by GameObject, lets bodies and colliders find each
 * other whichever is added first. Structural changes take the record out of the world with Extract
 * and queue it with MarkPending, and Flush later rebuilds and reinserts it.
 */
#include "engine/physics/PhysicsBackend.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/log/Log.h"
#include "engine/physics/PhysicsBackendInternal.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine::detail {

// ------------------------------------------------------------------------------ registration

void PhysicsBackend::AddCollider(Collider& c) {
    if (c.state_.get() != nullptr) return;
    auto* s = new ColliderState;
    s->backend = this;
    s->collider = &c;
    s->index = colliders_.size();
    colliders_.push_back(s);
    c.state_.set(s);
    s->owner = &c.gameObject();
    OnObject& on = on_[s->owner];
    // Pushing at the head leaves the list in reverse order of registration; CollidersOn puts
    // several colliders back into component order.
    s->nextOnObject = on.colliders;
    on.colliders = s;
    BodyState* body = BodyOn(c.gameObject());
    // A trigger cannot join the body's parts, because ApplyObjectFlags turns contact response off
    // for a whole Bullet object, not for one child shape.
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
    // With isBody false, a trigger riding on a dynamic body still gets a plain collision object,
    // which ApplyObjectFlags marks kinematic; it follows the transform and is not simulated
    // itself.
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
        // The record's Bullet object points at the shape held by s, so it has to go before s is
        // deleted at the end.
        DeleteRecord(s->own);
        s->own = nullptr;
    }
    if (s->body != nullptr) {
        Record& br = *s->body;
        Extract(br);  // its contacts end now; the body is rebuilt without it before next use
        br.parts.erase(std::remove(br.parts.begin(), br.parts.end(), &c), br.parts.end());
        // The body's object, its compound and its built lists all hold raw pointers to a shape
        // that dies with s. The object is switched to the empty shape first, so that it never
        // points at a freed compound.
        if (br.object) br.object->setCollisionShape(&emptyShape_);
        br.compound.reset();
        br.builtParts.clear();
        br.builtShapes.clear();
        MarkPending(br, true);
        s->body = nullptr;
    }
    if (auto on = on_.find(s->owner); on != on_.end()) {
        // Walking the links rather than the nodes lets the head and a middle entry be unlinked by
        // the same assignment.
        for (ColliderState** link = &on->second.colliders; *link != nullptr;
             link = &(*link)->nextOnObject) {
            if (*link == s) {
                *link = s->nextOnObject;
                break;
            }
        }
        ForgetObjectIfEmpty(s->owner);
    }
    c.state_.set(nullptr);
    SwapRemove(colliders_, &ColliderState::index, s);
    delete s;
}

// Makes the triggers on an object follow a body that has arrived or changed kind or, given a null
// body and fixed motion, turns them back into static ones.
void PhysicsBackend::SetRidingTriggers(const GameObject& go, Rigidbody* body, Motion motion) {
    // CollidersOn returns a shared scratch vector, so nothing called inside this loop may call it
    // again.
    for (Collider* c : CollidersOn(go)) {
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
    // One body per GameObject: a refused one keeps a null state, so RemoveBody on it returns at
    // once.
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
    on_[&go].body = s;
    Motion motion = b.isKinematic_ ? Motion::kinematic : Motion::dynamic;
    Record& r = NewRecord(b.transform(), motion, true);
    r.body = &b;
    s->record = &r;
    // The object's solid colliders become the body's parts.
    for (Collider* c : CollidersOn(go)) {
        ColliderState* cs = c->state_.get();
        if (cs == nullptr || cs->backend != this || c->isTrigger()) continue;
        // A solid collider gives up its static record here, otherwise it would stand in the world
        // twice. The body's record needs no Extract, since NewRecord has just made it without a
        // Bullet object and queued it for a rebuild.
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
    // The live velocity exists only in the Bullet object, so it is saved before DeleteRecord frees
    // that. CreateObject starts from these fields if the body is added again. Bullet counts in
    // radians, the component in degrees.
    if (r->isBody && r->motion == Motion::dynamic && r->object) {
        auto* rb = static_cast<btRigidBody*>(r->object.get());
        b.velocity_ = FromBt(rb->getLinearVelocity());
        b.angularVelocity_ = FromBt(rb->getAngularVelocity()) * kRad2Deg;
    }
    // DeleteRecord destroys the record, so the part list and the GameObject are taken out of it
    // first.
    std::vector<Collider*> parts = std::move(r->parts);
    GameObject& go = *r->gameObject;
    DeleteRecord(r);
    b.state_.set(nullptr);
    if (auto on = on_.find(&go); on != on_.end()) on->second.body = nullptr;
    ForgetObjectIfEmpty(&go);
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
    // These colliders end up with neither an own record nor a body; the geometry and material
    // handlers return early in that state, and RemoveCollider still cleans them up.
    for (Collider* c : r->parts)
        if (ColliderState* cs = c->state_.get()) cs->body = nullptr;
    // Searches the backend's own list because CollidersOn may read the GameObject's components,
    // which can be half destroyed by now.
    for (ColliderState* cs : colliders_)
        if (cs->own != nullptr && cs->own->body == &b) {
            Extract(*cs->own);
            cs->own->body = nullptr;
            cs->own->motion = Motion::fixed;
            if (cs->own->object) ApplyObjectFlags(*cs->own);
            MarkPending(*cs->own, true);
        }
    // The GameObject pointer serves purely as a map key here and is not dereferenced.
    if (auto on = on_.find(r->gameObject); on != on_.end() && on->second.body == s) {
        on->second.body = nullptr;
        ForgetObjectIfEmpty(r->gameObject);
    }
    DeleteRecord(r);
    b.state_.set(nullptr);
    SwapRemove(bodies_, &BodyState::index, s);
    delete s;
}

// Saves the velocities of all dynamic bodies into their components while the Bullet objects still
// exist, as RemoveBody does for one body, and then detaches everything.
void PhysicsBackend::ReleaseAll() {
    for (const auto& r : records_) {
        if (!r->isBody || r->motion != Motion::dynamic || !r->object) continue;
        auto* rb = static_cast<btRigidBody*>(r->object.get());
        r->body->velocity_ = FromBt(rb->getLinearVelocity());
        r->body->angularVelocity_ = FromBt(rb->getAngularVelocity()) * kRad2Deg;
    }
    DetachAll();
}

// Registers the enabled colliders and bodies of the active part of a scene, depth first. An
// inactive object ends the walk for its whole subtree. Component order does not matter, since
// AddCollider joins an existing body and AddBody gathers existing colliders, and a component that
// already has a state is skipped.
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
        // Freed from the outside in: the scaled shape wraps the tree, the tree reads the array,
        // and the array points into the mesh's own data.
        s->shape.reset();
        s->meshTree.reset();
        s->meshArray.reset();
        s->mesh.reset();
        // Makes the next BuildShape call BuildMesh again, even if the previous mesh was refused.
        s->meshChecked = false;
        MarkPending(*r, true);
        return;
    }
    // Other kinds are resized without a rebuild while the record is in the world, so their
    // contacts can survive.
    MarkPending(*r, false);
}

// Changing the flag moves a collider between the body's parts and a record of its own, so it is
// registered afresh. RemoveCollider goes by the stored pointers and not by isTrigger(), so it
// works after the flag has flipped.
void PhysicsBackend::ColliderTriggerChanged(Collider& c) {
    RemoveCollider(c);
    AddCollider(c);
}

// A body takes the material of its first built part for all its shapes, so a change on another
// part leaves the body as it was.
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
    // Clearing the stored velocity keeps CreateObject from bringing back an old speed when the
    // body turns dynamic again.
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
    // Without an object, or with a rebuild queued, there is nothing to do: Rebuild applies the
    // properties itself.
    if (r.motion != Motion::dynamic || !r.object || r.needsRebuild) return;
    ApplyBodyProperties(r);
    auto* rb = static_cast<btRigidBody*>(r.object.get());
    // Stops motion along newly frozen axes, whose factor is 0: velocity (3, 2, 0) with Y frozen
    // has factor (1, 0, 1) and becomes (3, 0, 0).
    rb->setLinearVelocity(rb->getLinearVelocity() * rb->getLinearFactor());
    rb->setAngularVelocity(rb->getAngularVelocity() * rb->getAngularFactor());
}

Vec3 PhysicsBackend::BodyVelocity(const Rigidbody& b) const {
    const BodyState* s = b.state_.get();
    const Record& r = *s->record;
    if (r.motion != Motion::dynamic) return {};
    // Until the Bullet body is created, the component's field holds the velocity that CreateObject
    // will hand over.
    if (!r.object) return b.velocity_;
    // While reportApproach is set, callers see the velocity from before the step. Setting a
    // velocity or adding a force clears the flag, so the live value is read again.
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
    // Does not wait for Flush, as a Bullet body is needed to hold the velocity. Rebuild creates
    // the object before it checks the pose, so there is one even if the pose is refused.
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

// The two modes that ignore mass multiply by it first, because Bullet divides by it:
// velocityChange of 3 on mass 2 applies an impulse of 6, which adds 6 / 2 = 3. Impulses change the
// velocity at once, forces act during the next step.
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

// Finds the body through the parts record for a solid collider, or through the trigger's own
// record; a static collider gives null.
Rigidbody* PhysicsBackend::AttachedBody(const Collider& c) const {
    const ColliderState* s = c.state_.get();
    if (s == nullptr) return nullptr;
    if (s->body != nullptr) return s->body->body;
    if (s->own != nullptr) return s->own->body;
    return nullptr;
}

}  // namespace engine::detail
