/*
 * Reads a replay script from a file and checks it into a list of timed pointer and key events, or
 * into one error message that names the file. LoadReplay brings in the text under a size cap and
 * passes it to ParseReplay, which goes over it twice. The first pass drives a SAX parser whose
 * callbacks only note line numbers, for use in the messages; the second builds the document and
 * checks the values. The two are matched by event index and field name.
 */
#include "engine/input/Replay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using nlohmann::json;

/// 1-based line numbers of character offsets in a text.
class LineIndex {
public:
    explicit LineIndex(const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') newlines_.push_back(i);
    }
    /// The line holding the character at `offset`.
    int LineOf(std::size_t offset) const {
        auto before =
            std::lower_bound(newlines_.begin(), newlines_.end(), offset) - newlines_.begin();
        return static_cast<int>(before) + 1;
    }

private:
    std::vector<std::size_t> newlines_;
};

/// A character iterator that remembers how far the parser has read, so a SAX callback can
/// tell where in the text the value it is given ends.
class TrackingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackingIterator() = default;
    TrackingIterator(const char* p, const char* base, std::size_t* furthest)
        : p_(p), base_(base), furthest_(furthest) {}
    // The parser reads through copies of the iterator, so the count lives outside it and is shared
    // by pointer. It is one more than the highest offset read and never goes down, even if a
    // character is read twice.
    reference operator*() const {
        auto read = static_cast<std::size_t>(p_ - base_) + 1;
        if (furthest_ != nullptr && read > *furthest_) *furthest_ = read;
        return *p_;
    }
    TrackingIterator& operator++() {
        ++p_;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator old = *this;
        ++p_;
        return old;
    }
    bool operator==(const TrackingIterator& o) const { return p_ == o.p_; }

private:
    const char* p_ = nullptr;
    const char* base_ = nullptr;
    std::size_t* furthest_ = nullptr;
};

/// Where the parts of a replay sit in the text: the root, the "events" key, each event and
/// each field of each event. Fed by nlohmann's SAX parser through a TrackingIterator.
struct ReplayLines {
    int root = 1;
    int eventsKey = 1;
    struct Event {
        int line = 1;
        std::map<std::string, int> fields;
    };
    std::vector<Event> events;
};

// SAX handler that writes into a ReplayLines. The stack holds one frame for each open object or
// array, and its depth tells what a key or value belongs to: 1 is directly inside the root, 2
// inside the events array when that frame's flag is set, 3 inside an event. Callbacks return true
// to let the parser go on. The index, the counter and the output are held by reference and must
// outlive it.
class LineRecorder {
public:
    LineRecorder(const LineIndex& index, const std::size_t& furthest, ReplayLines& out)
        : index_(index), furthest_(furthest), out_(out) {}

    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(json::number_integer_t) { return Value(); }
    bool number_unsigned(json::number_unsigned_t) { return Value(); }
    bool number_float(json::number_float_t, const json::string_t&) { return Value(); }
    bool string(json::string_t&) { return Value(); }
    bool binary(json::binary_t&) { return Value(); }
    bool start_object(std::size_t) {
        Value();
        stack_.push_back({false, false});
        return true;
    }
    bool start_array(std::size_t) {
        // Decided before the push, while the stack still describes the parent: the array must be
        // the direct value of "events" in the root object.
        bool events = stack_.size() == 1 && !stack_[0].array && rootKey_ == "events";
        Value();
        if (events) out_.events.clear();  // a later "events" replaces an earlier one
        stack_.push_back({true, events});
        return true;
    }
    bool end_object() { return Pop(); }
    bool end_array() { return Pop(); }
    bool key(json::string_t& k) {
        if (stack_.size() == 1) {
            rootKey_ = k;
            if (k == "events") out_.eventsKey = Line();
        } else if (InEvent()) {
            // A repeated field overwrites its line, matching the parsed document, which keeps the
            // last value.
            out_.events.back().fields[k] = Line();
        }
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) {
        failed = true;
        failedAt = position;
        failure = ex.what();
        return false;
    }

    bool failed = false;
    std::size_t failedAt = 0;  // characters read, the offending one included
    std::string failure = "syntax error";

private:
    struct Frame {
        bool array;
        bool events;
    };
    // The character just read may be the look-ahead after a number, which can be the line
    // break; the value itself ends one character earlier.
    int Line() const { return index_.LineOf(furthest_ > 0 ? furthest_ - 1 : 0); }
    bool Value() {
        // Called before a container is pushed, so an event that is an object gets the line of its
        // opening brace. Entries that are not objects are recorded too, which keeps the indexes
        // equal to those of the parsed array.
        if (stack_.empty())
            out_.root = Line();
        else if (stack_.size() == 2 && stack_[1].events)
            out_.events.push_back({Line(), {}});
        return true;
    }
    bool InEvent() const {
        // Exactly three levels, so keys of objects nested inside an event are not taken for its
        // fields.
        return stack_.size() == 3 && stack_[1].events && !stack_[2].array && !out_.events.empty();
    }
    bool Pop() {
        if (!stack_.empty()) stack_.pop_back();
        return true;
    }

