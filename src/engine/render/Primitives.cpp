/*
 * Generates the vertices and triangles of the built-in shapes. Each shape function feeds a local
 * Builder, which corrects the winding of every triangle from its vertex normals, and then moves
 * the mesh out with Take. Round shapes pass a profile to Revolve and close flat ends with Cap; the
 * others place their corners themselves. BuildPrimitiveMesh picks the function for a type, and
 * GetPrimitiveMesh keeps one shared result per type.
 */
#include "engine/render/Primitives.h"

#include <array>
#include <cmath>
#include <utility>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

/// Collects vertices and triangles; each triangle is wound so that its face normal agrees
/// with the normals of its vertices, which point out of the solid.
class Builder {
public:
    explicit Builder(const char* name) { mesh_.name = name; }

    // Appends one vertex and returns its index for Tri and Quad. The three arrays grow together,
    // so an index means the same vertex in each. The normal may have any length except zero, as it
    // is normalised here.
    std::uint32_t Vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
        mesh_.positions.push_back(p);
        mesh_.normals.push_back(n.Normalized());
        mesh_.uvs.push_back(uv);
        return static_cast<std::uint32_t>(mesh_.positions.size() - 1);
    }

    void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const auto& p = mesh_.positions;
        const auto& n = mesh_.normals;
        Vec3 face = Cross(p[b] - p[a], p[c] - p[a]);
        // The squared length of the cross product is compared, so this drops triangles whose cross
        // product is shorter than 1e-7, which have no reliable direction to compare with the
        // normals.
        if (face.SqrLength() < 1e-14f) return;  // degenerate: nothing to draw
        // Callers may give corners in either direction. For the quad's v0, v1, v2 the cross
        // product is (0, 0, 1) but the normals sum to (0, 0, -3); the dot product is -3, so the
        // triangle is stored as v0, v2, v1.
        if (Dot(face, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
        mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
    }

    /// Four vertices around a quad's edge, in either direction.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }

    // Moves the mesh out, so the builder must not be used afterwards.
    Mesh Take() { return std::move(mesh_); }

private:
    Mesh mesh_;
};

Mesh Cube() {
    Builder b("Cube");
    // For each face: outward normal and the face's "up" in texture space. The texture's
    // right is Cross(n, up), so a face seen from outside shows the texture unmirrored.
    const std::array<std::pair<Vec3, Vec3>, 6> faces = {{
        {{0, 0, -1}, {0, 1, 0}},
        {{0, 0, 1}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, 1}},
    }};
    for (const auto& [n, up] : faces) {
        // For the face with n = (0, 0, -1) and up = (0, 1, 0) this gives (1, 0, 0), so v0 lies at
        // (-0.5, -0.5, -0.5) with uv (0, 0). Faces share no vertices, which keeps the edges hard:
        // 24 vertices for 12 triangles.
        Vec3 right = Cross(n, up);
        Vec3 c = n * 0.5f;
        auto v0 = b.Vertex(c - right * 0.5f - up * 0.5f, n, {0, 0});
        auto v1 = b.Vertex(c + right * 0.5f - up * 0.5f, n, {1, 0});
        auto v2 = b.Vertex(c + right * 0.5f + up * 0.5f, n, {1, 1});
        auto v3 = b.Vertex(c - right * 0.5f + up * 0.5f, n, {0, 1});
        b.Quad(v0, v1, v2, v3);
    }
    return b.Take();
}

Mesh QuadMesh() {
    Builder b("Quad");
    Vec3 n{0, 0, -1};
    auto v0 = b.Vertex({-0.5f, -0.5f, 0}, n, {0, 0});
    auto v1 = b.Vertex({0.5f, -0.5f, 0}, n, {1, 0});
    auto v2 = b.Vertex({0.5f, 0.5f, 0}, n, {1, 1});
    auto v3 = b.Vertex({-0.5f, 0.5f, 0}, n, {0, 1});
    b.Quad(v0, v1, v2, v3);
    return b.Take();
}

