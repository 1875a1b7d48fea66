#include <string>
#include <vector>

#include "app/App.h"

#if defined(POPFILL_SANITIZED)
// Sanitizer builds only: blocks that libdbus allocated itself are left out of the exit-time
// leak check. With an X11 display SDL opens a D-Bus connection (screensaver, input methods)
// and closes it at SDL_Quit, but libdbus keeps its own caches until dbus_shutdown, which SDL
// leaves alone because other libraries may share the bus. Only frames inside libdbus match.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return app::Run(args);
}
