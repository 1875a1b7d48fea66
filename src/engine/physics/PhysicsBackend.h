#pragma once
// Engine-internal: the Bullet side of the physics world. Game code includes PhysicsWorld.h,
// Physics.h and the component headers, never this one.

#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
class Scene;
class Transform;
}  // namespace engine

namespace engine::detail {

class PhysicsBackend;
struct Record;

/// How a Bullet object moves: static objects and kinematic bodies only when game code moves
/// their transform, dynamic bodies by the simulation. A trigger riding on a body takes the
/// body's motion for pair filtering.
enum class Motion : std::uint8_t { fixed, kinematic, dynamic };

constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

/// Per registered collider: its Bullet shape, built for the world scale last synced.
struct ColliderState {
    PhysicsBackend* backend = nullptr;
    Collider* collider = nullptr;
    const GameObject* owner = nullptr;        // its object, the key of on_
    ColliderState* nextOnObject = nullptr;    // the next collider of its object in on_
    std::unique_ptr<btCollisionShape> shape;  // null: zero size or refused geometry
    // A shape just replaced by one of another type, kept until no Bullet object points at it.
    std::unique_ptr<btCollisionShape> retired;
    // Mesh colliders: the unscaled tree the scaled shape wraps, and the data it points into.
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btBvhTriangleMeshShape> meshTree;
    MeshPtr mesh;
    bool meshChecked = false;  // the current mesh was validated (and refused if meshTree is null)
    int capsuleAxis = -1;      // axis the capsule shape was created for
    Vec3 offset;               // center × world scale, in the object's rotated frame
    Record* own = nullptr;     // its own Bullet object (static colliders and triggers)
    Record* body = nullptr;    // the body record that holds it as a part
    bool sizeLogged = false;   // "no size" reported for the current episode
    std::size_t index = kNoIndex;  // in PhysicsBackend::colliders_
};

/// Per registered rigid body.
struct BodyState {
    PhysicsBackend* backend = nullptr;
    Rigidbody* body = nullptr;
    Record* record = nullptr;
    std::size_t index = kNoIndex;  // in PhysicsBackend::bodies_
};

/// One Bullet collision object: a static collider, a trigger, or a rigid body with its parts.
struct Record {
    std::uint32_t id = 0;  // unique for the life of the backend; keys contact pairs
    Motion motion = Motion::fixed;
    bool isBody = false;
    bool trigger = false;
    bool inWorld = false;
    bool needsRebuild = false;   // pending: rebuild the Bullet object (else re-read the shapes)
    bool badPoseLogged = false;  // a non-finite pose or scale was reported
    bool meshSkipLogged = false;
    bool reportApproach = false;  // during dispatch: velocity() reads preStepVelocity
    bool reshaped = false;        // its shapes changed size in place for the coming step
    // Static and kinematic objects that changed size in place (a growing cylinder, a popping
    // cube) get broadphase bounds with room to grow; these are the bounds last given.
    bool roomyBounds = false;
    bool boundsSet = false;
    btVector3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
    // When its pose or shape last changed other than by growing in place, on the backend's
    // overlap clock: an overlap proven later still holds (see NearCallback).
    std::uintptr_t changedAt = 0;
    std::unique_ptr<btCollisionObject> object;  // btRigidBody for dynamic bodies
    std::unique_ptr<btCompoundShape> compound;
    PhysicsBackend* backend = nullptr;
    Transform* transform = nullptr;
    GameObject* gameObject = nullptr;
    Collider* collider = nullptr;       // static and trigger records
    Rigidbody* body = nullptr;          // body records; for triggers, the body they ride on
    std::vector<Collider*> parts;       // body records: solid colliders on the object
    std::vector<Collider*> builtParts;  // parts in the Bullet shape, child order
    std::vector<btCollisionShape*> builtShapes;  // their shapes
    Vec3 offset;       // Bullet transform = object pose × offset (single-shape objects)
    Vec3 syncedScale;  // world scale the shapes were built for
    Vec3 preStepVelocity;
    btVector3 preStepOrigin{0, 0, 0};  // dynamic bodies: centre of mass before the step
    std::size_t recordIndex = kNoIndex;
    std::size_t syncIndex = kNoIndex;
    std::size_t dynamicIndex = kNoIndex;
    std::size_t awakeIndex = kNoIndex;
    std::size_t pendingIndex = kNoIndex;
};

/// Dense per-record data read by the per-step sync pass.
struct SyncEntry {
    const Transform* transform;
    const GameObject* gameObject;
    std::uint64_t version;
    int layer;
    Record* record;
};

class PhysicsBackend {
public:
    PhysicsBackend();
    ~PhysicsBackend();
    PhysicsBackend(const PhysicsBackend&) = delete;
    PhysicsBackend& operator=(const PhysicsBackend&) = delete;

