/*
 * Builds UI nodes in the scene and dresses them as labels, buttons or pictures. Labels and buttons
 * come in two forms that differ only in placement: Node anchors to fractions of the parent,
 * ColumnNode to the fixed-width column, and both then share AddLabel or MakeButton. Picture and
 * AddLabel work on a node the caller has already placed. The builder keeps nothing but the scene
 * reference, so calls depend on each other only through the parent they name.
 */
#include "game/ui/UiBuilder.h"

#include "engine/ui/RectTransform.h"

namespace game {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;

GameObject& UiBuilder::Node(const std::string& name, Transform& parent, Vec2 aMin, Vec2 aMax,
                            Vec2 oMin, Vec2 oMax) {
    GameObject& o = scene.CreateObject(name, &parent);
    auto& rt = o.AddComponent<engine::ui::RectTransform>();
    rt.Set(aMin, aMax, oMin, oMax);
    return o;
}

GameObject& UiBuilder::ColumnNode(const std::string& name, Transform& parent, Vec2 aMin,
                                  Vec2 aMax) {
    // Both x anchors sit on the parent's centre line, so the width comes from the offsets alone
    // and ignores the parent's width. Fractions 0.25 to 0.75 give offsets -270 to 270, a node 540
    // units wide. The column is centred on the screen only if the parent is.
    return Node(name, parent, {0.5f, aMin.y}, {0.5f, aMax.y}, {(aMin.x - 0.5f) * kColumnWidth, 0},
                {(aMax.x - 0.5f) * kColumnWidth, 0});
}

engine::ui::Text& UiBuilder::AddLabel(GameObject& node, const std::string& text, float size,
                                      Color color) {
    auto& t = node.AddComponent<engine::ui::Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    // No label may run past its box, whatever the window or the word.
    t.bestFit = true;
    return t;
}

engine::ui::Text& UiBuilder::Label(const std::string& name, Transform& parent,
                                   const std::string& text, float size, Vec2 aMin, Vec2 aMax,
                                   Color color) {
    return AddLabel(Node(name, parent, aMin, aMax), text, size, color);
}

engine::ui::Text& UiBuilder::ColumnLabel(const std::string& name, Transform& parent,
                                         const std::string& text, float size, Vec2 aMin, Vec2 aMax,
                                         Color color) {
    return AddLabel(ColumnNode(name, parent, aMin, aMax), text, size, color);
}

// Empty text creates no child, so the first child the caller adds is then child 0 instead of child
// 1.
engine::ui::Button& UiBuilder::MakeButton(GameObject& node, const std::string& text, Color fill,
                                          float textSize) {
    auto& img = node.AddComponent<engine::ui::Image>();
    img.color = fill;
    auto& b = node.AddComponent<engine::ui::Button>();
    b.targetGraphic = img;
    // Inset a little, so that the label never touches the button's edge.
    if (!text.empty())
        AddLabel(Node(node.name + " Text", node.transform(), {0, 0}, {1, 1}, {12, 6}, {-12, -6}),
                 text, textSize, Color::White());
    return b;
}

engine::ui::Button& UiBuilder::Button(const std::string& name, Transform& parent,
                                      const std::string& text, Vec2 aMin, Vec2 aMax, Color fill,
                                      float textSize) {
    return MakeButton(Node(name, parent, aMin, aMax), text, fill, textSize);
}

engine::ui::Button& UiBuilder::ColumnButton(const std::string& name, Transform& parent,
                                            const std::string& text, Vec2 aMin, Vec2 aMax,
                                            Color fill, float textSize) {
    return MakeButton(ColumnNode(name, parent, aMin, aMax), text, fill, textSize);
}

engine::ui::Image& UiBuilder::Picture(GameObject& node, const engine::ImagePtr& sprite,
                                      Color tint) {
    auto& img = node.AddComponent<engine::ui::Image>();
    img.sprite = sprite;
    img.color = tint;
    img.preserveAspect = true;
    // A picture laid over a button must let the press through to it.
    img.raycastTarget = false;
    return img;
}

}  // namespace game
