/*
 * Derives a canvas's scale and size from the current screen and keeps one shared list of the
 * enabled canvases. OnEnable appends to that list and OnDisable removes from it, so its order is
 * the order of enabling.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"

namespace engine::ui {
namespace {
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> list;
    return list;
}
}  // namespace

Vec2 Canvas::screenSize() const {
    int w = Input::screenWidth();
    int h = Input::screenHeight();
    if (w <= 0 || h <= 0) return referenceResolution;
    return {static_cast<float>(w), static_cast<float>(h)};
}

float Canvas::scaleFactor() const {
    if (Input::screenWidth() <= 0 || Input::screenHeight() <= 0) return 1.0f;
    Vec2 screen = screenSize();
    float refW = referenceResolution.x > 0 ? referenceResolution.x : 1080.0f;
    float refH = referenceResolution.y > 0 ? referenceResolution.y : 1920.0f;
    if (scaleMode == ScaleMode::expand) return std::min(screen.x / refW, screen.y / refH);
    float match =
        std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.5f;
    // Averaging logarithms makes doubling and halving cancel out: ratios 2 and 0.5 with match 0.5
    // give logs 1 and -1, hence a factor of 1.
    float logW = std::log2(screen.x / refW);
    float logH = std::log2(screen.y / refH);
    return std::exp2(logW + (logH - logW) * match);
}

Vec2 Canvas::size() const {
    float s = scaleFactor();
    Vec2 screen = screenSize();
    return {screen.x / s, screen.y / s};
}

const std::vector<Canvas*>& Canvas::Enabled() {
    return Registry();
}

// Leaves the list even if OnDisable never ran, so no dangling pointer stays behind; a repeated
// removal does nothing.
Canvas::~Canvas() {
    OnDisable();
}

void Canvas::OnEnable() {
    auto& list = Registry();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Canvas::OnDisable() {
    auto& list = Registry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

}  // namespace engine::ui
