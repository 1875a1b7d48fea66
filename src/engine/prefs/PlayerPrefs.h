#pragma once

#include <string>
#include <string_view>

#include "engine/prefs/PrefsStore.h"

namespace engine {

/// The preferences store the game talks to: static calls forwarded to one installed
/// `PrefsStore`.
///
/// The app installs the persistent store at start-up and flushes it once per frame; tests
/// install a `MemoryPrefsStore`. Until a store is installed (and after `Install(nullptr)`)
/// calls go to an empty in-memory store, and the first such call logs a line; nothing
/// written there survives the next `Install`.
///
/// Threading: main thread only. Cost: one pointer check on top of the store's own cost.
class PlayerPrefs {
public:
    /// Routes every later call to `store` (not owned; it must outlive its installation,
    /// and a destroyed store uninstalls itself). nullptr uninstalls.
    static void Install(PrefsStore* store);
    /// The installed store, or null.
    static PrefsStore* Installed();
    /// The store calls go to: the installed one, or the in-memory stand-in.
    static PrefsStore& Store();

    static void SetInt(std::string_view name, int value) { Store().SetInt(name, value); }
    static void SetFloat(std::string_view name, float value) { Store().SetFloat(name, value); }
    static void SetString(std::string_view name, std::string_view value) {
        Store().SetString(name, value);
    }

    static int GetInt(std::string_view name, int def = 0) { return Store().GetInt(name, def); }
    static float GetFloat(std::string_view name, float def = 0) {
        return Store().GetFloat(name, def);
    }
    static std::string GetString(std::string_view name, std::string_view def = "") {
        return Store().GetString(name, def);
    }

    static bool HasKey(std::string_view name) { return Store().HasKey(name); }
    static void DeleteKey(std::string_view name) { Store().DeleteKey(name); }
    static void DeleteAll() { Store().DeleteAll(); }
    static void Flush() { Store().Flush(); }
    static std::optional<std::filesystem::path> SaveCopy(std::string_view label, std::string& why) {
        return Store().SaveCopy(label, why);
    }
};

}  // namespace engine
