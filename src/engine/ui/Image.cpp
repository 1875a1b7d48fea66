/*
 * Turns an image component into at most one quad, leaving it out when it would be invisible or its
 * picture has too few pixels.
 */
#include "engine/ui/Image.h"

namespace engine::ui {

void Image::Populate(const UiDrawContext& ctx, const UiNode& node, UiDrawList& out) {
    UiQuad q;
    q.rect = PixelRect(ctx, node);
    q.color = drawColor();
    if (q.rect.width <= 0 || q.rect.height <= 0 || q.color.a <= 0) return;
    if (sprite) {
        // A picture that failed to load (empty) draws nothing rather than a blank block.
        if (sprite->empty() ||
            sprite->pixels.size() < static_cast<std::size_t>(sprite->width) *
                                        static_cast<std::size_t>(sprite->height) * 4)
            return;
        q.image = sprite;
        q.uv = uvRect;
        if (preserveAspect) {
            // The proportions are those of the part `uvRect` picks. The left half of a 200 x 100
            // picture has aspect 1, so in a 300 x 100 rectangle it becomes 100 wide and moves
            // right by 100.
            float aspect = (sprite->width * uvRect.width) / (sprite->height * uvRect.height);
            if (aspect > 0) {
                float w = q.rect.width, h = q.rect.height;
                if (w / h > aspect) {
                    float nw = h * aspect;
                    q.rect.x += (w - nw) * 0.5f;
                    q.rect.width = nw;
                } else {
                    float nh = w / aspect;
                    q.rect.y += (h - nh) * 0.5f;
                    q.rect.height = nh;
                }
            }
        }
    }
    out.quads.push_back(std::move(q));
}

}  // namespace engine::ui
