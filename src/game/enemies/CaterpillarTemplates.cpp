/*
 * Assembles the templates of a caterpillar from primitive meshes, one tree of scene objects per
 * part. Both public builders go through Build, which makes the root, gives it its collider and
 * frozen body, then adds five children in a fixed order, since the header gives each child index a
 * role. The look hangs under the last child, so it can turn without turning the root. Parts built
 * together share one Palette of materials, while a part built alone gets its own.
 */
#include "game/enemies/CaterpillarTemplates.h"

#include <string>

#include "engine/image/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Transform.h"
#include "game/enemies/EnemyParts.h"
#include "game/enemies/EnemyTirtilScript.h"

namespace game {

namespace {

using enemy_parts::MakeMaterial;
using enemy_parts::Piece;
using engine::Color;
using engine::GameObject;
using engine::MaterialPtr;
using engine::PrimitiveType;
using engine::Vec3;

// Each Palette constructed makes six new materials through its member initialisers, so sharing
// depends on passing one instance to several Build calls.
struct Palette {
    MaterialPtr segment =
        enemy_parts::OutlinedMaterial(Color(0.55f, 0.86f, 0.16f), "caterpillarSegment");
    MaterialPtr band = MakeMaterial(Color(1.0f, 0.82f, 0.1f), "caterpillarBand");
    MaterialPtr eye = MakeMaterial(Color(1, 1, 1), "caterpillarEye");
    MaterialPtr dark = MakeMaterial(Color(0.08f, 0.1f, 0.06f), "caterpillarDark");
    MaterialPtr shadow = MakeMaterial(Color(0.12f, 0.14f, 0.12f), "caterpillarShadow");
    MaterialPtr hit = enemy_parts::HitMarkerMaterial();
};

constexpr float kColliderRadius = 0.3f;

GameObject& Build(engine::Scene& scene, CaterpillarPart part, const Palette& p) {
    GameObject& root = scene.CreateTemplate(std::string(CaterpillarTemplateName(part)));
    root.tag = "enemy";
    enemy_parts::AddScriptedBody(root, kColliderRadius);
    engine::Transform& t = root.transform();

    // 0: shadow under the collider, wide enough to outline the rim; 1: hit marker;
    // 2: footprint rim; 3: anchor.
    enemy_parts::Shadow(scene, t, p.shadow, -0.3f, enemy_parts::kOutlineDiameter);
    enemy_parts::HitMarker(scene, t, 1.15f, p.hit);
    constexpr float k = enemy_parts::kLookScale;
    Piece(scene, "Rim", t, PrimitiveType::torus, p.dark, {0, -0.29f, 0},
          Vec3{0.62f, 0.3f, 0.62f} * k);
    // An empty object that holds index 3; without it the facing pivot would move up from index 4.
    scene.CreateObject("Anchor", &t);

    // 4: the facing pivot; the look faces its -X. The segments keep their spacing on the pivot
    // and grow by kLookScale about their own centres, so the three parts overlap into one body.
    GameObject& facing = scene.CreateObject("Facing", &t);
    engine::Transform& f = facing.transform();
    // Distance behind the pivot along +X, since the look faces -X. It is not multiplied by k, so
    // the tail's centre stays at x 0.58 whatever the look scale is.
    const float back = part == CaterpillarPart::head   ? 0.0f
                       : part == CaterpillarPart::body ? 0.3f
                                                       : 0.58f;
    const float base = part == CaterpillarPart::head   ? 0.64f
                       : part == CaterpillarPart::body ? 0.56f
                                                       : 0.48f;
    const float size = base * k;
    const Vec3 centre{back, 0, 0};
    // A feature placed `offset` from the segment centre at the base size.
    auto part_piece = [&](const char* name, PrimitiveType mesh, const MaterialPtr& material,
                          const Vec3& offset, const Vec3& scale, const Vec3& euler = Vec3{}) {
        // Only the offset and the size grow with k, not the centre: the tail's tip, at offset 0.3,
        // lands at x = 0.58 + 0.3 * k on the pivot.
        Piece(scene, name, f, mesh, material, centre + offset * k, scale * k, euler);
    };
    // Outlined: lime on a green or yellow picture still has its light and dark rings.
    enemy_parts::OutlinedPiece(scene, "Segment", f, PrimitiveType::sphere, p.segment, centre,
                               {size, size, size});
    // The torus lies flat by default, as the rim above does; 90 degrees about Z stands it up, so
    // that it circles the segment across the body's length.
    Piece(scene, "Band", f, PrimitiveType::torus, p.band, centre, {size * 1.1f, size, size * 1.1f},
          {0, 0, 90});
    switch (part) {
        case CaterpillarPart::head:
            for (float side : {-1.0f, 1.0f}) {
                part_piece("Eye", PrimitiveType::sphere, p.eye, {-0.27f, 0.14f, 0.13f * side},
                           {0.18f, 0.18f, 0.18f});
                part_piece("Pupil", PrimitiveType::sphere, p.dark, {-0.35f, 0.15f, 0.14f * side},
                           {0.09f, 0.09f, 0.09f});
                part_piece("Antenna", PrimitiveType::cylinder, p.dark,
                           {-0.08f, 0.42f, 0.12f * side}, {0.035f, 0.13f, 0.035f},
                           {-15 * side, 0, 0});
                part_piece("AntennaTip", PrimitiveType::sphere, p.band,
                           {-0.08f, 0.56f, 0.16f * side}, {0.08f, 0.08f, 0.08f});
            }
            break;
        case CaterpillarPart::body:
            for (float side : {-1.0f, 1.0f})
                part_piece("Leg", PrimitiveType::sphere, p.dark, {0, -0.24f, 0.2f * side},
                           {0.12f, 0.12f, 0.12f});
            break;
        case CaterpillarPart::tail:
            // Turned -90 degrees about Z, the cone's point goes from +Y to +X, away from the head.
            part_piece("Tip", PrimitiveType::cone, p.band, {0.3f, 0, 0}, {0.22f, 0.26f, 0.22f},
                       {0, 0, -90});
            break;
    }

    if (part == CaterpillarPart::head) root.AddComponent<EnemyTirtilScript>().head = t;
    return root;
}

}  // namespace

std::string_view CaterpillarTemplateName(CaterpillarPart part) {
    switch (part) {
        case CaterpillarPart::head:
            // The escapes are the two UTF-8 bytes of the dotless i. A hex escape takes in every
            // hex digit after it, so a letter from a to f right behind one would need a split
            // literal; r and l end it.
            return "EnemyT\xC4\xB1rt\xC4\xB1l";
        case CaterpillarPart::body:
            return "EnemyT\xC4\xB1rt\xC4\xB1l (1)";
        case CaterpillarPart::tail:
            return "EnemyT\xC4\xB1rt\xC4\xB1l (2)";
    }
    // Reached only with a value outside the three enumerators; the result is then an empty view.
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
