// The haptics entry point: the player's vibration setting, what each operation plays on the
// haptics library, the continuous buzz, and the preset files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Haptics.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"
#include "game/core/EncryptedPlayerPrefs.h"
#include "game/services/VibrationController.h"
#include "unit/engine/platform/PlatformTestSupport.h"
#include "unit/engine/prefs/PrefsTestSupport.h"

using engine::HapticsCall;
using engine::HapticType;
using game::EncryptedPlayerPrefs;
using game::VibrationController;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 5s;  // only reached when something is broken

// Preset i of the test folder is one 100 ms rumble step whose low motor runs at
// kLevel[i] / 255, so a call on the device tells which preset played.
constexpr int kLevel[] = {10, 20, 30, 40};

// The level goes into the file as a whole number from 0 to 255 and comes back from the device as a
// fraction, so 20 is read as 20 / 255, about 0.078.
std::string OneStepPreset(int level) {
    return R"({"name": "p", "rumble": {"timings": [100], "low": [)" + std::to_string(level) +
           R"(], "high": [0]}})";
}

// Returns a bool instead of using EXPECT_NEAR because the wait below tests it repeatedly, and a
// mismatch there only means "not yet". Presets lie 10 / 255, about 0.039, apart, so the tolerance
// cannot confuse two of them.
bool Near(float a, float b) {
    return std::abs(a - b) < 1e-4f;
}

class VibrationControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        EncryptedPlayerPrefs::SetKeySource({});
        EncryptedPlayerPrefs::InstallKeys();
        engine::PlayerPrefs::Install(&store);
        // Recorded calls are stamped with the library's playback time instead of the wall clock,
        // so step times can be compared exactly however fast the test runs.
        device.SetClock([this] { return haptics.playbackTime(); });
        VibrationController::haptics = &haptics;
        for (int i = 0; i < 4; ++i)
            platform_test::WriteText(dir.path() / ("p" + std::to_string(i) + ".json"),
                                     OneStepPreset(kLevel[i]));
    }
    // The library pointer, the installed store and the keys are static and outlive the fixture.
    // The first two point at its members, so they must be cleared before those are destroyed.
    void TearDown() override {
        VibrationController::haptics = nullptr;
        engine::PlayerPrefs::Install(nullptr);
        EncryptedPlayerPrefs::keys.clear();
    }

    // A controller over the test folder's four presets (or the given list).
    VibrationController& MakeController(std::vector<game::PresetItem> items = {},
                                        std::filesystem::path folder = {}) {
        // An empty list stands for the four default presets, so a test cannot ask for a controller
        // with no presets through this helper.
        if (items.empty()) {
            items.resize(4);
            for (int i = 0; i < 4; ++i) items[i].file = "p" + std::to_string(i) + ".json";
        }
        engine::GameObject& o = engine.scene().CreateObject("vibration");
        // Awake runs inside AddComponent, so the scene's fields are set on a template first.
        o.SetActive(false);
        auto& c = o.AddComponent<VibrationController>();
        c.presetFolder = folder.empty() ? dir.path() : folder;
        c.DemoItems = std::move(items);
        // Activation is what runs Awake, now with the folder and the list in place. The presets
        // are loaded by the time this call returns, and load errors are logged during it.
        o.SetActive(true);
        return c;
    }

    // The levels of the first device call, or {-1, -1} when nothing played.
    std::pair<float, float> FirstCall() const {
        // Works on one copy of the calls, so the checks and the returned levels belong to the same
        // moment. A leading stop counts as nothing played.
        auto calls = device.calls();
        if (calls.empty() || calls.front().stop) return {-1.0f, -1.0f};
        return {calls.front().low, calls.front().high};
    }

    // Runs the pattern clock on 2 s in 10 ms frames; returns the calls, timed from the start.
    std::vector<HapticsCall> PlayOut(double start) {
        // No real time passes: 200 steps of 0.01 s move only the pattern clock. A preset longer
        // than 2 s would be cut off here.
        for (int i = 0; i < 200; ++i) haptics.Advance(0.01f);
        std::vector<HapticsCall> calls = device.calls();
        for (HapticsCall& call : calls) call.time -= start;
        return calls;
    }

    // The order matters: stopping may itself send a call to the device, and clearing afterwards
    // removes that too. Stopping also ends the continuous buzz, so one operation cannot make the
    // next one look as if it played.
    void Silence() {
        haptics.Stop();
        device.Clear();
    }

    engine::MemoryPrefsStore store;
    // Declared before the library that is built on it: members are destroyed in reverse order, so
    // the device outlives its user.
    engine::RecordingHapticsBackend device;
    engine::Haptics haptics{device, [] {
                                engine::HapticsSettings s;
                                s.continuousRefresh = 0.02;
                                s.continuousWindow = 0.03;
                                return s;
                            }()};
    engine::Engine engine;
    platform_test::TempDir dir;
};

