#include "game/enemies/CaterpillarTemplates.h"

#include <memory>

#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "game/enemies/EnemyTirtilScript.h"

namespace game {

namespace {

using engine::Color;
using engine::GameObject;
using engine::MaterialPtr;
using engine::PrimitiveType;
using engine::Vec3;

struct Palette {
    MaterialPtr skin = std::make_shared<engine::Material>(Color(0.55f, 0.86f, 0.16f), "caterpillarSkin");
    MaterialPtr band = std::make_shared<engine::Material>(Color(1.0f, 0.82f, 0.1f), "caterpillarBand");
    MaterialPtr eye = std::make_shared<engine::Material>(Color(1, 1, 1), "caterpillarEye");
    MaterialPtr dark = std::make_shared<engine::Material>(Color(0.08f, 0.1f, 0.06f), "caterpillarDark");
    MaterialPtr shadow = std::make_shared<engine::Material>(Color(0.12f, 0.14f, 0.12f), "caterpillarShadow");
    MaterialPtr hit = std::make_shared<engine::Material>(Color(1, 0.1f, 0.08f), "enemyHitMarker");
};

constexpr float kColliderRadius = 0.3f;

GameObject& Piece(engine::Scene& scene, const char* name, engine::Transform& parent, PrimitiveType mesh,
                  const MaterialPtr& material, const Vec3& position, const Vec3& scale,
                  const Vec3& euler = Vec3{}) {
    GameObject& go = scene.CreateObject(name, &parent);
    go.transform().SetLocalPosition(position);
    go.transform().SetLocalScale(scale);
    go.transform().SetLocalEulerAngles(euler);
    go.AddComponent<engine::MeshRenderer>(engine::GetPrimitiveMesh(mesh), material);
    return go;
}

GameObject& Build(engine::Scene& scene, CaterpillarPart part, const Palette& p) {
    GameObject& root = scene.CreateTemplate(std::string(CaterpillarTemplateName(part)));
    root.tag = "enemy";
    root.AddComponent<engine::SphereCollider>(kColliderRadius);
    auto& rb = root.AddComponent<engine::Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetConstraints(engine::RigidbodyConstraints::freezeAll);
    engine::Transform& t = root.transform();

    // 0: shadow under the collider; 1: hit marker; 2: footprint rim; 3: anchor.
    Piece(scene, "Shadow", t, PrimitiveType::cylinder, p.shadow, {0, -0.3f, 0}, {0.5f, 0.005f, 0.5f});
    Piece(scene, "HitMarker", t, PrimitiveType::cone, p.hit, {0, 0.95f, 0}, {0.35f, 0.45f, 0.35f},
          {180, 0, 0})
        .SetActive(false);
    Piece(scene, "Rim", t, PrimitiveType::torus, p.skin, {0, -0.29f, 0}, {0.62f, 0.3f, 0.62f});
    scene.CreateObject("Anchor", &t);

    // 4: the facing pivot; the look faces its -X.
    GameObject& facing = scene.CreateObject("Facing", &t);
    engine::Transform& f = facing.transform();
    const float back = part == CaterpillarPart::head ? 0.0f : part == CaterpillarPart::body ? 0.3f : 0.58f;
    const float size = part == CaterpillarPart::head ? 0.64f : part == CaterpillarPart::body ? 0.56f : 0.48f;
    Piece(scene, "Segment", f, PrimitiveType::sphere, p.skin, {back, 0, 0}, {size, size, size});
    Piece(scene, "Band", f, PrimitiveType::torus, p.band, {back, 0, 0}, {size * 1.1f, size, size * 1.1f},
          {0, 0, 90});
    switch (part) {
        case CaterpillarPart::head:
            for (float side : {-1.0f, 1.0f}) {
                Piece(scene, "Eye", f, PrimitiveType::sphere, p.eye, {-0.27f, 0.14f, 0.13f * side},
                      {0.18f, 0.18f, 0.18f});
                Piece(scene, "Pupil", f, PrimitiveType::sphere, p.dark, {-0.35f, 0.15f, 0.14f * side},
                      {0.09f, 0.09f, 0.09f});
                Piece(scene, "Antenna", f, PrimitiveType::cylinder, p.dark, {-0.08f, 0.42f, 0.12f * side},
                      {0.035f, 0.13f, 0.035f}, {-15 * side, 0, 0});
                Piece(scene, "AntennaTip", f, PrimitiveType::sphere, p.band, {-0.08f, 0.56f, 0.16f * side},
                      {0.08f, 0.08f, 0.08f});
            }
            break;
        case CaterpillarPart::body:
            for (float side : {-1.0f, 1.0f})
                Piece(scene, "Leg", f, PrimitiveType::sphere, p.dark, {back, -0.24f, 0.2f * side},
                      {0.12f, 0.12f, 0.12f});
            break;
        case CaterpillarPart::tail:
            Piece(scene, "Tip", f, PrimitiveType::cone, p.band, {back + 0.3f, 0, 0}, {0.22f, 0.26f, 0.22f},
                  {0, 0, -90});
            break;
    }

    if (part == CaterpillarPart::head) root.AddComponent<EnemyTirtilScript>().head = t;
    return root;
}

}  // namespace

std::string_view CaterpillarTemplateName(CaterpillarPart part) {
    switch (part) {
        case CaterpillarPart::head: return "EnemyT\xC4\xB1rt\xC4\xB1l";
        case CaterpillarPart::body: return "EnemyT\xC4\xB1rt\xC4\xB1l (1)";
        case CaterpillarPart::tail: return "EnemyT\xC4\xB1rt\xC4\xB1l (2)";
    }
    return {};
}

engine::GameObject& BuildCaterpillarTemplate(engine::Scene& scene, CaterpillarPart part) {
    return Build(scene, part, Palette{});
}

CaterpillarTemplates BuildCaterpillarTemplates(engine::Scene& scene) {
    const Palette palette;
    CaterpillarTemplates out;
    out.head = &Build(scene, CaterpillarPart::head, palette);
    out.body = &Build(scene, CaterpillarPart::body, palette);
    out.tail = &Build(scene, CaterpillarPart::tail, palette);
    return out;
}

}  // namespace game
