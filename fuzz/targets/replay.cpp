// Replay scripts (--replay FILE): any text either parses into events the input system can
// play, or is refused with "<file>:<line>: <what>" pointing at a line of the text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "engine/input/Input.h"
#include "engine/input/Replay.h"

// Parses the input as a replay script and holds either outcome to its contract, aborting on the
// first breach. A refusal has its line number read back out of the message and compared with the
// number of lines in the text. An accepted script has its events walked in order, checking times,
// source lines, and a key or a pointer position depending on the event type.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name = "fuzz.json";
    int lineCount = 1;
    // Counting starts at 1, so "a\n" has two lines and an error on the empty last line is still in
    // range.
    for (char c : text) lineCount += c == '\n';

    // Starts non-empty so that the check after a successful parse proves the parser cleared it.
    std::string error = "left over from an earlier call";
    const auto replay = engine::ParseReplay(text, name, error);

    if (!replay) {
        // "<file>:<line>: <what>", the line inside the text.
        FUZZ_CHECK(fuzz::StartsWith(error, name + ":"), "error: " + error);
        std::size_t pos = name.size() + 1;
        std::size_t digits = 0;
        int line = 0;
        // For "fuzz.json:12: bad", `pos` is 10, `digits` ends at 2, `line` at 12, and ": bad"
        // remains. Stopping at nine digits keeps `line` within int; a tenth would stay in the
        // remainder and fail the ": " test.
        while (pos + digits < error.size() && error[pos + digits] >= '0' &&
               error[pos + digits] <= '9' && digits < 9) {
            line = line * 10 + (error[pos + digits] - '0');
            ++digits;
        }
        FUZZ_CHECK(digits > 0 && line >= 1 && line <= lineCount, "error: " + error);
        const std::string rest = error.substr(pos + digits);
        FUZZ_CHECK(fuzz::StartsWith(rest, ": ") && rest.size() > 2, "error: " + error);
        return 0;
    }

    FUZZ_CHECK(error.empty(), "accepted, but the error says: " + error);
    FUZZ_CHECK(replay->fileName == name);
    double previous = 0;
    for (const engine::ReplayEvent& e : replay->events) {
        // Equal times are accepted, and since `previous` starts at 0, a negative first time is
        // refused.
        FUZZ_CHECK(std::isfinite(e.t) && e.t >= previous, "event time " + std::to_string(e.t));
        previous = e.t;
        FUZZ_CHECK(e.line >= 1 && e.line <= lineCount, "event line " + std::to_string(e.line));
        if (e.type == engine::ReplayEvent::Type::key) {
            FUZZ_CHECK(e.key != engine::Key::none);
            FUZZ_CHECK(engine::KeyFromName(engine::KeyName(e.key)) == e.key,
                       "key name " + engine::KeyName(e.key) + " does not read back");
        } else {
            FUZZ_CHECK(e.x >= 0 && e.x <= 1 && e.y >= 0 && e.y <= 1,
                       "pointer at " + std::to_string(e.x) + ", " + std::to_string(e.y));
        }
        const std::string typeName = engine::ReplayEventTypeName(e.type);
        FUZZ_CHECK(
            typeName == "down" || typeName == "move" || typeName == "up" || typeName == "key",
            "event type " + typeName);
    }
    return 0;
}
