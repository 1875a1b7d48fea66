/*
 * Supplies the shared building blocks of the enemy templates: materials, outlined meshes, single
 * pieces, hit markers, shadows and the frozen body. An outline needs two halves that belong
 * together: a mesh holding the piece and two shells, and a material whose texture has one pixel
 * for each of them. The texture coordinates link the two, so one renderer with one material draws
 * all three colours. The meshes are cached and shared, whereas each material call makes a new
 * material that the caller may share between pieces.
 */
#include "game/enemies/EnemyParts.h"

#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "engine/image/Image.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"

namespace game::enemy_parts {

using engine::GameObject;
using engine::MaterialPtr;
using engine::PrimitiveType;
using engine::Vec3;

namespace {

// Texture coordinates of the three pixels of an outlined material: piece, light, dark.
constexpr float kPieceU = 1.0f / 6, kLightU = 3.0f / 6, kDarkU = 5.0f / 6;

// Puts three copies of the primitive into one mesh, each with its own scale and texture
// coordinate. The shells get `up` as the normal of every vertex, so they are lit evenly instead of
// being shaded by their shape.
engine::Mesh BuildOutlined(PrimitiveType type, const Vec3& up) {
    const engine::Mesh base = engine::BuildPrimitiveMesh(type);
    engine::Mesh out;
    out.name = std::string(engine::PrimitiveName(type)) + " Outlined";
    auto append = [&](float scale, float u, bool insideOut) {
        // Indices of the base mesh count from 0, so each copy adds the number of vertices already
        // present: with 24 base vertices the copies start at 0, 24 and 48.
        const auto first = static_cast<std::uint32_t>(out.positions.size());
        for (std::size_t i = 0; i < base.positions.size(); ++i) {
            out.positions.push_back(base.positions[i] * scale);
            out.normals.push_back(insideOut ? up : base.normals[i]);
            out.uvs.push_back({u, 0.5f});
        }
        for (std::size_t t = 0; t + 2 < base.indices.size(); t += 3) {
            const std::uint32_t a = base.indices[t], b = base.indices[t + 1],
                                c = base.indices[t + 2];
            // Wound the other way, a shell shows its far side only: a ring round the piece.
            if (insideOut)
                out.indices.insert(out.indices.end(), {first + a, first + c, first + b});
            else
                out.indices.insert(out.indices.end(), {first + a, first + b, first + c});
        }
    };
    append(1.0f, kPieceU, false);
    append(kLightShell, kLightU, true);
    append(kDarkShell, kDarkU, true);
    return out;
}

}  // namespace

MaterialPtr MakeMaterial(const engine::Color& color, std::string name) {
    return std::make_shared<engine::Material>(color, std::move(name));
}

MaterialPtr HitMarkerMaterial() {
    return OutlinedMaterial(kHitMarkerColor, "enemyHitMarker");
}

engine::MeshPtr OutlinedMesh(PrimitiveType type, const Vec3& up) {
    // Immutable once made, like the primitives themselves; shared so outlined pieces batch.
    static std::map<std::tuple<PrimitiveType, float, float, float>, engine::MeshPtr> meshes;
    // The normal direction is part of the key because it is baked into the vertices: a cone lit
    // from above and one lit from below are separate meshes.
    const auto key = std::make_tuple(type, up.x, up.y, up.z);
    auto it = meshes.find(key);
    if (it == meshes.end())
        it = meshes.emplace(key, std::make_shared<const engine::Mesh>(BuildOutlined(type, up)))
                 .first;
    return it->second;
}

// Three pixels in a row have their centres at 1/6, 3/6 and 5/6, the coordinates BuildOutlined
// writes. The order piece, light, dark must match there. On a plain primitive mesh the pixels
// would show as patches, so pair this material with an outlined mesh.
MaterialPtr OutlinedMaterial(const engine::Color& color, std::string name) {
    auto image = std::make_shared<engine::Image>(3, 1);
    image->Set(0, 0, engine::Color32::FromColor(color));
    image->Set(1, 0, engine::Color32::FromColor(kOutlineLight));
    image->Set(2, 0, engine::Color32::FromColor(kOutlineDark));
    auto texture = std::make_shared<engine::Texture2D>(image, name);
    texture->filterMode = engine::FilterMode::point;  // each part exactly its own pixel
    // The name is moved only here, after the texture has taken its copy; moved earlier, it would
    // leave the texture with an unspecified name.
    auto material = MakeMaterial(engine::Color::White(), std::move(name));
    material->mainTexture = std::move(texture);
    return material;
}

GameObject& Piece(engine::Scene& scene, const char* name, engine::Transform& parent,
                  PrimitiveType mesh, const MaterialPtr& material, const Vec3& position,
                  const Vec3& scale, const Vec3& euler) {
    GameObject& go = scene.CreateObject(name, &parent);
    go.transform().SetLocalPosition(position);
    go.transform().SetLocalScale(scale);
    go.transform().SetLocalEulerAngles(euler);
    go.AddComponent<engine::MeshRenderer>(engine::GetPrimitiveMesh(mesh), material);
    return go;
}

GameObject& OutlinedPiece(engine::Scene& scene, const char* name, engine::Transform& parent,
                          PrimitiveType mesh, const MaterialPtr& material, const Vec3& position,
                          const Vec3& scale, const Vec3& euler) {
    GameObject& go = Piece(scene, name, parent, mesh, material, position, scale, euler);
    // Piece has set the plain primitive, which is replaced here by the outlined mesh with the
    // default shell normal.
    go.GetComponent<engine::MeshRenderer>()->SetMesh(OutlinedMesh(mesh));
    return go;
}

GameObject& HitMarker(engine::Scene& scene, engine::Transform& parent, float height,
                      const MaterialPtr& material) {
    // Turned over to point down, so its rings are lit as a face turned to the cone's own -Y.
    GameObject& marker = Piece(scene, "HitMarker", parent, PrimitiveType::cone, material,
                               {0, height, 0}, {0.5f, 0.6f, 0.5f}, {180, 0, 0});
    // The half turn about X carries the local -Y normal to the parent's +Y, so the rings are lit
    // like upward faces.
    marker.GetComponent<engine::MeshRenderer>()->SetMesh(
        OutlinedMesh(PrimitiveType::cone, -Vec3::Up()));
    // EnemyMovement::SetPosition hides the marker as child 1 of its root, so a template for it
    // must add this piece second.
    marker.SetActive(false);
    return marker;
}

// Makes a new material on each call; to share one between several markers, use the overload that
// takes it.
GameObject& HitMarker(engine::Scene& scene, engine::Transform& parent, float height) {
    return HitMarker(scene, parent, height, HitMarkerMaterial());
}

GameObject& Shadow(engine::Scene& scene, engine::Transform& parent, const MaterialPtr& material,
                   float y, float diameter) {
    return Piece(scene, "Shadow", parent, PrimitiveType::cylinder, material, {0, y, 0},
                 {diameter, kShadowThickness, diameter});
}

// With every axis frozen and gravity off, contacts can neither push nor turn the root, so its
// motion has to come from code.
void AddScriptedBody(GameObject& root, float radius) {
    root.AddComponent<engine::SphereCollider>(radius);
    auto& rb = root.AddComponent<engine::Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetConstraints(engine::RigidbodyConstraints::freezeAll);
}

}  // namespace game::enemy_parts
