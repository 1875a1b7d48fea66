#pragma once

#include "engine/render/Mesh.h"

namespace engine {

/// The built-in shapes. Sizes follow the usual editor primitives, so scene data written
/// against them keeps its proportions:
///   cube      1 × 1 × 1, centred on the origin, each face mapped to the whole texture;
///   quad      1 × 1 in the XY plane, facing −Z (seen from a camera looking along +Z),
///             uv (0, 0) at the bottom-left (−0.5, −0.5);
///   plane     10 × 10 in the XZ plane, facing +Y, uv (0, 0) at (−5, 0, −5), u along +X;
///   sphere    diameter 1;
///   cylinder  diameter 1, height 2 (y from −1 to 1), with caps;
///   capsule   diameter 1, height 2 including the two half-spheres;
///   cone      base diameter 1 at y = −0.5, apex at y = 0.5;
///   torus     in the XZ plane, outer diameter 1, tube diameter 0.3;
///   star      a five-pointed star prism in the XY plane, outer diameter 1, depth 0.3.
/// Every triangle winds so that Cross(b − a, c − a) points out of the solid (see Mesh).
enum class PrimitiveType { cube, quad, plane, sphere, cylinder, capsule, cone, torus, star };

/// The shared, immutable mesh of a primitive: every call returns the same pointer, so all
/// renderers that use it batch together. Built on first use (microseconds). Main thread.
MeshPtr GetPrimitiveMesh(PrimitiveType type);

/// A new mesh of the primitive (for callers that want their own copy to change).
Mesh BuildPrimitiveMesh(PrimitiveType type);

/// Name used in scene dumps and logs ("Cube", "Sphere"...).
const char* PrimitiveName(PrimitiveType type);

}  // namespace engine
