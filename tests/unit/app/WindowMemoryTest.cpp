// The window's remembered place: what the store gives back, how it meets the command line and
// the displays, and when a move, a resize or a switch of mode is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/WindowMemory.h"
#include "engine/log/Log.h"
#include "engine/prefs/PrefsStore.h"

using app::ScreenRect;
using ::testing::HasSubstr;

namespace {

// Checks the path a window's place takes from one run to the next: RecallWindow reads the stored
// entries, PlanWindowOpening merges them with the parsed command line for a single 1920 by 1050
// display, and WindowMemory writes later changes back to the store. The first two tests are tables
// with one row per situation; the others drive a WindowMemory with times passed in as seconds, so
// nothing waits for a real clock. A WindowMemory starts from the WindowOpening that the window was
// opened with, and what it writes depends on which values in there the command line chose.
const std::vector<ScreenRect> kDisplays{{0, 0, 1920, 1050}};

/// Counts its commits.
class CountingStore : public engine::MemoryPrefsStore {
public:
    // Counting is enough here: the values live in memory, so a test can tell a value that was set
    // from one that was also committed.
    void Flush() override { ++flushes; }
    int flushes = 0;
};

struct LogCapture {
    LogCapture() {
        engine::Logger::SetEchoToStderr(false);
        // The sink holds `this`, so the object must stay where it was built for as long as it
        // captures. The added newline lets a test count the lines.
        engine::Logger::SetSink([this](std::string_view l) { lines += std::string(l) + "\n"; });
    }
    ~LogCapture() {
        // Detached before `lines` is destroyed; a later log line would otherwise be appended to a
        // dead string.
        engine::Logger::SetSink({});
        engine::Logger::SetEchoToStderr(true);
    }
    std::string lines;
};

// The mode is an int because that is how it is stored: 0 for a window, 1 for fullscreen.
void StoreAll(engine::PrefsStore& s, int x, int y, int w, int h, int fullscreen) {
    s.SetInt("window_x", x);
    s.SetInt("window_y", y);
    s.SetInt("window_w", w);
    s.SetInt("window_h", h);
    s.SetInt("window_fullscreen", fullscreen);
}

TEST(WindowMemoryTest, TheStoreGivesBackOnlyWholeUsablePairs) {
    using Entries = std::vector<std::pair<const char*, engine::PrefValue>>;
    // Each value here is accepted, the negative x included, so a row that changes one entry shows
    // the effect of that entry alone.
    const Entries all{{"window_x", -40},
                      {"window_y", 30},
                      {"window_w", 600},
                      {"window_h", 900},
                      {"window_fullscreen", 1}};
    struct Case {
        const char* what;
        Entries changed;  // over `all`, or alone when `alone`
        bool alone;
        // Only one half of each pair is listed: y must be present exactly when x is, and h exactly
        // when w is.
        std::optional<int> x, w;
        std::optional<bool> fullscreen;
        const char* logged;  // the entry a log line names, or null for none
    };
    // One bad half costs its whole pair and nothing else: a width of 63 drops the height of 900
    // too, while x = -40 and the mode still come back.
    const Case cases[] = {
        {"nothing stored", {}, true, {}, {}, {}, nullptr},
        {"everything", {}, false, -40, 600, true, nullptr},
        {"a position without its y", {{"window_x", 5}}, true, {}, {}, {}, nullptr},
        {"a width below 64", {{"window_w", 63}}, false, -40, {}, true, "window_w"},
        {"a height past 16384", {{"window_h", 16385}}, false, -40, {}, true, "window_h"},
        {"a position far off", {{"window_x", 100001}}, false, {}, 600, true, "window_x"},
        {"a position as text", {{"window_y", std::string("30")}}, false, {}, 600, true, "window_y"},
        {"a size as a float", {{"window_h", 900.0f}}, false, -40, {}, true, "window_h"},
        {"a mode of 2", {{"window_fullscreen", 2}}, false, -40, 600, {}, "window_fullscreen"},
    };
    for (const Case& c : cases) {
        engine::MemoryPrefsStore store;
        if (!c.alone)
            for (const auto& [name, value] : all) store.Put(name, value);
        // Put after the full set, so that the row's entries replace those of the same name.
        for (const auto& [name, value] : c.changed) store.Put(name, value);
        // Starts only once the store is filled, so the lines counted below come from RecallWindow
        // alone.
        LogCapture log;
        const app::RememberedWindow r = app::RecallWindow(store);
        EXPECT_EQ(r.x, c.x) << c.what;
        EXPECT_EQ(r.y.has_value(), c.x.has_value()) << c.what;
        EXPECT_EQ(r.w, c.w) << c.what;
        EXPECT_EQ(r.h.has_value(), c.w.has_value()) << c.what;
        EXPECT_EQ(r.fullscreen, c.fullscreen) << c.what;
        if (c.logged != nullptr) {
            EXPECT_THAT(log.lines, HasSubstr(std::string("window: the remembered ") + c.logged))
                << c.what;
            // One line per bad entry, although its partner is dropped with it.
            EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), '\n'), 1) << c.what;
        } else {
            // A missing entry is no error: the position without its y is dropped without a word.
            EXPECT_EQ(log.lines, "") << c.what;
        }
    }
}

