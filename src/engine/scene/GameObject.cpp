/*
 * Changes a scene object's own state and then hands over to the scene, which keeps the cached
 * active flags and runs the lifecycle callbacks.
 */
#include "engine/scene/GameObject.h"

#include "engine/log/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string n) : name(std::move(n)), scene_(&scene) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log("scene: layer " + std::to_string(layer) + " for '" + name +
            "' is outside 0..31; kept layer " + std::to_string(layer_));
        return;
    }
    layer_ = layer;
}

bool GameObject::activeInHierarchy() const {
    return activeCached_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    std::vector<GameObject*> subtree;
    scene_->CollectSubtree(*this, subtree);
    std::vector<std::pair<GameObject*, bool>> before;
    before.reserve(subtree.size());
    // The old flags must be taken before activeSelf_ changes: ApplyActiveChanges compares them
    // with the refreshed ones, so a child whose own flag is off gets no callback.
    for (GameObject* o : subtree) before.emplace_back(o, o->activeCached_);
    activeSelf_ = active;
    Transform* p = transform_->parent();
    scene_->RefreshActive(*this, p == nullptr || p->gameObject().activeCached_);
    scene_->ApplyActiveChanges(before);
}

void GameObject::Attach(std::shared_ptr<Component> c, const std::string* typeName,
                        Component::CloneFn clone) {
    c->owner_ = this;
    c->typeName_ = typeName;
    c->clone_ = clone;
    Component& ref = *c;
    components_.push_back(std::move(c));
    // This may run Awake and OnEnable at once, so the owner must be set and the component listed
    // by now.
    scene_->ComponentAdded(ref);
}

}  // namespace engine
