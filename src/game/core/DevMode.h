#pragma once

namespace game {

/// Whether the developer controls are on: the N, P and R keys, the DEV button and the
/// developer panel. The app turns them on for `--dev`; a player never meets them. Process-wide,
/// so it outlives scene reloads. Main thread.
class DevMode {
public:
    static bool enabled() { return enabled_; }
    static void SetEnabled(bool on) { enabled_ = on; }

private:
    static inline bool enabled_ = false;
};

}  // namespace game
