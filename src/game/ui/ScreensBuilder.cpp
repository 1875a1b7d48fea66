#include "game/ui/ScreensBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/anim/AnimatorController.h"
#include "engine/image/Image.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "game/core/GameManager.h"
#include "game/effects/FadeIn.h"
#include "game/effects/LossMoment.h"
#include "game/scene/Decor.h"
#include "game/ui/PraiseLabel.h"
#include "game/ui/Themes.h"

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
constexpr Color kStarWaiting{0.3f, 0.3f, 0.36f, 0.55f};
constexpr Color kOffIndicator{0.1f, 0.1f, 0.1f, 0.6f};

/// Small builder for the UI tree.
struct Ui {
    Scene& scene;

    GameObject& Node(const std::string& name, Transform& parent, Vec2 aMin, Vec2 aMax,
                     Vec2 oMin = {}, Vec2 oMax = {}) {
        GameObject& o = scene.CreateObject(name, &parent);
        auto& rt = o.AddComponent<engine::ui::RectTransform>();
        rt.Set(aMin, aMax, oMin, oMax);
        return o;
    }
    engine::ui::Text& Label(const std::string& name, Transform& parent, const std::string& text,
                            float size, Vec2 aMin, Vec2 aMax, Color color = Color::White()) {
        GameObject& o = Node(name, parent, aMin, aMax);
        auto& t = o.AddComponent<engine::ui::Text>();
        t.text = text;
        t.fontSize = size;
        t.color = color;
        return t;
    }
    engine::ui::Button& Button(const std::string& name, Transform& parent, const std::string& text,
                               Vec2 aMin, Vec2 aMax, Color fill, float textSize = 64) {
        GameObject& o = Node(name, parent, aMin, aMax);
        auto& img = o.AddComponent<engine::ui::Image>();
        img.color = fill;
        auto& b = o.AddComponent<engine::ui::Button>();
        b.targetGraphic = img;
        if (!text.empty()) Label(name + " Text", o.transform(), text, textSize, {0, 0}, {1, 1});
        return b;
    }
};

engine::ImagePtr VerticalGradient(Color32 top, Color32 bottom) {
    auto img = std::make_shared<engine::Image>(1, 64);
    for (int y = 0; y < 64; ++y) {
        float t = static_cast<float>(y) / 63.0f;  // row 0 is the bottom
        Color c = Color::Lerp(bottom.ToColor(), top.ToColor(), t);
        img->Set(0, y, Color32::FromColor(c));
    }
    return img;
}

engine::ImagePtr Disc(Color32 fill) {
    constexpr int n = 64;
    auto img = std::make_shared<engine::Image>(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1;
            float dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            Color32 c = fill;
            c.a = static_cast<std::uint8_t>(std::clamp((1.0f - d) * 40.0f, 0.0f, 1.0f) * 255);
            img->Set(x, y, c);
        }
    return img;
}

engine::AnimatorControllerPtr StarController() {
    auto clip = std::make_shared<engine::AnimationClip>("done", 0.5f);
    clip->AddLocalScale(
        "", {{0.0f, Vec3::One()}, {0.2f, Vec3::One() * 1.6f}, {0.5f, Vec3::One() * 1.2f}},
        engine::Interpolation::smooth);
    // A waiting star is a dim disc; a beaten enemy's star lights up in gold.
    clip->AddColor("", {{0.0f, kStarWaiting}, {0.2f, Color(1, 1, 1, 1)}});
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("idle");
    c->AddState("done", clip);
    c->AddAnyStateTransition("done", engine::AnimatorCondition::Trigger("done"));
    return c;
}

engine::AnimatorControllerPtr SettingsController() {
    auto open = std::make_shared<engine::AnimationClip>("open", 0.2f);
    open->AddActive("Panel", {{0.0f, true}});
    open->AddLocalScale("Panel", {{0.0f, Vec3{1, 0.2f, 1}}, {0.2f, Vec3::One()}},
                        engine::Interpolation::smooth);
    auto closed = std::make_shared<engine::AnimationClip>("closed", 0.01f);
    closed->AddActive("Panel", {{0.0f, false}});
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("closed", closed);
    c->AddState("open", open);
    c->AddTransition("closed", "open", engine::AnimatorCondition::Bool("open", true));
    c->AddTransition("open", "closed", engine::AnimatorCondition::Bool("open", false));
    return c;
}

