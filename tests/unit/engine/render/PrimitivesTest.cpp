// The built-in meshes are closed, wound outwards and carry consistent attributes: a wrong
// winding makes faces vanish under back-face culling, a hole shows the inside.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <tuple>

#include "engine/render/Primitives.h"

using namespace engine;

namespace {

struct Expect {
    PrimitiveType type;
    bool closed;
    Vec3 lo, hi;  // bounding box
};

void PrintTo(const Expect& e, std::ostream* os) {
    *os << PrimitiveName(e.type);
}

/// Where "outside" is for a triangle centroid: away from the centre, or for the torus away
/// from the tube's centre circle.
Vec3 OutwardReference(PrimitiveType type, Vec3 c) {
    if (type == PrimitiveType::torus) {
        Vec3 ring = Vec3{c.x, 0, c.z}.Normalized() * 0.35f;
        return c - ring;
    }
    if (type == PrimitiveType::capsule) {
        // Distance from the axis segment between the half-sphere centres.
        float y = std::fmax(-0.5f, std::fmin(0.5f, c.y));
        return c - Vec3{0, y, 0};
    }
    if (type == PrimitiveType::cylinder && std::fabs(std::fabs(c.y) - 1) > 1e-4f)
        return {c.x, 0, c.z};
    return c;
}

class PrimitivesTest : public ::testing::TestWithParam<Expect> {};

TEST_P(PrimitivesTest, ClosedOutwardAndConsistent) {
    const Expect e = GetParam();
    MeshPtr mesh = GetPrimitiveMesh(e.type);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(GetPrimitiveMesh(e.type), mesh) << "shared meshes are what makes batching work";
    const Mesh& m = *mesh;
    ASSERT_GT(m.triangleCount(), 0u);
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());

    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        const Vec3& p = m.positions[i];
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        EXPECT_NEAR(m.normals[i].Length(), 1.0f, 1e-4f);
        EXPECT_TRUE(m.uvs[i].x >= -1e-6f && m.uvs[i].x <= 1 + 1e-6f && m.uvs[i].y >= -1e-6f &&
                    m.uvs[i].y <= 1 + 1e-6f);
    }
    EXPECT_NEAR(lo.x, e.lo.x, 1e-3f);
    EXPECT_NEAR(lo.y, e.lo.y, 1e-3f);
    EXPECT_NEAR(lo.z, e.lo.z, 1e-3f);
    EXPECT_NEAR(hi.x, e.hi.x, 1e-3f);
    EXPECT_NEAR(hi.y, e.hi.y, 1e-3f);
    EXPECT_NEAR(hi.z, e.hi.z, 1e-3f);

    // Weld equal positions, then every directed edge must be matched by its reverse exactly
    // once: a closed surface with consistent winding.
    auto key = [](const Vec3& p) {
        auto q = [](float v) { return static_cast<long>(std::lround(v * 1e4f)); };
        return std::tuple{q(p.x), q(p.y), q(p.z)};
    };
    std::map<std::tuple<long, long, long>, int> weld;
    std::vector<int> id(m.positions.size());
    for (std::size_t i = 0; i < m.positions.size(); ++i)
        id[i] = weld.emplace(key(m.positions[i]), static_cast<int>(weld.size())).first->second;
    std::map<std::pair<int, int>, int> edges;

    int inward = 0, againstNormals = 0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        std::uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
        ASSERT_LT(std::max({a, b, c}), m.positions.size());
        Vec3 face = Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        Vec3 centroid = (m.positions[a] + m.positions[b] + m.positions[c]) / 3.0f;
        if (Dot(face, OutwardReference(e.type, centroid)) <= 0) ++inward;
        if (Dot(face, m.normals[a] + m.normals[b] + m.normals[c]) <= 0) ++againstNormals;
        for (auto [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
            ++edges[{id[u], id[v]}];
    }
    EXPECT_EQ(againstNormals, 0);
    if (e.type != PrimitiveType::quad && e.type != PrimitiveType::plane) {
        EXPECT_EQ(inward, 0);
    }

    int unmatched = 0;
    for (const auto& [edge, count] : edges) {
        auto rev = edges.find({edge.second, edge.first});
        int back = rev == edges.end() ? 0 : rev->second;
        if (count != 1 || back != 1) ++unmatched;
    }
    if (e.closed) {
        EXPECT_EQ(unmatched, 0);
    } else {
        // A flat quad: its four rim edges are open, nothing else.
        EXPECT_EQ(unmatched, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllShapes, PrimitivesTest,
    ::testing::Values(
        Expect{PrimitiveType::cube, true, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        Expect{PrimitiveType::quad, false, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
        Expect{PrimitiveType::plane, false, {-5, 0, -5}, {5, 0, 5}},
        Expect{PrimitiveType::sphere, true, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        Expect{PrimitiveType::cylinder, true, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        Expect{PrimitiveType::capsule, true, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        Expect{PrimitiveType::cone, true, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        Expect{PrimitiveType::torus, true, {-0.5f, -0.15f, -0.5f}, {0.5f, 0.15f, 0.5f}},
        // Five points, the first straight up: the lower tips reach 0.5 × sin 54°.
        Expect{PrimitiveType::star, true, {-0.4755f, -0.4045f, -0.15f}, {0.4755f, 0.5f, 0.15f}}),
    [](const auto& info) { return std::string(PrimitiveName(info.param.type)); });

TEST(PrimitivesFacingTest, QuadFacesMinusZAndPlaneFacesUp) {
    const Mesh& quad = *GetPrimitiveMesh(PrimitiveType::quad);
    for (const Vec3& n : quad.normals) EXPECT_EQ(n, Vec3(0, 0, -1));
    const Mesh& plane = *GetPrimitiveMesh(PrimitiveType::plane);
    for (const Vec3& n : plane.normals) EXPECT_EQ(n, Vec3(0, 1, 0));
    // uv (0, 0) is the quad's bottom-left corner seen from the front (+X is to the right).
    for (std::size_t i = 0; i < quad.positions.size(); ++i) {
        EXPECT_FLOAT_EQ(quad.uvs[i].x, quad.positions[i].x + 0.5f);
        EXPECT_FLOAT_EQ(quad.uvs[i].y, quad.positions[i].y + 0.5f);
    }
}

}  // namespace