// The name only labels a failure. The controller is a parameter, so one table serves every test
// that builds its own.
struct GatedOp {
    const char* name;
    std::function<void(VibrationController&)> call;
};

// The predefined taps: gated too, but meant for a phone's own haptics, never for rumble.
const std::vector<GatedOp>& Taps() {
    static const std::vector<GatedOp> ops = {
        {"TriggerLight", [](VibrationController& c) { c.TriggerLight(); }},
        {"TriggerHard", [](VibrationController& c) { c.TriggerHard(); }},
        {"TriggerWarn", [](VibrationController& c) { c.TriggerWarn(); }},
        {"TriggerSoft", [](VibrationController& c) { c.TriggerSoft(); }},
    };
    return ops;
}

// Every operation that starts a haptic on the rumble, and whether it produced one.
const std::vector<GatedOp>& GatedOps() {
    static const std::vector<GatedOp> ops = {
        {"Pattern(1)", [](VibrationController& c) { c.Pattern(1, true); }},
        {"Die", [](VibrationController& c) { c.Die(); }},
        {"Win", [](VibrationController& c) { c.Win(); }},
        {"TriggerEat", [](VibrationController& c) { c.TriggerEat(true); }},
        {"SharkBite", [](VibrationController& c) { c.SharkBite(); }},
        {"StartContinuous", [](VibrationController& c) { c.StartContinuous(); }},
    };
    return ops;
}

// The setting fails open: of the five stored states only an exact "off" with a matching check text
// silences anything. A missing value, another spelling or a value that fails its check all play.
TEST_F(VibrationControllerTest, OnlyAVerifiedOffSilencesTheGatedOperations) {
    struct Case {
        const char* name;
        std::function<void(engine::MemoryPrefsStore&)> store;
        bool plays;
    };
    const Case cases[] = {
        {"on", [](auto&) { EncryptedPlayerPrefs::SetString("vibration", "on"); }, true},
        {"off", [](auto&) { EncryptedPlayerPrefs::SetString("vibration", "off"); }, false},
        {"missing", [](auto& s) { s.DeleteAll(); }, true},
        {"OFF", [](auto&) { EncryptedPlayerPrefs::SetString("vibration", "OFF"); }, true},
        {"off written outside the game",
         [](auto& s) {
             // Writing "on" through the encrypted layer first leaves a check text that belongs to
             // "on". The raw write then changes the value alone.
             EncryptedPlayerPrefs::SetString("vibration", "on");
             s.SetString("vibration", "off");  // the check text no longer matches
         },
         true},
    };
    VibrationController& c = MakeController();
    for (const Case& k : cases) {
        // Clears the check text as well as the value, so no case inherits a valid pair from the
        // one before.
        store.DeleteAll();
        k.store(store);
        for (const GatedOp& op : GatedOps()) {
            SCOPED_TRACE(std::string(k.name) + " / " + op.name);
            Silence();
            op.call(c);
            // Two signs are needed: a pattern's first step is on the device as soon as the
            // operation returns, while the buzz may reach it later and is recognised by its
            // playing flag.
            bool played = !device.calls().empty() || haptics.isContinuousPlaying();
            EXPECT_EQ(played, k.plays);
        }
    }
    Silence();
}

