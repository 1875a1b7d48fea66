#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// The predefined haptics the library offers.
enum class HapticType {
    selection,
    success,
    warning,
    failure,
    lightImpact,
    mediumImpact,
    heavyImpact,
    rigidImpact,
    softImpact,
    none,
};

/// "selection", "success", "warning", "failure", "light impact", "medium impact",
/// "heavy impact", "rigid impact", "soft impact", "none".
const char* HapticTypeName(HapticType type);

/// One authored haptic event: from `time` for `duration` seconds, with `intensity` (0..1,
/// strength) and `sharpness` (0..1: 0 a dull rumble, 1 a crisp buzz).
struct HapticSegment {
    float time = 0;
    float duration = 0;
    float intensity = 0;
    float sharpness = 0.5f;
};

/// Levels (0..1) of a two-motor rumble for an intensity and a sharpness, both 0..1: the
/// low-frequency motor carries the dull part, the high-frequency one the crisp part; at
/// sharpness 0.5 both run at the full intensity. Returns {low, high}.
std::pair<float, float> RumbleLevels(float intensity, float sharpness);

/// One step of playback: both motors at `low` and `high` (0..1) from `time` for `duration`
/// seconds (times relative to the pattern's start).
struct HapticStep {
    double time = 0;
    double duration = 0;
    float low = 0;
    float high = 0;
    bool operator==(const HapticStep&) const = default;
};

/// A haptic pattern ready to play: steps sorted by time that never overlap, silence left
/// out (the motors stop when a step ends). Where authored events overlap, each motor runs
/// at the stronger of their levels. Out-of-range values given to the builders are clamped.
class HapticPattern {
public:
    HapticPattern() = default;
    /// From authored events, in any order.
    static HapticPattern FromSegments(const std::vector<HapticSegment>& segments);
    /// From a vibrator waveform: consecutive spans of `timingsMs[i]` milliseconds at
    /// `amplitudes[i]` (0..255). The shorter array decides the length.
    static HapticPattern FromWaveform(const std::vector<std::int64_t>& timingsMs,
                                      const std::vector<int>& amplitudes);
    /// From a rumble waveform: consecutive spans of `timingsMs[i]` milliseconds with the
    /// low- and high-frequency motors at `low[i]` and `high[i]` (0..255).
    static HapticPattern FromRumble(const std::vector<std::int64_t>& timingsMs,
                                    const std::vector<int>& low, const std::vector<int>& high);

    const std::vector<HapticStep>& steps() const { return steps_; }
    bool empty() const { return steps_.empty(); }
    /// Seconds from the start to the end of the last step.
    double length() const;

private:
    static HapticPattern Flatten(std::vector<HapticStep> raw);
    std::vector<HapticStep> steps_;
};

/// The built-in pattern of a predefined haptic (empty for `none`).
const HapticPattern& PredefinedPattern(HapticType type);

/// An authored preset. It may carry the same feel in three forms, as authored for different
/// devices; at least one is present.
struct HapticPreset {
    std::string name;
    std::optional<HapticPattern> segments;  // authored events
    std::optional<HapticPattern> waveform;  // single-motor vibrator waveform
    std::optional<HapticPattern> rumble;    // two-motor rumble waveform
    /// What a rumble device plays: `rumble`, else `segments`, else `waveform`.
    const HapticPattern& ForRumble() const;
};

/// Presets read from a file, or what is wrong with it.
struct HapticPresetsResult {
    std::vector<HapticPreset> presets;
    std::string error;  // "<file>: <where>: <what is wrong>"; empty when fine
    bool ok() const { return error.empty(); }
};

/// Reads a preset file. The format (JSON; times in seconds, timings in milliseconds,
/// amplitudes 0..255, intensity and sharpness 0..1):
///
///   {"presets": [
///     {"name": "die",
///      "segments": [{"time": 0, "duration": 0.12, "intensity": 1, "sharpness": 0.3}, ...],
///      "waveform": {"timings": [0, 80, 40, 120], "amplitudes": [0, 255, 0, 180]},
///      "rumble":   {"timings": [80, 40, 120], "low": [255, 0, 200], "high": [120, 0, 90]}}
///   ]}
///
/// A file may also hold a single preset object instead of the list. Each preset needs at
/// least one of "segments", "waveform", "rumble"; "sharpness" defaults to 0.5; other preset
/// fields are ignored, unknown fields inside a segment or waveform are errors. A pattern may
/// last at most 60 s and hold at most 4096 entries. Never throws.
HapticPresetsResult LoadHapticPresets(const std::filesystem::path& file);
/// The same from text; `fileName` names the source in messages.
HapticPresetsResult ParseHapticPresets(std::string_view text, std::string_view fileName);

}  // namespace engine
