/*
 * Turns haptic descriptions into patterns for two rumble motors and reads them from JSON preset
 * files. Segments, single-amplitude waveforms and two-motor rumble lists are each converted to raw
 * steps with a start, length, low and high level, and then pass through Flatten, which yields
 * sorted steps that do not overlap. Loading runs from LoadHapticPresets through ParseHapticPresets
 * to the Read functions, which check the values before conversion. Those report problems by
 * throwing PresetError through Fail; ParseHapticPresets catches it and puts the text in the
 * result.
 */
#include "engine/platform/HapticPattern.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace engine {

const char* HapticTypeName(HapticType type) {
    switch (type) {
        case HapticType::selection:
            return "selection";
        case HapticType::success:
            return "success";
        case HapticType::warning:
            return "warning";
        case HapticType::failure:
            return "failure";
        case HapticType::lightImpact:
            return "light impact";
        case HapticType::mediumImpact:
            return "medium impact";
        case HapticType::heavyImpact:
            return "heavy impact";
        case HapticType::rigidImpact:
            return "rigid impact";
        case HapticType::softImpact:
            return "soft impact";
        case HapticType::none:
            return "none";
    }
    return "unknown";
}

namespace {

float Unit(float v) {
    return v > 0 ? std::min(v, 1.0f) : 0.0f;
}  // NaN -> 0
// NaN, infinity and negatives become 0, so an unusable duration turns into an empty step that
// Flatten drops.
double NonNegative(double v) {
    return v > 0 && std::isfinite(v) ? v : 0.0;
}
float Amplitude(int v) {
    return static_cast<float>(std::clamp(v, 0, 255)) / 255.0f;
}

}  // namespace

// Sharpness shifts the level between the motors: at 0.5 both get the full intensity, below it the
// high motor fades, above it the low one. Intensity 0.35 with sharpness 0.9 gives low 0.35 × 0.2 =
// 0.07 and high 0.35. At 0 or 1 one motor is silent.
std::pair<float, float> RumbleLevels(float intensity, float sharpness) {
    float i = Unit(intensity), s = Unit(sharpness);
    return {i * std::min(1.0f, 2.0f * (1.0f - s)), i * std::min(1.0f, 2.0f * s)};
}

double HapticPattern::length() const {
    double end = 0;
    for (const HapticStep& s : steps_) end = std::max(end, s.time + s.duration);
    return end;
}

// Cuts the timeline at every start and end, then gives each slice the highest level of the steps
// covering it. For example, low 0.5 over 0 to 0.1 s and low 1 over 0.05 to 0.2 s are cut at 0,
// 0.05, 0.1 and 0.2. They come out as 0.5 until 0.05 and 1 from there to 0.2, the last two slices
// being merged. Overlaps take the maximum, not the sum, so levels stay within the range of the
// input.
HapticPattern HapticPattern::Flatten(std::vector<HapticStep> raw) {
    // Written as !(duration > 0) so that NaN is dropped as well. Silent steps go too: they would
    // add cuts but no level.
    std::erase_if(
        raw, [](const HapticStep& s) { return !(s.duration > 0) || (s.low <= 0 && s.high <= 0); });
    std::vector<double> cuts;
    cuts.reserve(raw.size() * 2);
    for (const HapticStep& s : raw) {
        cuts.push_back(s.time);
        cuts.push_back(s.time + s.duration);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    HapticPattern out;
    // Keeps the end of the last output step as the cut value itself. Adding time and duration
    // again could be off by a rounding error, because the duration was stored as b - a, and the
    // comparison below is exact.
    double lastEnd = -1;
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
        double a = cuts[c], b = cuts[c + 1];
        float low = 0, high = 0;
        for (const HapticStep& s : raw) {
            if (s.time <= a && s.time + s.duration >= b) {
                low = std::max(low, s.low);
                high = std::max(high, s.high);
            }
        }
        // A slice without level is a pause and gets no step. lastEnd then differs from the next
        // start, so equal steps on both sides of a pause stay apart.
        if (low <= 0 && high <= 0) continue;
        if (!out.steps_.empty() && lastEnd == a) {
            HapticStep& last = out.steps_.back();
            if (last.low == low && last.high == high) {
                last.duration = b - last.time;
                lastEnd = b;
                continue;
            }
        }
        out.steps_.push_back({a, b - a, low, high});
        lastEnd = b;
    }
    return out;
}

HapticPattern HapticPattern::FromSegments(const std::vector<HapticSegment>& segments) {
    std::vector<HapticStep> raw;
    raw.reserve(segments.size());
    for (const HapticSegment& s : segments) {
        auto [low, high] = RumbleLevels(s.intensity, s.sharpness);
        raw.push_back({NonNegative(s.time), NonNegative(s.duration), low, high});
    }
    return Flatten(std::move(raw));
}

