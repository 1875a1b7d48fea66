// Replay files: what a good file gives, and for every kind of mistake a message that names the
// file, the line and the field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "engine/input/Replay.h"

using namespace engine;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

TEST(ReplayTest, ParsesEventsWithTheirLines) {
    const std::string text =
        "{\"events\": [\n"
        "  {\"t\": 0.5, \"type\": \"down\", \"x\": 0.5, \"y\": 0.4},\n"
        "  {\"t\": 1, \"type\": \"move\", \"x\": 0, \"y\": 1, \"note\": \"ignored\"},\n"
        "  {\"t\": 2.0, \"type\": \"up\", \"x\": 0.5, \"y\": 0.4},\n"
        "  {\"t\": 3.0, \"type\": \"key\", \"key\": \"N\"},\n"
        "  {\"t\": 3.0, \"type\": \"key\", \"key\": \"escape\"}\n"
        "]}\n";
    // Filled with old text on purpose: the check for an empty string below then proves that a
    // successful parse clears the caller's message.
    std::string error = "stale";
    auto replay = ParseReplay(text, "replay.json", error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(replay->fileName, "replay.json");
    // An ASSERT, since the lines below index up to e[4] and must not run on a shorter list.
    ASSERT_EQ(replay->events.size(), 5u);
    const auto& e = replay->events;
    EXPECT_EQ(e[0].type, ReplayEvent::Type::down);
    EXPECT_DOUBLE_EQ(e[0].t, 0.5);
    EXPECT_FLOAT_EQ(e[0].x, 0.5f);
    EXPECT_FLOAT_EQ(e[0].y, 0.4f);
    EXPECT_EQ(e[1].type, ReplayEvent::Type::move);
    EXPECT_FLOAT_EQ(e[1].y, 1.0f);
    EXPECT_EQ(e[2].type, ReplayEvent::Type::up);
    EXPECT_EQ(e[3].type, ReplayEvent::Type::key);
    EXPECT_EQ(e[3].key, Key::N);
    EXPECT_EQ(e[4].key, Key::escape);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(e[i].line, i + 2);

    // An empty array is a valid replay with nothing to do, unlike a missing "events" field, which
    // the table below expects to fail.
    auto empty = ParseReplay("{\"events\": []}", "empty.json", error);
    ASSERT_TRUE(empty) << error;
    EXPECT_TRUE(empty->events.empty());
}

// One broken text with the place and words its message must have. Adding a mistake to the suite
// takes only a new row in the table.
struct BadReplay {
    const char* name;
    const char* text;
    int line;
    const char* expected;  // the part of the message after "replay.json:<line>: "
};

const BadReplay kBadReplays[] = {
    {"missing comma", "{\"events\": [\n  {\"t\": 0.5, \"type\": \"down\" \"x\": 0.5}\n]}", 2,
     "not valid JSON"},
    {"cut short", "{\"events\": [\n  {\"t\": 0.5,\n\n", 2, "not valid JSON"},
    {"empty file", "", 1, "not valid JSON"},
    {"not json at all", "\n\nhello", 3, "not valid JSON"},
    {"number too large", "{\"events\": [\n  {\"t\": 1e400, \"type\": \"key\", \"key\": \"N\"}]}", 2,
     "not valid JSON: number overflow"},
    {"top level array", "\n[{\"t\": 0}]", 2,
     "a replay must be a JSON object with an \"events\" array"},
    {"no events", "{\n  \"evens\": []\n}", 1, "field \"events\" is missing"},
    {"events not an array", "{\n  \"events\": {\"t\": 0}\n}", 2,
     "field \"events\" must be an array"},
    {"event not an object",
     "{\"events\": [\n  {\"t\": 0, \"type\": \"key\", \"key\": \"N\"},\n  42\n]}", 3,
     "event 2: must be an object"},
    {"unknown type",
     "{\"events\": [\n  {\"t\": 0, \"type\": \"key\", \"key\": \"N\"},\n  {\"t\": 1,\n   \"type\": "
     "\"tap\", \"x\": 0.5, \"y\": 0.5}\n]}",
     4, "event 2: field \"type\" must be \"down\", \"move\", \"up\" or \"key\" (not \"tap\")"},
    {"type not text", "{\"events\": [\n  {\"t\": 0, \"type\": 3}]}", 2,
     "event 1: field \"type\" must be"},
    {"type missing", "{\"events\": [\n  {\"t\": 0, \"x\": 0.5, \"y\": 0.5}]}", 2,
     "event 1: field \"type\" is missing"},
    {"t missing", "{\"events\": [\n  {\"type\": \"down\",\n   \"x\": 0.5, \"y\": 0.5}\n]}", 2,
     "event 1: field \"t\" is missing"},
    {"t as text", "{\"events\": [\n\n  {\"t\": \"0.5\", \"type\": \"up\", \"x\": 0, \"y\": 0}]}", 3,
     "event 1: field \"t\" must be a number of seconds, 0 or more"},
    {"t negative", "{\"events\": [{\"t\": -0.5, \"type\": \"up\", \"x\": 0, \"y\": 0}]}", 1,
     "event 1: field \"t\" must be a number"},
    {"t backwards",
     "{\"events\": [\n  {\"t\": 2, \"type\": \"key\", \"key\": \"N\"},\n  {\"type\": \"key\",\n   "
     "\"t\": 1.5, \"key\": \"N\"}]}",
     4, "event 2: field \"t\" is 1.5, earlier than the event before it (2)"},
    {"x missing", "{\"events\": [\n  {\"t\": 0, \"type\": \"down\", \"y\": 0.5}\n]}", 2,
     "event 1: field \"x\" is missing (down events need \"x\" and \"y\")"},
    {"y missing on move", "{\"events\": [\n  {\"t\": 0, \"type\": \"move\", \"x\": 0.5}]}", 2,
     "event 1: field \"y\" is missing"},
    {"x out of range",
     "{\"events\": [\n  {\"t\": 0, \"type\": \"key\", \"key\": \"N\"},\n  {\"t\": 0.5, \"type\": "
     "\"down\", \"x\": 1.5, \"y\": 0.4}\n]}",
     3, "event 2: field \"x\" must be a number from 0 to 1"},
    {"y negative", "{\"events\": [\n  {\"t\": 0, \"type\": \"up\", \"x\": 0.5,\n   \"y\": -0.01}]}",
     3, "event 1: field \"y\" must be a number from 0 to 1"},
    {"x as text", "{\"events\": [\n  {\"t\": 0, \"type\": \"down\", \"x\": \"half\", \"y\": 0.5}]}",
     2, "event 1: field \"x\" must be a number"},
    {"x as bool", "{\"events\": [\n  {\"t\": 0, \"type\": \"down\", \"x\": true, \"y\": 0.5}]}", 2,
     "event 1: field \"x\" must be a number"},
    // The parser reads one character past a number; a line break there must not move the line.
    {"x before a line break",
     "{\"events\": [\n  {\"type\": \"down\",\n   \"x\": 2\n   ,\n   \"y\": 0.5, \"t\": 0}\n]}", 3,
     "event 1: field \"x\" must be a number from 0 to 1"},
    {"windows line ends",
     "{\r\n\"events\": [\r\n{\"t\": 0, \"type\": \"up\", \"x\": 0, \"y\": 7}\r\n]}", 3,
     "event 1: field \"y\""},
    {"unknown key", "{\"events\": [\n  {\"t\": 3.0, \"type\": \"key\",\n   \"key\": \"Hyper\"}]}",
     3, "event 1: field \"key\" names no known key: \"Hyper\""},
    {"key missing", "{\"events\": [\n  {\"t\": 3.0, \"type\": \"key\"}]}", 2,
     "event 1: field \"key\" is missing"},
    {"key not text", "{\"events\": [\n  {\"t\": 3.0, \"type\": \"key\", \"key\": 78}]}", 2,
     "event 1: field \"key\" must be a key name"},
    {"control characters are escaped",
     "{\"events\": [{\"t\": 0, \"type\": \"key\", \"key\": \"\\u001b[2J\"}]}", 1,
     "event 1: field \"key\" names no known key: \"\\u001b[2J\""},
    {"the last of two events arrays counts",
     "{\"events\": [{\"t\": 0, \"type\": \"key\", \"key\": \"N\"}],\n \"events\": [\n   {\"t\": 0, "
     "\"type\": \"key\", \"key\": \"Nope\"}]}",
     3, "event 1: field \"key\""},
};

// Uses EXPECT throughout, so one wrong row does not hide the rows after it; the trace adds the
// row's name to a failure.
TEST(ReplayTest, ErrorsNameTheLineAndTheField) {
    for (const BadReplay& c : kBadReplays) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so a message left from the row before cannot satisfy the
        // checks.
        std::string error;
        EXPECT_FALSE(ParseReplay(c.text, "replay.json", error));
        std::string where = "replay.json:" + std::to_string(c.line) + ": ";
        EXPECT_THAT(error, StartsWith(where));
        // Only a part is compared, because several rows give just the start of a longer message.
        EXPECT_THAT(error, HasSubstr(c.expected));
    }
}