TEST_F(VibrationControllerTest, TheTapsNeverReachTheRumbleAndLeaveWhatPlaysAlone) {
    VibrationController& c = MakeController();
    EncryptedPlayerPrefs::SetString("vibration", "on");
    for (const GatedOp& tap : Taps()) {
        SCOPED_TRACE(tap.name);
        Silence();
        tap.call(c);  // nothing playing
        // Playing out 2 s also catches a rumble that a tap would only have scheduled for later.
        EXPECT_TRUE(PlayOut(haptics.playbackTime()).empty());

        // The win pattern (one 100 ms step) and the buzz play on through a tap.
        Silence();
        c.StartContinuous();
        c.Win();
        const std::size_t before = device.calls().size();
        tap.call(c);
        EXPECT_EQ(device.calls().size(), before) << "a tap stopped or replaced what played";
        // The pattern clock is not advanced after Win, so its 100 ms step cannot have run out by
        // itself. If the flag is down, the tap ended it.
        EXPECT_TRUE(haptics.isPatternPlaying());
        EXPECT_TRUE(haptics.isContinuousPlaying());
    }
    Silence();
}

TEST_F(VibrationControllerTest, EachPatternOperationPlaysItsPresetOnTheLibrary) {
    VibrationController& c = MakeController();
    EncryptedPlayerPrefs::SetString("vibration", "on");

    // Die and TriggerEat share preset 0, and preset 2 is reached here only by its number. Swapped
    // indices show in the level: preset 3 gives 40 / 255, about 0.157, and preset 0 only 0.039.
    const std::pair<std::function<void()>, int> patterns[] = {
        {[&] { c.Die(); }, 0},
        {[&] { c.Win(); }, 1},
        {[&] { c.TriggerEat(true); }, 0},
        {[&] { c.SharkBite(); }, 3},
        {[&] { c.Pattern(2, false); }, 2},
    };
    for (const auto& [call, index] : patterns) {
        SCOPED_TRACE(index);
        Silence();
        call();
        // Read without advancing the clock: the first step has to reach the device within the
        // operation itself.
        auto [low, high] = FirstCall();
        EXPECT_NEAR(low, kLevel[index] / 255.0f, 1e-4f);
        EXPECT_NEAR(high, 0.0f, 1e-4f);
    }
    Silence();
}

TEST_F(VibrationControllerTest, TheContinuousBuzzStartsGatedAndAlwaysStops) {
    VibrationController& c = MakeController();
    c.StopContinuous();  // nothing runs: nothing reaches the device
    EXPECT_TRUE(device.calls().empty());

    c.StartContinuous();  // no setting stored: plays
    // The expected levels go through the engine's own conversion, so this checks the pair 0.6 and
    // 0.2 that the controller asks for and not the conversion.
    auto [low, high] = engine::RumbleLevels(0.6f, 0.2f);
    // The buzz reaches the device some time after the call returns, so the test waits for it. Only
    // the latest call is compared, as others may come before it.
    ASSERT_TRUE(device.WaitFor(
        [&](const std::vector<HapticsCall>& calls) {
            return !calls.empty() && Near(calls.back().low, low) && Near(calls.back().high, high);
        },
        kWait));

    // The player switches vibration off while it buzzes: stopping still goes through.
    EncryptedPlayerPrefs::SetString("vibration", "off");
    c.StopContinuous();
    EXPECT_FALSE(haptics.isContinuousPlaying());
    // Guards the next line: back() on an empty list is undefined behaviour.
    ASSERT_FALSE(device.calls().empty());
    EXPECT_TRUE(device.calls().back().stop);

    // A buzz never outlives its controller's object.
    EncryptedPlayerPrefs::SetString("vibration", "on");
    c.StartContinuous();
    ASSERT_TRUE(haptics.isContinuousPlaying());
    // Deactivating is enough to end the buzz; the object need not be destroyed.
    c.gameObject().SetActive(false);
    EXPECT_FALSE(haptics.isContinuousPlaying());
}

