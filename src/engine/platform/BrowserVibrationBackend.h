#pragma once

#include "engine/platform/HapticsBackend.h"

namespace engine {

/// Haptics on the browser's vibration (navigator.vibrate), which phones have and most
/// desktop browsers do not; where it is missing, or the page has not been touched yet (a
/// browser may refuse vibration until then), every call is silently nothing. The motor has
/// one level: any strength plays as full vibration for the step's length. Plays the phone
/// taps too (isPhoneHaptics). Browser build only (BrowserVibrationBackendWeb.cpp). Main
/// thread.
class BrowserVibrationBackend final : public HapticsBackend {
public:
    void Rumble(float low, float high, float seconds) override;
    void Stop() override;
    bool isPhoneHaptics() const override { return true; }

private:
    bool vibrating_ = false;
};

}  // namespace engine