app::Options CommandLine(std::vector<std::string> args) {
    app::ParseResult r = app::ParseCommandLine(args);
    // EXPECT, since ASSERT cannot be used in a function that returns a value; a failed parse is
    // reported and the test goes on.
    EXPECT_TRUE(r.ok()) << r.error;
    return r.options;
}

TEST(WindowMemoryTest, TheRememberedPlaceOpensTheWindowUnlessTheCommandLineSaysOtherwise) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        app::RememberedWindow remembered;
        bool placed;       // false: SDL centres the window
        ScreenRect opens;  // x and y only when placed
        bool fullscreen;
    };
    const app::RememberedWindow all{100, 50, 600, 800, true};
    const app::RememberedWindow windowed{100, 50, 600, 800, false};
    const app::RememberedWindow sizeOnly{{}, {}, 700, 700, {}}, placeOnly{100, 50, {}, {}, {}};
    const app::RememberedWindow off{3000, 50, 600, 1200, false};
    const std::vector<std::string> small{"--resolution=300x400"}, tall{"--resolution=600x1200"};
    const std::vector<std::string> told{"--resolution=800x600", "--fullscreen"};
    // The centred rows follow from the 1920 by 1050 display. A size of 700 by 700 gives x = (1920
    // - 700) / 2 = 610 and y = (1050 - 700) / 2 = 175. The place at x = 3000 is off the display,
    // so 600 by 1200 shrinks to 600 by 1050 and lands at 660, 0. With the same size told on the
    // command line the height stays 1200, and y is 0 rather than -75.
    const Case cases[] = {
        {"a first start", {}, {}, false, {0, 0, 540, 960}, false},
        {"... as told", told, {}, false, {0, 0, 800, 600}, true},
        {"where it was, as it was", {}, all, true, {100, 50, 600, 800}, true},
        {"the size as told", small, all, true, {100, 50, 300, 400}, true},
        {"--windowed", {"--windowed"}, all, true, {100, 50, 600, 800}, false},
        {"--fullscreen", {"--fullscreen"}, windowed, true, {100, 50, 600, 800}, true},
        {"a size alone: centred", {}, sizeOnly, true, {610, 175, 700, 700}, false},
        {"a place alone", {}, placeOnly, true, {100, 50, 540, 960}, false},
        {"off the display", {}, off, true, {660, 0, 600, 1050}, false},
        {"off it, size as told", tall, off, true, {660, 0, 600, 1200}, false},
    };
    for (const Case& c : cases) {
        const app::WindowOpening o =
            app::PlanWindowOpening(CommandLine(c.args), c.remembered, kDisplays);
        EXPECT_EQ(o.place.has_value(), c.placed) << c.what;
        // Reading an empty optional is undefined, so the place is compared only when there is one;
        // the size is checked apart because an unplaced window has one too.
        if (o.place) {
            EXPECT_EQ(*o.place, c.opens) << c.what;
        }
        EXPECT_EQ(o.w, c.opens.w) << c.what;
        EXPECT_EQ(o.h, c.opens.h) << c.what;
        EXPECT_EQ(o.fullscreen, c.fullscreen) << c.what;
    }
}

