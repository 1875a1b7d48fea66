/*
 * Computes where UI rectangles lie from their anchors, offsets and pivots. ComputeNode climbs from
 * an object to the nearest canvas, then runs Layout back down the chain, handing each result to
 * the next as its parent. A node holds a rectangle before scaling plus the space that maps it to
 * the canvas. Nothing is cached here, so every query walks the hierarchy again.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

Rect UiSpace::ToCanvas(const Rect& r) const {
    Vec2 a = ToCanvas(r.min());
    Vec2 b = ToCanvas(r.max());
    // A negative scale swaps the mapped corners, so they are put back in order.
    float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    // A rectangle with a negative size keeps it (nothing is drawn for it).
    if (r.width < 0) std::swap(x0, x1);
    if (r.height < 0) std::swap(y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 RectTransform::offsetMin() const {
    return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vec2 RectTransform::offsetMax() const {
    return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x),
            anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMin(Vec2 value) {
    // Read before Set changes the fields, so the opposite corner stays in place while the size
    // changes.
    Vec2 max = offsetMax();
    Set(anchorMin, anchorMax, value, max);
}

void RectTransform::SetOffsetMax(Vec2 value) {
    Vec2 min = offsetMin();
    Set(anchorMin, anchorMax, min, value);
}

void RectTransform::Set(Vec2 aMin, Vec2 aMax, Vec2 oMin, Vec2 oMax) {
    anchorMin = aMin;
    anchorMax = aMax;
    sizeDelta = oMax - oMin;
    // The inverse of offsetMin, using the new `sizeDelta`: offsets -30 and 50 with pivot 0.5 give
    // size 80 and position 10.
    anchoredPosition = {oMin.x + sizeDelta.x * pivot.x, oMin.y + sizeDelta.y * pivot.y};
}

UiNode RectTransform::Layout(const UiNode& parent) const {
    const Rect& p = parent.rect;
    Vec2 oMin = offsetMin();
    Vec2 oMax = offsetMax();
    // Anchors are fractions of the parent and offsets are added to them: in a parent 800 wide at x
    // 0, anchors 0 and 1 with offsets 10 and -10 span 10 to 790.
    Vec2 min{p.x + p.width * anchorMin.x + oMin.x, p.y + p.height * anchorMin.y + oMin.y};
    Vec2 max{p.x + p.width * anchorMax.x + oMax.x, p.y + p.height * anchorMax.y + oMax.y};
    UiNode node;
    node.rect = {min.x, min.y, max.x - min.x, max.y - min.y};

    // The transform's local position moves, and its local scale scales, about the pivot.
    const Transform& t = transform();
    Vec2 pivotPoint{min.x + node.rect.width * pivot.x, min.y + node.rect.height * pivot.y};
    Vec2 s{t.localScale().x, t.localScale().y};
    // The offset keeps the pivot fixed under scaling: with scale 2, pivot point 50 and no local
    // position it is -50, and 2 * 50 - 50 is 50 again.
    UiSpace local{s,
                  {pivotPoint.x + t.localPosition().x - s.x * pivotPoint.x,
                   pivotPoint.y + t.localPosition().y - s.y * pivotPoint.y}};
    node.space = parent.space.Then(local);
    return node;
}

Canvas* RectTransform::canvas() const {
    for (const Transform* t = &transform(); t != nullptr; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) return c;
    return nullptr;
}

UiNode RectTransform::ComputeNode(Canvas** canvasOut) const {
    // The chain of rectangles from this one up to (not including) the canvas object.
    std::vector<const RectTransform*> chain;
    Canvas* found = nullptr;
    for (const Transform* t = &transform(); t != nullptr; t = t->parent()) {
        GameObject& o = t->gameObject();
        if (auto* c = o.GetComponent<Canvas>()) {
            found = c;
            break;
        }
        // Objects without a RectTransform are skipped, so their children are laid out against the
        // next rectangle above.
        if (auto* rt = o.GetComponent<RectTransform>()) chain.push_back(rt);
    }
    UiNode node;
    if (found != nullptr) {
        Vec2 size = found->size();
        node.rect = {0, 0, size.x, size.y};
    }
    // Outermost first, because Layout needs the finished node of its parent.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) node = (*it)->Layout(node);
    if (canvasOut != nullptr) *canvasOut = found;
    return node;
}

Rect RectTransform::rect() const {
    UiNode node = ComputeNode();
    // The pivot is the origin: width 100 with pivot 0.5 starts at x -50.
    return {-node.rect.width * pivot.x, -node.rect.height * pivot.y, node.rect.width,
            node.rect.height};
}

Rect RectTransform::CanvasRect() const {
    return ComputeNode().CanvasRect();
}

engine::ScreenRect RectTransform::ScreenRect() const {
    Canvas* c = nullptr;
    UiNode node = ComputeNode(&c);
    Rect r = node.CanvasRect();
    float s = c != nullptr ? c->scaleFactor() : 1.0f;
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

}  // namespace engine::ui
