#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/CreationOrder.h"

namespace engine {

/// Triangle geometry on the CPU side, shared by rendering (uploaded once per mesh) and by mesh
/// colliders. Each triangle (a, b, c) winds so that Cross(b - a, c - a) points out of the
/// solid, along the face normal. Immutable once shared: build a new mesh to change geometry.
struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;           // one per position (may be empty: flat shading computed)
    std::vector<Vec2> uvs;               // one per position (may be empty)
    std::vector<std::uint32_t> indices;  // three per triangle
    CreationOrder order;                 // the draw order among meshes

    std::size_t triangleCount() const { return indices.size() / 3; }
};

using MeshPtr = std::shared_ptr<const Mesh>;

}  // namespace engine