TEST(ReplayTest, DeepNestingIsAnErrorNotACrash) {
    // Deep enough that code using one nested call per bracket could run out of stack, in reading
    // the text or in freeing the result.
    const std::size_t depth = 100000;
    std::string text =
        "{\"events\": [\n" + std::string(depth, '[') + std::string(depth, ']') + "]}";
    std::string error;
    EXPECT_FALSE(ParseReplay(text, "replay.json", error));
    // rfind with position 0 can match only at the very start, so this is a prefix test. The
    // brackets balance here, so the text is valid JSON and the complaint is that the first event
    // is an array.
    EXPECT_EQ(error.rfind("replay.json:2: event 1: must be an object", 0), 0u) << error;
    // Takes off the final "]}" and 8 of the 100000 inner closing brackets, so the parser reaches
    // the end of the text while still deep inside the nesting.
    text.resize(text.size() - 10);  // unbalanced
    EXPECT_FALSE(ParseReplay(text, "replay.json", error));
    EXPECT_THAT(error, StartsWith("replay.json:2: not valid JSON"));
}

// The table checks only the start and a part of each message; here one message is compared as a
// whole, so extra or changed words show up as well.
TEST(ReplayTest, TheMessageReadsAsDocumented) {
    // The name is turned into a std::string because comparing two char pointers would compare
    // addresses, not text.
    const BadReplay* c =
        std::find_if(std::begin(kBadReplays), std::end(kBadReplays),
                     [](const BadReplay& b) { return std::string(b.name) == "x out of range"; });
    // If the row is renamed, the search gives the end of the table, which must not be dereferenced
    // below.
    ASSERT_NE(c, std::end(kBadReplays));
    std::string error;
    ParseReplay(c->text, "replay.json", error);
    EXPECT_EQ(error, "replay.json:3: event 2: field \"x\" must be a number from 0 to 1");
}

