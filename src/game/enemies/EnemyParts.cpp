#include "game/enemies/EnemyParts.h"

#include <memory>
#include <utility>

#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"

namespace game::enemy_parts {

using engine::GameObject;
using engine::MaterialPtr;
using engine::PrimitiveType;
using engine::Vec3;

MaterialPtr MakeMaterial(const engine::Color& color, std::string name) {
    return std::make_shared<engine::Material>(color, std::move(name));
}

MaterialPtr HitMarkerMaterial() {
    return MakeMaterial(kHitMarkerColor, "enemyHitMarker");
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

GameObject& HitMarker(engine::Scene& scene, engine::Transform& parent, float height,
                      const MaterialPtr& material) {
    GameObject& marker = Piece(scene, "HitMarker", parent, PrimitiveType::cone, material,
                               {0, height, 0}, {0.35f, 0.45f, 0.35f}, {180, 0, 0});
    marker.SetActive(false);
    return marker;
}

GameObject& HitMarker(engine::Scene& scene, engine::Transform& parent, float height) {
    return HitMarker(scene, parent, height, HitMarkerMaterial());
}

GameObject& Shadow(engine::Scene& scene, engine::Transform& parent, const MaterialPtr& material,
                   float y, float diameter) {
    return Piece(scene, "Shadow", parent, PrimitiveType::cylinder, material, {0, y, 0},
                 {diameter, kShadowThickness, diameter});
}

void AddScriptedBody(GameObject& root, float radius) {
    root.AddComponent<engine::SphereCollider>(radius);
    auto& rb = root.AddComponent<engine::Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetConstraints(engine::RigidbodyConstraints::freezeAll);
}

}  // namespace game::enemy_parts
