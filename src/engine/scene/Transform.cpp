/*
 * Stores each object's pose relative to its parent and derives the world matrix, rotation and
 * scale from it on demand. The local setters write one value and mark the whole subtree dirty;
 * world getters go through UpdateCache, which climbs the parents until it meets a clean cache.
 * World-space setters convert into the parent's space and end in the local setters. Reparenting
 * and reordering edit whichever list SiblingList picks: the parent's children or one of the
 * scene's two root lists.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/log/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

// Descends even through children that are already dirty, because worldVersion_ has to rise on
// every change for callers that compare it.
void Transform::Invalidate() {
    dirty_ = true;
    ++worldVersion_;
    for (Transform* c : children_) c->Invalidate();
}

void Transform::UpdateCache() const {
    if (!dirty_) return;
    Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    if (parent_ != nullptr) {
        world_ = parent_->localToWorldMatrix() * local;
        // Normalized so that rounding errors don't build up along a deep chain.
        worldRotation_ = (parent_->rotation() * localRotation_).Normalized();
        worldScale_ = Scale(parent_->lossyScale(), localScale_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    Invalidate();
}

void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = q.Normalized();
    Invalidate();
}

void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    Invalidate();
}

Vec3 Transform::position() const {
    UpdateCache();
    return {world_.m[12], world_.m[13], world_.m[14]};
}

Quat Transform::rotation() const {
    UpdateCache();
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    UpdateCache();
    return worldScale_;
}

const Mat4& Transform::localToWorldMatrix() const {
    UpdateCache();
    return world_;
}

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    return localToWorldMatrix().Inverse().TransformPoint(p);
}

void Transform::SetPosition(const Vec3& p) {
    SetLocalPosition(parent_ != nullptr ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quat& q) {
    // World rotation is parent * local, so the parent's inverse goes on the left to get the local
    // one.
    SetLocalRotation(parent_ != nullptr ? parent_->rotation().Inverse() * q : q);
}

void Transform::Rotate(const Vec3& eulers, Space space) {
    Quat r = Quat::Euler(eulers);
    if (space == Space::self) {
        // Multiplying on the right turns about the object's own axes; the world case multiplies on
        // the left of the world rotation.
        SetLocalRotation(localRotation_ * r);
    } else {
        SetRotation(r * rotation());
    }
}

void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
    if (space == Space::self) {
        SetLocalRotation(localRotation_ * Quat::AngleAxis(degrees, axis));
    } else {
        SetRotation(Quat::AngleAxis(degrees, axis) * rotation());
    }
}

void Transform::Translate(const Vec3& delta, Space space) {
    Vec3 d = space == Space::self ? rotation() * delta : delta;
    SetPosition(position() + d);
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 dir = target - position();
    // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
    // is.
    if (dir.SqrLength() < 1e-12f) return;
    SetRotation(Quat::LookRotation(dir, worldUp));
}

std::vector<Transform*>& Transform::SiblingList() const {
    if (parent_ != nullptr) return parent_->children_;
    Scene& scene = gameObject().scene();
    return gameObject().isTemplate() ? scene.templateRoots_ : scene.roots_;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) {
        return;
    }
    // Starting at newParent itself also rejects parenting to oneself. A cycle would make the
    // recursion in Invalidate and the walks up the parents endless.
    for (Transform* p = newParent; p != nullptr; p = p->parent_) {
        if (p == this) {
            Log("scene: cannot move '" + gameObject().name + "' under its own child '" +
                newParent->gameObject().name + "'");
            return;
        }
    }
    if (newParent != nullptr && newParent->gameObject().isTemplate() != gameObject().isTemplate()) {
        Log("scene: cannot move '" + gameObject().name + "' between a template and the live scene");
        return;
    }
    Scene& scene = gameObject().scene();
    std::vector<GameObject*> subtree;
    scene.CollectSubtree(gameObject(), subtree);
    std::vector<std::pair<GameObject*, bool>> before;
    before.reserve(subtree.size());
    // The active flags are recorded before relinking, since RefreshActive runs before
    // ApplyActiveChanges gets them.
    for (GameObject* o : subtree) before.emplace_back(o, o->activeInHierarchy());

    // Read before parent_ changes: a dirty cache would otherwise be computed from the new parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();

    // SiblingList depends on parent_, so this call yields the old list and the one after the
    // assignment yields the new list.
    auto& oldList = SiblingList();
    oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
    parent_ = newParent;
    SiblingList().push_back(this);

    if (keepWorld) {
        if (parent_ != nullptr) {
            localPosition_ = parent_->InverseTransformPoint(wp);
            localRotation_ = (parent_->rotation().Inverse() * wr).Normalized();
            Vec3 ps = parent_->lossyScale();
            // A world scale of 6 under a parent scale of 2 becomes 3 locally; under a parent scale
            // of 0 it stays 6 instead of dividing by zero.
            auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
            localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Needed in both cases: the local fields were written without their setters, or the same local
    // pose now hangs under another parent.
    Invalidate();
    scene.RefreshActive(gameObject(),
                        parent_ == nullptr || parent_->gameObject().activeInHierarchy());
    scene.ApplyActiveChanges(before);
}

Transform& Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        throw std::out_of_range("child index " + std::to_string(index) + " of '" +
                                gameObject().name + "' is outside 0.." +
                                std::to_string(childCount() - 1));
    }
    return *children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    const auto& list = SiblingList();
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& list = SiblingList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The index counts positions after the removal: moving A to 1 in A, B, C gives B, A, C.
    // Negative or too large values, such as the -1 from SetAsLastSibling, mean the end.
    if (index < 0 || index > static_cast<int>(list.size())) index = static_cast<int>(list.size());
    list.insert(list.begin() + index, this);
}

Transform* Transform::Find(std::string_view childName) const {
    for (Transform* c : children_)
        if (c->gameObject().name == childName) return c;
    return nullptr;
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* p = this; p != nullptr; p = p->parent_)
        if (p == &other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_ != nullptr) t = t->parent_;
    return t;
}

}  // namespace engine