    const LineIndex& index_;
    const std::size_t& furthest_;
    ReplayLines& out_;
    std::vector<Frame> stack_;
    std::string rootKey_;
};

std::string Number(double v) {
    // Stream output gives the short form, "0.5" where std::to_string would give "0.500000".
    std::ostringstream s;
    s << v;
    return s.str();
}

/// A value from the file, quoted and escaped for a message, cut short when long.
std::string Quote(const std::string& text) {
    constexpr std::size_t kMax = 40;
    std::string cut = text.size() > kMax ? text.substr(0, kMax) : text;
    // The cut counts bytes and may split a UTF-8 character; the replace handler puts a substitute
    // there, where the default one would throw.
    std::string quoted = json(cut).dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > kMax) quoted += "...";
    return quoted;
}

/// The parser's message without its "[json.exception.x.n] " and "parse error at line L,
/// column C: " prefixes (the line is given in our own form).
std::string ParseErrorText(std::string what) {
    if (what.starts_with("[json.exception")) {
        auto close = what.find("] ");
        if (close != std::string::npos) what.erase(0, close + 2);
    }
    if (what.starts_with("parse error")) {
        auto colon = what.find(": ");
        if (colon != std::string::npos) what.erase(0, colon + 2);
    }
    return what;
}

}  // namespace

const char* ReplayEventTypeName(ReplayEvent::Type type) {
    switch (type) {
        case ReplayEvent::Type::down:
            return "down";
        case ReplayEvent::Type::move:
            return "move";
        case ReplayEvent::Type::up:
            return "up";
        case ReplayEvent::Type::key:
            return "key";
    }
    return "?";
}

