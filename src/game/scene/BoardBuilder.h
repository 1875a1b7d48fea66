#pragma once

#include <array>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/VirtualCamera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace game {

// Layers of the field: cubes on their own layer so each cube's colour ray passes the other
// cubes; the picture surface on the layer that touch rays leave out.
inline constexpr int kCubeLayer = 8;
inline constexpr int kPictureLayer = 2;

/// A cube's scale on the grid; its collider is that size, its drawn mesh (Board::cellMesh) a
/// whole cell.
inline constexpr float kCubeScale = 0.94f;
/// Number of palette materials; index 16 is the outline.
inline constexpr int kPaletteSize = 20;

/// What the board is built for: the side of the opening picture's cube grid and the material
/// the picture surface starts with.
struct BoardDef {
    int size = 0;
    engine::MaterialPtr firstPicture;
};

/// The parts of the board that the screens and the level flow drive. The materials are shared
/// by the board's renderers, so that the level theme recolours them all at once.
struct Board {
    engine::MaterialPtr background, grid, selected;
    /// The cubes' picture materials by palette index (kPaletteSize, 16: the outline).
    std::array<engine::MaterialPtr, kPaletteSize> palette;
    /// What every cube is drawn with: a cube that fills its cell at kCubeScale.
    engine::MeshPtr cellMesh;
    engine::Camera* camera = nullptr;
    engine::VirtualCamera* playCamera = nullptr;
    engine::GameObject* winCameraObject = nullptr;
    engine::VirtualCamera* winCamera = nullptr;
    engine::GameObject* levels = nullptr;  // levels → level → cube grid
    engine::GameObject* pictureSurface = nullptr;
    engine::GameObject* cylinder = nullptr;      // template
    engine::GameObject* knockDownCue = nullptr;  // template
    engine::GameObject* levelFinished = nullptr;
    engine::GameObject* levelResetter = nullptr;
};

/// Builds the board, in this order: the main camera (its clear colour is the backdrop), the play
/// and win cameras, the light, the field, the floor under the grid, the knock-down cue template,
/// the cube grid of `def.size` by `def.size` cubes, the picture surface, the cylinder template, the
/// finisher with its sunburst, and the level resetter. Sets the ambient light.
Board BuildBoard(engine::Scene& scene, const BoardDef& def);

}  // namespace game
