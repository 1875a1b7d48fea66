#pragma once

#include "engine/scene/Component.h"

namespace engine::ui {

/// Fades a part of the UI as one: every quad its object and the objects below it draw is
/// drawn with its alpha times `alpha` (nested groups multiply). Only the drawing changes:
/// graphics keep their own colours, and pointer hits are not affected. Main thread only.
class CanvasGroup final : public Component {
public:
    /// 0 (invisible) to 1 (as authored); values outside are clamped when drawn.
    float alpha = 1;

    bool WantsUpdate() const override { return false; }
};

}  // namespace engine::ui
