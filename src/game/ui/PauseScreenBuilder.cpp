#include "game/ui/PauseScreenBuilder.h"

#include <string>
#include <vector>

#include "engine/i18n/Translate.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/PauseMenu.h"

namespace game {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vec2;

constexpr Color kDark{0.16f, 0.14f, 0.22f};
constexpr Color kCover{0.1f, 0.1f, 0.1f, 0.6f};
constexpr Color kSoundColor{0.2f, 0.6f, 0.9f};
constexpr Color kVibrationColor{0.95f, 0.55f, 0.2f};
constexpr Color kMusicColor{0.55f, 0.4f, 0.85f};
constexpr Color kMotionColor{0.2f, 0.68f, 0.62f};

// Reference units (1080 × 1920): the pause button's size and its margin from the corner.
constexpr float kPauseButtonSize = 104;
constexpr float kPauseButtonMargin = 24;

GameObject& Node(engine::Scene& scene, const std::string& name, Transform& parent, Vec2 aMin,
                 Vec2 aMax, Vec2 oMin = {}, Vec2 oMax = {}) {
    GameObject& o = scene.CreateObject(name, &parent);
    o.AddComponent<engine::ui::RectTransform>().Set(aMin, aMax, oMin, oMax);
    return o;
}

engine::ui::Image& Fill(engine::Scene& scene, const std::string& name, Transform& parent, Vec2 aMin,
                        Vec2 aMax, Color color, bool takesPresses = false) {
    auto& img = Node(scene, name, parent, aMin, aMax).AddComponent<engine::ui::Image>();
    img.color = color;
    img.raycastTarget = takesPresses;
    return img;
}

engine::ui::Text& Label(engine::Scene& scene, const std::string& name, Transform& parent,
                        const std::string& text, float size, Vec2 aMin, Vec2 aMax,
                        Color color = Color::White(),
                        engine::ui::TextAnchor align = engine::ui::TextAnchor::middleCenter) {
    auto& t = Node(scene, name, parent, aMin, aMax).AddComponent<engine::ui::Text>();
    t.text = text;
    t.fontSize = size;
    t.color = color;
    t.alignment = align;
    return t;
}

engine::ui::Button& Button(engine::Scene& scene, const std::string& name, Transform& parent,
                           Vec2 aMin, Vec2 aMax, Color fill, Vec2 oMin = {}, Vec2 oMax = {}) {
    GameObject& o = Node(scene, name, parent, aMin, aMax, oMin, oMax);
    auto& img = o.AddComponent<engine::ui::Image>();
    img.color = fill;
    auto& b = o.AddComponent<engine::ui::Button>();
    b.targetGraphic = img;
    return b;
}

/// Runs `op` on the pause menu, while it is there.
void OnClick(engine::ui::Button& button, PauseMenu& menu, void (PauseMenu::*op)()) {
    engine::Ref<PauseMenu> target = menu;
    button.onClick.AddListener([target, op] {
        if (PauseMenu* m = target.get()) (m->*op)();
    });
}

/// Two white bars on a dark square in the top-left corner of the heads-up display.
engine::ui::Button& BuildPauseButton(engine::Scene& scene, Transform& hud) {
    const float m = kPauseButtonMargin, s = kPauseButtonSize;
    auto& button = Button(scene, "Pause Button", hud, {0, 1}, {0, 1},
                          Color(kDark.r, kDark.g, kDark.b, 0.85f), {m, -m - s}, {m + s, -m});
    Fill(scene, "Bar Left", button.transform(), {0.28f, 0.26f}, {0.43f, 0.74f}, Color::White());
    Fill(scene, "Bar Right", button.transform(), {0.57f, 0.26f}, {0.72f, 0.74f}, Color::White());
    return button;
}

/// A full-width switch of the card: its name on the left, ON or OFF on the right, and a darker
/// fill while it is off.
PauseMenu::Switch BuildSwitch(engine::Scene& scene, Transform& card, PauseMenu& menu,
                              const std::string& name, const std::string& shown, float top,
                              Color fill, void (PauseMenu::*op)()) {
    constexpr float kHeight = 0.1f;
    auto& button = Button(scene, name, card, {0.07f, top - kHeight}, {0.93f, top}, fill);
    OnClick(button, menu, op);
    Transform& b = button.transform();
    PauseMenu::Switch out;
    // Under the labels: an off switch darkens, its words stay easy to read.
    out.off = Fill(scene, "Off", b, {0, 0}, {1, 1}, kCover).gameObject();
    Label(scene, name + " Text", b, shown, 46, {0.05f, 0}, {0.8f, 1}, Color::White(),
          engine::ui::TextAnchor::middleLeft);
    out.state = Label(scene, name + " State", b, engine::Tr("ON"), 46, {0.75f, 0}, {0.95f, 1},
                      Color::White(), engine::ui::TextAnchor::middleRight);
    return out;
}

/// The backdrop over the whole screen and the card in its middle.
GameObject& BuildScreen(engine::Scene& scene, Transform& root, PauseMenu& menu) {
    GameObject& screen = Node(scene, "Pause Screen", root, {0, 0}, {1, 1});
    // Takes every press while paused, so none reaches the screens under it.
    Fill(scene, "Backdrop", screen.transform(), {0, 0}, {1, 1}, Color(0.05f, 0.04f, 0.09f, 0.6f),
         true);
    Transform& card = Fill(scene, "Card", screen.transform(), {0.06f, 0.24f}, {0.94f, 0.76f},
                           Color(0.97f, 0.96f, 1.0f, 0.97f), true)
                          .transform();
    Label(scene, "Paused Title", card, engine::Tr("PAUSED"), 110, {0, 0.85f}, {1, 0.97f}, kDark);
    auto& resume =
        Button(scene, "Resume", card, {0.07f, 0.67f}, {0.93f, 0.82f}, Color(0.3f, 0.75f, 0.4f));
    Label(scene, "Resume Text", resume.transform(), engine::Tr("RESUME"), 84, {0, 0}, {1, 1});
    OnClick(resume, menu, &PauseMenu::Resume);

    // The objects keep their English names (the scene's, not the player's).
    menu.sound = BuildSwitch(scene, card, menu, "SOUND", engine::Tr("SOUND"), 0.6f, kSoundColor,
                             &PauseMenu::Sound);
    menu.vibration = BuildSwitch(scene, card, menu, "VIBRATION", engine::Tr("VIBRATION"), 0.465f,
                                 kVibrationColor, &PauseMenu::Vibration);
    menu.music = BuildSwitch(scene, card, menu, "MUSIC", engine::Tr("MUSIC"), 0.33f, kMusicColor,
                             &PauseMenu::Music);
    menu.reducedMotion =
        BuildSwitch(scene, card, menu, "REDUCED MOTION", engine::Tr("REDUCED MOTION"), 0.195f,
                    kMotionColor, &PauseMenu::ReducedMotion);
    screen.SetActive(false);
    return screen;
}

/// A music button next to the panel's others, with the same off cover at child 1; the panel's
/// buttons then share its width in equal columns.
GameObject& AddMusicToSettings(engine::Scene& scene, Transform& panel, PauseMenu& menu) {
    auto& music = Button(scene, "Music", panel, {0, 0}, {1, 1}, kMusicColor);
    Label(scene, "Music Text", music.transform(), engine::Tr("MUSIC"), 44, {0, 0}, {1, 1});
    Fill(scene, "Off", music.transform(), {0, 0}, {1, 1}, kCover);
    OnClick(music, menu, &PauseMenu::Music);

    std::vector<engine::ui::RectTransform*> columns;
    for (int i = 0; i < panel.childCount(); ++i)
        if (auto* rt = panel.GetChild(i).gameObject().GetComponent<engine::ui::RectTransform>())
            columns.push_back(rt);
    constexpr float kGap = 0.04f;
    const auto n = static_cast<float>(columns.size());
    const float width = (1.0f - kGap * (n - 1)) / n;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const float left = static_cast<float>(i) * (width + kGap);
        columns[i]->anchorMin.x = left;
        columns[i]->anchorMax.x = left + width;
    }
    return music.gameObject();
}

}  // namespace

void BuildPauseScreen(engine::Scene& scene, Transform& canvas, const Screens& screens) {
    GameObject& root = Node(scene, "Pause", canvas, {0, 0}, {1, 1});
    auto& menu = root.AddComponent<PauseMenu>();
    menu.screen = BuildScreen(scene, root.transform(), menu);
    OnClick(BuildPauseButton(scene, screens.game->transform()), menu, &PauseMenu::Pause);
    if (Transform* panel = screens.soundButton->transform().parent())
        menu.settingsMusic = AddMusicToSettings(scene, *panel, menu);
}

}  // namespace game
