/*
 * Builds the game's user interface as a tree of objects under one canvas and hands it to the game
 * logic. BuildScreens runs one builder after another, and each records in a shared Screens value
 * the pointers that later steps need. WireScreens copies those entries into UserInterface, along
 * with the board's objects and a set of colours and gradients per theme, and ConnectScreenButtons
 * ties the clicks to its methods. BuildScreens has to come first, since the other two dereference
 * what it filled in. The developer controls exist only in developer mode, so both test for null
 * before touching them.
 */
#include "game/ui/ScreensBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/anim/AnimatorController.h"
#include "engine/i18n/Translate.h"
#include "engine/image/Image.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "game/core/DevMode.h"
#include "game/core/GameManager.h"
#include "game/effects/FadeIn.h"
#include "game/effects/LossMoment.h"
#include "game/scene/Decor.h"
#include "game/ui/HintsBuilder.h"
#include "game/ui/HudReadout.h"
#include "game/ui/PauseScreenBuilder.h"
#include "game/ui/PraiseLabel.h"
#include "game/ui/Themes.h"
#include "game/ui/UiArt.h"
#include "game/ui/UiBuilder.h"

namespace game {
namespace {

using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Scene;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;

// Text on the light backdrops.
constexpr Color kDark{0.16f, 0.14f, 0.22f};
// A star of an enemy still in the field: grey and see-through; a beaten one: gold.
constexpr Color kStarWaiting{0.55f, 0.55f, 0.62f, 0.7f};
constexpr Color kStarDone{1.0f, 0.8f, 0.2f, 1.0f};
// A setting that is off: the button greys out under its struck-through icon.
constexpr Color kOffCover{0.42f, 0.42f, 0.46f, 1.0f};

// One pixel wide, as the colour changes only with height; whoever shows it stretches it sideways.
// The 64 rows are blended between the two colours.
engine::ImagePtr VerticalGradient(Color32 top, Color32 bottom) {
    auto img = std::make_shared<engine::Image>(1, 64);
    for (int y = 0; y < 64; ++y) {
        // Dividing by 63, the last row's index, makes both ends exact: row 0 gives t = 0 and the
        // pure bottom colour, row 63 gives t = 1 and the pure top colour, and row 21 lies a third
        // of the way up.
        float t = static_cast<float>(y) / 63.0f;  // row 0 is the bottom
        Color c = Color::Lerp(bottom.ToColor(), top.ToColor(), t);
        img->Set(0, y, Color32::FromColor(c));
    }
    return img;
}

// The star swells from its normal size to 1.6 at 0.2 s, then settles at 1.2 by 0.5 s, so a beaten
// star stays larger than a waiting one. The colour is already gold at the peak. No transition
// leads out of "done", so the trigger is a one-way step within this controller.
engine::AnimatorControllerPtr StarController() {
    auto clip = std::make_shared<engine::AnimationClip>("done", 0.5f);
    clip->AddLocalScale(
        "", {{0.0f, Vec3::One()}, {0.2f, Vec3::One() * 1.6f}, {0.5f, Vec3::One() * 1.2f}},
        engine::Interpolation::smooth);
    // A waiting star is dim; a beaten enemy's star lights up in gold.
    clip->AddColor("", {{0.0f, kStarWaiting}, {0.2f, kStarDone}});
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("idle");
    c->AddState("done", clip);
    c->AddAnyStateTransition("done", engine::AnimatorCondition::Trigger("done"));
    return c;
}

// Opens and closes the child called "Panel" of the object that carries the animator, following the
// bool "open". The clips find the panel by that name, so renaming the node in BuildMenu would cut
// them off from it.
engine::AnimatorControllerPtr SettingsController() {
    auto open = std::make_shared<engine::AnimationClip>("open", 0.2f);
    // The panel is switched on at time 0, in the same clip that unfolds it from a fifth of its
    // height to full height over 0.2 s; without this key the growth would run on a hidden object.
    open->AddActive("Panel", {{0.0f, true}});
    open->AddLocalScale("Panel", {{0.0f, Vec3{1, 0.2f, 1}}, {0.2f, Vec3::One()}},
                        engine::Interpolation::smooth);
    // Closing has no motion of its own: this very short clip exists for its single key, which
    // switches the panel off.
    auto closed = std::make_shared<engine::AnimationClip>("closed", 0.01f);
    closed->AddActive("Panel", {{0.0f, false}});
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("closed", closed);
    c->AddState("open", open);
    c->AddTransition("closed", "open", engine::AnimatorCondition::Bool("open", true));
    c->AddTransition("open", "closed", engine::AnimatorCondition::Bool("open", false));
    return c;
}

/// A settings button that shows its setting as an icon: child 0 the icon of the setting on,
/// child 1 the off indicator, a grey cover with the struck-through icon, shown while it is
/// off.
engine::ui::Button& SettingButton(UiBuilder& ui, const std::string& name, Transform& parent,
                                  Vec2 aMin, Vec2 aMax, Color fill, const engine::ImagePtr& on,
                                  const engine::ImagePtr& off) {
    auto& button = ui.Button(name, parent, "", aMin, aMax, fill);
    Transform& b = button.transform();
    ui.Picture(ui.Node(name + " Icon", b, {0, 0}, {1, 1}, {0, 10}, {0, -10}), on);
    // Has to be added after the icon: that puts it at child 1, where the off indicator is
    // expected, and draws it over the icon. Its own struck-through icon is a child, so showing or
    // hiding the cover takes both along.
    GameObject& cover = ui.Node("Off", b, {0, 0}, {1, 1});
    auto& coverImage = cover.AddComponent<engine::ui::Image>();
    coverImage.color = kOffCover;
    coverImage.raycastTarget = false;  // presses go to the button under it
    ui.Picture(ui.Node("Off Icon", cover.transform(), {0, 0}, {1, 1}, {0, 10}, {0, -10}), off);
    return button;
}

// The strips cover the top 14% and the bottom 10% of the canvas. They get no picture here, as
// WireScreens makes one per theme. Neither is a raycast target, so a press on them is not caught
// by mere decoration.
void BuildGradients(UiBuilder& ui, Transform& canvas, Screens& out) {
    GameObject& topGrad = ui.Node("Top Gradient", canvas, {0, 0.86f}, {1, 1});
    out.topGradient = &topGrad.AddComponent<engine::ui::Image>();
    out.topGradient->raycastTarget = false;
    GameObject& bottomGrad = ui.Node("Bottom Gradient", canvas, {0, 0}, {1, 0.1f});
    out.bottomGradient = &bottomGrad.AddComponent<engine::ui::Image>();
    out.bottomGradient->raycastTarget = false;
}

// The screens keep their text in the column above the board (from 0.78 of the height up)
// and below it (up to 0.23), where the board never reaches: it takes the middle half of the
// height in every window, a little more while the finish camera is closer.

void BuildMenu(UiBuilder& ui, Transform& canvas, Screens& out) {
    GameObject& menu = ui.Node("Menu", canvas, {0, 0}, {1, 1});
    Transform& root = menu.transform();
    ui.ColumnLabel("Level Caption", root, engine::Tr("LEVEL"), 56, {0, 0.935f}, {1, 0.97f}, kDark);
    out.levelText = &ui.ColumnLabel("Level Text", root, "1", 130, {0, 0.86f}, {1, 0.935f}, kDark);
    out.levelTextMenu =
        &ui.ColumnLabel("Level Number", root, "1", 44, {0.62f, 0.015f}, {0.96f, 0.085f}, kDark);
    auto& hint = ui.ColumnLabel("Hint", root, engine::Tr("PRESS AND HOLD TO FILL"), 64,
                                {0.04f, 0.14f}, {0.96f, 0.2f}, kDark);
    AddPulse(hint.gameObject(), 0.04f, 1.6f);

    // Settings live in the lowest tenth, where touches never start the game.
    auto& settingsButton =
        ui.ColumnButton("Settings", root, engine::Tr("SETTINGS"), {0.04f, 0.015f}, {0.34f, 0.085f},
                        Color(0.16f, 0.14f, 0.22f, 0.85f), 44);
    // The anchors are fractions of the settings button, so the panel lies outside it, to the
    // right. The button spans 0.04 to 0.34 of the column, a width of 0.3, which puts the panel
    // from 0.04 + 1.1 × 0.3 = 0.37 to 0.04 + 2.9 × 0.3 = 0.91.
    GameObject& panel = ui.Node("Panel", settingsButton.transform(), {1.1f, 0}, {2.9f, 1});
    // These halves hold only until BuildPauseScreen adds the music button and spreads all three
    // evenly: with gaps of 0.04 each becomes (1 - 0.08) / 3, about 0.307 wide. That step finds the
    // panel as this button's parent, so the button must stay a direct child of it.
    out.soundButton =
        &SettingButton(ui, "Sound", panel.transform(), {0, 0}, {0.48f, 1}, Color(0.2f, 0.6f, 0.9f),
                       art::SpeakerIcon(true), art::SpeakerIcon(false));
    out.vibrationButton =
        &SettingButton(ui, "Vibration", panel.transform(), {0.52f, 0}, {1, 1},
                       Color(0.95f, 0.55f, 0.2f), art::PhoneIcon(true), art::PhoneIcon(false));
    panel.SetActive(false);
    out.settingsAnimator =
        &settingsButton.gameObject().AddComponent<engine::Animator>(SettingsController());

    out.menu = &menu;
    out.settingsButton = &settingsButton;
}

/// Star groups: group k + 1 shows one star per enemy slot of a level with k slots, each star
/// right under the tick on the bar where a release removes its enemy.
void BuildTargetStars(UiBuilder& ui, Transform& game, Screens& out) {
    // Spans 0.1 to 0.8 of the column, the same as the progress bar, so one threshold fraction
    // means the same horizontal place on both. Change the two ranges together, or the stars drift
    // away from their ticks.
    GameObject& targets = ui.ColumnNode("Target Enemies", game, {0.1f, 0.82f}, {0.8f, 0.87f});
    auto starImage = art::Star();
    auto starController = StarController();
    for (int group = 0; group <= 5; ++group) {
        GameObject& g =
            ui.Node("Stars " + std::to_string(group), targets.transform(), {0, 0}, {1, 1});
        AddBob(g, 6.0f, 2.4f);
        // Groups 0 and 1 both ask for zero slots, and group 5 asks for four. The clamp keeps group
        // 0 from asking for -1.
        const int count = std::max(0, group - 1);
        const std::span<const float> at = GameManager::RemovalThresholds(count);
        for (std::size_t k = 0; k < at.size(); ++k) {
            GameObject& star =
                ui.Node("Star " + std::to_string(k), g.transform(), {at[k], 0.5f}, {at[k], 0.5f});
            // Both anchors are the same point, so sizeDelta is the star's whole size, 96 by 96
            // units, and doesn't grow with the bar.
            star.GetComponent<engine::ui::RectTransform>()->sizeDelta = {96, 96};
            ui.Picture(star, starImage, kStarWaiting);
            star.AddComponent<engine::Animator>(starController);
        }
        // Every group starts hidden; whoever shows the display has to switch on the one that fits
        // the level.
        g.SetActive(false);
    }
    out.targetEnemies = &targets;
}

void BuildGameHud(UiBuilder& ui, Transform& canvas, Screens& out) {
    GameObject& game = ui.Node("Game", canvas, {0, 0}, {1, 1});
    Transform& root = game.transform();
    // The top-left corner stays free for a pause button.
    out.levelLabel =
        &ui.ColumnLabel("Level Label", root, engine::Substitute(engine::Tr("LEVEL {0}"), {"1"}), 48,
                        {0.25f, 0.948f}, {0.75f, 0.985f}, kDark);
    GameObject& sliderObj = ui.ColumnNode("Progress", root, {0.1f, 0.895f}, {0.8f, 0.925f});
    sliderObj.AddComponent<engine::ui::Image>().color = Color(1, 1, 1, 0.7f);
    GameObject& fill = ui.Node("Fill", sliderObj.transform(), {0, 0}, {1, 1});
    fill.AddComponent<engine::ui::Image>().color = Color(0.3f, 0.8f, 0.45f);
    auto& slider = sliderObj.AddComponent<engine::ui::Slider>();
    slider.fillRect = *fill.GetComponent<engine::ui::RectTransform>();
    // The slider only displays progress; the player can't drag it.
    slider.interactable = false;
    out.fillText =
        &ui.ColumnLabel("Fill Amount", root, "0%", 56, {0.82f, 0.88f}, {0.98f, 0.94f}, kDark);
    // The text starts just right of the bar, so aligning it left keeps the number beside the bar's
    // end as it grows from one digit to three.
    out.fillText->alignment = engine::ui::TextAnchor::middleLeft;
    out.tapToFill = &ui.ColumnLabel("Tap To Fill", root, engine::Tr("TAP TO FILL!"), 80,
                                    {0.04f, 0.14f}, {0.96f, 0.2f}, kDark);
    out.tapToFill->gameObject().SetActive(false);
    AddPulse(out.tapToFill->gameObject(), 0.08f, 0.8f);
    // Ticks across the bar. The pins' anchors span their width along the bar: the screens
    // component keeps that width when it moves each pin onto its enemy threshold (the
    // three-enemy ones here).
    constexpr float kPinSpan = 0.016f;
    // The threshold is the pin's left edge: one at 0.5 would cover 0.5 to 0.516 of the bar. The
    // offsets make it stick out 16 units above and below the bar.
    for (int i = 0; i < 3; ++i) {
        const float at = GameManager::RemovalThresholds(3)[static_cast<std::size_t>(i)];
        GameObject& pin = ui.Node("Pin " + std::to_string(i + 1), sliderObj.transform(), {at, 0},
                                  {at + kPinSpan, 1}, {0, -16}, {0, 16});
        pin.AddComponent<engine::ui::Image>().color = kDark;
        out.pins[static_cast<std::size_t>(i)] = pin.GetComponent<engine::ui::RectTransform>();
    }
    BuildTargetStars(ui, root, out);
    auto& readout = game.AddComponent<HudReadout>();
    readout.fillLabel = *out.fillText;
    readout.levelLabel = *out.levelLabel;
    out.game = &game;
    out.progress = &sliderObj;
}

void BuildDoneScreen(UiBuilder& ui, Transform& canvas, Screens& out) {
    GameObject& done = ui.Node("Done", canvas, {0, 0}, {1, 1});
    constexpr Vec2 kPraiseMin{0.04f, 0.82f}, kPraiseMax{0.96f, 0.92f};
    // Made before the praise text so that it is drawn beneath it. Both use the same anchors and
    // font size, and the small shift right and down below is what lets its edge show.
    auto& shadow = ui.ColumnLabel("Praise Shadow", done.transform(), "", 130, kPraiseMin,
                                  kPraiseMax, Color(1, 1, 1, 0.85f));
    shadow.transform().SetLocalPosition({5, -5, 0});
    // "WELL DONE!" is only a starting text: PraiseLabel replaces it each time the screen is
    // enabled, and it stays if there is no UserInterface by then.
    auto& praise = ui.ColumnLabel("Praise", done.transform(), engine::Tr("WELL DONE!"), 130,
                                  kPraiseMin, kPraiseMax, kDark)
                       .gameObject()
                       .AddComponent<PraiseLabel>();
    praise.shadow = shadow;
    out.nextButton = &ui.ColumnButton("Next", done.transform(), engine::Tr("NEXT"), {0.25f, 0.1f},
                                      {0.75f, 0.18f}, Color(0.3f, 0.75f, 0.4f), 84);
    out.done = &done;
}

void BuildFailScreen(UiBuilder& ui, Transform& canvas, Screens& out) {
    GameObject& fail = ui.Node("Fail", canvas, {0, 0}, {1, 1});
    fail.AddComponent<engine::ui::Image>().color = Color(0, 0, 0, 0.45f);
    // The dimmed field and the offer come in over the frozen moment of the loss, not on it.
    fail.AddComponent<FadeIn>(LossMoment::kHitStopSeconds, 0.35f);
    ui.ColumnLabel("Fail Title", fail.transform(), engine::Tr("OUCH!"), 150, {0.04f, 0.82f},
                   {0.96f, 0.93f});
    out.continueButton =
        &ui.ColumnButton("Continue", fail.transform(), engine::Tr("CONTINUE (AD)"), {0.15f, 0.13f},
                         {0.85f, 0.215f}, Color(0.95f, 0.55f, 0.2f), 72);
    out.noThanksButton = &ui.ColumnButton("No Thanks", fail.transform(), engine::Tr("NO THANKS"),
                                          {0.3f, 0.03f}, {0.7f, 0.095f}, Color(1, 1, 1, 0.25f), 56);
    // Starts hidden while the continue offer is visible; WireScreens passes this object on as
    // `noThanks`, so that UserInterface can reach it.
    out.noThanksButton->gameObject().SetActive(false);
    out.fail = &fail;
}

/// Over the heads-up display's place at the top, clear of the board; only for developers.
void BuildDeveloperPanel(UiBuilder& ui, Transform& canvas, Screens& out) {
    GameObject& debugPanel =
        ui.ColumnNode("Developer Panel", canvas, {0.04f, 0.785f}, {0.96f, 0.955f});
    Transform& panel = debugPanel.transform();
    // Opaque: it lies over the level number and the display.
    debugPanel.AddComponent<engine::ui::Image>().color = Color(0.1f, 0.1f, 0.14f);
    ui.Label("Developer Title", panel, engine::Tr("DEVELOPER"), 40, {0, 0.84f}, {1, 0.98f});
    ui.Label("Level Field Caption", panel, engine::Tr("LEVEL COUNTED FROM 0 (0 IS LEVEL 1)"), 30,
             {0.04f, 0.69f}, {0.96f, 0.82f});
    GameObject& fieldObj = ui.Node("Level Field", panel, {0.04f, 0.43f}, {0.6f, 0.67f});
    fieldObj.AddComponent<engine::ui::Image>().color = Color(1, 1, 1, 0.15f);
    auto& fieldText = ui.Label("Level Field Text", fieldObj.transform(), "", 48, {0, 0}, {1, 1});
    auto& inputField = fieldObj.AddComponent<engine::ui::InputField>();
    inputField.textComponent = fieldText;
    inputField.contentType = engine::ui::InputContentType::integerNumber;
    // Six characters allow at most 999999, which fits easily in a 32-bit int.
    inputField.characterLimit = 6;
    out.setLevelButton = &ui.Button("Set Level", panel, engine::Tr("SET"), {0.64f, 0.43f},
                                    {0.96f, 0.67f}, Color(0.3f, 0.6f, 0.9f), 44);
    out.levelMessage = &ui.Label("Level Message", panel, "", 28, {0.04f, 0.3f}, {0.96f, 0.41f});
    out.enemiesOnButton = &ui.Button("Enemies On", panel, engine::Tr("ENEMIES ON"), {0.04f, 0.04f},
                                     {0.48f, 0.27f}, Color(0.3f, 0.7f, 0.4f), 36);
    out.enemiesOffButton = &ui.Button("Enemies Off", panel, engine::Tr("ENEMIES OFF"),
                                      {0.52f, 0.04f}, {0.96f, 0.27f}, Color(0.8f, 0.3f, 0.3f), 36);
    out.developerPanel = &debugPanel;
    out.levelFieldText = &fieldText;
}

}  // namespace

// The order of the calls matters, because later siblings are drawn over earlier ones: gradients
// lie at the bottom and the pause screen on top. On return the menu is the one main screen left
// active; the display, done and fail screens are built in full and then hidden.
Screens BuildScreens(Scene& scene) {
    GameObject& canvasObj = scene.CreateObject("Canvas");
    // The whole reference area always fits: a landscape window widens the canvas instead
    // of squeezing the screens' heights.
    canvasObj.AddComponent<engine::ui::Canvas>().scaleMode = engine::ui::Canvas::ScaleMode::expand;
    canvasObj.AddComponent<engine::ui::RectTransform>().Stretch();
    Transform& canvas = canvasObj.transform();
    UiBuilder ui{scene};

    Screens out;
    BuildGradients(ui, canvas, out);
    BuildMenu(ui, canvas, out);
    BuildGameHud(ui, canvas, out);
    BuildDoneScreen(ui, canvas, out);
    BuildFailScreen(ui, canvas, out);
    const Hints hints = BuildHints(ui, canvas);
    out.holdHint = hints.hold;
    out.enemyCards = hints.cards;
    out.game->SetActive(false);
    out.done->SetActive(false);
    out.fail->SetActive(false);
    // A player never meets the developer controls: without developer mode they are not built.
    if (DevMode::enabled()) {
        BuildDeveloperPanel(ui, canvas, out);
        out.developerPanel->SetActive(false);
        // In the screen's top-right corner, not the column's: clear of the display.
        out.developerButton = &ui.Button("Developer", canvas, engine::Tr("DEV"), {1, 1}, {1, 1},
                                         Color(0, 0, 0, 0.12f), 32);
        // The button was created with both anchors in the corner, so these offsets alone give it
        // its size: 150 - 10 = 140 wide and 82 - 10 = 72 high, ending 10 units from both edges.
        out.developerButton->gameObject().GetComponent<engine::ui::RectTransform>()->Set(
            {1, 1}, {1, 1}, {-150, -82}, {-10, -10});
    }
    // Needs `out.game` for the pause button and `out.soundButton` for the settings panel, so it
    // can't move ahead of the menu and the display.
    BuildPauseScreen(scene, canvas, out);
    return out;
}

// Call it once per UserInterface: the theme lists below are appended to, so a second call would
// leave every theme in them twice. Apart from the developer entries, each pointer is dereferenced
// unchecked and must be set.
void WireScreens(UserInterface& ui, const Screens& screens, const Board& board) {
    ui.menu = *screens.menu;
    ui.game = *screens.game;
    ui.done = *screens.done;
    ui.fail = *screens.fail;
    ui.menuLevelText = *screens.levelText;
    ui.menuLevelTextMenu = *screens.levelTextMenu;
    ui.finishCam = *board.winCameraObject;
    ui.pin1 = *screens.pins[0];
    ui.pin2 = *screens.pins[1];
    ui.pin3 = *screens.pins[2];
    if (screens.developerPanel != nullptr) {
        ui.debugPanelObj = *screens.developerPanel;
        ui.enteredLevelTextObj = screens.levelFieldText->gameObject();
        ui.enteredLevelMessage = *screens.levelMessage;
    }
    ui.bottomGradent = *screens.bottomGradient;
    ui.topGradient = *screens.topGradient;
    ui.cam = *board.camera;
    ui.background = board.background;
    ui.grid = board.grid;
    ui.selected = board.selected;
    // Fills five lists in step, so index i in each belongs to kThemes[i]. Both gradients end in
    // the theme's background colour on the side facing the middle of the screen, which lets the
    // strips melt into it without a seam.
    for (const Theme& t : kThemes) {
        ui.topImages.push_back(VerticalGradient(t.top, t.background));
        ui.bottomImages.push_back(VerticalGradient(t.background, t.bottom));
        ui.backgroundColors.push_back(t.background);
        ui.gridColors.push_back(t.grid);
        ui.selectedColors.push_back(t.selected);
    }
    ui.noThanks = screens.noThanksButton->gameObject();
    ui.sound = screens.soundButton->gameObject();
    ui.vibration = screens.vibrationButton->gameObject();
    ui.settingsButtonAnimator = *screens.settingsAnimator;
}

void ConnectScreenButtons(const Screens& screens, UserInterface& ui) {
    engine::Ref<UserInterface> target = ui;
    // Turns a method into a click listener. The listener holds its own copies of the reference and
    // the method pointer, so it outlives this function, and a click after the UserInterface is
    // gone does nothing.
    auto call = [target](void (UserInterface::*op)()) {
        return [target, op] {
            if (target) (target.get()->*op)();
        };
    };
    screens.settingsButton->onClick.AddListener(call(&UserInterface::Settings));
    screens.soundButton->onClick.AddListener(call(&UserInterface::Sound));
    screens.vibrationButton->onClick.AddListener(call(&UserInterface::Vibration));
    screens.nextButton->onClick.AddListener(call(&UserInterface::Restart));
    screens.continueButton->onClick.AddListener(call(&UserInterface::WatchVideo));
    screens.noThanksButton->onClick.AddListener(call(&UserInterface::Restart));
    // One check covers all four developer buttons, since BuildScreens makes them in the same
    // branch. Connect any button that players use above this line, or it stays dead outside
    // developer mode.
    if (screens.developerButton == nullptr) return;
    screens.developerButton->onClick.AddListener(call(&UserInterface::toggleDebugPanelFunc));
    screens.setLevelButton->onClick.AddListener(call(&UserInterface::enteredLevelFunc));
    screens.enemiesOnButton->onClick.AddListener(call(&UserInterface::yesEnemyFunc));
    screens.enemiesOffButton->onClick.AddListener(call(&UserInterface::noEnemyFunc));
}

}  // namespace game
