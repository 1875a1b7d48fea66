#include "game/ui/HintsBuilder.h"

#include <memory>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/EnemyCards.h"
#include "game/ui/HoldHint.h"
#include "game/ui/UiArt.h"

namespace game {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

constexpr float kHandSize = 300;
constexpr float kRingSize = 280;
// Where the hand presses: a fraction of the screen's height, on the board in every window.
constexpr float kHoldAt = 0.4f;
// Where the hand waits between presses, below and right of the touch.
constexpr Vec2 kHandAway{70, -110};

/// One press and hold, over and over: the hand comes in and presses, a ring grows under the
/// fingertip as the shape would while held, then the hand lets go.
engine::AnimatorControllerPtr HoldController() {
    using engine::Interpolation;
    auto clip = std::make_shared<engine::AnimationClip>("hold", 2.6f);
    clip->AddAnchoredPosition("Hand",
                              {{0.0f, kHandAway},
                               {0.35f, Vec2{0, 0}},
                               {1.8f, Vec2{0, 0}},
                               {2.2f, kHandAway},
                               {2.6f, kHandAway}},
                              Interpolation::smooth);
    clip->AddLocalScale("Hand",
                        {{0.3f, Vec3::One()},
                         {0.45f, Vec3::One() * 0.86f},
                         {1.8f, Vec3::One() * 0.86f},
                         {1.95f, Vec3::One()}},
                        Interpolation::smooth);
    clip->AddLocalScale("Hold Ring", {{0.4f, Vec3::One() * 0.12f}, {1.8f, Vec3::One()}});
    clip->AddColor("Hold Ring", {{0.0f, Color(1, 1, 1, 0)},
                                 {0.38f, Color(1, 1, 1, 0)},
                                 {0.46f, Color(1, 1, 1, 0.9f)},
                                 {1.8f, Color(1, 1, 1, 0.6f)},
                                 {2.0f, Color(1, 1, 1, 0)}});
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("hold", clip, /*loop=*/true);
    return c;
}

GameObject& BuildHoldHint(UiBuilder& ui, engine::Transform& canvas) {
    // Over the board's lower middle, leaving the middle of the picture in sight.
    GameObject& root = ui.Node("Hold Hint", canvas, {0.5f, kHoldAt}, {0.5f, kHoldAt});
    GameObject& ring = ui.Node("Hold Ring", root.transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
    ring.GetComponent<engine::ui::RectTransform>()->sizeDelta = {kRingSize, kRingSize};
    ui.Picture(ring, art::Ring(0.14f), Color(1, 1, 1, 0));
    GameObject& hand = ui.Node("Hand", root.transform(), {0.5f, 0.5f}, {0.5f, 0.5f});
    auto& handRect = *hand.GetComponent<engine::ui::RectTransform>();
    handRect.pivot = art::kFingertip;  // it presses, and scales, about its fingertip
    handRect.sizeDelta = {kHandSize, kHandSize};
    handRect.anchoredPosition = kHandAway;
    ui.Picture(hand, art::PointingHand());
    root.AddComponent<engine::Animator>(HoldController());
    root.AddComponent<HoldHint>();
    return root;
}

engine::ui::Button& BuildEnemyCards(UiBuilder& ui, engine::Transform& canvas) {
    GameObject& root = ui.Node("Enemy Cards", canvas, {0, 0}, {1, 1});
    // The whole screen takes the tap that dismisses a card, so it never reaches the field.
    // It starts hidden: a press in the level's first frame, before the cards know whether
    // they show, is the field's.
    GameObject& blocker = ui.Node("Enemy Card", root.transform(), {0, 0}, {1, 1});
    blocker.AddComponent<engine::ui::Image>().color = Color(0, 0, 0, 0.3f);
    auto& button = blocker.AddComponent<engine::ui::Button>();
    // Below the board, over the menu's own hint while it shows.
    GameObject& card = ui.ColumnNode("Card", blocker.transform(), {0.01f, 0.115f}, {0.99f, 0.225f});
    auto& cardImage = card.AddComponent<engine::ui::Image>();
    cardImage.color = Color(0.16f, 0.14f, 0.22f);  // opaque: over the menu's own hint
    cardImage.raycastTarget = false;
    engine::ui::Text& line = ui.AddLabel(
        ui.Node("Card Text", card.transform(), {0, 0}, {1, 1}, {28, 12}, {-28, -12}), "", 52);
    blocker.SetActive(false);
    auto& cards = root.AddComponent<EnemyCards>();
    cards.card = blocker;
    cards.label = line;
    engine::Ref<EnemyCards> target = cards;
    button.onClick.AddListener([target] {
        if (EnemyCards* c = target.get()) c->Dismiss();
    });
    return button;
}

}  // namespace

Hints BuildHints(UiBuilder& ui, engine::Transform& canvas) {
    Hints out;
    out.hold = &BuildHoldHint(ui, canvas);
    out.cards = &BuildEnemyCards(ui, canvas);
    return out;
}

}  // namespace game
