#include "game/ui/UserInterface.h"

#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/i18n/Translate.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/time/Random.h"
#include "engine/ui/UiSystem.h"
#include "game/core/DevMode.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelRange.h"
#include "game/playfield/InputController.h"
#include "game/services/AdsController.h"
#include "game/services/AttributionEvents.h"
#include "game/services/InitChecker.h"
#include "game/services/Services.h"
#include "game/services/VibrationController.h"

namespace game {

const int UserInterface::BaseColor = engine::Material::PropertyToID("_BaseColor");

namespace {

constexpr const char* kLevelKey = "level";
constexpr const char* kSoundKey = "sound";
constexpr const char* kVibrationKey = "vibration";
constexpr const char* kEnemyKey = "enemy";
constexpr const char* kProgressionPart = "Level ";
constexpr int kWinPattern = 1;
constexpr float kNoThanksDelay = 2.0f;

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.get()) o->SetActive(shown);
}

// Child 1 of a settings button is its "off" indicator.
void ShowOffIndicator(const engine::Ref<engine::GameObject>& button, bool shown) {
    engine::GameObject* b = button.get();
    if (b == nullptr) return;
    if (b->transform().childCount() < 2) {
        engine::Log("ui: settings button '" + b->name + "' has no off indicator (child 1)");
        return;
    }
    b->transform().GetChild(1).gameObject().SetActive(shown);
}

// The level the rest of the game plays: the level flow's, or the stored one before it exists.
int CurrentLevel() {
    if (GameManager* gm = GameManager::instance) return gm->currentLevel;
    return EncryptedPlayerPrefs::GetInt(kLevelKey);
}

void SendProgression(engine::ProgressionStatus status, int level) {
    if (Services::analytics != nullptr)
        Services::analytics->SendProgressionEvent(status, kProgressionPart, level);
}

void SetLevelText(const engine::Ref<engine::ui::Text>& label, const std::string& text) {
    if (engine::ui::Text* t = label.get()) t->text = text;
}

// Flips a stored "on"/"off" setting and its indicator: "on" becomes "off" (indicator shown),
// anything else becomes "on" (indicator hidden).
void ToggleSetting(const char* key, const engine::Ref<engine::GameObject>& button) {
    if (EncryptedPlayerPrefs::GetString(key) == "on") {
        ShowOffIndicator(button, true);
        EncryptedPlayerPrefs::SetString(key, "off");
    } else {
        ShowOffIndicator(button, false);
        EncryptedPlayerPrefs::SetString(key, "on");
    }
}

std::string DrawWord(std::vector<std::string>& pool, std::initializer_list<const char*> refill,
                     std::int32_t& temp, std::string& tempText) {
    if (pool.empty()) pool.assign(refill.begin(), refill.end());
    const int index = engine::Random::Range(0, static_cast<int>(pool.size()));
    temp = index;
    tempText = pool[static_cast<std::size_t>(index)];
    pool.erase(pool.begin() + index);
    return tempText;
}

// A decimal integer with optional surrounding blanks and sign, when it is a level the game
// keeps; nothing for any other text.
std::optional<std::int32_t> ParseLevel(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < kFirstLevel || value > kLastLevel) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

void UserInterface::Awake() {
    ins = this;
}

void UserInterface::OnDestroy() {
    if (ins == this) ins = nullptr;
}

void UserInterface::OnEnable() {
    EventManager::StateEvent.Subscribe<&UserInterface::UpdateCanvas>(this);
}

void UserInterface::OnDisable() {
    EventManager::StateEvent.Unsubscribe<&UserInterface::UpdateCanvas>(this);
}

void UserInterface::Start() {
    // Once per process: the ad controller sets the flag when it starts the ad client.
    if (!InitChecker::initFinished && Services::analytics != nullptr) Services::analytics->Start();

    PlacePins();
    if (!pin1) return;
    const auto* image = pin1->gameObject().GetComponent<engine::ui::Image>();
    if (image == nullptr) {
        engine::Log("ui: pin1 carries no image; pins left as authored");
        return;
    }
    width = image->GetPixelAdjustedRect().width * 0.5f;
    for (const engine::Ref<engine::ui::RectTransform>* pin : {&pin1, &pin2, &pin3}) {
        engine::ui::RectTransform* r = pin->get();
        if (r == nullptr) continue;
        r->SetOffsetMin({-width, r->offsetMin().y});
        r->SetOffsetMax({-width, r->offsetMax().y});
    }
}