// Two sweeps over one good file: every shorter prefix of it, and every single byte replaced by
// each of ten characters. No particular message is expected, only the "file:line: text" form with
// a line that exists.
TEST(ReplayTest, DamagedFilesNeverCrashAndAlwaysNameALine) {
    const std::string good =
        "{\"events\": [\n"
        "  {\"t\": 0.5, \"type\": \"down\", \"x\": 0.5, \"y\": 0.4},\n"
        "  {\"t\": 2.0, \"type\": \"up\", \"x\": 0.5, \"y\": 0.4},\n"
        "  {\"t\": 3.0, \"type\": \"key\", \"key\": \"N\"}\n"
        "]}\n";
    const std::regex shape("^replay\\.json:([0-9]+): .+");
    auto check = [&](const std::string& text) {
        std::string error;
        // Damage can leave a valid file, and that is fine. Cutting only the last line break still
        // parses, and so does turning the last event's 3.0 into 9.0, since times still rise.
        if (ParseReplay(text, "replay.json", error)) return;
        std::smatch m;
        // In a lambda an ASSERT leaves only this call, so the sweeps go on with the next text. It
        // also keeps stoi from running on a match that is not there.
        ASSERT_TRUE(std::regex_search(error, m, shape)) << error;
        int line = std::stoi(m[1]);
        EXPECT_GE(line, 1) << error;
        EXPECT_LE(line, 1 + std::count(text.begin(), text.end(), '\n')) << error;
    };
    for (std::size_t n = 0; n < good.size(); ++n) check(good.substr(0, n));
    // The zero byte stays inside the std::string instead of ending it, and 0xff can never occur in
    // valid UTF-8, so both reach the parser as bad input.
    for (std::size_t i = 0; i < good.size(); ++i)
        for (char c : {'"', '}', ']', '\n', '-', '9', 'x', '\0', '\xff', ','}) {
            std::string damaged = good;
            damaged[i] = c;
            check(damaged);
        }
}