// Entries play one after another, and an entry of amplitude 0 is a pause: it moves t on, but
// Flatten drops it. Timings {100, 50, 200} with amplitudes {255, 0, 128} give 0 to 0.1 s at 1 and
// 0.15 to 0.35 s at about 0.502. Sharpness 0.5 drives both motors equally. Surplus entries of the
// longer list are ignored.
HapticPattern HapticPattern::FromWaveform(const std::vector<std::int64_t>& timingsMs,
                                          const std::vector<int>& amplitudes) {
    std::vector<HapticStep> raw;
    std::size_t n = std::min(timingsMs.size(), amplitudes.size());
    double t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double d = static_cast<double>(std::max<std::int64_t>(timingsMs[i], 0)) / 1000.0;
        auto [low, high] = RumbleLevels(Amplitude(amplitudes[i]), 0.5f);
        raw.push_back({t, d, low, high});
        // The next start is the same sum that Flatten computes as this step's end, so neighbours
        // meet at one exact cut with no sliver between them.
        t += d;
    }
    return Flatten(std::move(raw));
}

// Like FromWaveform, but each motor has its own list, so the levels are used directly without
// RumbleLevels. The shortest of the three lists sets the count.
HapticPattern HapticPattern::FromRumble(const std::vector<std::int64_t>& timingsMs,
                                        const std::vector<int>& low, const std::vector<int>& high) {
    std::vector<HapticStep> raw;
    std::size_t n = std::min({timingsMs.size(), low.size(), high.size()});
    double t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double d = static_cast<double>(std::max<std::int64_t>(timingsMs[i], 0)) / 1000.0;
        raw.push_back({t, d, Amplitude(low[i]), Amplitude(high[i])});
        t += d;
    }
    return Flatten(std::move(raw));
}

// The table is indexed by the enum's numeric value, so its rows must stay in the order of
// HapticType, with the empty pattern last as the answer for values past the end. It is built once,
// on the first call, and the returned reference stays valid until the program ends.
const HapticPattern& PredefinedPattern(HapticType type) {
    // {time, duration, intensity, sharpness}: short taps tuned for controller rumble motors,
    // each at least 20 ms so a motor spins up.
    static const HapticPattern patterns[] = {
        HapticPattern::FromSegments({{0, 0.020f, 0.35f, 0.9f}}),  // selection
        HapticPattern::FromSegments(
            {{0, 0.040f, 0.6f, 0.6f}, {0.10f, 0.060f, 1, 0.6f}}),  // success
        HapticPattern::FromSegments(
            {{0, 0.060f, 0.9f, 0.4f}, {0.15f, 0.050f, 0.6f, 0.4f}}),  // warning
        HapticPattern::FromSegments(
            {{0, 0.05f, 1, 0.3f}, {0.10f, 0.05f, 1, 0.3f}, {0.20f, 0.08f, 1, 0.3f}}),  // failure
        HapticPattern::FromSegments({{0, 0.030f, 0.45f, 0.6f}}),  // light impact
        HapticPattern::FromSegments({{0, 0.040f, 0.7f, 0.5f}}),   // medium impact
        HapticPattern::FromSegments({{0, 0.060f, 1.0f, 0.3f}}),   // heavy impact
        HapticPattern::FromSegments({{0, 0.030f, 0.9f, 1.0f}}),   // rigid impact
        HapticPattern::FromSegments({{0, 0.060f, 0.5f, 0.1f}}),   // soft impact
        HapticPattern{},                                          // none
    };
    auto i = static_cast<std::size_t>(type);
    return i < std::size(patterns) ? patterns[i] : patterns[std::size(patterns) - 1];
}

// Takes the first form present, in the order rumble, segments, waveform. The reference points into
// this preset and must not outlive it; a preset with none of them gives a shared empty pattern.
const HapticPattern& HapticPreset::ForRumble() const {
    if (rumble) return *rumble;
    if (segments) return *segments;
    if (waveform) return *waveform;
    static const HapticPattern empty;
    return empty;
}

// ---------------------------------------------------------------------------------------------
// Preset files

namespace {

using nlohmann::json;

constexpr std::size_t kMaxEntries = 4096;
constexpr double kMaxSeconds = 60.0;

/// A problem at a place in the file; the loader adds the file name.
struct PresetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw PresetError(where + ": " + what);
}

// Makes a misspelt field such as "sharpnes" an error; otherwise an optional one would quietly fall
// back to its default.
void RejectUnknown(const json& object, const std::string& where,
                   std::initializer_list<const char*> known) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool ok =
            std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; });
        if (!ok) Fail(where, "unknown field \"" + it.key() + "\"");
    }
}

