#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace engine {

/// The three kinds of value a preferences entry can hold.
enum class PrefType { Int, Float, String };

/// "int", "float" or "string": the names used in the database's `type` column.
std::string_view PrefTypeName(PrefType type);

/// One stored value; the alternative index matches `PrefType`.
using PrefValue = std::variant<int, float, std::string>;

/// The stored type of `value`.
PrefType TypeOfValue(const PrefValue& value);

/// Key-value preferences store: typed entries (int, float, string) by name.
///
/// Names and string values are arbitrary byte strings (UTF-8 by convention); the empty
/// name and the empty string are valid. Writing a name replaces its entry whatever type
/// it had. Reading a missing entry, or one stored with another type, gives the caller's
/// default. NaN cannot be stored: `SetFloat` with NaN logs and leaves the entry as it was.
///
/// Threading: main thread only; no method is safe to call concurrently with another.
/// Cost: every read is answered from memory (a hash lookup, plus a copy for strings);
/// writes are recorded in memory and reach persistent storage on `Flush`.
class PrefsStore {
public:
    /// A store that is still installed in `PlayerPrefs` uninstalls itself here, so the
    /// facade never points at a destroyed store.
    virtual ~PrefsStore();

    virtual void SetInt(std::string_view name, int value) = 0;
    virtual void SetFloat(std::string_view name, float value) = 0;
    virtual void SetString(std::string_view name, std::string_view value) = 0;

    virtual int GetInt(std::string_view name, int def = 0) const = 0;
    virtual float GetFloat(std::string_view name, float def = 0) const = 0;
    virtual std::string GetString(std::string_view name, std::string_view def = "") const = 0;

    /// Whether an entry of any type exists under `name`.
    virtual bool HasKey(std::string_view name) const = 0;
    /// The stored type of the entry `name`, or nothing when there is none. Lets tools and
    /// tests see what was written without knowing the type in advance.
    virtual std::optional<PrefType> TypeOf(std::string_view name) const = 0;

    /// Removes the entry `name`; nothing happens when there is none.
    virtual void DeleteKey(std::string_view name) = 0;
    /// Removes every entry.
    virtual void DeleteAll() = 0;
    /// Commits the changes made since the last flush to persistent storage. Cheap when
    /// nothing changed; the app calls it once per frame and once at exit.
    virtual void Flush() = 0;
    /// Keeps a copy of the stored entries (pending changes included) that later writes do not
    /// touch, before the caller overwrites them wholesale, and returns where it went. Nothing,
    /// with the reason in `why`, when the store keeps nothing on disk (then there is nothing
    /// on disk to lose either) or the copy failed. Main thread; as costly as writing the whole
    /// store once.
    virtual std::optional<std::filesystem::path> SaveCopy(std::string_view label, std::string& why);

protected:
    PrefsStore() = default;
    PrefsStore(const PrefsStore&) = default;
    PrefsStore& operator=(const PrefsStore&) = default;
};

/// Store kept in memory only: the backend for tests, and what the game falls back to when
/// no persistent store can be opened. `Flush` does nothing.
class MemoryPrefsStore : public PrefsStore {
public:
    MemoryPrefsStore() = default;
    MemoryPrefsStore(const MemoryPrefsStore&) = default;
    MemoryPrefsStore& operator=(const MemoryPrefsStore&) = default;
    ~MemoryPrefsStore() override = default;

    void SetInt(std::string_view name, int value) override;
    void SetFloat(std::string_view name, float value) override;
    void SetString(std::string_view name, std::string_view value) override;

    int GetInt(std::string_view name, int def = 0) const override;
    float GetFloat(std::string_view name, float def = 0) const override;
    std::string GetString(std::string_view name, std::string_view def = "") const override;

    bool HasKey(std::string_view name) const override;
    std::optional<PrefType> TypeOf(std::string_view name) const override;

    void DeleteKey(std::string_view name) override;
    void DeleteAll() override;
    void Flush() override {}

    /// The value stored under `name`, or null. The pointer is valid until the next write.
    const PrefValue* Find(std::string_view name) const;
    /// Stores `value` under `name` as it is (no NaN check; used when loading).
    void Put(std::string_view name, PrefValue value);
    /// Number of entries.
    std::size_t Size() const { return entries_.size(); }
    /// Calls `fn(name, value)` for every entry, in no particular order.
    void ForEach(const std::function<void(const std::string&, const PrefValue&)>& fn) const;

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, PrefValue, NameHash, std::equal_to<>> entries_;
};

namespace detail {
/// True, after logging why, when `value` must not be stored (NaN).
bool RejectFloat(std::string_view name, float value);
/// `name` made safe for a log line: control bytes replaced, long names shortened.
std::string LogName(std::string_view name);
}  // namespace detail

}  // namespace engine
