/*
 * Reads the store's key set from a JSON file and falls back to a built-in set when the file cannot
 * be used. LoadOrDefault calls Load, which limits the size, parses the text and passes it to
 * Validate; the first problem found comes back as text and ends up in the log. No partly filled
 * set gets out: the result is either a complete set or an error.
 */
#include "game/core/StoreKeys.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/log/Log.h"

namespace game {
namespace {

constexpr std::size_t kPrivateKeyLength = 16;
constexpr std::size_t kKeyCount = 5;
constexpr std::size_t kKeyLength = 7;
// The real file is well under 200 bytes; anything far larger is not ours.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

// Plain range tests do not depend on the locale, unlike std::islower, and turn down the bytes of
// non-ASCII letters.
bool IsLowerOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool IsLetterOrDigit(char c) {
    return IsLowerOrDigit(c) || (c >= 'A' && c <= 'Z');
}

template <typename Pred>
bool AllOf(std::string_view s, Pred pred) {
    // An empty string passes, so callers check the length as well.
    for (char c : s) {
        if (!pred(c)) return false;
    }
    return true;
}

// Every message describes the problem by position and length only: the values are secret.
std::string Validate(const nlohmann::json& doc, StoreKeySet& out) {
    // An empty return string means success. Each type is checked before its value is used, since
    // get_ref throws when the JSON type does not match.
    if (!doc.is_object()) return "the top level is not a JSON object";

    const auto priv = doc.find("privateKey");
    if (priv == doc.end()) return "\"privateKey\" is missing";
    if (!priv->is_string()) return "\"privateKey\" is not a string";
    const auto& privText = priv->get_ref<const std::string&>();
    if (privText.size() != kPrivateKeyLength || !AllOf(privText, IsLowerOrDigit)) {
        return "\"privateKey\" must be 16 lowercase letters or digits (it has " +
               std::to_string(privText.size()) + " characters" +
               (AllOf(privText, IsLowerOrDigit) ? "" : ", some of another kind") + ")";
    }

    const auto keys = doc.find("keys");
    if (keys == doc.end()) return "\"keys\" is missing";
    if (!keys->is_array()) return "\"keys\" is not an array";
    if (keys->size() != kKeyCount) {
        return "\"keys\" must hold 5 entries (it holds " + std::to_string(keys->size()) + ")";
    }
    std::vector<std::string> values;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const auto& key = (*keys)[i];
        const std::string where = "\"keys\"[" + std::to_string(i) + "]";
        if (!key.is_string()) return where + " is not a string";
        const auto& text = key.get_ref<const std::string&>();
        if (text.size() != kKeyLength || !AllOf(text, IsLetterOrDigit)) {
            return where + " must be 7 letters or digits (it has " + std::to_string(text.size()) +
                   " characters" + (AllOf(text, IsLetterOrDigit) ? "" : ", some of another kind") +
                   ")";
        }
        values.push_back(text);
    }
    // Written only after all checks have passed, so a failure leaves out untouched.
    out.privateKey = privText;
    out.keys = std::move(values);
    return {};
}

}  // namespace

StoreKeys::Result StoreKeys::Load(const std::filesystem::path& file) {
    std::error_code ec;
    // The size is checked before the file is read, which bounds the memory used. The error_code
    // overload reports a missing file as a result instead of throwing.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return {std::nullopt, "cannot read it (" + ec.message() + ")"};
    if (size > kMaxFileBytes) return {std::nullopt, "it is too large to be the key setting"};

    std::ifstream in(file, std::ios::binary);
    if (!in) return {std::nullopt, "cannot open it"};
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return {std::nullopt, "cannot read it"};

    nlohmann::json doc;
    try {
        // parse_error derives from nlohmann::json::exception, so its handler has to come first or
        // the general one would take its cases and lose the byte position.
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // e.what() quotes the text around the error, which may hold a secret.
        return {std::nullopt,
                "it is not valid JSON (error near byte " + std::to_string(e.byte) + ")"};
    } catch (const nlohmann::json::exception&) {
        // Valid syntax the reader cannot hold, e.g. a number beyond the range of a double.
        return {std::nullopt, "it holds a value that cannot be read (a number out of range?)"};
    }
    StoreKeySet set;
    std::string error = Validate(doc, set);
    if (!error.empty()) return {std::nullopt, std::move(error)};
    return {std::move(set), {}};
}

const StoreKeySet& StoreKeys::Default() {
    // Must stay identical to assets/config/store_keys.json, in every release.
    static const StoreKeySet set{
        "7esm873i7c7swntw",
        {"J8eoDTB", "ua4cNAj", "3PwIgEv", "twcqVuQ", "wtHSIGe"},
    };
    // Returned without passing through Validate, so an edit must itself keep to 16 lowercase
    // letters or digits and five keys of 7 letters or digits.
    return set;
}

StoreKeySet StoreKeys::LoadOrDefault(const std::filesystem::path& file) {
    Result result = Load(file);
    // Keys come from the file as a whole or not at all; one bad entry means the entire built-in
    // set is used, never a mix.
    if (result.values) return std::move(*result.values);
    engine::Log("store keys: cannot use " + file.string() + ": " + result.error +
                "; using the built-in keys");
    return Default();
}

}  // namespace game
