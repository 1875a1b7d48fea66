#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace game {

/// Index of the store key used for one write: uniform over [0, count). count >= 1.
int StoreKeyIndex(int count);

/// Progress and settings kept in `engine::PlayerPrefs` so that a later read can tell whether
/// a value was changed outside the game.
///
/// A value K is stored as written, next to K + "_encryption_check" (MD5 of the type tag, the
/// private key, the chosen store key and the value text) and K + "_used_key" (the index of
/// that store key). A verified read returns the stored value only when the check still
/// matches, and the caller's default otherwise. Nothing is cached: every read asks the
/// store and computes one digest. A read of an entry that is there but fails its check logs
/// one line naming the key (never its value), once per key in a process. Main thread only.
class EncryptedPlayerPrefs {
public:
    /// How a verified read of an entry goes.
    enum class Check {
        passed,
        missing,  // nothing of the entry is stored: it was never written
        failed,   // the value or a companion is there, but the check does not match
    };

    /// The store keys, in their fixed order; empty until `InstallKeys`. Until then every
    /// verified read gives its default and every write is refused (and logged).
    static std::vector<std::string> keys;

    /// Where `InstallKeys` reads the key setting from; an empty path means the built-in set
    /// (the default). Call before `InstallKeys`.
    static void SetKeySource(const std::filesystem::path& file);
    /// Replaces `keys` with a fresh copy of the configured key set.
    static void InstallKeys();

    /// 32 lowercase hex digits of the MD5 digest of the bytes of `strToEncrypt`, or the
    /// empty text if no MD5 implementation is available.
    static std::string Md5(std::string_view strToEncrypt);

    /// Writes the check text and key index of `key` for type tag `type` and value text
    /// `value`, with a freshly chosen key index.
    static void SaveEncryption(std::string_view key, std::string_view type, std::string_view value);
    /// Whether the stored companions of `key` match `type` and `value`.
    static bool CheckEncryption(std::string_view key, std::string_view type,
                                std::string_view value);

    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    static int GetInt(std::string_view key) { return GetInt(key, 0); }
    static int GetInt(std::string_view key, int defaultValue);
    static float GetFloat(std::string_view key) { return GetFloat(key, 0.0f); }
    static float GetFloat(std::string_view key, float defaultValue);
    static std::string GetString(std::string_view key) { return GetString(key, ""); }
    static std::string GetString(std::string_view key, std::string_view defaultValue);

    /// How `GetInt(key)` would go, without logging.
    static Check VerifyInt(std::string_view key);

    /// Whether the value entry `key` exists; its companions are not looked at.
    static bool HasKey(std::string_view key);
    /// Removes `key` and both of its companions.
    static void DeleteKey(std::string_view key);

    /// The first-run entries, in their fixed order: progress, settings, skins, and the plain
    /// "enemy" flag last.
    static void WriteFirstRunDefaults();
    /// Before progress that fails its checks is written over with the first-run defaults: has
    /// the store keep a copy of itself (`prefs.sqlite3.reset-YYYYMMDD-HHMMSS`) and logs where,
    /// or why there is none.
    static void KeepCopyBeforeReset();

    /// Forgets which failed checks were logged, so each is logged once more (tests).
    static void ForgetReportedChecks();

private:
    static const std::string& PrivateKey();
};

}  // namespace game