TEST(WindowMemoryTest, AChangeIsWrittenOnceItSettlesAndEverythingAtExit) {
    CountingStore store;
    app::WindowOpening opening;  // nothing from the command line
    app::WindowMemory memory(store, opening, ScreenRect{10, 20, 540, 960});
    // A drag: many moves, one write half a second after the last.
    memory.Moved(11, 20, 1.0);
    memory.Moved(30, 25, 1.1);
    memory.Moved(50, 30, 1.2);
    // 0.49 s after the last move but 0.69 s after the first: a wait that did not start again with
    // each move would have written by now.
    memory.Tick(1.69);
    EXPECT_FALSE(store.HasKey("window_x"));
    memory.Tick(1.71);
    EXPECT_EQ(store.GetInt("window_x"), 50);
    EXPECT_EQ(store.GetInt("window_y"), 30);
    EXPECT_EQ(store.GetInt("window_w"), 540);
    // The default of -1 tells a stored 0 from a missing entry.
    EXPECT_EQ(store.GetInt("window_fullscreen", -1), 0);
    EXPECT_EQ(store.flushes, 1);
    memory.Tick(5.0);
    memory.Moved(50, 30, 5.0);  // where it is already
    // Four seconds after the repeated move, so a pending write would have happened.
    memory.Tick(9.0);
    EXPECT_EQ(store.flushes, 1) << "nothing new to write";

    // A resize and a switch of mode, then the player quits before they settle.
    memory.Resized(600, 700, 10.0);
    memory.FullscreenChanged(true, 10.1);
    // Only 0.1 s after the last change, so the store still holds the old width.
    memory.Tick(10.2);
    EXPECT_EQ(store.GetInt("window_w"), 540);
    memory.Save();
    EXPECT_EQ(store.GetInt("window_w"), 600);
    EXPECT_EQ(store.GetInt("window_h"), 700);
    EXPECT_EQ(store.GetInt("window_fullscreen"), 1);
    EXPECT_EQ(store.flushes, 1) << "the last write is the runtime's to flush";

    // Dragged below the smallest size the store gives back: remembered at that size.
    memory.Resized(20, 30, 11.0);
    memory.Save();
    // 64 is the smallest width RecallWindow accepts; a stored 20 would make the next start drop
    // the whole size.
    EXPECT_EQ(store.GetInt("window_w"), 64);
    EXPECT_EQ(store.GetInt("window_h"), 64);
}

TEST(WindowMemoryTest, WhatTheCommandLineChoseIsRememberedOnlyWhenThePlayerChangedIt) {
    engine::MemoryPrefsStore store;
    StoreAll(store, 100, 50, 600, 800, 0);
    const app::Options options = CommandLine({"--resolution", "300x400", "--fullscreen"});
    // The place comes from the store, 100, 50; the size of 300 by 400 and fullscreen come from the
    // command line.
    const app::WindowOpening opening =
        app::PlanWindowOpening(options, app::RecallWindow(store), kDisplays);
    {
        // Each block stands for one run of the game, starting again from the same opening.
        app::WindowMemory memory(store, opening, opening.place);
        memory.Moved(120, 60, 1.0);
        memory.Save();
    }
    EXPECT_EQ(store.GetInt("window_x"), 120) << "the place is the player's";
    EXPECT_EQ(store.GetInt("window_w"), 600);
    EXPECT_EQ(store.GetInt("window_h"), 800);
    EXPECT_EQ(store.GetInt("window_fullscreen"), 0);
    {
        // Resized, and switched to a window and back: the mode ends as the command line had it.
        app::WindowMemory memory(store, opening, opening.place);
        memory.Resized(310, 400, 1.0);
        memory.FullscreenChanged(false, 1.1);
        memory.FullscreenChanged(true, 1.2);
        memory.Save();
    }
    EXPECT_EQ(store.GetInt("window_w"), 310);
    // The height is still the one told, but the size is written as a pair once either half
    // changes.
    EXPECT_EQ(store.GetInt("window_h"), 400);
    EXPECT_EQ(store.GetInt("window_fullscreen"), 0) << "not the command line's 1";
    // Set to 1 first, so that the 0 expected below can only come from the memory's own write.
    store.SetInt("window_fullscreen", 1);
    {
        app::WindowMemory memory(store, opening, opening.place);
        memory.FullscreenChanged(false, 1.0);
        memory.Save();
    }
    EXPECT_EQ(store.GetInt("window_fullscreen"), 0) << "switched to a window by the player";
    EXPECT_EQ(store.GetInt("window_w"), 310) << "opened at 300x400 as told, and left so";
}

TEST(WindowMemoryTest, AFullscreenStartWithoutAPlaceWritesNoPositionUntilItHasOne) {
    engine::MemoryPrefsStore store;
    // Only the mode is remembered, so the opening has no place and the memory knows no position.
    app::WindowOpening opening =
        app::PlanWindowOpening(CommandLine({}), {{}, {}, {}, {}, true}, kDisplays);
    ASSERT_TRUE(opening.fullscreen);
    app::WindowMemory memory(store, opening, opening.place);
    // Saving without any change still writes the size and the mode.
    memory.Save();
    EXPECT_FALSE(store.HasKey("window_x"));
    EXPECT_EQ(store.GetInt("window_w"), 540);
    EXPECT_EQ(store.GetInt("window_fullscreen"), 1);
    memory.FullscreenChanged(false, 1.0);
    // 690, 45 is where a 540 by 960 window sits when centred on this display.
    memory.Moved(690, 45, 1.1);
    memory.Save();
    EXPECT_EQ(store.GetInt("window_x"), 690);
    EXPECT_EQ(store.GetInt("window_fullscreen"), 0);
}

}  // namespace
