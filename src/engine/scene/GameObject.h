#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace engine {

class Transform;
class Scene;

namespace detail {
template <class T>
const std::string& TypeNameOf() {
    static const std::string name = [] {
        std::string full = DemangledTypeName(typeid(T));
        auto pos = full.rfind("::");
        return pos == std::string::npos ? full : full.substr(pos + 2);
    }();
    return name;
}

/// `c` as a T, or nullptr. A final T can only be the component's own type, which typeid tells
/// without dynamic_cast's walk through the class tree: a level's cubes look their components
/// up thousands of times per load.
template <class T>
T* ComponentAs(Component* c) {
    if constexpr (std::is_final_v<T>) {
        return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}
}  // namespace detail

/// A scene object: name, tag, layer (0–31), an own active flag, a transform and components.
/// Objects are created and owned by a Scene; hold them through Ref<GameObject>.
/// Main thread only.
class GameObject : public Object {
public:
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";

    int layer() const { return layer_; }
    /// Layer 0–31; other values are refused with a log line.
    void SetLayer(int layer);

    Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return activeSelf_; }
    /// Itself and every parent active, and not part of a template.
    bool activeInHierarchy() const;
    /// Switches the object on or off; lifecycle callbacks of the subtree follow at once.
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    /// Part of a template (never live, never driven; only copied by Instantiate).
    bool isTemplate() const { return isTemplate_; }
    /// Destroy has been requested; the object goes at the end of the frame.
    bool destroyQueued() const { return destroyQueued_; }

    /// Adds a component constructed from `args`. Awake/OnEnable follow at once when the object
    /// is active (or at the end of a scene build / Instantiate).
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(c, &detail::TypeNameOf<T>(), [](const Component& src) -> std::shared_ptr<Component> {
            return std::make_shared<T>(static_cast<const T&>(src));
        });
        return ref;
    }

    /// The first component of type T (or derived), or nullptr. O(components); cheaper for a
    /// final T, which is only ever itself.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (c->destroyed_) continue;
            if (T* p = detail::ComponentAs<T>(c.get())) return p;
        }
        return nullptr;
    }
    /// All components of type T (or derived), in order.
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (!c->destroyed_)
                if (T* p = detail::ComponentAs<T>(c.get())) out.push_back(p);
        return out;
    }
    /// The first T on this object or below it (depth first); inactive objects are skipped
    /// unless `includeInactive`.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    /// All components, the transform first.
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    GameObject(Scene& scene, std::string name);

    void Attach(std::shared_ptr<Component> c, const std::string* typeName,
                Component::CloneFn clone);

    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::shared_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool isTemplate_ = false;
    bool destroyQueued_ = false;
    bool destroyed_ = false;
    bool activeCached_ = false;  // activeInHierarchy, kept up to date by the scene
    std::uint64_t serial_ = 0;   // creation order within the scene
};

}  // namespace engine

#include "engine/scene/Transform.h"

namespace engine {

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy() && !isTemplate_) return nullptr;
    if (T* p = GetComponent<T>()) return p;
    for (int i = 0; i < transform_->childCount(); ++i) {
        GameObject& child = transform_->GetChild(i).gameObject();
        if (!includeInactive && !child.activeSelf()) continue;
        if (T* p = child.GetComponentInChildren<T>(includeInactive)) return p;
    }
    return nullptr;
}

}  // namespace engine
