#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/math/Math.h"
#include "engine/time/Routine.h"

namespace engine {

/// Runs `fn` as the engine callback `hook` of `c`. Any exception is caught and logged with the
/// component's type and object name, so one faulty callback never stops the frame.
template <class Fn>
void SafeCall(Component& c, const char* hook, Fn&& fn) noexcept;
void LogCallbackError(const Component& c, const char* hook, std::exception_ptr error) noexcept;

/// The live scene: owns every object and template, drives the component lifecycle and the
/// timed routines. One per Engine. Main thread only.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// A new active object at the scene root or under `parent` (last child). Under a
    /// template, the object becomes part of that template.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// A new template root: a subtree that is never live and only copied by Instantiate.
    GameObject& CreateTemplate(std::string name);

    /// Deep copy of `original`'s subtree named "<name>(Clone)", with the original's active
    /// flag and local pose, at the scene root. Handles that pointed inside the original point
    /// at the matching parts of the copy. Awake/OnEnable of the copy run before this returns.
    GameObject& Instantiate(const GameObject& original);
    /// As above, under `parent`, keeping the original's local pose (or its world pose when
    /// `worldPositionStays`).
    GameObject& Instantiate(const GameObject& original, Transform* parent,
                            bool worldPositionStays = false);
    /// As above, at world `position` and `rotation`, under `parent` (nullptr: the root).
    GameObject& Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);

    /// Destroys the object and its subtree at the end of the frame.
    void Destroy(GameObject& object);
    /// Removes the component at the end of the frame (the transform cannot be removed).
    void Destroy(Component& component);

    /// Live root objects in sibling order.
    const std::vector<Transform*>& roots() const { return roots_; }
    /// First live object with this name (depth first over the roots), active or not.
    GameObject* Find(std::string_view name) const;
    /// Live objects (not templates, not yet destroyed).
    std::size_t objectCount() const;

    /// Engine: defers Awake/OnEnable of everything created until the matching EndBuild; then
    /// runs them in creation order.
    void BeginBuild();
    void EndBuild();
    bool building() const { return buildDepth_ > 0; }

    // Engine frame steps.
    void RunStartAndUpdate();
    void RunRoutines();
    void RunEndOfFrameRoutines();
    void ProcessDestroyed();
    /// Disables and destroys every object and template at once (scene unload).
    void Clear();

    // Routines (used by Component).
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Component& owner);
    std::size_t runningRoutineCount() const;

private:
    friend class GameObject;
    friend class Transform;
    friend class Component;

    struct RoutineEntry {
        std::uint64_t id = 0;
        Routine::Handle handle{};
        Component* owner = nullptr;
        WaitKind kind = WaitKind::none;
        double deadline = 0;
        std::int64_t minFrame = 0;
        bool running = false;
        bool dead = false;
    };

    GameObject& NewObject(std::string name, Transform* parent, bool isTemplate);
    void ComponentAdded(Component& c);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void RefreshActive(GameObject& root, bool parentActive);
    void ApplyActiveChanges(const std::vector<std::pair<GameObject*, bool>>& before);
    void CollectSubtree(GameObject& root, std::vector<GameObject*>& out) const;
    /// Queues Awake for the not yet awoken components of the active objects under `root`
    /// (a fresh clone).
    void QueueAwake(GameObject& root);
    GameObject& CloneSubtree(const GameObject& original, Transform* parent);
    void Step(RoutineEntry& e);
    void KillRoutine(RoutineEntry& e);
    void CompactRoutines();
    void DestroyNow(std::vector<GameObject*>& objects);
    void CompactObjects();
    /// Something that decides whether a component waiting for Start may run it changed (it was
    /// added, woken, enabled or its object switched on).
    void StartMayChange() { ++startChanges_; }

    std::vector<std::shared_ptr<GameObject>> objects_;  // creation order, live and templates
    std::vector<Transform*> roots_;
    std::vector<Transform*> templateRoots_;
    std::vector<Component*> behaviours_;    // creation order, per-frame list
    std::vector<Component*> pendingStart_;  // awaiting Start
    std::vector<Component*> awakeQueue_;    // created while building
    std::vector<Object*> destroyQueue_;     // GameObject or Component, in request order
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t nextRoutineId_ = 1;
    int buildDepth_ = 0;
    int routinePass_ = 0;
    bool objectsDirty_ = false;
    // The components waiting for Start are looked at again only after a change that may let
    // one of them start, or while one waits for the frame after its creation: a 64 x 64 level
    // keeps thousands of switched-off animators waiting for a whole hold.
    std::uint64_t startChanges_ = 0;
    std::uint64_t startChecked_ = ~std::uint64_t{0};
    bool startWaitsForFrame_ = false;
};

template <class Fn>
void SafeCall(Component& c, const char* hook, Fn&& fn) noexcept {
    try {
        fn();
    } catch (...) {
        LogCallbackError(c, hook, std::current_exception());
    }
}

/// Instantiate / Destroy in the scene that holds the original.
inline GameObject& Instantiate(const GameObject& original) {
    return original.scene().Instantiate(original);
}
inline GameObject& Instantiate(const GameObject& original, Transform* parent,
                               bool worldPositionStays = false) {
    return original.scene().Instantiate(original, parent, worldPositionStays);
}
inline GameObject& Instantiate(const GameObject& original, const Vec3& position,
                               const Quat& rotation, Transform* parent = nullptr) {
    return original.scene().Instantiate(original, position, rotation, parent);
}
inline void Destroy(GameObject& object) {
    object.scene().Destroy(object);
}
inline void Destroy(Component& component) {
    component.gameObject().scene().Destroy(component);
}

}  // namespace engine
