#pragma once

#include <memory>
#include <string>

namespace engine {

/// Surface response of a collider: how much it bounces and how much it grips. Shared between
/// colliders by pointer; a collider reads the values when the material is assigned, so after
/// changing a field assign the material again (Collider::SetSharedMaterial) to apply it.
///
/// Two touching colliders combine their materials as follows: the bounciness is the larger of
/// the two, the friction the geometric mean (a frictionless side makes the contact
/// frictionless). Colliders without a material use the defaults below.
struct PhysicMaterial {
    std::string name;
    /// 0 (no bounce) to 1 (full bounce). Values outside are clamped when assigned.
    float bounciness = 0.0f;
    /// 0 (ice) and up; 0.6 by default.
    float friction = 0.6f;
};

using PhysicMaterialPtr = std::shared_ptr<PhysicMaterial>;

}  // namespace engine
