#pragma once

#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"

namespace engine {

/// A triangle mesh, hit from both sides. Ray casts report the texture coordinate of the hit,
/// interpolated from the mesh's UVs. Meant for static and kinematic objects: on a non-kinematic
/// Rigidbody it is left out of the body (logged). A mesh with no triangles, an index outside
/// its positions or a non-finite position is refused with a log line and the collider takes no
/// part in physics.
class MeshCollider final : public Collider {
public:
    MeshCollider() = default;
    explicit MeshCollider(MeshPtr mesh) : mesh_(std::move(mesh)) {}

    ColliderKind kind() const override { return ColliderKind::mesh; }

    const MeshPtr& mesh() const { return mesh_; }
    /// Replaces the geometry (the collision tree is rebuilt: cost grows with the triangle count).
    void SetMesh(MeshPtr mesh);

private:
    MeshPtr mesh_;
};

}  // namespace engine
