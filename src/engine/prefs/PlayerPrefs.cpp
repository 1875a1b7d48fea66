#include "engine/prefs/PlayerPrefs.h"

#include "engine/log/Log.h"

namespace engine {
namespace {

// Plain globals and a never-destroyed stand-in, so that a store destroyed during static
// destruction can still uninstall itself safely.
constinit PrefsStore* gInstalled = nullptr;
constinit bool gWarned = false;

MemoryPrefsStore& StandIn() {
    static auto* standIn = new MemoryPrefsStore;
    return *standIn;
}

}  // namespace

void PlayerPrefs::Install(PrefsStore* store) {
    gInstalled = store;
    // The stand-in starts empty for every uninstalled period, and warns again.
    StandIn().DeleteAll();
    gWarned = false;
}

PrefsStore* PlayerPrefs::Installed() {
    return gInstalled;
}

PrefsStore& PlayerPrefs::Store() {
    if (gInstalled) return *gInstalled;
    if (!gWarned) {
        gWarned = true;
        Log("prefs: used before a store was installed; entries are kept in memory only");
    }
    return StandIn();
}

}  // namespace engine
