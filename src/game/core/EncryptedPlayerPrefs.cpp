#include "game/core/EncryptedPlayerPrefs.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <set>

#include "engine/crypto/Digest.h"
#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/time/Random.h"
#include "game/core/StoreKeys.h"

namespace game {

int StoreKeyIndex(int count) {
    return engine::Random::Range(0, count);
}

std::vector<std::string> EncryptedPlayerPrefs::keys;

namespace {

using engine::PlayerPrefs;

constexpr std::size_t kHexLength = engine::kMd5HexLength;
constexpr std::string_view kCheckSuffix = "_encryption_check";
constexpr std::string_view kUsedKeySuffix = "_used_key";

struct KeySource {
    std::filesystem::path file;  // empty: built-in set
    std::optional<StoreKeySet> loaded;
};

KeySource& Source() {
    static KeySource source;
    return source;
}

const StoreKeySet& LoadedKeySet() {
    KeySource& s = Source();
    if (!s.loaded)
        s.loaded = s.file.empty() ? StoreKeys::Default() : StoreKeys::LoadOrDefault(s.file);
    return *s.loaded;
}

// Looked up once: without MD5 nothing can be verified or written, which is said once.
bool DigestAvailable() {
    static const bool available = [] {
        const bool found = engine::Md5Available();
        if (!found) {
            engine::Log(
                "store: MD5 is not available from OpenSSL; saved progress cannot be "
                "verified or written");
        }
        return found;
    }();
    return available;
}

bool Md5Hex(std::string_view text, char (&out)[kHexLength]) {
    return DigestAvailable() && engine::Md5Hex(text, out);
}

// Companion names are built in reused buffers: verified reads run before every sound.
std::string_view CompanionName(std::string& buffer, std::string_view key, std::string_view suffix) {
    buffer.assign(key);
    buffer.append(suffix);
    return buffer;
}

std::string_view CheckName(std::string_view key) {
    thread_local std::string buffer;
    return CompanionName(buffer, key, kCheckSuffix);
}

std::string_view UsedKeyName(std::string_view key) {
    thread_local std::string buffer;
    return CompanionName(buffer, key, kUsedKeySuffix);
}

// The check text for type tag `type`, key index `index` (already range-checked) and value
// text `value`.
bool CheckText(std::string_view type, std::size_t index, std::string_view value,
               std::string_view privateKey, char (&out)[kHexLength]) {
    thread_local std::string input;
    input.clear();
    input.append(type).append("_").append(privateKey).append("_");
    input.append(EncryptedPlayerPrefs::keys[index]).append("_").append(value);
    return Md5Hex(input, out);
}

std::string IntText(int value) {
    return std::to_string(value);
}

// Value text of a float: value x 1000 in single precision, rounded down, then in the
// general format with at most 7 significant digits. Below 10^7 that is the plain whole
// number; above, a mantissa rounded half away from zero and a two-digit exponent, e.g.
// "1.234568E+07".
std::string FloatText(float value) {
    const float scaled = std::floor(value * 1000.0f);
    if (std::isnan(scaled)) return "NaN";
    if (std::isinf(scaled)) return scaled > 0 ? "Infinity" : "-Infinity";
    if (std::fabs(scaled) < 1e7f)
        return std::to_string(static_cast<long long>(scaled));  // -0 → "0"

    // A float this large is a whole number; print its exact digits, then round them.
    char buffer[64];
    const int n =
        std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(static_cast<double>(scaled)));
    std::string digits(buffer, static_cast<std::size_t>(n));
    int exponent = n - 1;
    constexpr std::size_t kDigits = 7;
    if (digits.size() > kDigits) {
        const bool roundUp = digits[kDigits] >= '5';
        digits.resize(kDigits);
        if (roundUp) {
            std::size_t k = kDigits;
            while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
            if (k == 0) {
                digits.insert(digits.begin(), '1');
                digits.resize(kDigits);
                ++exponent;
            } else {
                ++digits[k - 1];
            }
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text;
    if (scaled < 0) text.push_back('-');
    text.push_back(digits[0]);
    if (digits.size() > 1) text.append(".").append(digits, 1);
    text.append(exponent < 10 ? "E+0" : "E+");
    text += std::to_string(exponent);
    return text;
}

std::set<std::string, std::less<>>& ReportedChecks() {
    static std::set<std::string, std::less<>> reported;
    return reported;
}

// Whether anything of `key` is stored: a read that gives the default then is a failed check,
// not an entry that was never written.
bool AnyPartStored(std::string_view key) {
    return PlayerPrefs::HasKey(key) || PlayerPrefs::HasKey(CheckName(key)) ||
           PlayerPrefs::HasKey(UsedKeyName(key));
}

// One line per key and process, with the name only: values and check texts stay out of the
// log. Without keys or a digest every check fails through no fault of the entry: no line.
void ReportFailedCheck(std::string_view key) {
    if (EncryptedPlayerPrefs::keys.empty() || !DigestAvailable()) return;
    auto& reported = ReportedChecks();
    if (reported.find(key) != reported.end() || !AnyPartStored(key)) return;
    reported.emplace(key);
    engine::Log("store: '" + engine::detail::LogName(key) +
                "' fails its check (changed outside the game, or saved under other keys); "
                "its default is used");
}

// Writes need the key set and a working digest; without them a write would leave an entry
// that can never be read back, so it is refused instead.
bool CanWrite(std::string_view key) {
    if (EncryptedPlayerPrefs::keys.empty()) {
        engine::Log("store: '" + std::string(key) +
                    "' not saved: the store keys are not installed yet");
        return false;
    }
    if (!DigestAvailable()) {
        engine::Log("store: '" + std::string(key) + "' not saved: MD5 is not available");
        return false;
    }
    return true;
}

}  // namespace

void EncryptedPlayerPrefs::SetKeySource(const std::filesystem::path& file) {
    KeySource& s = Source();
    s.file = file;
    s.loaded.reset();
}

void EncryptedPlayerPrefs::InstallKeys() {
    keys = std::vector<std::string>(LoadedKeySet().keys);
}

const std::string& EncryptedPlayerPrefs::PrivateKey() {
    return LoadedKeySet().privateKey;
}

std::string EncryptedPlayerPrefs::Md5(std::string_view strToEncrypt) {
    char hex[kHexLength];
    if (!Md5Hex(strToEncrypt, hex)) return {};
    return std::string(hex, kHexLength);
}

void EncryptedPlayerPrefs::SaveEncryption(std::string_view key, std::string_view type,
                                          std::string_view value) {
    if (!CanWrite(key)) return;
    const int count = static_cast<int>(keys.size());
    int index = StoreKeyIndex(count);
    assert(index >= 0 && index < count);
    if (index < 0 || index >= count) index = 0;

    char check[kHexLength];
    if (!CheckText(type, static_cast<std::size_t>(index), value, PrivateKey(), check)) {
        engine::Log("store: '" + std::string(key) + "' check not saved: digest failed");
        return;
    }
    PlayerPrefs::SetString(CheckName(key), std::string_view(check, kHexLength));
    PlayerPrefs::SetInt(UsedKeyName(key), index);
}

bool EncryptedPlayerPrefs::CheckEncryption(std::string_view key, std::string_view type,
                                           std::string_view value) {
    const int index = PlayerPrefs::GetInt(UsedKeyName(key), 0);
    if (index < 0 || static_cast<std::size_t>(index) >= keys.size()) return false;

    char expected[kHexLength];
    if (!CheckText(type, static_cast<std::size_t>(index), value, PrivateKey(), expected)) {
        return false;
    }
    // A missing check entry (or one of another type) reads as the empty text, which never
    // has the length of a digest.
    const std::string stored = PlayerPrefs::GetString(CheckName(key));
    return engine::ConstantTimeEqual(stored, std::string_view(expected, kHexLength));
}

void EncryptedPlayerPrefs::SetInt(std::string_view key, int value) {
    if (!CanWrite(key)) return;
    PlayerPrefs::SetInt(key, value);
    SaveEncryption(key, "int", IntText(value));
}

void EncryptedPlayerPrefs::SetFloat(std::string_view key, float value) {
    if (!CanWrite(key)) return;
    PlayerPrefs::SetFloat(key, value);
    SaveEncryption(key, "float", FloatText(value));
}

void EncryptedPlayerPrefs::SetString(std::string_view key, std::string_view value) {
    if (!CanWrite(key)) return;
    PlayerPrefs::SetString(key, value);
    SaveEncryption(key, "string", value);
}

int EncryptedPlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    const int value = PlayerPrefs::GetInt(key);
    if (CheckEncryption(key, "int", IntText(value))) return value;
    ReportFailedCheck(key);
    return defaultValue;
}

float EncryptedPlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    const float value = PlayerPrefs::GetFloat(key);
    if (CheckEncryption(key, "float", FloatText(value))) return value;
    ReportFailedCheck(key);
    return defaultValue;
}

