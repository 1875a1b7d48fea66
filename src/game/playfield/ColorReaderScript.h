#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "engine/physics/PhysicMaterial.h"
#include "engine/image/Color.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace game {

/// The cube colours by palette index, shared by every cube that reads from them: a level's
/// thousands of cubes hold one reference each instead of twenty. Assigning a whole array
/// takes a copy of it, as assigning the array itself would.
class MaterialPalette {
public:
    using List = std::array<engine::MaterialPtr, 20>;

    MaterialPalette() = default;
    MaterialPalette(const List& materials)  // NOLINT(google-explicit-constructor): as the array
        : list_(std::make_shared<const List>(materials)) {}

    /// The material at `index` (below 20), or none before a list was given.
    const engine::MaterialPtr& operator[](std::size_t index) const {
        static const engine::MaterialPtr kNone;
        return list_ ? (*list_)[index] : kNone;
    }

private:
    std::shared_ptr<const List> list_;
};

/// Reads the cube's pixel of the level picture shortly after the level is shown and makes the
/// cube a coloured cell, or an outline cell (a wall) for colours outside the palette.
class ColorReaderScript : public engine::Component {
public:
    engine::Color32 MyPixel;
    MaterialPalette materialList;  // index 16: the outline material
    bool isAssigned = false;
    engine::PhysicMaterialPtr bouncyMat;
    float timer = 0;

    /// The palette entry whose ranges hold (r, g, b), or -1 (alpha is ignored).
    static int PaletteIndex(engine::Color32 pixel);

    void Update() override;
};

}  // namespace game
