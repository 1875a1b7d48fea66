/*
 * Owns the scene's objects and drives their lives from creation or copying through callbacks and
 * routines to destruction. Ownership lies in objects_ and each object's components_, while
 * behaviours_, pendingStart_ and awakeQueue_ hold raw pointers that must go before their owners
 * do. During a build first Awake calls queue up, and the outermost EndBuild runs them. Destroy
 * only queues a request; ProcessDestroyed runs the callbacks and then frees the memory through
 * CompactObjects. Callbacks may change the scene in the middle of a walk, so several loops go by
 * index or swap the list out first.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <functional>
#include <typeinfo>

#include "engine/scene/CloneContext.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace engine {

void LogCallbackError(const Component& c, const char* hook, std::exception_ptr error) noexcept {
    try {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        Log("error: " + c.TypeName() + "." + hook + " on '" + c.name() + "': " + what);
    } catch (...) {
        // Logging itself failed (out of memory); nothing sensible is left to do.
    }
}

Scene::Scene() = default;

Scene::~Scene() {
    Clear();
}

// A new object is listed with its siblings and takes its active flag from its parent, but no
// callback runs here. A child of a template is itself a template, whatever isTemplate says, and
// its cached flag stays false.
GameObject& Scene::NewObject(std::string name, Transform* parent, bool isTemplate) {
    auto obj = std::shared_ptr<GameObject>(new GameObject(*this, std::move(name)));
    obj->serial_ = nextSerial_++;
    obj->isTemplate_ = isTemplate || (parent != nullptr && parent->gameObject().isTemplate());
    auto t = std::make_shared<Transform>();
    t->owner_ = obj.get();
    t->typeName_ = &detail::TypeNameOf<Transform>();
    t->awoken_ = true;
    t->createdFrame_ = Time::frameCount();
    obj->transform_ = t.get();
    // Room for a level cube's components (it has seven) without regrowing the list four times.
    obj->components_.reserve(8);
    obj->components_.push_back(std::move(t));
    obj->transform_->parent_ = parent;
    obj->transform_->SiblingList().push_back(obj->transform_);
    obj->activeCached_ = !obj->isTemplate_ && obj->activeSelf_ &&
                         (parent == nullptr || parent->gameObject().activeCached_);
    GameObject& ref = *obj;
    objects_.push_back(std::move(obj));
    return ref;
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    return NewObject(std::move(name), parent, false);
}

GameObject& Scene::CreateTemplate(std::string name) {
    return NewObject(std::move(name), nullptr, true);
}

std::size_t Scene::objectCount() const {
    std::size_t n = 0;
    for (const auto& o : objects_)
        if (!o->destroyed_ && !o->isTemplate_) ++n;
    return n;
}

GameObject* Scene::Find(std::string_view name) const {
    std::function<GameObject*(Transform*)> walk = [&](Transform* t) -> GameObject* {
        if (t->gameObject().name == name) return &t->gameObject();
        for (Transform* c : t->children_)
            if (GameObject* g = walk(c)) return g;
        return nullptr;
    };
    for (Transform* r : roots_)
        if (GameObject* g = walk(r)) return g;
    return nullptr;
}

// ---------------------------------------------------------------- lifecycle

void Scene::ComponentAdded(Component& c) {
    StartMayChange();
    c.createdFrame_ = Time::frameCount();
    GameObject& owner = c.gameObject();
    // A template's component enters no list. One on an inactive object is listed for Start and
    // Update but gets its Awake only when the object is switched on.
    if (owner.isTemplate_) return;
    if (c.WantsUpdate()) {
        behaviours_.push_back(&c);
        pendingStart_.push_back(&c);
    }
    if (!owner.activeInHierarchy()) return;
    if (building()) {
        awakeQueue_.push_back(&c);
    } else {
        ActivateComponent(c);
    }
}

// Awake runs once per component, even a disabled one; OnEnable needs the component enabled on an
// active object and pairs with a later OnDisable through enableNotified_. Both flags are set
// before the call, so a callback that leads back here repeats nothing.
void Scene::ActivateComponent(Component& c) {
    if (c.destroyed_ || c.gameObject().isTemplate_) return;
    StartMayChange();
    if (!c.awoken_) {
        c.awoken_ = true;
        SafeCall(c, "Awake", [&] { c.Awake(); });
    }
    // Checked anew because Awake itself may have disabled the component or switched its object
    // off.
    if (c.enabled_ && !c.enableNotified_ && c.gameObject().activeInHierarchy() && !c.destroyed_) {
        c.enableNotified_ = true;
        SafeCall(c, "OnEnable", [&] { c.OnEnable(); });
    }
}

void Scene::DeactivateComponent(Component& c) {
    if (!c.enableNotified_) return;
    c.enableNotified_ = false;
    SafeCall(c, "OnDisable", [&] { c.OnDisable(); });
}

// Only the cached flags change here, from the top down; callbacks wait for ApplyActiveChanges, so
// they see a subtree whose flags agree. With the root off, a child whose own flag is on still gets
// false.
void Scene::RefreshActive(GameObject& root, bool parentActive) {
    StartMayChange();
    root.activeCached_ = !root.isTemplate_ && root.activeSelf_ && parentActive;
    for (Transform* c : root.transform_->children_)
        RefreshActive(c->gameObject(), root.activeCached_);
}

void Scene::ApplyActiveChanges(const std::vector<std::pair<GameObject*, bool>>& before) {
    for (auto [obj, wasActive] : before) {
        if (obj->destroyed_) continue;
        bool nowActive = obj->activeCached_;
        if (wasActive == nowActive) continue;
        if (nowActive) {
            // By index, with the size read each round, since a callback may add components to this
            // object and regrow the list.
            for (std::size_t i = 0; i < obj->components_.size(); ++i) {
                Component& c = *obj->components_[i];
                if (!obj->activeCached_) break;  // an earlier callback switched it off again
                if (building() && !c.awoken_) {
                    awakeQueue_.push_back(&c);
                    continue;
                }
                ActivateComponent(c);
            }
        } else {
            for (std::size_t i = 0; i < obj->components_.size(); ++i) {
                Component& c = *obj->components_[i];
                StopRoutinesOf(c);
                if (!obj->activeCached_) DeactivateComponent(c);
            }
        }
    }
}

// Needed after a copy: CloneSubtree attaches components while the cached flag is false, so
// ComponentAdded queues none of them. A component queued twice still gets its callbacks once, as
// ActivateComponent checks its flags.
void Scene::QueueAwake(GameObject& root) {
    std::vector<GameObject*> subtree;
    CollectSubtree(root, subtree);
    for (GameObject* o : subtree)
        if (o->activeCached_)
            for (auto& c : o->components_)
                if (!c->awoken_) awakeQueue_.push_back(c.get());
}

void Scene::CollectSubtree(GameObject& root, std::vector<GameObject*>& out) const {
    out.push_back(&root);
    for (Transform* c : root.transform_->children_) CollectSubtree(c->gameObject(), out);
}

void Scene::BeginBuild() {
    ++buildDepth_;
}

// Builds nest, and only the outermost end runs the queue. With depth 2, the inner call lowers it
// to 1 and returns; the outer one reaches 0. An extra call at depth 0 is ignored.
void Scene::EndBuild() {
    if (buildDepth_ == 0) return;
    if (--buildDepth_ > 0) return;
    // Components created by these callbacks are handled at once (the build is over).
    std::vector<Component*> queue;
    queue.swap(awakeQueue_);
    for (Component* c : queue) {
        // An earlier Awake in this queue may have switched the object off; the component then gets
        // its Awake from ApplyActiveChanges when the object comes back on.
        if (c->destroyed_ || !c->gameObject().activeInHierarchy()) continue;
        ActivateComponent(*c);
    }
}

void Scene::RunStartAndUpdate() {
    const std::int64_t frame = Time::frameCount();
    if (!pendingStart_.empty() && (startChanges_ != startChecked_ || startWaitsForFrame_)) {
        // A change made by these Start calls is seen by the next frame's look.
        const std::uint64_t seen = startChanges_;
        std::vector<Component*> pending;
        pending.swap(pendingStart_);
        std::vector<Component*> keep;
        keep.reserve(pending.size());
        bool waitsForFrame = false;
        for (Component* c : pending) {
            if (c->destroyed_ || c->started_) continue;
            // Start comes in a later frame than creation: a component made in frame 10 is kept now
            // and started in frame 11 if it is awake and active by then. Only the frame wait asks
            // for another look by itself; the other causes rely on StartMayChange.
            if (c->createdFrame_ >= frame || !c->awoken_ || !c->isActiveAndEnabled()) {
                waitsForFrame = waitsForFrame || c->createdFrame_ >= frame;
                keep.push_back(c);
                continue;
            }
            // Set first, so a Start that throws is not run again.
            c->started_ = true;
            SafeCall(*c, "Start", [&] { c->Start(); });
        }
        // Components created during these Start calls were appended to pendingStart_.
        keep.insert(keep.end(), pendingStart_.begin(), pendingStart_.end());
        pendingStart_.swap(keep);
        startChecked_ = seen;
        startWaitsForFrame_ = waitsForFrame;
    }
    // The count is fixed before the loop: a component added by an Update is not visited in this
    // pass, and an index stays valid when the list grows.
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        if (c->destroyed_ || !c->started_ || !c->isActiveAndEnabled()) continue;
        SafeCall(*c, "Update", [&] { c->Update(); });
    }
}

// ---------------------------------------------------------------- instantiate

GameObject& Scene::CloneSubtree(const GameObject& original, Transform* parent) {
    // Must be alive while clone_ copies the components, since handles report to the active
    // context. The originals are registered first, because only handles to registered targets are
    // tracked.
    detail::CloneContext ctx;
    std::vector<GameObject*> originals;
    CollectSubtree(const_cast<GameObject&>(original), originals);
    for (GameObject* o : originals) {
        ctx.AddOriginal(o);
        for (const auto& c : o->components_) ctx.AddOriginal(c.get());
    }

    // Objects first, so the whole shape exists; they start inactive and take their flags at
    // the end, once every component is in place.
    std::vector<GameObject*> copies;
    copies.reserve(originals.size());
    std::vector<Transform*> newParent(originals.size(), nullptr);
    for (std::size_t i = 0; i < originals.size(); ++i) {
        const GameObject* o = originals[i];
        Transform* p = parent;
        // CollectSubtree lists a parent before its children, so the parent's copy exists already.
        // For originals A, B, C with C under B, i = 2 finds B at index 1 and takes copies[1].
        if (i > 0) {
            auto it = std::find(originals.begin(), originals.end(),
                                &o->transform_->parent()->gameObject());
            p = copies[static_cast<std::size_t>(it - originals.begin())]->transform_;
        }
        // Whether the copy is a template depends on its new parent, not on the original: a
        // template copied to no parent becomes a live object.
        GameObject& copy = NewObject(i == 0 ? o->name + "(Clone)" : o->name, p,
                                     p != nullptr && p->gameObject().isTemplate_);
        copy.tag = o->tag;
        copy.layer_ = o->layer_;
        copy.activeSelf_ = o->activeSelf_;
        // Stays false until RefreshActive sets it below, so ComponentAdded queues nothing and
        // QueueAwake can do it for the whole subtree.
        copy.activeCached_ = false;
        copy.transform_->localPosition_ = o->transform_->localPosition_;
        copy.transform_->localRotation_ = o->transform_->localRotation_;
        copy.transform_->localScale_ = o->transform_->localScale_;
        copy.transform_->Invalidate();
        ctx.MapCopy(o, copy.shared_from_this());
        ctx.MapCopy(o->transform_, copy.transform_->shared_from_this());
        copies.push_back(&copy);
    }
    // Components, in the original's order.
    for (std::size_t i = 0; i < originals.size(); ++i) {
        for (std::size_t k = 1; k < originals[i]->components_.size(); ++k) {
            const Component& src = *originals[i]->components_[k];
            if (src.destroyed_) continue;
            std::shared_ptr<Component> c = src.clone_(src);
            ctx.MapCopy(&src, c);
            copies[i]->Attach(std::move(c), src.typeName_, src.clone_);
        }
    }
    // Only now is every copy known; a handle may point at a component that was copied after its
    // own.
    ctx.Apply();
    GameObject& root = *copies.front();
    RefreshActive(root, parent == nullptr || parent->gameObject().activeCached_);
    return root;
}

GameObject& Scene::Instantiate(const GameObject& original) {
    return Instantiate(original, nullptr, false);
}

GameObject& Scene::Instantiate(const GameObject& original, Transform* parent,
                               bool worldPositionStays) {
    // The build holds back the Awake of the copied components until the copy has its place, so
    // their callbacks already see the final pose. On an exception EndBuild must still run, or
    // later builds would never reach depth 0.
    BeginBuild();
    GameObject* root = nullptr;
    try {
        root = &CloneSubtree(original, parent);
        // The copy took over local values, which mean another place under a different parent; the
        // world pose is therefore set again from the original.
        if (worldPositionStays && parent != nullptr) {
            root->transform_->SetPosition(original.transform_->position());
            root->transform_->SetRotation(original.transform_->rotation());
        }
    } catch (...) {
        EndBuild();
        throw;
    }
    QueueAwake(*root);
    EndBuild();
    return *root;
}

GameObject& Scene::Instantiate(const GameObject& original, const Vec3& position,
                               const Quat& rotation, Transform* parent) {
    BeginBuild();
    GameObject* root = nullptr;
    try {
        root = &CloneSubtree(original, parent);
        root->transform_->SetPosition(position);
        root->transform_->SetRotation(rotation);
    } catch (...) {
        EndBuild();
        throw;
    }
    QueueAwake(*root);
    EndBuild();
    return *root;
}

// ---------------------------------------------------------------- destruction

void Scene::Destroy(GameObject& object) {
    if (object.destroyQueued_ || object.destroyed_) return;
    object.destroyQueued_ = true;
    destroyQueue_.push_back(&object);
}

void Scene::Destroy(Component& component) {
    if (dynamic_cast<Transform*>(&component) != nullptr) {
        Log("scene: the transform of '" + component.name() +
            "' cannot be removed; destroy the object instead");
        return;
    }
    if (component.destroyQueued_ || component.destroyed_) return;
    component.destroyQueued_ = true;
    destroyQueue_.push_back(&component);
}

// Two passes: the whole group is disabled and its routines stopped before the first OnDestroy.
// OnDestroy goes only to components whose Awake has run. The objects are only marked here; their
// memory is freed later by the scene.
void Scene::DestroyNow(std::vector<GameObject*>& objects) {
    for (GameObject* o : objects) {
        for (auto& c : o->components_) {
            StopRoutinesOf(*c);
            DeactivateComponent(*c);
        }
    }
    for (GameObject* o : objects) {
        for (auto& c : o->components_) {
            if (c->destroyed_) continue;
            // The transform is always the object's own first component; telling it by address
            // spares a type-name comparison for each of a level's thousands of components.
            if (c->awoken_ && c.get() != o->transform_) {
                SafeCall(*c, "OnDestroy", [&] { c->OnDestroy(); });
            }
            c->destroyed_ = true;
        }
        o->destroyed_ = true;
        o->activeCached_ = false;
    }
    objectsDirty_ = true;
}

void Scene::ProcessDestroyed() {
    // An OnDestroy may queue more objects, so the queue is swapped out and the loop goes on until
    // no request is left. The raw pointers stay valid meanwhile, as memory is freed only in
    // CompactObjects.
    while (!destroyQueue_.empty()) {
        std::vector<Object*> queue;
        queue.swap(destroyQueue_);
        for (Object* item : queue) {
            if (auto* obj = dynamic_cast<GameObject*>(item)) {
                if (obj->destroyed_) continue;
                std::vector<GameObject*> subtree;
                CollectSubtree(*obj, subtree);
                DestroyNow(subtree);
                auto& list = obj->transform_->SiblingList();
                list.erase(std::remove(list.begin(), list.end(), obj->transform_), list.end());
                obj->transform_->parent_ = nullptr;
            } else if (auto* c = dynamic_cast<Component*>(item)) {
                if (c->destroyed_) continue;
                StopRoutinesOf(*c);
                DeactivateComponent(*c);
                if (c->awoken_) SafeCall(*c, "OnDestroy", [&] { c->OnDestroy(); });
                c->destroyed_ = true;
                objectsDirty_ = true;
            }
        }
    }
    if (objectsDirty_) CompactObjects();
}

void Scene::CompactObjects() {
    objectsDirty_ = false;
    auto gone = [](Component* c) { return c->destroyed_; };
    // The raw-pointer lists are cleaned before any owner lets go; a leftover entry would point at
    // freed memory.
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), gone),
                      behaviours_.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), gone),
                        pendingStart_.end());
    awakeQueue_.erase(std::remove_if(awakeQueue_.begin(), awakeQueue_.end(), gone),
                      awakeQueue_.end());
    // Components removed on their own leave their object; then whole objects go.
    std::vector<std::shared_ptr<GameObject>> doomed;
    for (auto& o : objects_) {
        if (o->destroyed_) {
            doomed.push_back(o);
            continue;
        }
        auto& comps = o->components_;
        comps.erase(
            std::remove_if(comps.begin(), comps.end(),
                           [](const std::shared_ptr<Component>& c) { return c->destroyed_; }),
            comps.end());
    }
    objects_.erase(
        std::remove_if(objects_.begin(), objects_.end(),
                       [](const std::shared_ptr<GameObject>& o) { return o->destroyed_; }),
        objects_.end());
    for (auto& o : doomed) {
        o->transform_->children_.clear();
        o->transform_->parent_ = nullptr;
    }
    doomed.clear();  // the last owners: handles to these now read empty
}

void Scene::Clear() {
    std::vector<GameObject*> all;
    for (auto& o : objects_)
        if (!o->destroyed_) all.push_back(o.get());
    // Callbacks run while the hierarchy is still linked. Templates are in the list too, but their
    // components never awoke and so get none.
    DestroyNow(all);
    destroyQueue_.clear();
    for (auto& e : routines_) KillRoutine(*e);
    CompactRoutines();
    roots_.clear();
    templateRoots_.clear();
    behaviours_.clear();
    pendingStart_.clear();
    awakeQueue_.clear();
    for (auto& o : objects_) {
        o->transform_->children_.clear();
        o->transform_->parent_ = nullptr;
    }
    auto objects = std::move(objects_);
    objects_.clear();
    objects.clear();
    objectsDirty_ = false;
}

// ---------------------------------------------------------------- routines

RoutineHandle Scene::StartRoutine(Component& owner, Routine routine) {
    // The routine runs at once up to its first wait, before the handle is returned. Release passes
    // the coroutine frame to this function, so a refused start has to destroy it.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (owner.destroyed_ || !owner.gameObject().activeInHierarchy()) {
        Log("scene: routine of " + owner.TypeName() + " on '" + owner.name() +
            "' not started: the object is inactive");
        h.destroy();
        return {};
    }
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = nextRoutineId_++;
    entry->handle = h;
    entry->owner = &owner;
    RoutineEntry& e = *entry;
    routines_.push_back(std::move(entry));
    RoutineHandle handle{e.id};
    Step(e);
    return handle;
}

void Scene::Step(RoutineEntry& e) {
    // Marks the coroutine as executing: a stop from inside the routine then only sets dead, and
    // the kill below destroys the frame once resume has returned.
    e.running = true;
    e.handle.resume();
    e.running = false;
    auto& promise = e.handle.promise();
    if (promise.error) {
        LogCallbackError(*e.owner, "routine", promise.error);
        promise.error = nullptr;
        e.dead = true;
    }
    if (e.dead || e.handle.done()) {
        KillRoutine(e);
        return;
    }
    e.kind = promise.kind;
    const std::int64_t frame = Time::frameCount();
    switch (e.kind) {
        case WaitKind::seconds:
            // A wait of 0.5 s begun at time 3.0 in frame 90 gets deadline 3.5 and minFrame 91, so
            // even a wait of zero resumes no earlier than the next frame.
            e.deadline = Time::time() + static_cast<double>(promise.seconds);
            e.minFrame = frame + 1;
            break;
        case WaitKind::nextFrame:
            e.minFrame = frame + 1;
            break;
        case WaitKind::endOfFrame:
            // Suspended during the end-of-frame pass itself: the next frame's end.
            e.minFrame = routinePass_ == 2 ? frame + 1 : frame;
            break;
        case WaitKind::none:
            e.minFrame = frame + 1;
            // Neither pass resumes WaitKind::none, so a routine suspended without a wait is
            // treated as one waiting for the next frame.
            e.kind = WaitKind::nextFrame;
            break;
    }
}

void Scene::KillRoutine(RoutineEntry& e) {
    e.dead = true;
    // A coroutine that is executing must not be destroyed; Step calls this again after it suspends
    // or ends.
    if (e.running || !e.handle) return;
    e.handle.destroy();
    e.handle = {};
}

void Scene::CompactRoutines() {
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const std::unique_ptr<RoutineEntry>& e) {
                                       return e->dead && !e->running && !e->handle;
                                   }),
                    routines_.end());
}

void Scene::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& e : routines_)
        if (e->id == handle.id && !e->dead) KillRoutine(*e);
}

void Scene::StopRoutinesOf(const Component& owner) {
    for (auto& e : routines_)
        if (e->owner == &owner && !e->dead) KillRoutine(*e);
}

std::size_t Scene::runningRoutineCount() const {
    std::size_t n = 0;
    for (const auto& e : routines_)
        if (!e->dead) ++n;
    return n;
}

void Scene::RunRoutines() {
    routinePass_ = 1;
    const std::int64_t frame = Time::frameCount();
    // Half a microsecond of slack so a wait of 1 s over fifty 0.02 s frames ends on frame 50.
    const double now = Time::time() + 5e-7;
    // Routines started during this pass are not visited; they have already run to their first
    // wait. Ended ones are only marked dead in the loop and removed after it, so the indexes hold.
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.dead || e.running || frame < e.minFrame) continue;
        if (e.kind == WaitKind::nextFrame || (e.kind == WaitKind::seconds && now >= e.deadline)) {
            Step(e);
        }
    }
    routinePass_ = 0;
    CompactRoutines();
}

void Scene::RunEndOfFrameRoutines() {
    routinePass_ = 2;
    const std::int64_t frame = Time::frameCount();
    const std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines_[i];
        // A routine that reached its end-of-frame wait in frame 10's update has minFrame 10 and
        // resumes here in the same frame; one that waits again during this pass gets 11.
        if (e.dead || e.running || e.kind != WaitKind::endOfFrame || frame < e.minFrame) continue;
        Step(e);
    }
    routinePass_ = 0;
    CompactRoutines();
}

}  // namespace engine