/// The dark cover a settings button shows while its setting is off: child 1, after the label.
void AddOffIndicator(Ui& ui, engine::ui::Button& button) {
    auto& off =
        ui.Node("Off", button.transform(), {0, 0}, {1, 1}).AddComponent<engine::ui::Image>();
    off.color = kOffIndicator;
    off.raycastTarget = false;  // presses go to the button under it
}

void BuildGradients(Ui& ui, Transform& canvas, Screens& out) {
    GameObject& topGrad = ui.Node("Top Gradient", canvas, {0, 0.86f}, {1, 1});
    out.topGradient = &topGrad.AddComponent<engine::ui::Image>();
    out.topGradient->raycastTarget = false;
    GameObject& bottomGrad = ui.Node("Bottom Gradient", canvas, {0, 0}, {1, 0.1f});
    out.bottomGradient = &bottomGrad.AddComponent<engine::ui::Image>();
    out.bottomGradient->raycastTarget = false;
}

void BuildMenu(Ui& ui, Transform& canvas, Screens& out) {
    GameObject& menu = ui.Node("Menu", canvas, {0, 0}, {1, 1});
    Transform& root = menu.transform();
    ui.Label("Level Caption", root, "LEVEL", 56, {0, 0.935f}, {1, 0.97f}, kDark);
    out.levelText = &ui.Label("Level Text", root, "1", 130, {0, 0.86f}, {1, 0.935f}, kDark);
    out.levelTextMenu =
        &ui.Label("Level Number", root, "1", 44, {0.62f, 0.015f}, {0.96f, 0.085f}, kDark);
    auto& hint =
        ui.Label("Hint", root, "PRESS AND HOLD TO FILL", 64, {0, 0.22f}, {1, 0.28f}, kDark);
    AddPulse(hint.gameObject(), 0.04f, 1.6f);

    // Settings live in the lowest tenth, where touches never start the game.
    auto& settingsButton = ui.Button("Settings", root, "SETTINGS", {0.04f, 0.015f}, {0.34f, 0.085f},
                                     Color(0.16f, 0.14f, 0.22f, 0.85f), 44);
    GameObject& panel = ui.Node("Panel", settingsButton.transform(), {1.1f, 0}, {2.9f, 1});
    auto& soundButton = ui.Button("Sound", panel.transform(), "SOUND", {0, 0}, {0.48f, 1},
                                  Color(0.2f, 0.6f, 0.9f), 44);
    AddOffIndicator(ui, soundButton);
    auto& vibrationButton = ui.Button("Vibration", panel.transform(), "BUZZ", {0.52f, 0}, {1, 1},
                                      Color(0.95f, 0.55f, 0.2f), 44);
    AddOffIndicator(ui, vibrationButton);
    panel.SetActive(false);
    out.settingsAnimator =
        &settingsButton.gameObject().AddComponent<engine::Animator>(SettingsController());

    out.menu = &menu;
    out.settingsButton = &settingsButton;
    out.soundButton = &soundButton;
    out.vibrationButton = &vibrationButton;
}

/// Star groups: group k + 1 shows one star per enemy slot of a level with k slots.
void BuildTargetStars(Scene& scene, Ui& ui, Transform& game, Screens& out) {
    GameObject& targets = scene.CreateObject("Target Enemies", &game);
    targets.AddComponent<engine::ui::RectTransform>().Set({0.3f, 0.8f}, {0.7f, 0.86f}, {}, {});
    auto starImage = Disc({255, 214, 64, 255});
    auto starController = StarController();
    for (int group = 0; group <= 5; ++group) {
        GameObject& g =
            ui.Node("Stars " + std::to_string(group), targets.transform(), {0, 0}, {1, 1});
        AddBob(g, 6.0f, 2.4f);
        const int count = std::max(0, group - 1);
        for (int k = 0; k < std::min(count, 3); ++k) {
            float c = (static_cast<float>(k) + 0.5f) / static_cast<float>(std::min(count, 3));
            GameObject& star =
                ui.Node("Star " + std::to_string(k), g.transform(), {c, 0.5f}, {c, 0.5f});
            star.GetComponent<engine::ui::RectTransform>()->sizeDelta = {90, 90};
            auto& img = star.AddComponent<engine::ui::Image>();
            img.sprite = starImage;
            img.color = kStarWaiting;
            img.raycastTarget = false;
            star.AddComponent<engine::Animator>(starController);
        }
        g.SetActive(false);
    }
    out.targetEnemies = &targets;
}

