#include "game/playfield/ColorReaderScript.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "game/core/GameManager.h"
#include "game/playfield/CubeMover.h"

namespace game {
namespace {

/// Seconds the reader waits so the level's picture is on the surface before it reads.
constexpr double kReadDelay = 0.1;
/// Layer the colour ray ignores.
constexpr int kIgnoredLayer = 8;
constexpr std::uint32_t kRayMask = ~(1u << kIgnoredLayer);
/// How far from its reference colour a channel may lie and still match.
constexpr int kTolerance = 5;
/// Index of the outline material in `materialList`.
constexpr int kOutlineIndex = 16;
/// Local height of an outline cell (a wall standing out of the grid).
constexpr float kOutlineLocalY = -4.727f;

struct PaletteEntry {
    int index;
    int r, g, b;
};

constexpr PaletteEntry kPalette[] = {
    {0, 30, 136, 117},   {1, 91, 179, 97},    {2, 106, 55, 113},  {3, 109, 247, 193},
    {4, 155, 156, 130},  {5, 17, 173, 193},   {6, 96, 108, 129},  {7, 57, 52, 87},
    {8, 161, 229, 90},   {9, 201, 36, 100},   {10, 203, 77, 104}, {11, 247, 182, 158},
    {12, 247, 228, 118}, {13, 244, 140, 182}, {14, 249, 146, 82}, {15, 255, 255, 255},
    {17, 128, 10, 204},  {18, 240, 90, 36},   {19, 255, 227, 64},
};

bool InRange(int value, int reference) {
    return value >= reference - kTolerance && value <= std::min(reference + kTolerance, 255);
}

/// The pixel index for texture coordinate `t` on an edge of `size` pixels: t × size in single
/// precision, truncated towards zero. Values far outside the texture are held to a range the
/// integer can carry (the texture's wrap mode decides what they read).
int PixelIndex(float t, int size) {
    const float x = t * static_cast<float>(size);
    constexpr float kLimit = 1.0e9f;
    return static_cast<int>(std::clamp(x, -kLimit, kLimit));
}

}  // namespace

int ColorReaderScript::PaletteIndex(engine::Color32 pixel) {
    for (const PaletteEntry& e : kPalette) {
        if (InRange(pixel.r, e.r) && InRange(pixel.g, e.g) && InRange(pixel.b, e.b)) return e.index;
    }
    return -1;
}

void ColorReaderScript::Update() {
    timer += engine::Time::deltaTime();
    if (isAssigned) return;
    if (static_cast<double>(timer) <= kReadDelay) return;

    engine::Transform& self = transform();
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(self.position(), self.up(), hit, engine::Physics::kInfinity,
                                  kRayMask))
        return;

    // What the ray sees must be a textured mesh surface; anything else: look again next frame.
    if (hit.gameObject == nullptr || hit.colliderKind != engine::ColliderKind::mesh) return;
    auto* surface = hit.gameObject->GetComponent<engine::MeshRenderer>();
    if (surface == nullptr) return;
    const engine::MaterialPtr& surfaceMaterial = surface->sharedMaterial();
    if (!surfaceMaterial) return;
    const engine::Texture2DPtr texture = surfaceMaterial->mainTexture;
    if (!texture || !texture->isReadable()) return;
    // An empty texture has no pixel to read; it would turn every cube into a wall.
    if (texture->width() <= 0 || texture->height() <= 0) return;
    if (!std::isfinite(hit.textureCoord.x) || !std::isfinite(hit.textureCoord.y)) return;

    const int column = PixelIndex(hit.textureCoord.x, texture->width());
    const int row = PixelIndex(hit.textureCoord.y, texture->height());
    MyPixel = engine::Color32::FromColor(texture->GetPixel(column, row));

    engine::GameObject& cube = gameObject();
    auto* renderer = cube.GetComponent<engine::MeshRenderer>();
    const int index = PaletteIndex(MyPixel);
    engine::MaterialPtr chosen;
    if (index >= 0) {
        chosen = materialList[static_cast<std::size_t>(index)];
        if (renderer != nullptr) renderer->SetSharedMaterial(chosen);
    } else {
        // An outline cell: a wall that is not part of the picture to fill.
        if (renderer != nullptr) renderer->SetSharedMaterial(materialList[kOutlineIndex]);
        engine::Vec3 local = self.localPosition();
        local.y = kOutlineLocalY;
        self.SetLocalPosition(local);
        if (auto* box = cube.GetComponent<engine::BoxCollider>()) box->SetSharedMaterial(bouncyMat);
        cube.tag = "outlineCube";
        auto* mover = cube.GetComponent<CubeMover>();
        if (GameManager::instance != nullptr)
            GameManager::instance->CellLeftGrid(self, mover != nullptr && !mover->once);
        if (mover != nullptr) engine::Destroy(*mover);
        if (auto* body = cube.GetComponent<engine::Rigidbody>()) engine::Destroy(*body);
        if (engine::Transform* parent = self.parent()) self.SetParent(parent->parent(), true);
    }

    isAssigned = true;
    if (index >= 0) {
        if (auto* mover = cube.GetComponent<CubeMover>()) mover->finishedColor = chosen;
    }
    SetEnabled(false);
}

}  // namespace game