TEST_F(VibrationControllerTest, PublishesItselfAndIsSilentWithoutALibrary) {
    VibrationController& c = MakeController();
    EXPECT_EQ(VibrationController::ins, &c);

    // Cleared after the controller has woken up, so this also shows that the pointer is looked at
    // on each operation and not kept from Awake.
    VibrationController::haptics = nullptr;
    for (const GatedOp& op : GatedOps()) op.call(c);
    for (const GatedOp& tap : Taps()) tap.call(c);
    c.StopContinuous();
    // The device and the library still exist and would record a call, so an empty list means the
    // operations did nothing.
    EXPECT_TRUE(device.calls().empty());
    EXPECT_FALSE(haptics.isContinuousPlaying());

    engine.scene().Destroy(c.gameObject());
    // Destruction is completed by the frame, and the static pointer is checked only after it.
    engine.Frame(0.02f);
    EXPECT_EQ(VibrationController::ins, nullptr);
}

TEST_F(VibrationControllerTest, TheShippedPresetsLoadAndPlayInFull) {
    VibrationController& c =
        MakeController(VibrationController::StandardPresets(),
                       std::filesystem::path(POPFILL_SOURCE_DIR) / "assets" / "haptics");
    // Die, Win and SharkBite use fixed indices up to 3, so a shorter list would leave one of them
    // without a preset.
    ASSERT_GE(c.DemoItems.size(), 4u);
    for (const game::PresetItem& item : c.DemoItems) {
        SCOPED_TRACE(item.file);
        ASSERT_TRUE(item.preset) << item.error;
        Silence();
        const double start = haptics.playbackTime();
        // The item is a reference into DemoItems, so the distance from the first element is its
        // index. Iterating over copies would break this.
        c.Pattern(static_cast<int>(&item - c.DemoItems.data()), false);
        const auto& steps = item.preset->ForRumble().steps();
        std::vector<HapticsCall> calls = PlayOut(start);
        // One call per step, no more and no fewer. A shipped preset whose steps go beyond the 2 s
        // that are played out fails here too.
        ASSERT_EQ(calls.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_NEAR(calls[i].time, steps[i].time, 1e-4);
            EXPECT_TRUE(Near(calls[i].low, steps[i].low) && Near(calls[i].high, steps[i].high));
        }
    }
}

TEST_F(VibrationControllerTest, ABrokenPresetFileIsLoggedOnceAndThatHapticIsSilent) {
    // Replaces the good p1.json and p3.json that SetUp wrote. The first is not valid JSON, while
    // the second is valid but holds an array where an object is expected.
    platform_test::WriteText(dir.path() / "p1.json", R"({"presets": [{"name": "win", )");
    platform_test::WriteText(dir.path() / "p3.json",
                             "[" + OneStepPreset(1) + "," + OneStepPreset(2) + "]");
    std::vector<game::PresetItem> items(5);
    items[0].file = "p0.json";
    items[1].file = "p1.json";  // cut off
    items[2].file = "missing.json";
    items[3].file = "p3.json";  // not a preset object
    items[4].Name = "unnamed";  // no file at all
    // Must exist before the controller is made, because the load errors are logged while its
    // object is activated.
    prefs_test::LogCapture log;
    VibrationController& c = MakeController(std::move(items));

    for (const char* file : {"p1.json", "missing.json", "p3.json"})
        EXPECT_TRUE(log.Find({"haptic preset", file})) << file;
    EXPECT_TRUE(log.Find({"haptic preset 4", "unnamed", "no file"}));
    const std::size_t logged = log.lines.size();
    c.LoadPresets();  // each file is read once
    EXPECT_EQ(log.lines.size(), logged);

    // One call for each way to have no preset: cut off, missing, wrong shape, no file named, and
    // an index below or above the list of five.
    const std::function<void()> silent[] = {
        [&] { c.Win(); },
        [&] { c.Pattern(2, false); },
        [&] { c.SharkBite(); },
        [&] { c.Pattern(4, false); },
        [&] { c.Pattern(-1, false); },
        [&] { c.Pattern(9, false); },
    };
    for (const auto& call : silent) call();
    EXPECT_TRUE(device.calls().empty());
    // The message names both the index asked for and the size of the list.
    EXPECT_TRUE(log.Find({"no haptic preset 9", "5"}));

    c.Die();  // the good file still plays
    EXPECT_NEAR(FirstCall().first, kLevel[0] / 255.0f, 1e-4f);
    Silence();
}

}  // namespace