Mesh PlaneMesh() {
    Builder b("Plane");
    Vec3 n{0, 1, 0};
    auto v0 = b.Vertex({-5, 0, -5}, n, {0, 0});
    auto v1 = b.Vertex({5, 0, -5}, n, {1, 0});
    auto v2 = b.Vertex({5, 0, 5}, n, {1, 1});
    auto v3 = b.Vertex({-5, 0, 5}, n, {0, 1});
    b.Quad(v0, v1, v2, v3);
    return b.Take();
}

/// A surface of revolution about Y from a profile of (radius, y, normal in the r-y plane,
/// v) points; rings of zero radius become single-point fans (poles, apexes).
struct ProfilePoint {
    float radius, y;
    float nr, ny;  // normal: radial and vertical parts
    float v;
};

// Turns each profile point into a ring of vertices and joins neighbouring rings with quads, or
// with single triangles where one of them lies on the axis. Two points in a row must not both be
// on the axis, since such a ring has no vertex at j + 1 for the last segment.
void Revolve(Builder& b, const std::vector<ProfilePoint>& profile, int segments) {
    std::vector<std::vector<std::uint32_t>> rings;
    for (const auto& pp : profile) {
        std::vector<std::uint32_t> ring;
        // Points on the axis get one vertex per segment, at the segment's middle angle, so
        // each fan triangle has a sensible normal and texture coordinate.
        const bool onAxis = pp.radius < 1e-6f;
        // A normal ring repeats its first position at the end, with u = 1 instead of 0, so the
        // texture does not run backwards across the seam. With 24 segments that makes 25 vertices,
        // against 24 on the axis.
        for (int j = 0; j <= (onAxis ? segments - 1 : segments); ++j) {
            // With 24 segments, the first axis vertex has t = 0.5 / 24, halfway between the ring
            // vertices at 0 and 1 / 24 that its triangle joins.
            float t = onAxis ? (j + 0.5f) / segments : static_cast<float>(j) / segments;
            float phi = 2 * kPi * t;
            float c = std::cos(phi), s = std::sin(phi);
            ring.push_back(b.Vertex({pp.radius * c, pp.y, pp.radius * s},
                                    {pp.nr * c, pp.ny, pp.nr * s}, {t, pp.v}));
        }
        rings.push_back(std::move(ring));
    }
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        const auto& r0 = rings[i];
        const auto& r1 = rings[i + 1];
        for (int j = 0; j < segments; ++j) {
            // The axis ring supplies one vertex, r0[j], and the other ring the two ends of the
            // segment; the next branch is the mirror case.
            if (profile[i].radius < 1e-6f) {
                b.Tri(r0[j], r1[j], r1[j + 1]);
            } else if (profile[i + 1].radius < 1e-6f) {
                b.Tri(r0[j], r0[j + 1], r1[j]);
            } else {
                b.Quad(r0[j], r0[j + 1], r1[j + 1], r1[j]);
            }
        }
    }
}

/// A flat disc cap at height y facing up (+1) or down (−1).
void Cap(Builder& b, float radius, float y, float facing, int segments) {
    Vec3 n{0, facing, 0};
    // The cap has vertices of its own even where its rim meets a side wall, because the two need
    // different normals for a sharp edge. Its uv values map the disc onto the largest circle in
    // the texture.
    auto centre = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
    std::vector<std::uint32_t> rim;
    for (int j = 0; j <= segments; ++j) {
        float phi = 2 * kPi * j / segments;
        float c = std::cos(phi), s = std::sin(phi);
        rim.push_back(b.Vertex({radius * c, y, radius * s}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * s}));
    }
    // The rim has segments + 1 entries, so j + 1 needs no wrapping.
    for (int j = 0; j < segments; ++j) b.Tri(centre, rim[j], rim[j + 1]);
}

Mesh Sphere() {
    Builder b("Sphere");
    constexpr int kRings = 16, kSegments = 24;
    std::vector<ProfilePoint> profile;
    for (int i = 0; i <= kRings; ++i) {
        float theta = kPi * i / kRings;  // 0 at the top
        float r = std::sin(theta), y = std::cos(theta);
        // The sine of a rounded pi is not exactly 0, so the poles are set onto the axis by hand.
        if (i == 0 || i == kRings) r = 0;
        // On a unit sphere the position is also the normal, so r and y serve as both, halved for
        // the position. At i = 4, v is 1 - 4 / 16 = 0.75.
        profile.push_back({0.5f * r, 0.5f * y, r, y, 1.0f - static_cast<float>(i) / kRings});
    }
    Revolve(b, profile, kSegments);
    return b.Take();
}