// loOpen excludes lo itself: a duration of 0 is refused, a time of 0 accepted. The fallback covers
// only an absent field; a present one of the wrong type or range still fails.
double Number(const json& object, const char* key, const std::string& where, double lo, double hi,
              bool loOpen, std::optional<double> fallback = std::nullopt) {
    std::string at = where + "." + key;
    auto it = object.find(key);
    if (it == object.end()) {
        if (fallback) return *fallback;
        Fail(at, "missing");
    }
    if (!it->is_number()) Fail(at, "expected a number");
    double v = it->get<double>();
    if (!std::isfinite(v) || v < lo || (loOpen && v == lo) || v > hi) {
        std::ostringstream range;
        range << (loOpen ? "more than " : "from ") << lo << (loOpen ? " and at most " : " to ")
              << hi;
        std::ostringstream value;
        value << v;
        Fail(at, "must be " + range.str() + " (is " + value.str() + ")");
    }
    return v;
}

// Each entry is checked before the cast to Int, so the range passed in must fit Int. A value
// written as 5.0 is refused, since only JSON integers count.
template <class Int>
std::vector<Int> IntArray(const json& object, const char* key, const std::string& where,
                          std::int64_t lo, std::int64_t hi, const char* unit) {
    std::string at = where + "." + key;
    auto it = object.find(key);
    if (it == object.end()) Fail(at, "missing");
    if (!it->is_array()) Fail(at, "expected a list of whole numbers");
    if (it->empty()) Fail(at, "is empty");
    if (it->size() > kMaxEntries) Fail(at, "more than " + std::to_string(kMaxEntries) + " entries");
    std::vector<Int> out;
    out.reserve(it->size());
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json& v = (*it)[i];
        std::string ati = at + "[" + std::to_string(i) + "]";
        if (!v.is_number_integer()) Fail(ati, std::string("expected a whole number of ") + unit);
        // Unsigned values beyond int64 read as negative; both ends are checked.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
            Fail(ati, "must be from " + std::to_string(lo) + " to " + std::to_string(hi) + " (is " +
                          std::to_string(v.get<std::uint64_t>()) + ")");
        std::int64_t x = v.get<std::int64_t>();
        if (x < lo || x > hi)
            Fail(ati, "must be from " + std::to_string(lo) + " to " + std::to_string(hi) + " (is " +
                          std::to_string(x) + ")");
        out.push_back(static_cast<Int>(x));
    }
    return out;
}

void CheckTotal(const std::vector<std::int64_t>& timings, const std::string& where) {
    std::int64_t total = 0;
    // Cannot overflow, because IntArray has already limited the list to 4096 entries of at most
    // 60000, which add up to 245,760,000 at most.
    for (std::int64_t t : timings) total += t;
    if (total > static_cast<std::int64_t>(kMaxSeconds * 1000))
        Fail(where + ".timings", "adds up to " + std::to_string(total) + " ms; at most " +
                                     std::to_string(static_cast<int>(kMaxSeconds * 1000)) + " ms");
}

void CheckLength(std::size_t n, std::size_t timings, const std::string& at) {
    if (n != timings)
        Fail(at,
             "has " + std::to_string(n) + " entries but timings has " + std::to_string(timings));
}

HapticPattern ReadSegments(const json& list, const std::string& where) {
    if (!list.is_array()) Fail(where, "expected a list of segments");
    if (list.empty()) Fail(where, "is empty");
    if (list.size() > kMaxEntries)
        Fail(where, "more than " + std::to_string(kMaxEntries) + " entries");
    std::vector<HapticSegment> segments;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string at = where + "[" + std::to_string(i) + "]";
        const json& s = list[i];
        if (!s.is_object()) Fail(at, "expected an object");
        RejectUnknown(s, at, {"time", "duration", "intensity", "sharpness"});
        HapticSegment seg;
        seg.time = static_cast<float>(Number(s, "time", at, 0, kMaxSeconds, false));
        seg.duration = static_cast<float>(Number(s, "duration", at, 0, kMaxSeconds, true));
        // Two values within range can still end too late: time 59.5 and duration 1 end at 60.5.
        if (static_cast<double>(seg.time) + seg.duration > kMaxSeconds)
            Fail(at, "ends after " + std::to_string(static_cast<int>(kMaxSeconds)) + " s");
        seg.intensity = static_cast<float>(Number(s, "intensity", at, 0, 1, false));
        seg.sharpness = static_cast<float>(Number(s, "sharpness", at, 0, 1, false, 0.5));
        segments.push_back(seg);
    }
    return HapticPattern::FromSegments(segments);
}

