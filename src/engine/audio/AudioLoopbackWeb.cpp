#include "engine/audio/AudioLoopback.h"

namespace engine::detail {

// Emscripten's OpenAL plays through Web Audio and has no loopback device: the audio system
// falls back to its silent mode when no output opens.
bool OpenLoopbackDevice(int, LoopbackDevice&) {
    return false;
}

void RenderLoopbackSamples(void*, void*, float*, int) {}

}  // namespace engine::detail