void BuildGameHud(Scene& scene, Ui& ui, Transform& canvas, Screens& out) {
    GameObject& game = ui.Node("Game", canvas, {0, 0}, {1, 1});
    GameObject& sliderObj = ui.Node("Progress", game.transform(), {0.12f, 0.9f}, {0.88f, 0.93f});
    sliderObj.AddComponent<engine::ui::Image>().color = Color(1, 1, 1, 0.7f);
    GameObject& fill = ui.Node("Fill", sliderObj.transform(), {0, 0}, {1, 1});
    fill.AddComponent<engine::ui::Image>().color = Color(0.3f, 0.8f, 0.45f);
    auto& slider = sliderObj.AddComponent<engine::ui::Slider>();
    slider.fillRect = *fill.GetComponent<engine::ui::RectTransform>();
    slider.interactable = false;
    out.fillText = &ui.Label("Fill Amount", game.transform(), "", 48, {0, 0.86f}, {1, 0.9f}, kDark);
    out.tapToFill = &ui.Label("Tap To Fill", game.transform(), "TAP TO FILL!", 80, {0, 0.14f},
                              {1, 0.2f}, kDark);
    out.tapToFill->gameObject().SetActive(false);
    AddPulse(out.tapToFill->gameObject(), 0.08f, 0.8f);
    // The pins' anchors span their width along the bar: the screens component keeps that
    // width when it moves each pin onto its enemy threshold (the three-enemy ones here).
    constexpr float kPinSpan = 0.03f;
    for (int i = 0; i < 3; ++i) {
        const float at = GameManager::RemovalThresholds(3)[static_cast<std::size_t>(i)];
        GameObject& pin = ui.Node("Pin " + std::to_string(i + 1), sliderObj.transform(), {at, 0},
                                  {at + kPinSpan, 1}, {0, -8}, {0, 8});
        pin.AddComponent<engine::ui::Image>().color = kDark;
        out.pins[static_cast<std::size_t>(i)] = pin.GetComponent<engine::ui::RectTransform>();
    }
    BuildTargetStars(scene, ui, game.transform(), out);
    out.game = &game;
    out.progress = &sliderObj;
}

void BuildDoneScreen(Ui& ui, Transform& canvas, Screens& out) {
    GameObject& done = ui.Node("Done", canvas, {0, 0}, {1, 1});
    ui.Label("Praise", done.transform(), "WELL DONE!", 130, {0, 0.7f}, {1, 0.8f}, kDark)
        .gameObject()
        .AddComponent<PraiseLabel>();
    out.nextButton = &ui.Button("Next", done.transform(), "NEXT", {0.25f, 0.16f}, {0.75f, 0.24f},
                                Color(0.3f, 0.75f, 0.4f), 84);
    out.done = &done;
}

void BuildFailScreen(Ui& ui, Transform& canvas, Screens& out) {
    GameObject& fail = ui.Node("Fail", canvas, {0, 0}, {1, 1});
    fail.AddComponent<engine::ui::Image>().color = Color(0, 0, 0, 0.45f);
    // The dimmed field and the offer come in over the frozen moment of the loss, not on it.
    fail.AddComponent<FadeIn>(LossMoment::kHitStopSeconds, 0.35f);
    ui.Label("Fail Title", fail.transform(), "OUCH!", 150, {0, 0.66f}, {1, 0.78f});
    out.continueButton = &ui.Button("Continue", fail.transform(), "CONTINUE (AD)", {0.15f, 0.4f},
                                    {0.85f, 0.5f}, Color(0.95f, 0.55f, 0.2f), 72);
    out.noThanksButton = &ui.Button("No Thanks", fail.transform(), "NO THANKS", {0.3f, 0.25f},
                                    {0.7f, 0.31f}, Color(1, 1, 1, 0.25f), 56);
    out.noThanksButton->gameObject().SetActive(false);
    out.fail = &fail;
}