Mesh Cylinder() {
    Builder b("Cylinder");
    constexpr int kSegments = 24;
    // Two profile points with a purely radial normal are enough for the straight wall; the caps
    // close the ends.
    Revolve(b, {{0.5f, 1, 1, 0, 1}, {0.5f, -1, 1, 0, 0}}, kSegments);
    Cap(b, 0.5f, 1, 1, kSegments);
    Cap(b, 0.5f, -1, -1, kSegments);
    return b.Take();
}

Mesh Capsule() {
    Builder b("Capsule");
    constexpr int kHalfRings = 8, kSegments = 24;
    std::vector<ProfilePoint> profile;
    // Top half-sphere centred at y = 0.5, then the bottom one centred at y = −0.5; the two
    // equator rings bound the straight middle part.
    for (int k = 0; k <= 2 * kHalfRings; ++k) {
        float theta = 0.5f * kPi * k / kHalfRings;
        float r = std::sin(theta), y = std::cos(theta);
        if (k == 0 || k == 2 * kHalfRings) r = 0;
        // The equator step adds two points, one for each half-sphere, so the 17 steps give 18
        // rings and the wall between y = 0.5 and y = -0.5 is one band of quads.
        if (k == kHalfRings) {
            profile.push_back({0.5f, 0.5f, 1, 0, 0.75f});
            profile.push_back({0.5f, -0.5f, 1, 0, 0.25f});
            continue;
        }
        float centre = k < kHalfRings ? 0.5f : -0.5f;
        float yy = centre + 0.5f * y;
        // v follows the height, mapping y from -1..1 to 0..1. At k = 4, yy is 0.5 + 0.5 * 0.707 =
        // 0.854 and v is 0.927; the equator values 0.75 and 0.25 come from the same formula.
        profile.push_back({0.5f * r, yy, r, y, (yy + 1.0f) * 0.5f});
    }
    Revolve(b, profile, kSegments);
    return b.Take();
}

Mesh Cone() {
    Builder b("Cone");
    constexpr int kSegments = 24;
    // Height 1, radius 0.5: the side normal leans up by atan(0.5).
    float len = std::sqrt(1.0f + 0.25f);
    // The slope vector (1, 0.5) is scaled to unit length, about (0.894, 0.447). The apex uses it
    // too, so each of its vertices leans towards its own segment.
    float nr = 1.0f / len, ny = 0.5f / len;
    Revolve(b, {{0, 0.5f, nr, ny, 1}, {0.5f, -0.5f, nr, ny, 0}}, kSegments);
    Cap(b, 0.5f, -0.5f, -1, kSegments);
    return b.Take();
}

Mesh Torus() {
    Builder b("Torus");
    constexpr int kAround = 32, kTube = 12;
    constexpr float kMajor = 0.35f, kMinor = 0.15f;
    std::vector<std::uint32_t> grid;
    for (int i = 0; i <= kAround; ++i) {
        float u = 2 * kPi * i / kAround;
        for (int j = 0; j <= kTube; ++j) {
            float v = 2 * kPi * j / kTube;
            Vec3 n{std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u)};
            // Distance from the Y axis, from 0.35 - 0.15 = 0.2 at the hole to 0.5 at the outer
            // edge.
            float ring = kMajor + kMinor * std::cos(v);
            Vec3 p{ring * std::cos(u), kMinor * std::sin(v), ring * std::sin(u)};
            grid.push_back(
                b.Vertex(p, n, {static_cast<float>(i) / kAround, static_cast<float>(j) / kTube}));
        }
    }
    // The grid is stored by i with 13 vertices each, so at(1, 0) is entry 13. The loops above
    // include both end values, which repeats the seam vertices with uv 1 and lets i + 1 and j + 1
    // stay in range.
    auto at = [&](int i, int j) { return grid[static_cast<std::size_t>(i) * (kTube + 1) + j]; };
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kTube; ++j)
            b.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    return b.Take();
}