void UserInterface::PlacePins() {
    const GameManager* gm = GameManager::instance;
    if (gm == nullptr) return;
    // A pin marks each fill ratio at which a release removes one of the level's enemies.
    const std::span<const float> marks = GameManager::RemovalThresholds(gm->LevelSlotCount());
    const engine::Ref<engine::ui::RectTransform>* pins[] = {&pin1, &pin2, &pin3};
    for (std::size_t k = 0; k < std::size(pins); ++k) {
        engine::ui::RectTransform* r = pins[k]->get();
        if (r == nullptr) continue;
        r->gameObject().SetActive(k < marks.size());
        if (k >= marks.size()) continue;
        // The anchors keep their span (the pin's width): the offsets set below centre the
        // pin on anchorMin.x.
        const float span = r->anchorMax.x - r->anchorMin.x;
        r->anchorMin.x = marks[k];
        r->anchorMax.x = marks[k] + span;
    }
}

void UserInterface::Update() {
    // The keys are for developers only (--dev); a player's N, P and R do nothing.
    if (!DevMode::enabled()) return;
    if (engine::UiSystem::HasKeyboardFocus()) return;  // typing on the developer panel
    // Restart reloads only at the end of the frame: the level flow stays for every key.
    GameManager* gm = GameManager::instance;
    if (engine::Input::GetKeyDown(engine::Key::N)) {
        if (gm != nullptr) gm->AdvanceLevel();
        Restart();
    }
    if (engine::Input::GetKeyDown(engine::Key::P)) {
        if (gm != nullptr) gm->StepLevel(-1);
        Restart();
    }
    if (engine::Input::GetKeyDown(engine::Key::R)) Restart();
}

void UserInterface::UpdateCanvas(GameState state) {
    SetShown(menu, false);
    SetShown(game, false);
    SetShown(done, false);
    SetShown(fail, false);

    switch (state) {
        case GameState::menu: {
            isResume = false;
            ShowOffIndicator(sound, EncryptedPlayerPrefs::GetString(kSoundKey, "on") == "off");
            ShowOffIndicator(vibration,
                             EncryptedPlayerPrefs::GetString(kVibrationKey, "on") == "off");
            const std::string shown = std::to_string(static_cast<long long>(CurrentLevel()) + 1);
            SetLevelText(menuLevelText, shown);
            SetLevelText(menuLevelTextMenu, shown);
            SetShown(menu, true);
            break;
        }
        case GameState::game: {
            SetShown(noThanks, false);
            if (noThanksRoutine) {
                StopRoutine(noThanksRoutine);
                noThanksRoutine = {};
            }
            if (InputController::ins != nullptr) InputController::ins->canClick = true;
            EventSend("Start");
            SendProgression(engine::ProgressionStatus::start, CurrentLevel());
            SetShown(game, true);
            // After a rewarded continue the cubes and enemies are already collected.
            if (!isResume && GameManager::instance != nullptr)
                GameManager::instance->levelCubeCounterFunction();
            break;
        }
        case GameState::done: {
            if (AdsController::ins != nullptr) AdsController::ins->ShowInterstitial("Next");
            // Reported with the level just won, before it advances.
            EventSend("Done");
            SendProgression(engine::ProgressionStatus::complete, CurrentLevel());
            if (VibrationController::ins != nullptr)
                VibrationController::ins->Pattern(kWinPattern, false);
            if (GameManager::instance != nullptr) GameManager::instance->AdvanceLevel();
            SetShown(finishCam, true);
            SetShown(done, true);
            break;
        }
        case GameState::fail: {
            // One offer at a time: an older pending one never shows on top of this loss.
            if (noThanksRoutine) StopRoutine(noThanksRoutine);
            noThanksRoutine = StartRoutine(NoThanks());
            if (InputController::ins != nullptr) InputController::ins->MouseUp(false);
            EventSend("Fail");
            SendProgression(engine::ProgressionStatus::fail, CurrentLevel());
            SetShown(fail, true);
            break;
        }
        case GameState::pause:
        default:
            break;  // every screen stays hidden
    }
}

engine::Routine UserInterface::NoThanks() {
    co_await engine::EndOfFrame{};
    if (InputController::ins != nullptr) InputController::ins->MouseUp(false);
    co_await engine::WaitSeconds{kNoThanksDelay};
    SetShown(noThanks, true);
}

void UserInterface::EventSend(const std::string& eventName) {
    if (Services::attribution == nullptr) return;
    int level = 0;
    float ratio = 0;
    if (GameManager* gm = GameManager::instance) {
        level = gm->currentLevel;
        ratio = gm->levelCurrentCubeCounter / gm->levelTotalCubeCounter;
    } else {
        level = CurrentLevel();
    }
    Services::attribution->SendEvent(eventName, LevelEventValues(eventName, level, ratio));
}

void UserInterface::StartGame() {
    if (EventManager::ins != nullptr) EventManager::ins->UpdateStateRun(GameState::game);
}

void UserInterface::Restart() {
    if (AdsController::ins != nullptr) AdsController::ins->ShowInterstitial("No");
    engine::SceneManager::LoadScene(0);
}

