#pragma once

#include <optional>
#include <vector>

#include "app/CommandLine.h"
#include "app/WindowPlacement.h"

namespace engine {
class PrefsStore;
struct WindowOptions;
}  // namespace engine

namespace app {

/// The window's place as the last run left it, read from plain entries of the preferences
/// store: "window_x", "window_y" (top-left corner, screen points, each within ±100000),
/// "window_w", "window_h" (size, 64 to 16384 each, as --resolution allows) and
/// "window_fullscreen" (1 or 0). A pair is used only when both of its entries are ints in range.
struct RememberedWindow {
    std::optional<int> x, y;  // both or neither
    std::optional<int> w, h;  // both or neither
    std::optional<bool> fullscreen;
};

/// How the window opens this run.
struct WindowOpening {
    /// Where it opens, windowed (also the place a fullscreen start comes back to); nothing
    /// when nothing is remembered: SDL centres the window.
    std::optional<ScreenRect> place;
    int w = 540;
    int h = 960;
    bool fullscreen = false;
    /// The command line chose the size (--resolution) or the mode (--fullscreen/--windowed).
    bool sizeGiven = false;
    bool modeGiven = false;

    /// Puts the size, the mode and the position (when there is one) into `options`.
    void ApplyTo(engine::WindowOptions& options) const;
};

/// Reads the remembered window. An entry of the wrong type or out of range is logged once, by
/// name, and left out. Main thread.
RememberedWindow RecallWindow(const engine::PrefsStore& store);

/// Where and how the window opens: the remembered place and mode, put back on a display by
/// PlaceWindow (a remembered size alone opens centred), except that --resolution and
/// --fullscreen/--windowed win for this run. Nothing remembered: as the command line says,
/// and SDL centres the window. Pure.
WindowOpening PlanWindowOpening(const Options& options, const RememberedWindow& remembered,
                                const std::vector<ScreenRect>& displays);

/// Keeps the window's place in the store while the game runs: moves, resizes and mode changes
/// are written once they have been still for kSettleSeconds (a drag writes once, not every
/// frame), and everything once more at exit. What the command line chose for this run is
/// written only when the player changed it: a run with --resolution 800x600 leaves the
/// remembered size as it was unless the window ends the run at another size. The store is flushed
/// after each write that is not the last one (the runtime flushes that at exit). Main thread.
class WindowMemory {
public:
    static constexpr double kSettleSeconds = 0.5;

    /// `opened`: the windowed place the window opened at (size and, when known, position).
    WindowMemory(engine::PrefsStore& store, const WindowOpening& opening,
                 std::optional<ScreenRect> opened);

    /// The windowed window moved to `x`, `y` or was resized to `w` × `h`; `now` in seconds.
    void Moved(int x, int y, double now);
    void Resized(int w, int h, double now);
    /// The player switched the mode.
    void FullscreenChanged(bool fullscreen, double now);
    /// Once per loop turn: writes (and flushes) a change that has settled.
    void Tick(double now);
    /// Writes everything known, at exit.
    void Save();

    /// The last place of the plain window, when its position is known.
    std::optional<ScreenRect> windowedPlace() const;

private:
    void Write();
    void Changed(double now);

    engine::PrefsStore& store_;
    std::optional<int> x_, y_;
    int w_, h_;
    bool fullscreen_;
    // What the window opened with, and whether the command line chose it.
    int openedW_, openedH_;
    bool openedFullscreen_;
    bool sizeGiven_;
    bool modeGiven_;
    bool pending_ = false;
    double changedAt_ = 0;
};

}  // namespace app