Mesh Star() {
    Builder b("Star");
    constexpr int kPoints = 5;
    constexpr float kOuter = 0.5f, kInner = 0.2f, kHalfDepth = 0.15f;
    std::vector<Vec2> outline;
    for (int k = 0; k < 2 * kPoints; ++k) {
        // Steps by 36 degrees, alternating tips and notches: k = 0 is the tip at (0, 0.5), k = 1
        // the notch at 126 degrees with radius 0.2.
        float a = 0.5f * kPi + kPi * k / kPoints;  // first tip straight up
        float r = (k % 2 == 0) ? kOuter : kInner;
        outline.push_back({r * std::cos(a), r * std::sin(a)});
    }
    auto uvOf = [](Vec2 p) { return Vec2{p.x + 0.5f, p.y + 0.5f}; };
    for (float z : {-kHalfDepth, kHalfDepth}) {
        Vec3 n{0, 0, z < 0 ? -1.0f : 1.0f};
        // A fan from the centre fills the concave outline, because every outline point can be
        // reached from the centre in a straight line inside the star.
        auto centre = b.Vertex({0, 0, z}, n, {0.5f, 0.5f});
        std::vector<std::uint32_t> rim;
        for (Vec2 p : outline) rim.push_back(b.Vertex({p.x, p.y, z}, n, uvOf(p)));
        for (std::size_t k = 0; k < rim.size(); ++k)
            b.Tri(centre, rim[k], rim[(k + 1) % rim.size()]);
    }
    for (std::size_t k = 0; k < outline.size(); ++k) {
        Vec2 p0 = outline[k], p1 = outline[(k + 1) % outline.size()];
        Vec2 e = p1 - p0;
        Vec3 n = Vec3{e.y, -e.x, 0}.Normalized();
        Vec2 mid = (p0 + p1) * 0.5f;
        // (e.y, -e.x) is perpendicular to the edge but may point either way; a negative dot
        // product with the edge's midpoint means it points at the centre. Tri takes its winding
        // from this normal, so an inward one would turn the side inside out.
        if (n.x * mid.x + n.y * mid.y < 0) n = -n;
        auto a = b.Vertex({p0.x, p0.y, -kHalfDepth}, n, {0, 0});
        auto c = b.Vertex({p1.x, p1.y, -kHalfDepth}, n, {1, 0});
        auto d = b.Vertex({p1.x, p1.y, kHalfDepth}, n, {1, 1});
        auto f = b.Vertex({p0.x, p0.y, kHalfDepth}, n, {0, 1});
        b.Quad(a, c, d, f);
    }
    return b.Take();
}

}  // namespace

Mesh BuildPrimitiveMesh(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::cube:
            return Cube();
        case PrimitiveType::quad:
            return QuadMesh();
        case PrimitiveType::plane:
            return PlaneMesh();
        case PrimitiveType::sphere:
            return Sphere();
        case PrimitiveType::cylinder:
            return Cylinder();
        case PrimitiveType::capsule:
            return Capsule();
        case PrimitiveType::cone:
            return Cone();
        case PrimitiveType::torus:
            return Torus();
        case PrimitiveType::star:
            return Star();
    }
    // Reached only by a value outside the enumeration, which gets a cube.
    return Cube();
}

MeshPtr GetPrimitiveMesh(PrimitiveType type) {
    // One slot per enumerator, indexed by its value, so a new shape also needs a larger array. The
    // cache keeps a reference of its own, so a mesh survives when no renderer uses it.
    static std::array<MeshPtr, 9> cache;
    auto& slot = cache[static_cast<std::size_t>(type)];
    if (!slot) slot = std::make_shared<const Mesh>(BuildPrimitiveMesh(type));
    return slot;
}

const char* PrimitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::cube:
            return "Cube";
        case PrimitiveType::quad:
            return "Quad";
        case PrimitiveType::plane:
            return "Plane";
        case PrimitiveType::sphere:
            return "Sphere";
        case PrimitiveType::cylinder:
            return "Cylinder";
        case PrimitiveType::capsule:
            return "Capsule";
        case PrimitiveType::cone:
            return "Cone";
        case PrimitiveType::torus:
            return "Torus";
        case PrimitiveType::star:
            return "Star";
    }
    return "?";
}

}  // namespace engine
