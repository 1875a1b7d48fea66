// The store key setting (assets/config/store_keys.json): any file either gives a key set of
// the right shape, or is refused with a message that never repeats a value from the file
// (the values are secrets).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "game/core/StoreKeys.h"

namespace {

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool IsLowerOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Words of the loader's own messages: a run of the file that is part of one of them may
// appear in a message without having been copied from the file.
constexpr std::string_view kMessageWords =
    "privateKey keys missing string array entries entry lowercase letters digits characters "
    "another kind must hold holds valid JSON error near byte cannot read open large setting "
    "the top level object";

// Maximal runs of letters and digits, 7 or more long and not all digits: what a secret
// value in the file looks like.
std::vector<std::string_view> SecretLikeRuns(std::string_view text) {
    std::vector<std::string_view> runs;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsLetterOrDigit(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        bool letter = false;
        while (j < text.size() && IsLetterOrDigit(text[j]))
            letter |= !(text[j] >= '0' && text[j] <= '9'), ++j;
        if (j - i >= 7 && letter) runs.push_back(text.substr(i, j - i));
        i = j;
    }
    return runs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const std::filesystem::path file = fuzz::ScratchDir() / "store_keys.json";
    fuzz::WriteFile(file, std::span<const std::uint8_t>(data, size));
    const game::StoreKeys::Result result = game::StoreKeys::Load(file);

    if (!result.values) {
        FUZZ_CHECK(!result.error.empty(), "refused without a reason");
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        for (std::string_view run : SecretLikeRuns(text)) {
            FUZZ_CHECK(result.error.find(run) == std::string::npos ||
                           kMessageWords.find(run) != std::string_view::npos,
                       "the message repeats a value of the file: " + result.error);
        }
        return 0;
    }

    FUZZ_CHECK(result.error.empty(), "accepted, but the error says: " + result.error);
    const game::StoreKeySet& set = *result.values;
    FUZZ_CHECK(set.privateKey.size() == 16,
               "private key of " + std::to_string(set.privateKey.size()));
    for (char c : set.privateKey) FUZZ_CHECK(IsLowerOrDigit(c), "private key character");
    FUZZ_CHECK(set.keys.size() == 5, std::to_string(set.keys.size()) + " keys");
    for (const std::string& key : set.keys) {
        FUZZ_CHECK(key.size() == 7, "key of " + std::to_string(key.size()));
        for (char c : key) FUZZ_CHECK(IsLetterOrDigit(c), "key character");
    }
    return 0;
}
