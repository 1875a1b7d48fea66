// Haptic preset files: what a good file gives, and the message for each kind of mistake.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "PlatformTestSupport.h"
#include "engine/platform/HapticPattern.h"

using namespace engine;
using namespace platform_test;
using ::testing::HasSubstr;

namespace {

// The tests feed haptic preset JSON to the loader or the parser and check either the patterns that
// come out or the text of the error. LoadHapticPresets reads a path, while ParseHapticPresets
// takes the text itself plus a name that it puts in front of its messages. Both hand back a result
// with presets and an error string, so mistakes are checked on that result. This good document
// mixes a preset with all three forms, one with segments only, and one with a waveform only and no
// name.
constexpr const char* kGood = R"({
  "presets": [
    {"name": "die",
     "segments": [{"time": 0, "duration": 0.1, "intensity": 1, "sharpness": 0.25},
                  {"time": 0.2, "duration": 0.05, "intensity": 0.5}],
     "waveform": {"timings": [0, 80, 40, 120], "amplitudes": [0, 255, 0, 128]},
     "rumble": {"timings": [80, 40, 120], "low": [255, 0, 200], "high": [120, 0, 90]},
     "sound": "ignored by the haptics"},
    {"name": "win", "segments": [{"time": 0, "duration": 0.3, "intensity": 0.8, "sharpness": 1}]},
    {"waveform": {"timings": [50], "amplitudes": [255]}}
  ]
})";

TEST(HapticPresetTest, ReadsEveryFormOfAPresetAndPicksTheRumbleOneFirst) {
    TempDir dir;
    WriteText(dir.path() / "haptics.json", kGood);
    HapticPresetsResult r = LoadHapticPresets(dir.path() / "haptics.json");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.presets.size(), 3u);

    const HapticPreset& die = r.presets[0];
    EXPECT_EQ(die.name, "die");
    // These are dereferenced below, so a form that is absent has to end the test here.
    ASSERT_TRUE(die.segments && die.waveform && die.rumble);
    EXPECT_EQ(die.segments->steps().size(), 2u);
    // At sharpness 0.5 neither motor is reduced, so the intensity of 0.5 arrives whole on both.
    EXPECT_NEAR(die.segments->steps()[1].low, 0.5f, 1e-6);  // sharpness defaults to 0.5
    EXPECT_NEAR(die.segments->steps()[1].high, 0.5f, 1e-6);
    // The leading 0 is a wait of no length: 0 + 80 + 40 + 120 = 240 ms.
    EXPECT_NEAR(die.waveform->length(), 0.24, 1e-9);
    // Comparing addresses shows that ForRumble returns the stored pattern itself, where comparing
    // steps would also accept an equal copy.
    EXPECT_EQ(&die.ForRumble(), &*die.rumble);
    // Unlike the waveform, the rumble has no leading wait: its first entry sounds at 0 for 80 ms,
    // with low 255 / 255 = 1 and high 120 / 255.
    EXPECT_EQ(die.rumble->steps().front(), (HapticStep{0.0, 0.08, 1.0f, 120 / 255.0f}));

    // Without a rumble form, the pattern falls back to the form the preset does have: segments
    // here, the waveform below.
    EXPECT_EQ(&r.presets[1].ForRumble(), &*r.presets[1].segments);
    EXPECT_EQ(r.presets[2].name, "");
    EXPECT_EQ(&r.presets[2].ForRumble(), &*r.presets[2].waveform);
}

TEST(HapticPresetTest, AFileMayHoldASinglePreset) {
    // With no "presets" key, the top-level object is itself read as the preset. Its single 30 ms
    // entry gives a length of 0.03 s.
    auto r = ParseHapticPresets(
        R"({"name": "tap", "rumble": {"timings": [30], "low": [0], "high": [255]}})", "tap.json");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.presets.size(), 1u);
    EXPECT_EQ(r.presets[0].name, "tap");
    EXPECT_NEAR(r.presets[0].ForRumble().length(), 0.03, 1e-9);
}

