/*
 * Runs the UI's two jobs for a frame: BeginFrame routes pointer and keys to widgets, and Render
 * rebuilds the overlay's quads. Both go through RootCanvases and Walk, so hit testing and drawing
 * share one layout and one order, and the last hit is the topmost graphic. A press is remembered
 * in pressed_ until its release, and the field being edited in focused_. Widget callbacks can
 * change the UI midway, so these are held as Refs and looked up again after such calls.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"

namespace engine {
namespace {

UiSystem* currentUi = nullptr;

/// Depth-first walk of an active UI subtree: `visit(object, node)` before the children,
/// `after(object, node)` after them. The canvas object covers the whole canvas.
template <class Visit, class After>
void Walk(const Transform& t, const ui::UiNode& parent, bool isCanvasObject, Visit& visit,
          After& after) {
    GameObject& o = t.gameObject();
    // Leaving before visit also skips after, so the two calls stay paired and a hidden object
    // hides its whole subtree.
    if (!o.activeSelf() || o.destroyQueued()) return;
    // An object without a RectTransform hands its parent's node to its children unchanged.
    ui::UiNode node = parent;
    if (!isCanvasObject)
        if (auto* rt = o.GetComponent<ui::RectTransform>()) node = rt->Layout(parent);
    visit(o, node);
    for (int i = 0; i < t.childCount(); ++i) Walk(t.GetChild(i), node, false, visit, after);
    after(o, node);
}

ui::UiNode CanvasNode(const ui::Canvas& c) {
    Vec2 size = c.size();
    return {{0, 0, size.x, size.y}, {}};
}

}  // namespace

// Instances form a stack through previous_: the newest is current, and destroying it brings back
// the one before. This expects destruction in reverse order of construction.
UiSystem::UiSystem(Engine& engine) : engine_(engine), previous_(currentUi) {
    currentUi = this;
}

UiSystem::~UiSystem() {
    if (currentUi == this) currentUi = previous_;
}

UiSystem* UiSystem::current() {
    return currentUi;
}

bool UiSystem::IsPointerOverUi() {
    return currentUi != nullptr && currentUi->pointerOverUi();
}

bool UiSystem::HasKeyboardFocus() {
    return currentUi != nullptr && currentUi->focusedField() != nullptr;
}

ui::InputField* UiSystem::focusedField() const {
    ui::InputField* f = focused_.get();
    // The field may have ended its own edit while focused_ still refers to it, so both are
    // checked.
    return f != nullptr && f->isFocused() ? f : nullptr;
}

std::vector<ui::Canvas*> UiSystem::RootCanvases() const {
    std::vector<ui::Canvas*> roots;
    Scene* scene = &engine_.scene();
    for (ui::Canvas* c : ui::Canvas::Enabled()) {
        GameObject& o = c->gameObject();
        if (&o.scene() != scene || !o.activeInHierarchy() || o.destroyQueued()) continue;
        bool nested = false;
        // Any ancestor with a Canvas, even a disabled one, makes this canvas nested; the walk from
        // the outermost one covers it.
        for (Transform* p = o.transform().parent(); p != nullptr && !nested; p = p->parent())
            nested = p->gameObject().GetComponent<ui::Canvas>() != nullptr;
        if (!nested) roots.push_back(c);
    }
    // Stable, so canvases with equal sortOrder keep their order from Enabled() and do not swap
    // between frames.
    std::stable_sort(roots.begin(), roots.end(), [](const ui::Canvas* a, const ui::Canvas* b) {
        return a->sortOrder < b->sortOrder;
    });
    return roots;
}

// Lists raycast targets in drawing order, back to front, with their rectangles scaled from canvas
// units to pixels. Alpha plays no part, so an invisible target still catches the pointer.
std::vector<UiSystem::Hit> UiSystem::CollectHits() const {
    std::vector<Hit> hits;
    for (ui::Canvas* c : RootCanvases()) {
        float scale = c->scaleFactor();
        auto visit = [&](GameObject& o, const ui::UiNode& node) {
            for (ui::Graphic* g : o.GetComponents<ui::Graphic>()) {
                if (!g->enabled() || !g->raycastTarget) continue;
                ui::Rect r = node.CanvasRect();
                hits.push_back({g, {r.x * scale, r.y * scale, r.width * scale, r.height * scale}});
            }
        };
        auto after = [](GameObject&, const ui::UiNode&) {};
        Walk(c->transform(), CanvasNode(*c), true, visit, after);
    }
    return hits;
}

// The result points into `hits` and is valid only as long as that vector.
const UiSystem::Hit* UiSystem::TopAt(const std::vector<Hit>& hits, Vec2 p) {
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (it->rect.Contains(p.x, p.y)) return &*it;
    return nullptr;
}

// Climbs from the graphic to the first enabled Selectable, stopping after the nearest canvas
// object. Interactability is left to the caller, so a disabled button absorbs the press instead of
// passing it to a widget further up.
ui::Selectable* UiSystem::HandlerOf(const ui::Graphic& g) {
    for (Transform* t = &g.transform(); t != nullptr; t = t->parent()) {
        GameObject& o = t->gameObject();
        for (ui::Selectable* s : o.GetComponents<ui::Selectable>())
            if (s->enabled()) return s;
        if (o.GetComponent<ui::Canvas>() != nullptr) break;
    }
    return nullptr;
}

ui::Graphic* UiSystem::Raycast(Vec2 pixel) const {
    auto hits = CollectHits();
    const Hit* top = TopAt(hits, pixel);
    return top != nullptr ? top->graphic : nullptr;
}

void UiSystem::ReleaseFocus(bool submit) {
    Ref<ui::InputField> field = focused_;
    // Cleared before Blur, so code that Blur runs already finds no focused field.
    focused_.reset();
    if (ui::InputField* f = field.get()) f->Blur(submit, false);
}

void UiSystem::BeginFrame() {
    // A focused field that was switched off loses the focus quietly.
    if (ui::InputField* f = focused_.get();
        f != nullptr && (!f->isActiveAndEnabled() || !f->isFocused())) {
        f->Blur(false, false);
        focused_.reset();
    } else if (f == nullptr) {
        focused_.reset();
    }

    const Vec2 p = Input::mousePosition();
    const bool down = Input::GetMouseButtonDown(0);
    const bool up = Input::GetMouseButtonUp(0);
    const bool held = Input::GetMouseButton(0);

    auto hits = CollectHits();
    const Hit* top = TopAt(hits, p);
    bool over = top != nullptr;

    auto rectOf = [](const ui::Selectable& s) {
        auto* rt = s.gameObject().GetComponent<ui::RectTransform>();
        return rt != nullptr ? rt->ScreenRect() : ScreenRect{};
    };

    if (down) {
        // A press that went missing its release (focus lost) ends here without a click.
        if (auto* old = pressed_.get()) old->pressed_ = false;
        pressed_.reset();
        pressOnUi_ = top != nullptr;
        // Resolved before ReleaseFocus, whose submit may change the UI; the Ref is therefore read
        // again below instead of keeping a raw pointer.
        Ref<ui::Selectable> target = top != nullptr ? HandlerOf(*top->graphic) : nullptr;
        // Pressing anywhere but the focused field ends its edit (and submits it).
        if (focused_ && focused_.get() != target.get()) ReleaseFocus(true);
        if (ui::Selectable* s = target.get(); s != nullptr && s->IsInteractable()) {
            pressed_ = target;
            // Set before OnPointerDown so that the widget's own handler already sees itself
            // pressed.
            s->pressed_ = true;
            if (auto* field = dynamic_cast<ui::InputField*>(s)) {
                focused_ = Ref<ui::InputField>(field);
                field->Focus();
            }
            s->OnPointerDown(p, rectOf(*s));
        }
    } else if (held && !up) {
        if (ui::Selectable* s = pressed_.get(); s != nullptr && s->IsInteractable())
            s->OnPointerDrag(p, rectOf(*s));
    }

    // Not an else branch: a press and release within one frame passes through both blocks and
    // still clicks. When the button is simply no longer held, the press ends without a click.
    if (up || (!held && !down)) {
        if (auto s = pressed_.lock()) {
            s->pressed_ = false;
            // Cleared before OnPointerClick, so a click handler that unloads the scene finds no
            // press in progress.
            pressed_.reset();
            if (up) {
                // Callbacks of the press may have changed the UI: look again.
                auto now = CollectHits();
                const Hit* release = TopAt(now, p);
                // Handlers are compared, not graphics, so pressing a button's background and
                // releasing over its label counts as a click.
                bool inside = release != nullptr && HandlerOf(*release->graphic) == s.get();
                if (inside && s->IsInteractable()) s->OnPointerClick();
            }
        }
    }
    // A press that began on the UI keeps this true while dragged off it. pressOnUi_ is cleared
    // only afterwards, so the release frame still counts as over the UI.
    pointerOverUi_ = over || pressOnUi_;
    if (up || !held) pressOnUi_ = false;

    // Keys come after the pointer, so a field focused by this frame's press also receives this
    // frame's typing.
    if (ui::InputField* f = focused_.get()) {
        bool ended = f->HandleKeys(Input::inputString(), Input::GetKeyDown(Key::backspace),
                                   Input::GetKeyDown(Key::enter), Input::GetKeyDown(Key::escape));
        if (ended) focused_.reset();
    }
}

void UiSystem::BuildDrawList(UiDrawList& out) const {
    out.Clear();
    for (ui::Canvas* c : RootCanvases()) {
        ui::UiDrawContext ctx{c->scaleFactor()};
        // Where each open canvas group's quads begin, innermost last.
        std::vector<std::pair<const ui::CanvasGroup*, std::size_t>> groups;
        auto visit = [&](GameObject& o, const ui::UiNode& node) {
            for (ui::Selectable* s : o.GetComponents<ui::Selectable>()) {
                // Children are laid out after this visit, so a fill below the slider is placed at
                // its current value in the same frame.
                if (auto* slider = dynamic_cast<ui::Slider*>(s)) slider->UpdateVisuals();
                s->ApplyTint();
            }
            // Opened before this object's graphics are added, so the group fades them as well as
            // those of its children.
            if (const auto* g = o.GetComponent<ui::CanvasGroup>(); g != nullptr && g->enabled())
                groups.emplace_back(g, out.quads.size());
            for (ui::Graphic* g : o.GetComponents<ui::Graphic>())
                if (g->enabled()) g->Populate(ctx, node, out);
        };
        auto after = [&](GameObject& o, const ui::UiNode&) {
            // Carets are added after the children, which puts them over the field's text, and
            // before the group closes, so they fade with it.
            for (ui::InputField* f : o.GetComponents<ui::InputField>())
                if (f->enabled()) f->PopulateCaret(ctx, out);
            // Only the object that opened the innermost group closes it.
            if (groups.empty() || &groups.back().first->gameObject() != &o) return;
            const float alpha = std::clamp(groups.back().first->alpha, 0.0f, 1.0f);
            // Nested groups multiply: an inner alpha of 0.5 within an outer 0.5 leaves a quad at
            // 0.25 of its own alpha.
            for (std::size_t i = groups.back().second; i < out.quads.size(); ++i)
                out.quads[i].color.a *= alpha;
            groups.pop_back();
        };
        Walk(c->transform(), CanvasNode(*c), true, visit, after);
    }
}

void UiSystem::Render() {
    BuildDrawList(CurrentUiDrawList());
}

void UiSystem::BeforeSceneUnload() {
    // The flag is cleared through the widget before the Ref is dropped, so one that outlives the
    // scene does not stay pressed.
    if (auto* s = pressed_.get()) s->pressed_ = false;
    pressed_.reset();
    if (ui::InputField* f = focused_.get()) f->Blur(false, false);
    focused_.reset();
    pressOnUi_ = false;
    pointerOverUi_ = false;
}

}  // namespace engine