std::string EncryptedPlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    std::string value = PlayerPrefs::GetString(key);
    if (CheckEncryption(key, "string", value)) return value;
    ReportFailedCheck(key);
    return std::string(defaultValue);
}

EncryptedPlayerPrefs::Check EncryptedPlayerPrefs::VerifyInt(std::string_view key) {
    if (CheckEncryption(key, "int", IntText(PlayerPrefs::GetInt(key)))) return Check::passed;
    return AnyPartStored(key) ? Check::failed : Check::missing;
}

bool EncryptedPlayerPrefs::HasKey(std::string_view key) {
    return PlayerPrefs::HasKey(key);
}

void EncryptedPlayerPrefs::DeleteKey(std::string_view key) {
    PlayerPrefs::DeleteKey(key);
    PlayerPrefs::DeleteKey(CheckName(key));
    PlayerPrefs::DeleteKey(UsedKeyName(key));
}

void EncryptedPlayerPrefs::WriteFirstRunDefaults() {
    if (keys.empty()) {
        engine::Log("store: first-run defaults not written: the store keys are not installed yet");
        return;
    }
    SetInt("tut", 0);
    SetInt("game_count", 1);
    SetInt("level", 0);
    SetString("vibration", "on");
    SetString("sound", "on");
    SetInt("skin", 0);
    SetInt("coin", 100);
    SetFloat("percent", 0.0f);
    for (int i = 0; i < 25; ++i) SetInt("skin_" + std::to_string(i), 0);
    SetInt("skin_0", 1);
    // A plain flag with no companions.
    PlayerPrefs::SetInt("enemy", 1);
}

void EncryptedPlayerPrefs::KeepCopyBeforeReset() {
    std::string why;
    const auto copy = PlayerPrefs::SaveCopy("reset", why);
    std::string line = "store: starting over with the first-run defaults; ";
    if (copy)
        line += "the progress that failed its check is kept as " + copy->string();
    else
        line += "no copy of the progress that failed its check was kept (" + why + ")";
    engine::Log(line);
}

void EncryptedPlayerPrefs::ForgetReportedChecks() {
    ReportedChecks().clear();
}

}  // namespace game
