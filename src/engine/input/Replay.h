#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

/// One scripted input event of a replay file.
struct ReplayEvent {
    enum class Type { down, move, up, key };
    /// Game time in seconds at which the event fires (the first frame whose time is >= t).
    double t = 0;
    Type type = Type::down;
    /// Fractions of the screen, from the left and from the bottom edge (pointer events).
    float x = 0;
    float y = 0;
    /// The key of a key event.
    Key key = Key::none;
    /// 1-based line of the event in its file, for messages.
    int line = 0;
};

/// A parsed replay file: events in firing order.
struct Replay {
    std::string fileName;
    std::vector<ReplayEvent> events;
};

/// Parses the text of a replay file:
///   {"events": [{"t": 0.5, "type": "down", "x": 0.5, "y": 0.4},
///               {"t": 2.0, "type": "up", "x": 0.5, "y": 0.4},
///               {"t": 3.0, "type": "key", "key": "N"}]}
/// `t` is seconds of frames run, paused ones included (game time until the game first pauses;
/// 0 or more, never going backwards), `type` one of down, move, up, key; `x` and `y` (pointer
/// events) fractions 0..1 of the screen from the left and the bottom; `key` (key events) a key
/// name as KeyFromName reads it. Other fields are ignored.
/// On failure returns nothing and sets `error` to "<fileName>:<line>: <what is wrong>", naming
/// the event and the field, e.g.
///   replay.json:3: event 2: field "x" must be a number from 0 to 1
/// Never throws for bad input. Cost: linear in the text (two passes).
std::optional<Replay> ParseReplay(const std::string& text, const std::string& fileName,
                                  std::string& error);

/// Reads and parses a replay file; the file is named in messages as `path` was given.
/// Files that cannot be read, and anything over 64 MiB, give an error as well; the cap holds
/// while reading, so a device or a pipe that never ends (/dev/zero) stops at it.
std::optional<Replay> LoadReplay(const std::filesystem::path& path, std::string& error);

/// "down", "move", "up", "key".
const char* ReplayEventTypeName(ReplayEvent::Type type);

}  // namespace engine
