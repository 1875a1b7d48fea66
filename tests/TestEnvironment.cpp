// Every test runs without a display or sound card: SDL's offscreen video driver, its dummy
// audio driver and OpenAL Soft's null backend, unless the caller chose otherwise. The game
// they start shows its English texts, whatever the language of the machine; a test that
// wants another language asks for it.
#include <cstdlib>

namespace {

const bool environmentSet = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LANGUAGE", "en", 1);
    return true;
}();

}  // namespace
