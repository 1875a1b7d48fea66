#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/image/Color.h"
#include "engine/image/Image.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameState.h"

namespace game {

/// The screens and heads-up display: one screen per game state, the settings, the colour
/// theme of a level, praise words and the developer panel.
class UserInterface : public engine::Component {
public:
    static inline UserInterface* ins = nullptr;

    engine::Ref<engine::GameObject> menu, game, done, fail;  // screen roots
    engine::Ref<engine::ui::Text> menuLevelText, menuLevelTextMenu;
    engine::Ref<engine::GameObject> finishCam;
    engine::Ref<engine::ui::RectTransform> pin1, pin2, pin3;
    float width = 0;
    engine::Ref<engine::GameObject> debugPanelObj;
    engine::Ref<engine::GameObject> enteredLevelTextObj;  // carries a ui::Text
    /// Says on the developer panel what became of the typed level.
    engine::Ref<engine::ui::Text> enteredLevelMessage;
    engine::Ref<engine::ui::Image> bottomGradent, topGradient;
    engine::Ref<engine::Camera> cam;
    engine::MaterialPtr background, grid, selected;
    std::vector<engine::ImagePtr> topImages, bottomImages;
    std::vector<engine::Color32> backgroundColors, gridColors, selectedColors;
    /// The identifier of the material colour "_BaseColor", looked up once.
    static const int BaseColor;
    bool isResume = false;
    engine::RoutineHandle noThanksRoutine;
    engine::Ref<engine::GameObject> noThanks;
    engine::Ref<engine::GameObject> sound, vibration;  // child 1: the off indicator
    engine::Ref<engine::Animator> settingsButtonAnimator;
    std::vector<std::string> effectsPerfect, effectsGood;

    void UpdateCanvas(GameState state);
    void StartGame();
    void Restart();
    void ResetGame();
    void WatchVideo();
    void Settings();
    void Sound();
    void Vibration();
    void ArrangeColors(int a);
    std::string GetNextEffectPerfect();
    std::string GetNextEffectGood();
    void toggleDebugPanelFunc();
    void yesEnemyFunc();
    void noEnemyFunc();
    void enteredLevelFunc();
    void EventSend(const std::string& eventName);
    engine::Routine NoThanks();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    /// Puts the progress-bar pins at the level's enemy thresholds and hides the unused ones.
    void PlacePins();

    bool settingsOpen = false;
    std::int32_t temp = 0;
    std::string tempText;
};

}  // namespace game
