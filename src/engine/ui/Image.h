#pragma once

#include "engine/image/Image.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

/// A UI rectangle filled with a solid colour (no `sprite`) or with a picture tinted by
/// `color`; an empty picture (one that failed to load) draws nothing. `uvRect` picks the part of
/// the picture (0..1, origin lower-left). With `preserveAspect` the picture keeps its proportions,
/// centred inside the rectangle. Main thread only.
class Image final : public Graphic {
public:
    ImagePtr sprite;
    ScreenRect uvRect{0, 0, 1, 1};
    bool preserveAspect = false;

    void Populate(const UiDrawContext& ctx, const UiNode& node, UiDrawList& out) override;
};

}  // namespace engine::ui
