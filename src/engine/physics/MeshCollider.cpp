/*
 * Stores a new mesh first, then triggers the collider's geometry update.
 */
#include "engine/physics/MeshCollider.h"

namespace engine {

void MeshCollider::SetMesh(MeshPtr mesh) {
    mesh_ = std::move(mesh);
    GeometryChanged();
}

}  // namespace engine