std::optional<Replay> ParseReplay(const std::string& text, const std::string& fileName,
                                  std::string& error) {
    error.clear();
    LineIndex lines(text);
    // Returns nullopt, so a check can store its message and leave with one return statement.
    auto fail = [&](int line, const std::string& what) {
        error = fileName + ":" + std::to_string(line) + ": " + what;
        return std::nullopt;
    };

    // First pass: check the syntax and note where every part of the replay is.
    ReplayLines where;
    {
        std::size_t furthest = 0;
        LineRecorder recorder(lines, furthest, where);
        const char* base = text.data();
        bool ok = false;
        try {
            ok = json::sax_parse(TrackingIterator(base, base, &furthest),
                                 TrackingIterator(base + text.size(), base, &furthest), &recorder);
        } catch (const json::exception& e) {
            recorder.parse_error(furthest, "", e);
        }
        if (!ok || recorder.failed) {
            std::size_t offset = recorder.failedAt > 0 ? recorder.failedAt - 1 : 0;
            if (offset >= text.size()) {
                // Ran out of text: point at the last line that has something on it.
                offset = text.size();
                while (offset > 0 && std::isspace(static_cast<unsigned char>(text[offset - 1])))
                    --offset;
                if (offset > 0) --offset;
            }
            return fail(lines.LineOf(offset),
                        "not valid JSON: " + ParseErrorText(recorder.failure));
        }
    }

    // Second pass: the values themselves.
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        return fail(1, "not valid JSON: " + ParseErrorText(e.what()));
    }

    if (!doc.is_object())
        return fail(where.root, "a replay must be a JSON object with an \"events\" array");
    auto eventsIt = doc.find("events");
    if (eventsIt == doc.end())
        return fail(where.root, "field \"events\" is missing: a replay is {\"events\": [...]}");
    if (!eventsIt->is_array())
        return fail(where.eventsKey, "field \"events\" must be an array of events");

    Replay replay;
    replay.fileName = fileName;
    const json& events = *eventsIt;
    replay.events.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const json& e = events[i];
        // Null when no line was noted for this index; the messages then fall back to the line of
        // "events".
        const ReplayLines::Event* pos = i < where.events.size() ? &where.events[i] : nullptr;
        int eventLine = pos != nullptr ? pos->line : where.eventsKey;
        // A missing field has no line of its own and is reported at the line of its event.
        auto fieldLine = [&](const char* field) {
            if (pos == nullptr) return eventLine;
            auto f = pos->fields.find(field);
            return f != pos->fields.end() ? f->second : eventLine;
        };
        std::string prefix = "event " + std::to_string(i + 1) + ": ";
        auto bad = [&](const char* field, const std::string& what) {
            return fail(fieldLine(field), prefix + "field \"" + field + "\" " + what);
        };

        if (!e.is_object())
            return fail(eventLine, prefix +
                                       "must be an object such as {\"t\": 0.5, \"type\": \"down\", "
                                       "\"x\": 0.5, \"y\": 0.4}");
        ReplayEvent ev;
        ev.line = eventLine;

        auto t = e.find("t");
        if (t == e.end()) return bad("t", "is missing (the game time in seconds)");
        // The type test comes first because get<double> throws on a value that is not a number.
        if (!t->is_number() || !std::isfinite(t->get<double>()) || t->get<double>() < 0)
            return bad("t", "must be a number of seconds, 0 or more");
        ev.t = t->get<double>();
        // Equal times are allowed and keep the order of the file, so the finished list is sorted
        // by time.
        if (!replay.events.empty() && ev.t < replay.events.back().t)
            return bad("t", "is " + Number(ev.t) + ", earlier than the event before it (" +
                                Number(replay.events.back().t) + "); times must not go backwards");

        auto type = e.find("type");
        if (type == e.end()) return bad("type", "is missing (down, move, up or key)");
        // A value that is not a string becomes an empty name, which matches none of the four types
        // and ends in the error branch.
        std::string typeName = type->is_string() ? type->get<std::string>() : std::string();
        if (typeName == "down")
            ev.type = ReplayEvent::Type::down;
        else if (typeName == "move")
            ev.type = ReplayEvent::Type::move;
        else if (typeName == "up")
            ev.type = ReplayEvent::Type::up;
        else if (typeName == "key")
            ev.type = ReplayEvent::Type::key;
        else
            return bad("type",
                       "must be \"down\", \"move\", \"up\" or \"key\"" +
                           (type->is_string() ? " (not " + Quote(typeName) + ")" : std::string()));

        // Key events need no position: "x" and "y" are not looked at for them, nor "key" for the
        // others.
        if (ev.type == ReplayEvent::Type::key) {
            auto key = e.find("key");
            if (key == e.end())
                return bad("key", "is missing (a key name such as \"N\" or \"Escape\")");
            if (!key->is_string())
                return bad("key", "must be a key name such as \"N\" or \"Escape\"");
            ev.key = KeyFromName(key->get<std::string>());
            if (ev.key == Key::none)
                return bad("key", "names no known key: " + Quote(key->get<std::string>()));
        } else {
            for (const char* axis : {"x", "y"}) {
                auto v = e.find(axis);
                if (v == e.end())
                    return bad(axis, std::string("is missing (") + ReplayEventTypeName(ev.type) +
                                         " events need \"x\" and \"y\")");
                // A value that is not a number becomes -1 and fails the range test below, so both
                // mistakes share one message.
                double d = v->is_number() ? v->get<double>() : -1.0;
                if (!(d >= 0.0 && d <= 1.0)) return bad(axis, "must be a number from 0 to 1");
                (axis[0] == 'x' ? ev.x : ev.y) = static_cast<float>(d);
            }
        }
        replay.events.push_back(ev);
    }
    return replay;
}

// Checks the path before opening it, so that common mistakes get a message of their own, then
// reads in chunks and hands the text on with the path as the name used in errors.
std::optional<Replay> LoadReplay(const std::filesystem::path& path, std::string& error) {
    constexpr std::uintmax_t kMaxBytes = 64u << 20;
    const std::string name = path.string();
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = name + ": cannot open the replay file: no such file";
        return std::nullopt;
    }
    if (std::filesystem::is_directory(status)) {
        error = name + ": cannot open the replay file: it is a folder";
        return std::nullopt;
    }
    // For something without a size this sets ec, which skips both the check here and the reserve
    // below, where the returned size would be the largest possible value.
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxBytes) {
        error = name + ": the replay file is too large (" + std::to_string(size) +
                " bytes; at most 64 MiB)";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = name + ": cannot open the replay file (no permission?)";
        return std::nullopt;
    }
    // A device or a pipe has no size to check up front (/dev/zero never ends), so the cap
    // holds while reading too.
    std::string text;
    if (!ec) text.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    // The last read usually comes up short and ends the loop by setting the end and fail flags, so
    // gcount tells how much to keep.
    while (in) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk, so the text passes the cap by at most one buffer of 64 KiB.
        if (text.size() > kMaxBytes) {
            error = name + ": the replay file is too large (more than 64 MiB)";
            return std::nullopt;
        }
    }
    // Reaching the end also sets the fail flag; only bad() tells a real read error from it.
    if (in.bad()) {
        error = name + ": the replay file could not be read";
        return std::nullopt;
    }
    return ParseReplay(text, name, error);
}

}  // namespace engine
