#pragma once

#include <array>

#include "engine/physics/PhysicMaterial.h"
#include "engine/image/Color.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace game {

/// Reads the cube's pixel of the level picture shortly after the level is shown and makes the
/// cube a coloured cell, or an outline cell (a wall) for colours outside the palette.
class ColorReaderScript : public engine::Component {
public:
    engine::Color32 MyPixel;
    std::array<engine::MaterialPtr, 20> materialList;  // index 16: the outline material
    bool isAssigned = false;
    engine::PhysicMaterialPtr bouncyMat;
    float timer = 0;

    /// The palette entry whose ranges hold (r, g, b), or -1 (alpha is ignored).
    static int PaletteIndex(engine::Color32 pixel);

    void Update() override;
};

}  // namespace game
