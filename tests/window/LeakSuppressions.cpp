// Leak-checker suppressions for third-party libraries that the window tests load.
//
// SDL keeps a D-Bus connection (screensaver and input-method services on X11) until SDL_Quit,
// which these tests never call: they keep SDL video and the GL driver loaded for the whole
// process so that the driver's long-lived allocations stay reachable. D-Bus's buffers of that
// open connection then show up as leaks at exit. Only frames inside libdbus are suppressed.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
