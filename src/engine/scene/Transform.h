#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/math/Math.h"

namespace engine {

enum class Space { self, world };

/// Position, rotation and scale of a scene object, and its place in the hierarchy.
/// World values are derived from the parent chain and cached; setters invalidate the cache of
/// the whole subtree. Angles in degrees; see Quat for the axes. Main thread only.
class Transform final : public Component {
public:
    Transform() = default;
    bool WantsUpdate() const override { return false; }

    // Local pose, relative to the parent.
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Quat::Euler(e)); }

    // World pose.
    Vec3 position() const;
    Quat rotation() const;
    /// World scale as the product of the local scales up the chain (ignores skew).
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(const Vec3& e) { SetRotation(Quat::Euler(e)); }
    const Mat4& localToWorldMatrix() const;

    Vec3 forward() const { return rotation() * Vec3::Forward(); }
    Vec3 right() const { return rotation() * Vec3::Right(); }
    Vec3 up() const { return rotation() * Vec3::Up(); }

    Vec3 TransformPoint(const Vec3& p) const { return localToWorldMatrix().TransformPoint(p); }
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }

    /// Rotates by Euler angles about the object's own axes (self) or the world's.
    void Rotate(const Vec3& eulers, Space space = Space::self);
    /// Rotates by `degrees` about `axis`, given in own (self) or world coordinates.
    void Rotate(const Vec3& axis, float degrees, Space space);
    /// Moves by `delta`, given in own (self) or world coordinates.
    void Translate(const Vec3& delta, Space space = Space::self);
    /// Turns so that forward points at `target` (world), with up as close to `worldUp`.
    void LookAt(const Vec3& target, const Vec3& worldUp = Vec3::Up());

    // Hierarchy.
    Transform* parent() const { return parent_; }
    /// Moves under `parent` (nullptr: to the scene root), as the last child. With
    /// `keepWorld` the world position, rotation and scale stay as they were.
    void SetParent(Transform* parent, bool keepWorld = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    /// Child by index; throws std::out_of_range (caught and logged by the engine) when the
    /// index is outside 0..childCount()-1.
    Transform& GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    /// Direct child with this name, or nullptr.
    Transform* Find(std::string_view childName) const;
    bool IsChildOf(const Transform& other) const;
    Transform* root();

    /// Incremented whenever the world pose of this transform may have changed (its own
    /// setters or any ancestor's). Engine systems compare it to skip unchanged objects.
    std::uint64_t worldVersion() const { return worldVersion_; }

private:
    friend class Scene;
    friend class GameObject;

    void Invalidate();
    void UpdateCache() const;
    std::vector<Transform*>& SiblingList() const;

    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_ = Vec3::One();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    mutable bool dirty_ = true;
    mutable Mat4 world_{};
    mutable Quat worldRotation_{};
    mutable Vec3 worldScale_ = Vec3::One();
    std::uint64_t worldVersion_ = 1;
};

}  // namespace engine
