/*
 * Implements the in-memory preferences store and the helpers shared with other stores. Setters
 * funnel into Put and typed getters into Find, so the one map entries_ holds the whole state. A
 * getter gives its default both for a missing name and for a value of another type, without
 * converting between int and float.
 */
#include "engine/prefs/PrefsStore.h"

#include <cmath>

#include "engine/log/Log.h"
#include "engine/prefs/PlayerPrefs.h"

namespace engine {

std::string_view PrefTypeName(PrefType type) {
    switch (type) {
        case PrefType::Int:
            return "int";
        case PrefType::Float:
            return "float";
        case PrefType::String:
            return "string";
    }
    return "?";
}

PrefType TypeOfValue(const PrefValue& value) {
    // Relies on PrefValue and PrefType listing their kinds in the same order: a float has index 1,
    // which is PrefType::Float. Reordering one means reordering the other.
    return static_cast<PrefType>(value.index());
}

PrefsStore::~PrefsStore() {
    if (PlayerPrefs::Installed() == this) PlayerPrefs::Install(nullptr);
}

std::optional<std::filesystem::path> PrefsStore::SaveCopy(std::string_view, std::string& why) {
    // Default for stores with nothing on disk; a persistent store overrides it.
    why = "the preferences are kept in memory only";
    return std::nullopt;
}

namespace detail {

bool RejectFloat(std::string_view name, float value) {
    // Infinities pass; NaN alone is refused.
    if (!std::isnan(value)) return false;
    Log("prefs: NaN cannot be stored; entry '" + LogName(name) + "' left unchanged");
    return true;
}

std::string LogName(std::string_view name) {
    constexpr std::size_t kMax = 80;
    std::string out;
    out.reserve(std::min(name.size(), kMax) + 3);
    for (std::size_t i = 0; i < name.size() && i < kMax; ++i) {
        // Going through unsigned char keeps UTF-8 bytes from 0x80 up from looking negative and
        // being replaced as control bytes.
        const auto c = static_cast<unsigned char>(name[i]);
        out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    }
    // The limit counts bytes: an 81-byte name gives its first 80 plus the dots.
    if (name.size() > kMax) out += "...";
    return out;
}

}  // namespace detail

void MemoryPrefsStore::SetInt(std::string_view name, int value) {
    Put(name, value);
}

void MemoryPrefsStore::SetFloat(std::string_view name, float value) {
    if (detail::RejectFloat(name, value)) return;
    Put(name, value);
}

void MemoryPrefsStore::SetString(std::string_view name, std::string_view value) {
    Put(name, std::string(value));
}

void MemoryPrefsStore::Put(std::string_view name, PrefValue value) {
    auto it = entries_.find(name);
    if (it != entries_.end()) {
        // Assigning the variant replaces the type along with the value, so a name never has two
        // entries.
        it->second = std::move(value);
    } else {
        entries_.emplace(std::string(name), std::move(value));
    }
}

const PrefValue* MemoryPrefsStore::Find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

int MemoryPrefsStore::GetInt(std::string_view name, int def) const {
    const PrefValue* v = Find(name);
    const int* i = v ? std::get_if<int>(v) : nullptr;
    return i ? *i : def;
}

float MemoryPrefsStore::GetFloat(std::string_view name, float def) const {
    const PrefValue* v = Find(name);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : def;
}

std::string MemoryPrefsStore::GetString(std::string_view name, std::string_view def) const {
    const PrefValue* v = Find(name);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(def);
}

bool MemoryPrefsStore::HasKey(std::string_view name) const {
    return Find(name) != nullptr;
}

std::optional<PrefType> MemoryPrefsStore::TypeOf(std::string_view name) const {
    const PrefValue* v = Find(name);
    if (!v) return std::nullopt;
    return TypeOfValue(*v);
}

void MemoryPrefsStore::DeleteKey(std::string_view name) {
    auto it = entries_.find(name);
    if (it != entries_.end()) entries_.erase(it);
}

void MemoryPrefsStore::DeleteAll() {
    entries_.clear();
}

void MemoryPrefsStore::ForEach(
    const std::function<void(const std::string&, const PrefValue&)>& fn) const {
    // The callback must not add or remove entries, since that would disturb the running iteration.
    for (const auto& [name, value] : entries_) fn(name, value);
}

}  // namespace engine