HapticPattern ReadWaveform(const json& w, const std::string& where) {
    if (!w.is_object()) Fail(where, "expected an object with timings and amplitudes");
    RejectUnknown(w, where, {"timings", "amplitudes"});
    auto timings = IntArray<std::int64_t>(w, "timings", where, 0, 60000, "milliseconds");
    auto amplitudes = IntArray<int>(w, "amplitudes", where, 0, 255, "amplitude steps");
    // FromWaveform would quietly cut to the shorter list, so a mismatch in a file is reported here
    // first.
    CheckLength(amplitudes.size(), timings.size(), where + ".amplitudes");
    CheckTotal(timings, where);
    return HapticPattern::FromWaveform(timings, amplitudes);
}

HapticPattern ReadRumble(const json& w, const std::string& where) {
    if (!w.is_object()) Fail(where, "expected an object with timings, low and high");
    RejectUnknown(w, where, {"timings", "low", "high"});
    auto timings = IntArray<std::int64_t>(w, "timings", where, 0, 60000, "milliseconds");
    auto low = IntArray<int>(w, "low", where, 0, 255, "amplitude steps");
    auto high = IntArray<int>(w, "high", where, 0, 255, "amplitude steps");
    CheckLength(low.size(), timings.size(), where + ".low");
    CheckLength(high.size(), timings.size(), where + ".high");
    CheckTotal(timings, where);
    return HapticPattern::FromRumble(timings, low, high);
}

// A preset may hold several forms at once; each one present is read and checked, and ForRumble
// chooses between them later. Unknown fields at this level are ignored, unlike inside the forms.
HapticPreset ReadPreset(const json& p, const std::string& where) {
    if (!p.is_object()) Fail(where, "expected a preset object");
    HapticPreset preset;
    if (auto it = p.find("name"); it != p.end()) {
        if (!it->is_string()) Fail(where + ".name", "expected a text");
        preset.name = it->get<std::string>();
    }
    std::string prefix = where.empty() ? "" : where + ".";
    if (auto it = p.find("segments"); it != p.end())
        preset.segments = ReadSegments(*it, prefix + "segments");
    if (auto it = p.find("waveform"); it != p.end())
        preset.waveform = ReadWaveform(*it, prefix + "waveform");
    if (auto it = p.find("rumble"); it != p.end())
        preset.rumble = ReadRumble(*it, prefix + "rumble");
    if (!preset.segments && !preset.waveform && !preset.rumble)
        Fail(where.empty() ? "preset" : where, "needs \"segments\", \"waveform\" or \"rumble\"");
    return preset;
}

/// Line and column (both from 1) of byte `offset` in `text`.
std::pair<std::size_t, std::size_t> LineColumn(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < text.size() && i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

}  // namespace

HapticPresetsResult ParseHapticPresets(std::string_view text, std::string_view fileName) {
    HapticPresetsResult result;
    const std::string file(fileName);
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        // e.byte counts from 1 and points just past the offending character.
        auto [line, column] = LineColumn(text, e.byte > 0 ? e.byte - 1 : 0);
        std::string what = e.what();
        if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
        result.error = file + ": line " + std::to_string(line) + ", column " +
                       std::to_string(column) + ": not valid JSON (" + what + ")";
        return result;
    } catch (const json::exception& e) {
        // Valid syntax the reader cannot hold, e.g. a number beyond the range of a double.
        result.error = file + ": not readable JSON (" + e.what() + ")";
        return result;
    }
    try {
        if (!root.is_object()) Fail("top level", "expected a JSON object");
        // A file is either an object with a "presets" list or a single preset itself; next to a
        // list, other top-level fields are ignored.
        if (auto it = root.find("presets"); it != root.end()) {
            if (!it->is_array()) Fail("presets", "expected a list of presets");
            if (it->empty()) Fail("presets", "is empty");
            for (std::size_t i = 0; i < it->size(); ++i)
                result.presets.push_back(
                    ReadPreset((*it)[i], "presets[" + std::to_string(i) + "]"));
        } else {
            result.presets.push_back(ReadPreset(root, ""));
        }
    } catch (const PresetError& e) {
        // All or nothing: presets read before the bad one are dropped, so a result with an error
        // has no presets.
        result.presets.clear();
        result.error = file + ": " + e.what();
    } catch (const json::exception& e) {
        result.presets.clear();
        result.error = file + ": " + e.what();
    }
    return result;
}

HapticPresetsResult LoadHapticPresets(const std::filesystem::path& file) {
    std::error_code ec;
    // Checked first because some platforms let a folder be opened as a stream and fail only on
    // reading. If the check itself fails, the path counts as not a folder and the open below
    // reports the problem.
    if (std::filesystem::is_directory(file, ec)) {
        HapticPresetsResult result;
        result.error = file.string() + ": is a folder, not a preset file";
        return result;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        HapticPresetsResult result;
        result.error = file.string() + ": cannot read (" + std::strerror(errno) + ")";
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        HapticPresetsResult result;
        result.error = file.string() + ": read failed";
        return result;
    }
    return ParseHapticPresets(text.str(), file.string());
}

}  // namespace engine
