/*
 * Turns haptics requests into SDL rumble on game controllers. Poll refreshes ids_ from the
 * provider, and Rumble and Stop both end in Send, which finds the controllers again by id. mutex_
 * guards ids_ and reached_ between the polling thread and the playing ones.
 */
#include "engine/platform/SdlRumbleBackend.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {

Uint16 Level(float v) {
    // Scales 0..1 to the 16-bit range: 0.5 gives 32767.5, which rounds to 32768.
    float x = v > 0 ? std::min(v, 1.0f) : 0.0f;  // NaN -> 0
    return static_cast<Uint16>(std::lround(x * 65535.0f));
}

Uint32 Millis(float seconds) {
    if (!(seconds > 0)) return 0;
    // Rounding up keeps a very short pulse from becoming 0, which means stop: 0.0004 s gives 1 ms.
    double ms = std::ceil(static_cast<double>(seconds) * 1000.0);
    return static_cast<Uint32>(std::clamp(ms, 1.0, 65535.0));  // SDL keeps at most ~65 s
}

}  // namespace

SdlRumbleBackend::SdlRumbleBackend(GameControllerProvider provider)
    : provider_(std::move(provider)) {}

void SdlRumbleBackend::Poll() {
    if (!provider_) return;
    std::vector<SDL_JoystickID> ids;
    for (SDL_GameController* gc : provider_()) {
        if (gc == nullptr) continue;
        SDL_Joystick* js = SDL_GameControllerGetJoystick(gc);
        if (js == nullptr) continue;
        SDL_JoystickID id = SDL_JoystickInstanceID(js);
        // A controller listed twice would otherwise be rumbled and counted twice.
        if (id >= 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    // The provider has already run by now, so its code never executes under mutex_.
    std::lock_guard lock(mutex_);
    ids_ = std::move(ids);
}

void SdlRumbleBackend::Send(Uint16 low, Uint16 high, Uint32 ms) {
    std::lock_guard lock(mutex_);
    reached_ = 0;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    SDL_LockJoysticks();
    auto play = [&](SDL_JoystickID id) {
        if (SDL_GameController* gc = SDL_GameControllerFromInstanceID(id)) {
            // A controller without rumble answers -1; that is not worth a log line per tap.
            if (SDL_GameControllerRumble(gc, low, high, ms) == 0) ++reached_;
        }
    };
    if (provider_) {
        for (SDL_JoystickID id : ids_) play(id);
    } else {
        int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i) {
            SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            if (id >= 0) play(id);
        }
    }
    SDL_UnlockJoysticks();
}

void SdlRumbleBackend::Rumble(float low, float high, float seconds) {
    Uint32 ms = Millis(seconds);
    // Zero, negative or NaN durations stop the rumble, whatever the strengths.
    if (ms == 0) {
        Send(0, 0, 0);
        return;
    }
    Send(Level(low), Level(high), ms);
}

void SdlRumbleBackend::Stop() {
    Send(0, 0, 0);
}

int SdlRumbleBackend::lastReached() const {
    std::lock_guard lock(mutex_);
    return reached_;
}

}  // namespace engine