void UserInterface::ResetGame() {
    // Progress, settings and plain entries alike.
    engine::PlayerPrefs::DeleteAll();
    Restart();
}

void UserInterface::WatchVideo() {
    if (AdsController::ins != nullptr) AdsController::ins->ShowVideoReward();
}

void UserInterface::Settings() {
    settingsOpen = !settingsOpen;
    if (settingsButtonAnimator) settingsButtonAnimator->SetBool("open", settingsOpen);
}

void UserInterface::Sound() {
    ToggleSetting(kSoundKey, sound);
}

void UserInterface::Vibration() {
    ToggleSetting(kVibrationKey, vibration);
}

void UserInterface::ArrangeColors(int a) {
    const int n = static_cast<int>(backgroundColors.size());
    if (n == 0) {
        engine::Log("ui: no theme colours in the scene; theme left as authored");
        return;
    }
    // The developer key P can store a level below 0; such a level wraps like any other.
    int i = a % n;
    if (i < 0) i += n;
    const auto at = static_cast<std::size_t>(i);
    const auto missing = [&](const char* list) {
        engine::Log(std::string("ui: theme list ") + list + " has no entry " + std::to_string(i));
    };

    if (at < bottomImages.size()) {
        if (bottomGradent) bottomGradent->sprite = bottomImages[at];
    } else {
        missing("bottomImages");
    }
    if (at < topImages.size()) {
        if (topGradient) topGradient->sprite = topImages[at];
    } else {
        missing("topImages");
    }
    const engine::Color back = backgroundColors[at].ToColor();
    if (cam) cam->backgroundColor = back;
    if (background) background->SetColor(BaseColor, back);
    if (at < gridColors.size()) {
        if (grid) grid->color = gridColors[at].ToColor();
    } else {
        missing("gridColors");
    }
    if (at < selectedColors.size()) {
        if (selected) selected->SetColor(BaseColor, selectedColors[at].ToColor());
    } else {
        missing("selectedColors");
    }
}

std::string UserInterface::GetNextEffectPerfect() {
    // The pools hold the English words, as a scene fills them; the label that shows a word
    // translates it.
    using engine::TrNoop;
    return DrawWord(effectsPerfect,
                    // TRANSLATORS: praise for a won level, shown in capitals as its headline.
                    {TrNoop("perfect!!"), TrNoop("excellent!!"), TrNoop("superb!!"),
                     TrNoop("marvelous!!"), TrNoop("outstanding!!"), TrNoop("exceptional!!"),
                     TrNoop("magnificent!!"), TrNoop("wow!!"), TrNoop("good!!")},
                    temp, tempText);
}

std::string UserInterface::GetNextEffectGood() {
    using engine::TrNoop;
    return DrawWord(effectsGood,
                    // TRANSLATORS: teasing words for a poor try (not shown at present).
                    {TrNoop("not cool"), TrNoop("ouchh"), TrNoop("loser"), TrNoop("focus on"),
                     TrNoop("try harder"), TrNoop("not good")},
                    temp, tempText);
}

void UserInterface::toggleDebugPanelFunc() {
    if (engine::GameObject* panel = debugPanelObj.get())
        panel->SetActive(!panel->activeInHierarchy());
}

void UserInterface::yesEnemyFunc() {
    engine::PlayerPrefs::SetInt(kEnemyKey, 1);
}

void UserInterface::noEnemyFunc() {
    engine::PlayerPrefs::SetInt(kEnemyKey, 0);
}

void UserInterface::enteredLevelFunc() {
    const auto say = [this](const std::string& message) {
        if (engine::ui::Text* t = enteredLevelMessage.get()) t->text = message;
    };
    const engine::GameObject* holder = enteredLevelTextObj.get();
    const auto* label = holder != nullptr ? holder->GetComponent<engine::ui::Text>() : nullptr;
    if (label == nullptr) {
        engine::Log("ui: the developer panel has no level text; nothing stored");
        say(engine::Tr("No level field; nothing stored"));
        return;
    }
    const std::optional<std::int32_t> level = ParseLevel(label->text);
    if (!level) {
        // The stored level stays as it was: a typo must not cost the progress.
        engine::Log("ui: developer panel: '" + label->text + "' is not a level from " +
                    std::to_string(kFirstLevel) + " to " + std::to_string(kLastLevel) +
                    "; nothing stored");
        say(engine::Substitute(engine::Tr("Type a level from {0} to {1}"),
                               {std::to_string(kFirstLevel), std::to_string(kLastLevel)}));
        return;
    }
    // Takes effect at the next scene load.
    GameManager::StoreLevel(*level);
    // TRANSLATORS: {0} is the level counted from 0, {1} the same level as the player counts it.
    say(engine::Substitute(engine::Tr("Stored {0}: the next load plays level {1}"),
                           {std::to_string(*level), std::to_string(*level + 1)}));
}

}  // namespace game