    // Registration, from the components' OnEnable/OnDisable. Removal takes effect at once;
    // additions are built at the next step, ray cast or sync.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    /// For a Rigidbody freed while still registered (never expected: OnDisable comes first).
    void DetachBodyNow(Rigidbody& b);
    /// Picks up every enabled collider and body already live in `scene`.
    void AdoptScene(Scene& scene);
    /// Forgets every component (the world goes away before them).
    void DetachAll();
    /// A scene unload, which disables and destroys every registered component right after:
    /// all of them leave in one pass (dynamic bodies keep their velocities, as on RemoveBody),
    /// so their OnDisable finds nothing left to remove. Thousands of cubes leaving one by one
    /// cost a map erase and a list swap each; this is a walk over the records.
    void ReleaseAll();

    // Changes made by game code to registered components.
    void ColliderGeometryChanged(Collider& c);
    void ColliderTriggerChanged(Collider& c);
    void ColliderMaterialChanged(Collider& c);
    void BodyKindChanged(Rigidbody& b);
    void BodyPropertiesChanged(Rigidbody& b);
    Vec3 BodyVelocity(const Rigidbody& b) const;
    Vec3 BodyAngularVelocity(const Rigidbody& b) const;
    void SetBodyVelocity(Rigidbody& b, const Vec3& v);
    void SetBodyAngularVelocity(Rigidbody& b, const Vec3& degreesPerSecond);
    void AddBodyForce(Rigidbody& b, const Vec3& f, ForceMode mode);
    Rigidbody* AttachedBody(const Collider& c) const;

    // The world.
    void Step(float dt);
    void SyncTransforms();
    /// Ends every pair's contacts and empties Bullet's pair cache, ahead of removing every
    /// object (a scene reload). The broadphase finds the pairs of objects that stay again
    /// only when they move. O(pairs).
    void DropAllPairs();
    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                 std::uint32_t layerMask);
    Vec3 gravity() const { return gravity_; }
    void SetGravity(const Vec3& g);
    void SetLayerCollision(int a, int b, bool collide);
    bool GetLayerCollision(int a, int b) const;
    std::size_t objectCount();
    std::size_t touchingPairCount() const;

    // Used by Bullet callbacks.
    void ContactCountChanged(Record& a, Record& b, int delta);
    bool PairAllowed(const Record& a, const Record& b) const;
    bool LayersCollide(int a, int b) const {
        return ((layerMatrix_[a & 31] >> (b & 31)) & 1u) != 0;
    }
    static Record* RecordOf(const btCollisionObject* o) {
        return o != nullptr ? static_cast<Record*>(o->getUserPointer()) : nullptr;
    }
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);

