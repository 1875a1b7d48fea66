// The analytics and attribution clients: the JSON lines they append, read back from a
// scratch folder, against what their recording twins keep.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlatformTestSupport.h"
#include "engine/log/Log.h"
#include "engine/platform/JsonlAnalyticsClient.h"
#include "engine/platform/JsonlAttributionClient.h"

using namespace engine;
using namespace platform_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ordered = nlohmann::ordered_json;

namespace {

// Checks the clients that append events as JSON lines by sending events, reading the file back and
// comparing it with the expected text or with a recording twin given the same calls. Parsing uses
// ordered JSON, so key order can be checked as well as values. Files are read while the client is
// still alive, so an event must have reached the file when its send call returns. Each test that
// writes works in its own TempDir, and the failure tests catch the log through LogCapture.
std::vector<std::string> Keys(const ordered& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

// A line that is not valid JSON makes parse throw, which fails the test. Where a broken line is
// expected, use ReadLines instead.
std::vector<ordered> ParseLines(const fs::path& file) {
    std::vector<ordered> out;
    for (const std::string& line : ReadLines(file)) out.push_back(ordered::parse(line));
    return out;
}

/// Captures log lines for the life of the object.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        // The sink holds a pointer to this object, so it must stay where it was built and must not
        // be copied.
        Logger::SetSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    // Puts back an empty sink, not the one from before, so two captures must not overlap.
    ~LogCapture() { Logger::SetSink({}); }
    int CountWith(const std::string& text) const {
        int n = 0;
        // Adds one for each line that holds the text, however often it occurs in that line.
        for (const auto& l : lines) n += l.find(text) != std::string::npos;
        return n;
    }
};

// The ASSERT leaves just this function, so a caller goes on with its own checks after a failure
// here.
void ExpectTimeAndSession(const ordered& j) {
    // Checks the shape alone: exactly three digits of milliseconds and a closing Z. Static, so
    // that the pattern is compiled once and not for each line.
    static const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
    ASSERT_TRUE(j.at("time").is_string());
    EXPECT_TRUE(std::regex_match(j.at("time").get<std::string>(), iso)) << j.at("time");
    EXPECT_EQ(j.at("session"), PlatformSessionId());
}

TEST(JsonlAnalyticsTest, WritesEachEventAsOneLineWithKeysInOrder) {
    TempDir dir;
    JsonlAnalyticsClient analytics(dir.path());
    analytics.Start();
    analytics.SendProgressionEvent(ProgressionStatus::start, "Level ", 3);
    analytics.SendAdEvent(AnalyticsAdAction::rewardReceived, AnalyticsAdType::rewardedVideo,
                          "local", "Continue");
    analytics.SendAdEvent(AnalyticsAdAction::failedShow, AnalyticsAdType::interstitial, "local",
                          "No");

    auto lines = ParseLines(dir.path() / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    for (const ordered& j : lines) ExpectTimeAndSession(j);
    EXPECT_THAT(Keys(lines[0]), ElementsAre("time", "session", "kind", "status", "part", "score"));
    EXPECT_EQ(lines[0]["kind"], "progression");
    EXPECT_EQ(lines[0]["status"], "start");
    // The trailing space is part of the name and must not be trimmed.
    EXPECT_EQ(lines[0]["part"], "Level ");
    EXPECT_EQ(lines[0]["score"], 3);
    // Needed besides the comparison above, because the JSON library treats 3 and 3.0 as equal.
    EXPECT_TRUE(lines[0]["score"].is_number_integer());
    EXPECT_THAT(Keys(lines[1]),
                ElementsAre("time", "session", "kind", "action", "adType", "network", "placement"));
    EXPECT_EQ(lines[1]["kind"], "ad");
    EXPECT_EQ(lines[1]["action"], "reward received");
    EXPECT_EQ(lines[1]["adType"], "rewarded video");
    EXPECT_EQ(lines[1]["network"], "local");
    EXPECT_EQ(lines[1]["placement"], "Continue");
    EXPECT_EQ(lines[2]["action"], "failed show");
    EXPECT_EQ(lines[2]["adType"], "interstitial");
}

TEST(JsonlAnalyticsTest, FileMatchesWhatTheRecordingTwinKeeps) {
    using Send = std::function<void(AnalyticsClient&)>;
    // Each entry takes the common interface, so the file client and the twin get identical calls.
    // A zero score, a negative score and empty texts are among them.
    const std::vector<Send> script = {
        [](AnalyticsClient& c) { c.SendProgressionEvent(ProgressionStatus::start, "Level ", 0); },
        [](AnalyticsClient& c) {
            c.SendProgressionEvent(ProgressionStatus::complete, "Level ", 0);
        },
        [](AnalyticsClient& c) { c.SendProgressionEvent(ProgressionStatus::fail, "Level ", -7); },
        [](AnalyticsClient& c) {
            c.SendAdEvent(AnalyticsAdAction::request, AnalyticsAdType::interstitial, "local",
                          "Next");
        },
        [](AnalyticsClient& c) {
            c.SendAdEvent(AnalyticsAdAction::clicked, AnalyticsAdType::rewardedVideo, "local",
                          "Continue");
        },
        [](AnalyticsClient& c) {
            c.SendAdEvent(AnalyticsAdAction::show, AnalyticsAdType::banner, "", "");
        },
    };
    TempDir dir;
    JsonlAnalyticsClient file(dir.path());
    RecordingAnalyticsClient twin;
    for (const Send& send : script) {
        send(file);
        send(twin);
    }
    auto lines = ParseLines(file.file());
    // Must stop here on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(lines.size(), twin.records.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const AnalyticsRecord& r = twin.records[i];
        // A record carries the fields of both kinds; only those of its own kind are compared with
        // the line.
        if (r.kind == AnalyticsRecord::Kind::progression) {
            EXPECT_EQ(lines[i]["kind"], "progression");
            EXPECT_EQ(lines[i]["status"], ProgressionStatusName(r.status));
            EXPECT_EQ(lines[i]["part"], r.part);
            EXPECT_EQ(lines[i]["score"], r.score);
        } else {
            EXPECT_EQ(lines[i]["kind"], "ad");
            EXPECT_EQ(lines[i]["action"], AnalyticsAdActionName(r.action));
            EXPECT_EQ(lines[i]["adType"], AnalyticsAdTypeName(r.adType));
            EXPECT_EQ(lines[i]["network"], r.network);
            EXPECT_EQ(lines[i]["placement"], r.placement);
        }
    }
    // Ties the twin to a record built by hand; otherwise the two clients could agree on a wrong
    // value.
    EXPECT_EQ(twin.records[2], AnalyticsRecord::Progression(ProgressionStatus::fail, "Level ", -7));
}

TEST(JsonlAnalyticsTest, EventsBeforeStartAndFromALaterRunAreAppendedNotLost) {
    TempDir dir;
    {
        // The inner block ends this client's life before the second one opens the same file, as
        // two runs of the game would.
        JsonlAnalyticsClient first(dir.path());  // never started: the game may skip it
        first.SendProgressionEvent(ProgressionStatus::start, "Level ", 1);
    }
    JsonlAnalyticsClient second(dir.path());
    second.Start();
    second.SendProgressionEvent(ProgressionStatus::fail, "Level ", 1);
    auto lines = ParseLines(dir.path() / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["status"], "start");
    EXPECT_EQ(lines[1]["status"], "fail");
}

TEST(JsonlAnalyticsTest, ALineLeftUnfinishedByAnEarlierRunDoesNotSwallowTheNextOne) {
    TempDir dir;
    // Ends in the middle of a key and without a line break. The client has to begin a new line
    // first, or its event would be glued to this text and neither could be parsed.
    WriteText(dir.path() / "analytics.jsonl", "{\"time\":\"2026-01-01T00:00:00.000Z\",\"sess");
    JsonlAnalyticsClient analytics(dir.path());
    analytics.SendProgressionEvent(ProgressionStatus::complete, "Level ", 4);
    // Read as plain text, because the first line stays broken and would make ParseLines throw.
    auto lines = ReadLines(dir.path() / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    ordered last = ordered::parse(lines[1]);
    EXPECT_EQ(last["score"], 4);
}

TEST(JsonlAnalyticsTest, TextThatIsNotUtf8IsWrittenAsAValidLine) {
    TempDir dir;
    JsonlAnalyticsClient analytics(dir.path());
    // The byte ff cannot occur in UTF-8, and c3 announces a second byte that never comes. The JSON
    // library throws on either when writing, unless it is told to replace them. The literal is
    // split because the c and a of "cal" would otherwise be read as more hex digits of the escape.
    analytics.SendAdEvent(AnalyticsAdAction::request, AnalyticsAdType::interstitial,
                          "lo\xff"
                          "cal",
                          "N\xc3");
    auto lines = ParseLines(dir.path() / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["network"],
              "lo\xEF\xBF\xBD"
              "cal");  // U+FFFD in place of the bad byte
}

TEST(JsonlClientsTest, AnUnwritableFolderIsLoggedOnceAndTheGameGoesOn) {
    TempDir dir;
    fs::path notAFolder = dir.path() / "data";
    WriteText(notAFolder, "a file where the data folder should be");
    // Made before the clients, so that messages from their constructors and Start are counted too.
    LogCapture log;
    JsonlAnalyticsClient analytics(notAFolder);
    JsonlAttributionClient attribution(notAFolder);
    analytics.Start();
    attribution.Start();
    // Each of the three rounds hits the same failure again, yet the counts below must stay at one
    // per client.
    for (int i = 0; i < 3; ++i) {
        analytics.SendProgressionEvent(ProgressionStatus::start, "Level ", i);
        attribution.SendEvent("Start", {{"Level", std::to_string(i)}});
    }
    EXPECT_EQ(log.CountWith("analytics: cannot open"), 1);
    EXPECT_EQ(log.CountWith("attribution: cannot open"), 1);
    EXPECT_THAT(log.lines, testing::Contains(HasSubstr((notAFolder / "analytics.jsonl").string())));
}

TEST(JsonlClientsTest, AFullDiskIsLoggedOnceUntilAWriteSucceedsAgain) {
    // /dev/full opens like any file and fails every write with "no space left on device".
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    TempDir dir;
    const fs::path file = dir.path() / "analytics.jsonl";
    // The link lets the client open the device under its usual file name: opening works and
    // writing fails, unlike the case where the folder is missing.
    fs::create_symlink("/dev/full", file);
    LogCapture log;
    JsonlAnalyticsClient analytics(dir.path());
    for (int i = 0; i < 3; ++i)
        analytics.SendProgressionEvent(ProgressionStatus::start, "Level ", i);
    // Counts whatever this client logs, so three failed writes may leave one message and nothing
    // besides.
    EXPECT_EQ(log.CountWith("analytics: "), 1) << testing::PrintToString(log.lines);
    EXPECT_EQ(log.CountWith("analytics: cannot write to " + file.string()), 1);

    // Space again: the next event is written, and that is said once.
    fs::remove(file);
    // Removing the link leaves the device alone, so this write has to create an ordinary file.
    // That works only if the client opens the path again and does not hold on to the device.
    analytics.SendProgressionEvent(ProgressionStatus::complete, "Level ", 3);
    analytics.SendProgressionEvent(ProgressionStatus::start, "Level ", 4);
    EXPECT_EQ(log.CountWith("analytics: writing to " + file.string() + " again"), 1);
    // One message for the failure and one for the recovery; the second good write is silent.
    EXPECT_EQ(log.CountWith("analytics: "), 2) << testing::PrintToString(log.lines);
    const auto lines = ParseLines(file);
    // Just scores 3 and 4: the three events that failed are gone and are not written later.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["score"], 3);
}

TEST(JsonlAttributionTest, WritesTheEventWithItsValuesInInsertionOrder) {
    TempDir dir;
    JsonlAttributionClient attribution(dir.path());
    RecordingAttributionClient twin;
    // The rows cover keys out of alphabetical order, a name that differs from another in case
    // alone, no values at all and a repeated key.
    const std::vector<std::pair<std::string, AttributionValues>> events = {
        {"Start", {{"Level", "0"}}},
        {"Done", {{"Level", "0"}, {"Score", "0.995"}}},
        {"Fail", {{"Score", "0.5"}, {"Level", "3"}}},  // order as given, not sorted
        {"start", {}},
        {"Twice", {{"Level", "1"}, {"Score", "0.1"}, {"Level", "2"}}},
    };
    for (const auto& [name, values] : events) {
        attribution.SendEvent(name, values);
        twin.SendEvent(name, values);
    }
    auto lines = ParseLines(attribution.file());
    ASSERT_EQ(lines.size(), events.size());
    for (const ordered& j : lines) {
        ExpectTimeAndSession(j);
        EXPECT_THAT(Keys(j), ElementsAre("time", "session", "event", "values"));
    }
    // Leaves out the last event: a JSON object holds "Level" once while the list given has it
    // twice, so a pair by pair comparison would fail.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        SCOPED_TRACE(events[i].first);
        EXPECT_EQ(lines[i]["event"], twin.records[i].name);
        std::vector<std::pair<std::string, std::string>> written;
        for (auto it = lines[i]["values"].begin(); it != lines[i]["values"].end(); ++it)
            written.emplace_back(it.key(), it.value().get<std::string>());
        EXPECT_EQ(written, twin.records[i].values);
    }
    // No values must still give {}. A JSON value that is never filled would be written as null.
    EXPECT_TRUE(lines[3]["values"].is_object());
    // Compares the raw text from "event" on, since the time and session before it change from run
    // to run. It also shows that the numbers stay quoted, as they were given.
    EXPECT_EQ(
        ReadLines(attribution.file())[1].substr(ReadLines(attribution.file())[1].find("\"event\"")),
        R"("event":"Done","values":{"Level":"0","Score":"0.995"}})");
    // A name given twice keeps its first place and its last value.
    EXPECT_EQ(lines[4]["values"].dump(), R"({"Level":"2","Score":"0.1"})");
}

TEST(JsonlClientsTest, BothFilesCarryTheSameSessionForTheWholeProcess) {
    TempDir dir;
    JsonlAnalyticsClient analytics(dir.path());
    JsonlAttributionClient attribution(dir.path());
    analytics.SendProgressionEvent(ProgressionStatus::start, "Level ", 0);
    attribution.SendEvent("Start", {{"Level", "0"}});
    // Opened while the first client on the same file is still alive: both append, and neither
    // draws a session of its own.
    JsonlAnalyticsClient again(dir.path());
    again.SendProgressionEvent(ProgressionStatus::fail, "Level ", 0);
    std::string session = PlatformSessionId();
    // The session is 16 lowercase hex digits and stays the same for as long as the process runs.
    EXPECT_TRUE(std::regex_match(session, std::regex("[0-9a-f]{16}"))) << session;
    for (const ordered& j : ParseLines(dir.path() / "analytics.jsonl"))
        EXPECT_EQ(j["session"], session);
    for (const ordered& j : ParseLines(dir.path() / "attribution.jsonl"))
        EXPECT_EQ(j["session"], session);
}

TEST(IsoUtcTimeTest, FormatsUtcWithMilliseconds) {
    using namespace std::chrono;
    struct Case {
        sys_time<milliseconds> when;
        const char* text;
    };
    // 1234 ms after the epoch is second 1 and 234 ms. The other rows check a month and day of two
    // digits, the last millisecond of a leap day, and zero padding, where 5 ms must become 005.
    const Case cases[] = {
        {sys_time<milliseconds>{1234ms}, "1970-01-01T00:00:01.234Z"},
        {sys_days{year{2026} / 12 / 23} + 11h + 44min + 55s + 123ms, "2026-12-23T11:44:55.123Z"},
        {sys_days{year{2024} / 2 / 29} + 23h + 59min + 59s + 999ms, "2024-02-29T23:59:59.999Z"},
        {sys_days{year{2000} / 1 / 1} + 5ms, "2000-01-01T00:00:00.005Z"},
    };
    // The cast goes from milliseconds to the system clock's own unit, which the function takes.
    for (const Case& c : cases)
        EXPECT_EQ(IsoUtcTime(time_point_cast<system_clock::duration>(c.when)), c.text);
}

}  // namespace
