/*
 * Puts the ad overlay's shapes into the frame's UI draw list and, when the ad is full screen, its
 * title and caption as text quads after them. Each text goes through a cached label, so its image
 * is rendered again only when the text or its pixel size changes.
 */
#include "app/AdOverlaySystem.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/ui/Font.h"

namespace app {

void AdOverlaySystem::Render() {
    Append(engine::CurrentUiDrawList(), engine::Input::screenWidth(),
           engine::Input::screenHeight());
}

void AdOverlaySystem::Append(engine::UiDrawList& list, int width, int height) {
    const engine::AdOverlay& overlay = overlay_;
    engine::AppendAdQuads(overlay, list, width, height);
    if (!overlay.fullScreen || width <= 0 || height <= 0) return;
    // The card spans the middle of the screen (30% to 70% of the height): the title sits in
    // its top part, the caption under the countdown bar.
    const int titlePx = std::max(8, height / 28);
    // A height of 960 gives a 34 px title and a 24 px caption; the floor of 8 applies on very low
    // screens.
    const int captionPx = std::max(8, height / 40);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    AppendText(list, title_, overlay.title, titlePx, w * 0.5f, h * 0.64f);
    AppendText(list, caption_, overlay.caption, captionPx, w * 0.5f, h * 0.2f);
}

void AdOverlaySystem::AppendText(engine::UiDrawList& list, Label& label, const std::string& text,
                                 int pixelSize, float centreX, float centreY) {
    if (text.empty()) return;
    // A null image is kept too, so a failed render is not retried until the text or size changes.
    if (label.text != text || label.pixelSize != pixelSize) {
        label.text = text;
        label.pixelSize = pixelSize;
        label.image =
            engine::ui::FontLibrary::Render(engine::ui::FontLibrary::DefaultFontFile(), text,
                                            pixelSize, engine::ui::TextHAlign::center);
    }
    if (!label.image || label.image->empty()) return;  // no usable font: logged by the library
    engine::UiQuad q;
    const float iw = static_cast<float>(label.image->width);
    const float ih = static_cast<float>(label.image->height);
    // The rect starts half an image before the centre: 200 wide at 270 starts at 170.
    q.rect = {centreX - iw * 0.5f, centreY - ih * 0.5f, iw, ih};
    q.image = label.image;
    q.color = engine::Color::White();
    list.quads.push_back(q);
}

}  // namespace app