void BuildDeveloperPanel(Ui& ui, Transform& canvas, Screens& out) {
    GameObject& debugPanel = ui.Node("Developer Panel", canvas, {0.08f, 0.37f}, {0.92f, 0.63f});
    Transform& panel = debugPanel.transform();
    debugPanel.AddComponent<engine::ui::Image>().color = Color(0.1f, 0.1f, 0.14f, 0.92f);
    ui.Label("Developer Title", panel, "DEVELOPER", 48, {0, 0.84f}, {1, 0.97f});
    ui.Label("Level Field Caption", panel, "LEVEL COUNTED FROM 0 (0 IS LEVEL 1)", 32,
             {0.06f, 0.72f}, {0.94f, 0.82f});
    GameObject& fieldObj = ui.Node("Level Field", panel, {0.06f, 0.48f}, {0.6f, 0.7f});
    fieldObj.AddComponent<engine::ui::Image>().color = Color(1, 1, 1, 0.15f);
    auto& fieldText = ui.Label("Level Field Text", fieldObj.transform(), "", 56, {0, 0}, {1, 1});
    auto& inputField = fieldObj.AddComponent<engine::ui::InputField>();
    inputField.textComponent = fieldText;
    inputField.contentType = engine::ui::InputContentType::integerNumber;
    inputField.characterLimit = 6;
    out.setLevelButton = &ui.Button("Set Level", panel, "SET", {0.64f, 0.48f}, {0.94f, 0.7f},
                                    Color(0.3f, 0.6f, 0.9f), 48);
    out.levelMessage = &ui.Label("Level Message", panel, "", 30, {0.06f, 0.37f}, {0.94f, 0.46f});
    out.enemiesOnButton = &ui.Button("Enemies On", panel, "ENEMIES ON", {0.06f, 0.06f},
                                     {0.48f, 0.32f}, Color(0.3f, 0.7f, 0.4f), 40);
    out.enemiesOffButton = &ui.Button("Enemies Off", panel, "ENEMIES OFF", {0.52f, 0.06f},
                                      {0.94f, 0.32f}, Color(0.8f, 0.3f, 0.3f), 40);
    out.developerPanel = &debugPanel;
    out.levelFieldText = &fieldText;
}

}  // namespace

Screens BuildScreens(Scene& scene) {
    GameObject& canvasObj = scene.CreateObject("Canvas");
    canvasObj.AddComponent<engine::ui::Canvas>();
    canvasObj.AddComponent<engine::ui::RectTransform>().Stretch();
    Transform& canvas = canvasObj.transform();
    Ui ui{scene};

    Screens out;
    BuildGradients(ui, canvas, out);
    BuildMenu(ui, canvas, out);
    BuildGameHud(scene, ui, canvas, out);
    BuildDoneScreen(ui, canvas, out);
    BuildFailScreen(ui, canvas, out);
    BuildDeveloperPanel(ui, canvas, out);
    out.developerPanel->SetActive(false);
    out.game->SetActive(false);
    out.done->SetActive(false);
    out.fail->SetActive(false);
    out.developerButton = &ui.Button("Developer", canvas, "DEV", {0.86f, 0.955f}, {0.99f, 0.995f},
                                     Color(0, 0, 0, 0.12f), 32);
    return out;
}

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
    ui.debugPanelObj = *screens.developerPanel;
    ui.enteredLevelTextObj = screens.levelFieldText->gameObject();
    ui.enteredLevelMessage = *screens.levelMessage;
    ui.bottomGradent = *screens.bottomGradient;
    ui.topGradient = *screens.topGradient;
    ui.cam = *board.camera;
    ui.background = board.background;
    ui.grid = board.grid;
    ui.selected = board.selected;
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
    screens.developerButton->onClick.AddListener(call(&UserInterface::toggleDebugPanelFunc));
    screens.setLevelButton->onClick.AddListener(call(&UserInterface::enteredLevelFunc));
    screens.enemiesOnButton->onClick.AddListener(call(&UserInterface::yesEnemyFunc));
    screens.enemiesOffButton->onClick.AddListener(call(&UserInterface::noEnemyFunc));
}

}  // namespace game
