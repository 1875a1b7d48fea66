#pragma once

#include <array>

#include "engine/image/Color.h"

namespace game {

/// The colours of one level theme: the backdrop, the field and cubes, the held highlight, and
/// the ends of the screen gradients.
struct Theme {
    engine::Color32 background, grid, selected, top, bottom;
};

// Soft backdrops with a highlight that stands out against every palette colour.
inline constexpr std::array<Theme, 5> kThemes = {{
    {{255, 214, 224, 255},
     {250, 238, 242, 255},
     {255, 80, 140, 255},
     {255, 170, 200, 255},
     {255, 236, 242, 255}},
    {{190, 226, 255, 255},
     {236, 246, 255, 255},
     {40, 120, 255, 255},
     {120, 190, 255, 255},
     {230, 244, 255, 255}},
    {{206, 242, 208, 255},
     {240, 252, 240, 255},
     {40, 180, 90, 255},
     {140, 220, 150, 255},
     {236, 252, 236, 255}},
    {{255, 232, 196, 255},
     {255, 248, 236, 255},
     {255, 140, 20, 255},
     {255, 200, 120, 255},
     {255, 246, 230, 255}},
    {{226, 214, 255, 255},
     {244, 240, 255, 255},
     {130, 70, 230, 255},
     {190, 160, 255, 255},
     {244, 238, 255, 255}},
}};

}  // namespace game
