#pragma once

#include <string>

#include "engine/image/Color.h"
#include "engine/math/Math.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

/// Width of the column the screens lay their content out in, in canvas reference units: the
/// reference width. The canvas always holds the whole 1080 × 1920 reference area (it grows
/// sideways in a landscape window), so the column is the full width of a portrait screen and
/// the middle of a landscape one, where the board is.
inline constexpr float kColumnWidth = 1080;

/// Small builder for the UI tree. Anchors are fractions of the parent rectangle; the Column
/// variants take horizontal fractions of the centred column instead, for the content of a
/// full-screen root.
struct UiBuilder {
    engine::Scene& scene;

    engine::GameObject& Node(const std::string& name, engine::Transform& parent, engine::Vec2 aMin,
                             engine::Vec2 aMax, engine::Vec2 oMin = {}, engine::Vec2 oMax = {});
    /// A node spanning fractions `aMin.x`..`aMax.x` of the column and `aMin.y`..`aMax.y` of
    /// the parent's height.
    engine::GameObject& ColumnNode(const std::string& name, engine::Transform& parent,
                                   engine::Vec2 aMin, engine::Vec2 aMax);
    engine::ui::Text& Label(const std::string& name, engine::Transform& parent,
                            const std::string& text, float size, engine::Vec2 aMin,
                            engine::Vec2 aMax, engine::Color color = engine::Color::White());
    engine::ui::Text& ColumnLabel(const std::string& name, engine::Transform& parent,
                                  const std::string& text, float size, engine::Vec2 aMin,
                                  engine::Vec2 aMax, engine::Color color = engine::Color::White());
    engine::ui::Button& Button(const std::string& name, engine::Transform& parent,
                               const std::string& text, engine::Vec2 aMin, engine::Vec2 aMax,
                               engine::Color fill, float textSize = 64);
    engine::ui::Button& ColumnButton(const std::string& name, engine::Transform& parent,
                                     const std::string& text, engine::Vec2 aMin, engine::Vec2 aMax,
                                     engine::Color fill, float textSize = 64);
    /// A label filling `node`, shrinking to fit it.
    engine::ui::Text& AddLabel(engine::GameObject& node, const std::string& text, float size,
                               engine::Color color = engine::Color::White());
    /// A picture filling its node, taking no presses.
    engine::ui::Image& Picture(engine::GameObject& node, const engine::ImagePtr& sprite,
                               engine::Color tint = engine::Color::White());

private:
    /// Makes `node` a button: a coloured image and, with `text`, a label filling it (child 0).
    engine::ui::Button& MakeButton(engine::GameObject& node, const std::string& text,
                                   engine::Color fill, float textSize);
};

}  // namespace game
