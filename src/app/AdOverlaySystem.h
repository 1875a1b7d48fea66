#pragma once

#include <string>

#include "engine/platform/LocalAdClient.h"
#include "engine/scene/EngineSystem.h"
#include "engine/ui/UiDrawList.h"

namespace app {

/// Draws the local ad client's screen over the UI: its shapes, then its title and caption as
/// text. Added after the UI system (which rebuilds the overlay list in its Render) and before
/// the renderer.
class AdOverlaySystem : public engine::EngineSystem {
public:
    explicit AdOverlaySystem(engine::LocalAdClient& ads) : ads_(ads) {}
    void Render() override;

    /// Appends the overlay of `ads` for a screen of `width` × `height` pixels to `list`.
    void Append(engine::UiDrawList& list, int width, int height);

private:
    struct Label {
        std::string text;
        int pixelSize = 0;
        engine::ImagePtr image;
    };
    // Text rasterised once per change, not per frame.
    void AppendText(engine::UiDrawList& list, Label& label, const std::string& text, int pixelSize,
                    float centreX, float centreY);

    engine::LocalAdClient& ads_;
    Label title_, caption_;
};

}  // namespace app