TEST(ReplayTest, LoadReplayReadsAFileAndNamesItInErrors) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("popfill-replay-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A destructor also runs when an ASSERT returns early, so the folder goes away on a failing
    // test too. The error_code form reports a failed removal without throwing, as an exception
    // leaving a destructor would end the program.
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } cleanup{dir};

    fs::path good = dir / "good.json";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // LoadReplay opens the file.
    std::ofstream(good) << "{\"events\": [{\"t\": 0, \"type\": \"key\", \"key\": \"F2\"}]}";
    std::string error;
    auto replay = LoadReplay(good, error);
    ASSERT_TRUE(replay) << error;
    ASSERT_EQ(replay->events.size(), 1u);
    EXPECT_EQ(replay->events[0].key, Key::f2);
    // The name is the path as given, not just "good.json", so messages built from it lead to the
    // right file.
    EXPECT_EQ(replay->fileName, good.string());

    fs::path bad = dir / "bad.json";
    std::ofstream(bad) << "{\"events\": [\n{\"t\": 0, \"type\": \"jump\"}]}";
    EXPECT_FALSE(LoadReplay(bad, error));
    EXPECT_THAT(error, StartsWith(bad.string() + ":2: event 1: field \"type\""));

    EXPECT_FALSE(LoadReplay(dir / "missing.json", error));
    // There is no line to name when nothing could be read, so the path is followed directly by the
    // message.
    EXPECT_THAT(error, StartsWith((dir / "missing.json").string() + ": "));
    EXPECT_THAT(error, HasSubstr("no such file"));
    EXPECT_FALSE(LoadReplay(dir, error));
    EXPECT_THAT(error, HasSubstr("folder"));
}

TEST(ReplayTest, ASourceWithoutASizeStopsAtTheCapWhileReading) {
    // A pipe has no size to look at first. It carries a little more than the cap, all of it
    // blanks: read to its end, that would be a JSON syntax error rather than a size error.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Writing needs a thread of its own: a pipe holds only a limited amount, and a write in the
    // test's thread would block before LoadReplay starts to read.
    std::thread writer([fd = fds[1]] {
        // The reader stops early and closes its end: a write then fails with EPIPE instead
        // of raising SIGPIPE in this thread.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // Blocks the signal for this thread alone; the rest of the test process keeps its signal
        // mask.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const std::string chunk(1 << 20, ' ');
        // 66 chunks of 1 MiB are 69206016 bytes. The loop ends at the first failed write, which is
        // the expected way out once no reader is left.
        for (int i = 0; i < 66; ++i)
            if (::write(fd, chunk.data(), chunk.size()) < 0) break;
        ::close(fd);
    });
    // Gives the pipe's read end a path, so it can go through LoadReplay like an ordinary file.
    const std::string path = "/dev/fd/" + std::to_string(fds[0]);
    std::string error;
    EXPECT_FALSE(LoadReplay(path, error));
    EXPECT_THAT(error, StartsWith(path + ": "));
    EXPECT_THAT(error, HasSubstr("too large"));
    ::close(fds[0]);
    // The read end has to be closed before this join. While it is open, the writer can sit in a
    // write to a full pipe, and the join would wait forever.
    writer.join();
}

}  // namespace
