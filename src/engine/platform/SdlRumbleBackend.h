#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include <SDL.h>

#include "engine/platform/HapticsBackend.h"

namespace engine {

/// The game controllers to rumble, as the input layer has them open. Called on the main
/// thread only (from Poll).
using GameControllerProvider = std::function<std::vector<SDL_GameController*>()>;

/// Plays haptics as game-controller rumble through SDL_GameControllerRumble, on every
/// controller at once. Without a controller (or before SDL's game-controller subsystem is
/// initialised) it does nothing. Controllers are remembered by instance id and looked up
/// under SDL's joystick lock at each call, so one closed on the main thread while the
/// continuous-haptics thread plays is simply skipped. Any thread; each call costs one SDL
/// rumble request per controller.
class SdlRumbleBackend final : public HapticsBackend {
public:
    /// With a provider, rumbles the controllers it lists (asked once per frame in Poll).
    /// Without one, rumbles every game controller SDL has open.
    explicit SdlRumbleBackend(GameControllerProvider provider = {});

    void Rumble(float low, float high, float seconds) override;
    void Stop() override;
    void Poll() override;

    /// Controllers the last Rumble or Stop reached.
    int lastReached() const;

private:
    void Send(Uint16 low, Uint16 high, Uint32 ms);

    GameControllerProvider provider_;
    mutable std::mutex mutex_;
    std::vector<SDL_JoystickID> ids_;
    int reached_ = 0;
};

}  // namespace engine
