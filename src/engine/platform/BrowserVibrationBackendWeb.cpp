#include "engine/platform/BrowserVibrationBackend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The longest single vibration asked for; the continuous haptic is sent again well before.
constexpr double kMaxSeconds = 10.0;

// navigator.vibrate(0) stops; a browser without it, or one that refuses the call (no user
// gesture yet, a frame that may not vibrate), is left alone.
// clang-format off
EM_JS(void, PopfillVibrate, (int milliseconds), {
    if (typeof navigator === "undefined" || typeof navigator.vibrate !== "function") return;
    try {
        navigator.vibrate(milliseconds);
    } catch (e) {
    }
});
// clang-format on

}  // namespace

void BrowserVibrationBackend::Rumble(float low, float high, float seconds) {
    const float level = std::max(low, high);
    if (!(level > 0) || !(seconds > 0)) {
        Stop();
        return;
    }
    const double ms = std::round(std::min(static_cast<double>(seconds), kMaxSeconds) * 1000.0);
    PopfillVibrate(std::max(1, static_cast<int>(ms)));
    vibrating_ = true;
}

void BrowserVibrationBackend::Stop() {
    if (!vibrating_) return;
    PopfillVibrate(0);
    vibrating_ = false;
}

}  // namespace engine
