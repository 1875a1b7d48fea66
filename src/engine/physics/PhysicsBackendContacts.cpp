/*
 * Turns Bullet's contact callbacks into enter events for game components. Starts and ends adjust a
 * manifold count per pair of records and mark the pair dirty. CollectEvents then compares each
 * dirty pair with its last known state and queues an event for a new touch, copying the contact
 * points into contacts_. Dispatch delivers the queue, triggers before collisions. Events refer to
 * contacts_ by index, so both lists are cleared together and must stay unchanged until delivery
 * ends.
 */
#include "engine/physics/PhysicsBackend.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/physics/PhysicsBackendInternal.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine::detail {

// ---------------------------------------------------------------------------------- contacts

namespace {

void ContactChanged(btPersistentManifold* m, int delta) {
    Record* a = PhysicsBackend::RecordOf(m->getBody0());
    Record* b = PhysicsBackend::RecordOf(m->getBody1());
    // The callbacks are global to the process, so the backend is found through the records;
    // objects without a record are ignored.
    if (a == nullptr || b == nullptr || a->backend != b->backend) return;
    a->backend->ContactCountChanged(*a, *b, delta);
}

}  // namespace

// Bullet calls this when a manifold gains its first point, so the pair count is of manifolds, not
// of points.
void OnContactStarted(btPersistentManifold* const& m) {
    ContactChanged(m, +1);
}
void OnContactEnded(btPersistentManifold* const& m) {
    ContactChanged(m, -1);
}

void PhysicsBackend::ContactCountChanged(Record& a, Record& b, int delta) {
    // Predictive manifolds never announced a start; their release must not end a real contact.
    if (tearingDown_ || releasingPredictive_) return;
    // Ordering the ids gives one key for both orientations: ids 7 and 3, or 3 and 7, both become
    // (3 << 32) | 7.
    std::uint64_t lo = std::min(a.id, b.id), hi = std::max(a.id, b.id);
    PairState& st = pairs_[(lo << 32) | hi];
    if (st.count <= 0 && delta > 0) {
        st.a = &a;
        st.b = &b;
    }
    // The clamp absorbs an end with no matching start. Such an entry may have null a and b, but
    // with a count of 0 CollectEvents erases it without reading them.
    st.count = std::max(0, st.count + delta);
    // The flag puts a key in the list once, however often its count changes before the next
    // collection.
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
        // Only the state at collection counts. A touch that began and ended since the last one (0,
        // 1, 0) queues nothing, and neither does one that broke and resumed (1, 0, 1).
        if (now && !st.touching) QueueEvent(st);
        st.touching = now;
        // The erase comes last because `st` refers into the map entry; a later touch starts from a
        // fresh one.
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
        // A pair can have several manifolds, and their body order need not match a and b. The test
        // is made for each one so that child indices and normals are always stored from a's point
        // of view.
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
    // An event needs at least one point: the code below reads contacts_[first], and Collision
    // promises one to its receivers.
    if (count == 0) return;
    Event e;
    e.firstContact = first;
    e.contactCount = count;
    e.relativeVelocity = a.preStepVelocity - b.preStepVelocity;
    // A trigger's `body` is the one it rides on, so only true body records fill these references.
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
        // The swap leaves bodyA, bodyB and the velocity as they were, which is harmless as trigger
        // delivery uses only e.a and e.b. Two triggers keep their order.
        if (a.trigger && !b.trigger) std::swap(e.a, e.b);  // a is the one entering
    } else {
        e.kind = EventKind::collision;
    }
    events_.push_back(std::move(e));
}

void PhysicsBackend::Dispatch() {
    // reportApproach is set only when an event is queued, so with no events there is nothing to
    // reset either.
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
    // Only dynamic bodies ever get the flag, so walking dynamics_ is enough to return velocity()
    // to its normal reading.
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
    // The locks keep both colliders alive through the callbacks. Each side is checked at its own
    // turn, so a collider destroyed by an earlier callback is skipped here.
    std::shared_ptr<Collider> self = (sideA ? e.a : e.b).lock();
    std::shared_ptr<Collider> other = (sideA ? e.b : e.a).lock();
    if (!self || !other || !Reachable(*self)) return;
    Collision& col = collisionScratch_;
    col.collider = other.get();
    col.rigidbody = (sideA ? e.bodyB : e.bodyA).get();
    // If the other side has no body, or its body has been destroyed since the event was queued,
    // its collider's object is reported instead.
    col.gameObject = col.rigidbody != nullptr ? &col.rigidbody->gameObject() : &other->gameObject();
    col.transform = &col.gameObject->transform();
    col.relativeVelocity = sideA ? e.relativeVelocity : -e.relativeVelocity;
    col.contacts.clear();
    for (std::uint32_t i = e.firstContact; i < e.firstContact + e.contactCount; ++i) {
        const PendingContact& pc = contacts_[i];
        // Points are stored from a's side, so side B gets the normal negated and the two colliders
        // exchanged.
        col.contacts.push_back({pc.point, sideA ? pc.normal : -pc.normal, pc.separation,
                                sideA ? pc.colliderA : pc.colliderB,
                                sideA ? pc.colliderB : pc.colliderA});
    }
    GameObject& go = self->gameObject();
    // A callback may add or remove components, so the loop uses an index and reads the size again
    // each time instead of holding iterators.
    for (std::size_t i = 0; i < go.components().size(); ++i) {
        if (go.destroyQueued() || !go.activeInHierarchy()) break;
        // The copied pointer keeps the component alive even if its own callback removes it from
        // the object.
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
        // Checked before every component, so once a callback destroys or deactivates the object,
        // the remaining ones are not called.
        if (go.destroyQueued() || !go.activeInHierarchy()) break;
        std::shared_ptr<Component> c = go.components()[i];
        if (!c->enabled()) continue;
        SafeCall(*c, "OnTriggerEnter", [&] { c->OnTriggerEnter(*other); });
    }
}

}  // namespace engine::detail
