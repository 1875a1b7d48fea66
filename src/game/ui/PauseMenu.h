#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"

namespace game {

/// The game pause and its screen. The HUD's pause button and the Escape key pause a level in
/// play (state `game`): no game time passes (engine::Engine::SetPaused), the sound is held and
/// the pause screen shows, with resume and the switches for sound, vibration, music and
/// reduced motion. Escape or resume goes back to the level as it was. Also serves the music
/// button of the settings panel.
///
/// While paused, the screen's backdrop takes every press and the touch input is switched off,
/// so nothing reaches the level. A hold that was going on when the game paused goes on after
/// it if the pointer is still down then; if the player let go meanwhile, it ends at the resume
/// as that release would have ended it. Leaving `game` (a reload, a developer key) ends the
/// pause. An engine pause from outside (the window pauses it when it loses focus) brings a
/// level in play back to the pause screen and is let go of in any other state. Lives on an
/// object that stays active, so the Escape key is read while the screen is hidden.
/// Cost: one key check per frame. Main thread only.
class PauseMenu : public engine::Component {
public:
    /// One switch on the pause screen: the darker fill it shows while off, and its ON/OFF
    /// label.
    struct Switch {
        engine::Ref<engine::GameObject> off;
        engine::Ref<engine::ui::Text> state;
    };

    /// The pause screen's root, shown while paused.
    engine::Ref<engine::GameObject> screen;
    Switch sound, vibration, music, reducedMotion;
    /// The settings panel's music button; child 1 is its off indicator.
    engine::Ref<engine::GameObject> settingsMusic;

    /// Pauses the level in play; does nothing in any other state or when paused already.
    void Pause();
    /// Back to the level.
    void Resume();
    /// The pause screen's switches. Sound and vibration go through the screens component's
    /// own switches, so the stored value and the settings panel's indicators stay one.
    void Sound();
    void Vibration();
    void Music();
    void ReducedMotion();
    /// Shows every switch as the store has it.
    void Refresh();

    void Start() override;
    void Update() override;

private:
    /// Hides the screen and gives the level its time and input back.
    void Leave();

    bool paused_ = false;
};

}  // namespace game
