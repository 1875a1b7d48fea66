#include "game/ui/PauseMenu.h"

#include "engine/i18n/Translate.h"
#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UiSystem.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/core/EventManager.h"
#include "game/core/Motion.h"
#include "game/playfield/InputController.h"
#include "game/services/MusicController.h"
#include "game/services/VibrationController.h"
#include "game/ui/UserInterface.h"

namespace game {
namespace {

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.get()) o->SetActive(shown);
}

void Show(const PauseMenu::Switch& s, bool on) {
    SetShown(s.off, !on);
    if (engine::ui::Text* t = s.state.get()) t->text = on ? engine::Tr("ON") : engine::Tr("OFF");
}

// The rule of the settings panel's indicators: off only when the store says exactly "off".
bool StoredOn(const char* key) {
    return EncryptedPlayerPrefs::GetString(key, "on") != "off";
}

bool Playing() {
    const EventManager* hub = EventManager::ins;
    return hub != nullptr && hub->currentState == GameState::game;
}

void SetEnginePaused(bool paused) {
    if (engine::Engine* e = engine::Engine::current()) e->SetPaused(paused);
}

}  // namespace

void PauseMenu::Start() {
    // Not before: the checked store is the level flow's to set up at creation.
    Refresh();
}

void PauseMenu::Update() {
    const engine::Engine* e = engine::Engine::current();
    if (!paused_ && e != nullptr && e->paused()) {
        // Paused from outside (the window lost focus): a level in play comes back to the pause
        // screen; anything else simply goes on.
        if (Playing())
            Pause();
        else
            SetEnginePaused(false);
    }
    if (paused_ && !Playing()) {
        Leave();
        return;
    }
    if (!engine::Input::GetKeyDown(engine::Key::escape) || engine::UiSystem::HasKeyboardFocus())
        return;
    if (paused_)
        Resume();
    else
        Pause();
}

void PauseMenu::Pause() {
    if (paused_ || !Playing()) return;
    paused_ = true;
    SetEnginePaused(true);
    // A press on the screen is the screen's, and a release must wait for the resume.
    if (InputController* input = InputController::ins) input->SetEnabled(false);
    if (VibrationController::ins != nullptr) VibrationController::ins->StopContinuous();
    Refresh();
    SetShown(screen, true);
}

void PauseMenu::Resume() {
    if (!paused_) return;
    Leave();
    InputController* input = InputController::ins;
    if (input != nullptr && input->touched && !engine::Input::GetMouseButton(0))
        input->MouseUp(true);
}

void PauseMenu::Leave() {
    paused_ = false;
    SetEnginePaused(false);
    SetShown(screen, false);
    if (InputController* input = InputController::ins) input->SetEnabled(true);
}

void PauseMenu::Sound() {
    if (UserInterface* ui = UserInterface::ins) ui->Sound();
    Refresh();
}

void PauseMenu::Vibration() {
    if (UserInterface* ui = UserInterface::ins) ui->Vibration();
    Refresh();
}

void PauseMenu::Music() {
    MusicController::SetOn(!MusicController::on());
    Refresh();
}

void PauseMenu::ReducedMotion() {
    Motion::SetReduced(!Motion::reduced());
    Refresh();
}

void PauseMenu::Refresh() {
    Show(sound, StoredOn("sound"));
    Show(vibration, StoredOn("vibration"));
    const bool musicOn = MusicController::on();
    Show(music, musicOn);
    Show(reducedMotion, Motion::reduced());
    if (engine::GameObject* button = settingsMusic.get())
        if (button->transform().childCount() > 1)
            button->transform().GetChild(1).gameObject().SetActive(!musicOn);
}

}  // namespace game