private:
    class World;

    struct PairState {
        Record* a = nullptr;  // in the orientation of the manifold that started the pair
        Record* b = nullptr;
        int count = 0;  // manifolds of the pair holding points
        bool touching = false;
        bool dirty = false;
    };

    enum class EventKind : std::uint8_t { trigger, collision };
    struct Event {
        EventKind kind = EventKind::collision;
        Ref<Collider> a, b;  // triggers: a enters b
        Ref<Rigidbody> bodyA, bodyB;
        std::uint32_t firstContact = 0, contactCount = 0;
        Vec3 relativeVelocity;  // a minus b
    };
    struct PendingContact {
        Vec3 point, normal;  // normal from b towards a
        float separation;
        Collider* colliderA;
        Collider* colliderB;
    };

    // Records.
    Record& NewRecord(Transform& t, Motion motion, bool isBody);
    void DeleteRecord(Record* r);
    void Insert(Record& r);
    void Extract(Record& r);
    /// Wakes a static or kinematic object for the coming step after a change. `grewInPlace`:
    /// the change only made it larger where it stands, which keeps every overlap it had.
    void Wake(Record& r, bool grewInPlace = false);
    void ForgetOverlaps();
    void MarkPending(Record& r, bool rebuild);
    void Flush();
    void Rebuild(Record& r);
    /// Rebuilds the shapes for a new world scale; true when they only grew in place.
    bool Rescale(Record& r, const Vec3& worldScale);
    bool CollectBodyShapes(Record& r, const Vec3& worldScale);
    void InstallBodyShape(Record& r);
    void ReleaseRetired(Record& r);
    void CreateObject(Record& r);
    void ApplyObjectFlags(Record& r);
    void ApplyBodyProperties(Record& r);
    void ApplyMaterial(Record& r);
    void RefreshPairs(Record& r);
    void PurgePairs(const Record* only);
    void SetRidingTriggers(const GameObject& go, Rigidbody* body, Motion motion);
    void ReportBadPose(Record& r, const Vec3& p, const Quat& q, const Vec3& s);
    BodyState* BodyOn(const GameObject& go) const;
    /// The colliders of `go` registered here, in the object's component order; the result
    /// lives in a scratch list until the next call.
    const std::vector<Collider*>& CollidersOn(const GameObject& go);
    void ForgetObjectIfEmpty(const GameObject* go);
    Collider* ColliderFor(const Record& r, int childIndex) const;

    // Shapes.
    bool BuildShape(ColliderState& s, const Vec3& worldScale);
    bool BuildMesh(ColliderState& s);
    void ReportSize(ColliderState& s, bool ok, const Vec3& worldScale);

    // Step phases.
    void SyncAll();
    void SyncRecord(Record& r, SyncEntry& e);
    /// Sets the Bullet pose from the transform's; true when that changed it.
    bool PlaceObject(Record& r, const Vec3& position, const Quat& rotation);
    void SweepFastSpheres();
    void WriteBack();
    void SleepAwake();
    void CollectEvents();
    void QueueEvent(PairState& st);
    void Dispatch();
    void DeliverCollision(const Event& e, bool sideA);
    void DeliverTrigger(const Ref<Collider>& target, const Ref<Collider>& argument);

    // Ray casts.
    bool RefineMeshHit(const Record& r, const Collider& mesh, int triangle, const Vec3& origin,
                       const Vec3& dir, float maxDistance, RaycastHit& hit) const;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<World> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    btEmptyShape emptyShape_;

    std::vector<std::unique_ptr<Record>> records_;
    std::vector<SyncEntry> sync_;  // one per record
    std::vector<Record*> dynamics_;
    std::vector<Record*> awake_;    // static and kinematic objects active in the coming step
    std::vector<Record*> pending_;  // to build or re-read before the next use
    std::vector<ColliderState*> colliders_;
    std::vector<BodyState*> bodies_;
    // Per object: its body and its registered colliders (newest first, linked through
    // ColliderState::nextOnObject). A level's thousands of cubes join and leave at every load;
    // searching their components with dynamic_cast for these was a third of a restart.
    struct OnObject {
        BodyState* body = nullptr;
        ColliderState* colliders = nullptr;
    };
    std::unordered_map<const GameObject*, OnObject> on_;
    std::vector<Collider*> collidersOnScratch_;
    std::unordered_map<std::uint64_t, PairState> pairs_;
    std::vector<std::uint64_t> dirtyPairs_;
    std::vector<Event> events_;
    std::vector<PendingContact> contacts_;
    std::vector<Collider*> partScratch_;
    std::vector<btCollisionShape*> shapeScratch_;
    btManifoldArray manifoldScratch_;
    Collision collisionScratch_;
    std::uint32_t nextId_ = 1;
    // Ticks at every change of an object; a pair proven to overlap keeps the tick it was
    // proven at (in btBroadphasePair::m_internalInfo1, which Bullet clears for a new pair and
    // never reads), so the proof stands while neither side changed since.
    std::uintptr_t overlapClock_ = 1;
    std::uint32_t layerMatrix_[32];
    Vec3 gravity_{0, -9.81f, 0};
    bool dispatching_ = false;
    bool tearingDown_ = false;
    bool releasingPredictive_ = false;  // Bullet's in-step predictive manifolds are let go
    std::vector<Record*> sweepScratch_;
};

/// "(x, y, z)" for log lines.
std::string FormatVec3(const Vec3& v);
/// Logs once per process that physics was used with no PhysicsWorld.
void LogNoWorld(const std::string& what);

}  // namespace engine::detail
