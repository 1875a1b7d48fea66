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
    explicit AdOverlaySystem(const engine::LocalAdClient& ads) : AdOverlaySystem(ads.overlay()) {}
    /// Draws `overlay`, which must outlive this system (a client's own, read every frame).
    explicit AdOverlaySystem(const engine::AdOverlay& overlay) : overlay_(overlay) {}
    void Render() override;

    /// Appends the overlay for a screen of `width` × `height` pixels to `list`.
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

    const engine::AdOverlay& overlay_;
    Label title_, caption_;
};

}  // namespace app
