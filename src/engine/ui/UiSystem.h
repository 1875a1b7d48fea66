#pragma once

#include <vector>

#include "engine/scene/EngineSystem.h"
#include "engine/math/Math.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class Engine;

namespace ui {
class Canvas;
class Graphic;
class InputField;
class Selectable;
}  // namespace ui

/// Drives the UI of one engine's scene. BeginFrame (after the input backend has sampled the
/// frame): hit tests the pointer against the raycast-target graphics of every enabled canvas
/// (front to back: higher sort order first, later siblings before earlier ones, children
/// before parents), presses, drags and clicks widgets, and feeds typed text to the focused
/// input field. Widget callbacks run there, each through SafeCall. Render: rebuilds
/// CurrentUiDrawList() (cleared first) with the quads of every enabled canvas, back to front.
/// Inactive objects (and everything below them) draw nothing and take no pointer.
/// Add it before other systems that append to the overlay in their own Render.
/// Cost: one walk over the UI objects per BeginFrame and per Render. Main thread only.
class UiSystem final : public EngineSystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    /// The UI system constructed last that is still alive, or nullptr.
    static UiSystem* current();
    /// current()->pointerOverUi(); false without a UI system.
    static bool IsPointerOverUi();
    /// current() has an input field with the keyboard focus (game shortcuts should wait).
    static bool HasKeyboardFocus();

    /// This frame the pointer is over a raycast-target graphic, or the press in progress
    /// (including its release frame) began on one: game code should leave it alone.
    bool pointerOverUi() const { return pointerOverUi_; }
    /// The input field with the keyboard focus, or nullptr.
    ui::InputField* focusedField() const;
    /// The topmost raycast-target graphic at `pixel` (origin bottom-left), or nullptr.
    /// Cost: a walk over the UI objects.
    ui::Graphic* Raycast(Vec2 pixel) const;
    /// Builds the overlay of the scene's enabled canvases into `out` (cleared first).
    void BuildDrawList(UiDrawList& out) const;

    void BeginFrame() override;
    void Render() override;
    void BeforeSceneUnload() override;

private:
    struct Hit {
        ui::Graphic* graphic;
        ScreenRect rect;
    };
    std::vector<ui::Canvas*> RootCanvases() const;
    std::vector<Hit> CollectHits() const;
    static const Hit* TopAt(const std::vector<Hit>& hits, Vec2 p);
    static ui::Selectable* HandlerOf(const ui::Graphic& g);
    void ReleaseFocus(bool submit);

    Engine& engine_;
    UiSystem* previous_ = nullptr;
    Ref<ui::Selectable> pressed_;
    Ref<ui::InputField> focused_;
    bool pressOnUi_ = false;
    bool pointerOverUi_ = false;
};

}  // namespace engine