TEST(HapticPresetTest, EveryMistakeIsNamedWithTheFileAndTheField) {
    struct Case {
        std::string text;
        const char* message;
    };
    // A row between seg and end spells out only the segment entries; end closes the segments list,
    // the preset, the presets list and the top object, in that order.
    const std::string seg = R"({"presets": [{"segments": [)";
    const std::string end = "]}]}";
    // Some rows fix more than the wording. The row with name 5 also has empty segments, so the
    // name must be reported first. Time 50 and duration 20 are each in range, and only their sum,
    // 70, passes 60. The timing 18446744073709551615 is the largest unsigned 64-bit value and must
    // give the range error, not wrap to a small or negative number. In the three-line text the
    // stray comma follows four spaces and a brace, hence column 6.
    const Case cases[] = {
        {"{", "p.json: line 1, column 2: not valid JSON"},
        {"{\n  \"presets\": [\n    {,\n", "p.json: line 3, column 6: not valid JSON"},
        {"", "p.json: line 1, column 1: not valid JSON"},
        {"[]", "p.json: top level: expected a JSON object"},
        {R"({"presets": {}})", "p.json: presets: expected a list of presets"},
        {R"({"presets": []})", "p.json: presets: is empty"},
        {R"({"presets": [3]})", "p.json: presets[0]: expected a preset object"},
        {R"({"presets": [{"name": "x"}]})",
         "p.json: presets[0]: needs \"segments\", \"waveform\" or \"rumble\""},
        {R"({"name": "x"})", "p.json: preset: needs"},
        {R"({"presets": [{"name": 5, "segments": []}]})",
         "p.json: presets[0].name: expected a text"},
        {R"({"presets": [{"segments": []}]})", "p.json: presets[0].segments: is empty"},
        {R"({"presets": [{"segments": {}}]})", "p.json: presets[0].segments: expected a list"},
        {seg + "7" + end, "presets[0].segments[0]: expected an object"},
        {seg + R"({"time": 0, "intensity": 1})" + end,
         "p.json: presets[0].segments[0].duration: missing"},
        {seg + R"({"time": 0, "duration": 0, "intensity": 1})" + end,
         "presets[0].segments[0].duration: must be more than 0 and at most 60 (is 0)"},
        {seg +
             R"({"time": 0, "duration": 0.1, "intensity": 1}, {"time": 0, "duration": 0.1, "intensity": 1.5})" +
             end,
         "presets[0].segments[1].intensity: must be from 0 to 1 (is 1.5)"},
        {seg + R"({"time": -1, "duration": 0.1, "intensity": 1})" + end,
         "presets[0].segments[0].time: must be from 0 to 60 (is -1)"},
        {seg + R"({"time": "0", "duration": 0.1, "intensity": 1})" + end,
         "presets[0].segments[0].time: expected a number"},
        {seg + R"({"time": 50, "duration": 20, "intensity": 1})" + end,
         "presets[0].segments[0]: ends after 60 s"},
        {seg + R"({"time": 0, "duration": 0.1, "intensity": 1, "sharpnes": 1})" + end,
         "presets[0].segments[0]: unknown field \"sharpnes\""},
        {R"({"presets": [{"waveform": {"timings": [1, 2, 3], "amplitudes": [0, 9]}}]})",
         "presets[0].waveform.amplitudes: has 2 entries but timings has 3"},
        {R"({"presets": [{"waveform": {"timings": [1, 2], "amplitudes": [0, 300]}}]})",
         "presets[0].waveform.amplitudes[1]: must be from 0 to 255 (is 300)"},
        {R"({"presets": [{"waveform": {"timings": [12.5], "amplitudes": [0]}}]})",
         "presets[0].waveform.timings[0]: expected a whole number of milliseconds"},
        {R"({"presets": [{"waveform": {"timings": [18446744073709551615], "amplitudes": [0]}}]})",
         "presets[0].waveform.timings[0]: must be from 0 to 60000"},
        {R"({"presets": [{"waveform": {"timings": [40000, 40000], "amplitudes": [9, 9]}}]})",
         "presets[0].waveform.timings: adds up to 80000 ms; at most 60000 ms"},
        {R"({"presets": [{"waveform": {"timings": [], "amplitudes": []}}]})",
         "presets[0].waveform.timings: is empty"},
        {R"({"presets": [{"waveform": [1, 2]}]})",
         "presets[0].waveform: expected an object with timings and amplitudes"},
        {R"({"presets": [{"rumble": {"timings": [10], "low": [1]}}]})",
         "presets[0].rumble.high: missing"},
        {R"({"presets": [{"rumble": {"timings": [10], "low": [1], "high": [2], "mid": [3]}}]})",
         "presets[0].rumble: unknown field \"mid\""},
        {R"({"presets": [{"rumble": {"timings": [10, 10], "low": [1, 1], "high": [2]}}]})",
         "presets[0].rumble.high: has 1 entries but timings has 2"},
    };
    for (const Case& c : cases) {
        // The checks in the loop don't stop it, so the trace tells which text failed.
        SCOPED_TRACE(c.text);
        auto r = ParseHapticPresets(c.text, "p.json");
        EXPECT_FALSE(r.ok());
        // One bad entry rejects the whole file: no preset is handed out, even if earlier entries
        // were good.
        EXPECT_TRUE(r.presets.empty());
        EXPECT_THAT(r.error, HasSubstr(c.message));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It covers the rows whose expected message leaves out the file name.
        EXPECT_EQ(r.error.rfind("p.json: ", 0), 0u) << r.error;
    }
}

TEST(HapticPresetTest, MissingFilesAndFoldersSayWhatIsWrong) {
    TempDir dir;
    // Both failures come back in the error with the full path, and a folder gets its own message
    // instead of the general one for unreadable files.
    auto missing = LoadHapticPresets(dir.path() / "nope.json");
    EXPECT_THAT(missing.error, HasSubstr((dir.path() / "nope.json").string() + ": cannot read"));
    auto folder = LoadHapticPresets(dir.path());
    EXPECT_THAT(folder.error, HasSubstr(dir.path().string() + ": is a folder"));
}

}  // namespace
