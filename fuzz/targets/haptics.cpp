// Haptic preset files: any text either gives presets whose patterns a rumble device can
// play as they are (steps in time order, never overlapping, motor levels 0..1, at most a
// minute long), or is refused with "<file>: <where>: <what>" and no presets.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "engine/platform/HapticPattern.h"

namespace {

// Rounding of authored seconds and milliseconds into steps.
constexpr double kSlack = 1e-6;

// Walks the steps once and carries the end of the previous step in `end`, so one comparison covers
// both order and overlap. A broken rule aborts through FUZZ_CHECK, so returning at all means the
// pattern passed. A pattern without steps passes when its length is within kSlack of 0.
void CheckPattern(const engine::HapticPattern& pattern, const std::string& what) {
    double end = 0;
    for (std::size_t i = 0; i < pattern.steps().size(); ++i) {
        const engine::HapticStep& s = pattern.steps()[i];
        const std::string at = what + " step " + std::to_string(i) + " (time " +
                               std::to_string(s.time) + ", duration " + std::to_string(s.duration) +
                               ")";
        // Comes first because a positive infinite time or duration would pass the two comparisons
        // that follow.
        FUZZ_CHECK(std::isfinite(s.time) && std::isfinite(s.duration), at);
        FUZZ_CHECK(s.duration > 0, at + ": empty step");
        // Gaps are allowed. After a step at 0.5 lasting 0.25, `end` is 0.75: a start at 0.7499995
        // passes as rounding, one at 0.74 fails.
        FUZZ_CHECK(s.time >= end - kSlack,
                   at + ": overlaps the step before, which ends at " + std::to_string(end));
        FUZZ_CHECK(s.low >= 0 && s.low <= 1 && s.high >= 0 && s.high <= 1,
                   at + ": levels " + std::to_string(s.low) + ", " + std::to_string(s.high));
        // Silence has to be a gap between steps, so each step must drive at least one motor.
        FUZZ_CHECK(s.low > 0 || s.high > 0, at + ": a silent step");
        end = s.time + s.duration;
    }
    FUZZ_CHECK(std::abs(pattern.length() - end) <= kSlack,
               what + ": length " + std::to_string(pattern.length()) +
                   " but the last step ends at " + std::to_string(end));
    FUZZ_CHECK(end <= 60.0 + kSlack, what + " lasts " + std::to_string(end) + " s");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const std::string name = "fuzz.json";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::HapticPresetsResult result = engine::ParseHapticPresets(text, name);

    if (!result.ok()) {
        // The prefix "fuzz.json: " is 11 characters, so the size test demands at least one
        // character of explanation after it.
        FUZZ_CHECK(
            fuzz::StartsWith(result.error, name + ": ") && result.error.size() > name.size() + 2,
            "error: " + result.error);
        FUZZ_CHECK(result.presets.empty(), "refused, yet gave presets");
        return 0;
    }

    FUZZ_CHECK(!result.presets.empty(), "accepted a file without presets");
    for (std::size_t i = 0; i < result.presets.size(); ++i) {
        const engine::HapticPreset& p = result.presets[i];
        const std::string what = "preset " + std::to_string(i);
        // Also guards the choice of `expected` below, which dereferences `waveform` once the other
        // two forms are absent.
        FUZZ_CHECK(p.segments || p.waveform || p.rumble, what + " has no form");
        if (p.segments) CheckPattern(*p.segments, what + " segments");
        if (p.waveform) CheckPattern(*p.waveform, what + " waveform");
        if (p.rumble) CheckPattern(*p.rumble, what + " rumble");
        const engine::HapticPattern& played = p.ForRumble();
        const engine::HapticPattern& expected = p.rumble     ? *p.rumble
                                                : p.segments ? *p.segments
                                                             : *p.waveform;
        // Compares addresses, not contents, so a different form with identical steps still fails.
        // Rumble wins over segments, and segments over waveform: a preset with only the last two
        // must play its segments.
        FUZZ_CHECK(&played == &expected, what + ": ForRumble picks the wrong form");
    }
    return 0;
}
