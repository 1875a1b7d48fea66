#include "engine/audio/AudioLoopback.h"

namespace engine::detail {

// Emscripten's OpenAL plays through Web Audio and has no loopback device: the audio system
// falls back to its silent mode when no output opens.
bool OpenLoopbackDevice(int, LoopbackDevice&) {
    return false;
}

// Emscripten's alcCreateContext refuses attributes it does not know, the effect sends among
// them, and it has no effects to make room for anyway.
const int* PlaybackContextAttributes() {
    return nullptr;
}

void RenderLoopbackSamples(void*, void*, float*, int) {}

}  // namespace engine::detail
