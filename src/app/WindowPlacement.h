#pragma once

#include <vector>

namespace app {

/// A rectangle in SDL's desktop coordinates (screen points; a window's x, y is the top-left
/// corner of its inside, below the title bar).
struct ScreenRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const ScreenRect&) const = default;
};

/// How much of a window's top edge must lie on a display for its title bar to be grabbed: a
/// patch this wide (or the whole width of a narrower window) and this high.
inline constexpr int kGrabWidth = 96;
inline constexpr int kGrabHeight = 32;

/// Where a window remembered at `wanted` opens, given the usable area of each display
/// (SDL_GetDisplayUsableBounds; the primary display first). A window whose top edge still
/// offers a grab on some display stays where it was; otherwise (its display is gone, the
/// desktop shrank) it is centred on the primary display. Unless `keepSize` (a size the player
/// asked for on the command line), a window larger than the display it lands on is shrunk to
/// fit, side by side, and moved as far as needed to lie on it. No displays, or a rectangle
/// without area: `wanted` as it is. Pure; any thread.
ScreenRect PlaceWindow(const ScreenRect& wanted, const std::vector<ScreenRect>& displays,
                       bool keepSize = false);

/// A window of `w` × `h` centred on the primary display, shrunk to fit it unless `keepSize`.
/// Never above or left of the usable area, so a window larger than it still shows its title
/// bar. No displays: at 0, 0. Pure; any thread.
ScreenRect CentreWindow(int w, int h, const std::vector<ScreenRect>& displays,
                        bool keepSize = false);

/// The usable area of every display SDL knows, the primary one first; empty when SDL video
/// is not running or reports none. Main thread.
std::vector<ScreenRect> UsableDisplayBounds();

}  // namespace app
