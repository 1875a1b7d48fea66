#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/time/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Collider;
struct Collision;

/// Base of every behaviour and engine component. Components are created with
/// GameObject::AddComponent<T>() and are driven by the engine on the main thread:
///   Awake      once, when its object is first active in the hierarchy;
///   OnEnable   right after Awake and at every later activation or enabling;
///   Start      once, before its first Update (in the frame after it was created);
///   Update     every frame while enabled and active;
///   OnDisable  at every deactivation or disabling, and before destruction;
///   OnDestroy  last (only when Awake ran).
/// Copyable: Instantiate copies components with their copy constructor, so a component keeps
/// its references to other objects in Ref fields (raw pointers are not remapped on copy).
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    /// The owning object's name (handy for log lines).
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    /// Enables or disables the component; OnEnable/OnDisable follow when its object is active.
    void SetEnabled(bool enabled);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// Class name without namespace, as shown in scene dumps ("CubeMover").
    const std::string& TypeName() const { return *typeName_; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// Physics: a new touching pair with this object's body or collider, once per streak.
    virtual void OnCollisionEnter(const Collision&) {}
    /// Physics: this object entered a trigger, or something entered this trigger.
    virtual void OnTriggerEnter(Collider&) {}

    /// Starts a timed routine owned by this component; its first step runs at once.
    /// Deactivating or destroying the object stops it for good. The handle stays non-empty
    /// after the routine ends; stopping a finished routine does nothing. A routine started on
    /// an inactive object does not run (logged) and yields an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    /// Stops a routine started on this component; unknown or finished handles are ignored.
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    /// Engine hook: whether this component is part of the per-frame Start/Update lists.
    virtual bool WantsUpdate() const { return true; }

protected:
    Component() = default;
    /// Copies user state; engine bookkeeping (owner, lifecycle flags) starts fresh.
    Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;

private:
    friend class GameObject;
    friend class Scene;

    using CloneFn = std::shared_ptr<Component> (*)(const Component&);

    GameObject* owner_ = nullptr;
    const std::string* typeName_ = nullptr;
    CloneFn clone_ = nullptr;
    std::int64_t createdFrame_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableNotified_ = false;  // OnEnable delivered, OnDisable owed
    bool started_ = false;
    bool destroyQueued_ = false;
    bool destroyed_ = false;
};

}  // namespace engine
