#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace game {

/// The secret texts mixed into every check text of the progress store. They are part of
/// the stored format: entries written under one set fail their checks under another, so
/// the shipped values never change between releases. Never log or print them.
struct StoreKeySet {
    std::string privateKey;         // 16 characters: a-z, 0-9
    std::vector<std::string> keys;  // 5 entries of 7 characters: A-Z, a-z, 0-9; order matters

    bool operator==(const StoreKeySet&) const = default;
};

/// Loads the key setting file (`config/store_keys.json` in the assets folder):
///     {"privateKey": "<16 chars>", "keys": ["<7 chars>", ... 5 entries]}
class StoreKeys {
public:
    struct Result {
        std::optional<StoreKeySet> values;  // set on success
        std::string error;                  // on failure: what is wrong, never the values
    };

    /// Reads and validates `file`. Does not log.
    static Result Load(const std::filesystem::path& file);
    /// The built-in set, identical to the shipped file.
    static const StoreKeySet& Default();
    /// `Load(file)`, or, after logging a line naming the file and the problem, `Default()`.
    static StoreKeySet LoadOrDefault(const std::filesystem::path& file);
};

}  // namespace game
