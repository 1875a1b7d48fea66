/*
 * Decides where a window opens so that its title bar can still be reached. PlaceWindow tests the
 * strip along the window's top edge against each display, keeps the position if one display shows
 * enough of it, and otherwise hands over to CentreWindow. Both work only on the rectangles they
 * are given; UsableDisplayBounds is the one function here that asks SDL.
 */
#include "app/WindowPlacement.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

namespace app {
namespace {

struct Overlap {
    std::int64_t w = 0;
    std::int64_t h = 0;
};

// In 64 bits: a remembered rectangle comes from a file and may sit anywhere.
Overlap OverlapOf(const ScreenRect& a, const ScreenRect& b) {
    // The overlap runs from the larger start to the smaller end. Rectangles that lie apart give a
    // negative length, which becomes 0.
    const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
    const std::int64_t right =
        std::min(std::int64_t{a.x} + std::int64_t{a.w}, std::int64_t{b.x} + std::int64_t{b.w});
    const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
    const std::int64_t bottom =
        std::min(std::int64_t{a.y} + std::int64_t{a.h}, std::int64_t{b.y} + std::int64_t{b.h});
    return {std::max<std::int64_t>(0, right - left), std::max<std::int64_t>(0, bottom - top)};
}

// Shrinks one side to the display's and, when it was shrunk, moves it onto the display.
void FitSide(int& pos, int& size, int displayPos, int displaySize) {
    // A window that fits is not moved, even when it hangs partly over the display's edge.
    if (size <= displaySize) return;
    size = displaySize;
    pos = displayPos;
}

}  // namespace

ScreenRect CentreWindow(int w, int h, const std::vector<ScreenRect>& displays, bool keepSize) {
    if (displays.empty()) return {0, 0, w, h};
    const ScreenRect& d = displays.front();
    if (!keepSize) {
        w = std::min(w, d.w);
        h = std::min(h, d.h);
    }
    // On a 1920x1080 area at 0, 0 a 540x960 window lands at 690, 60. A kept width of 2560 would
    // give -320, so the offset stops at 0.
    return {d.x + std::max(0, (d.w - w) / 2), d.y + std::max(0, (d.h - h) / 2), w, h};
}

ScreenRect PlaceWindow(const ScreenRect& wanted, const std::vector<ScreenRect>& displays,
                       bool keepSize) {
    if (displays.empty() || wanted.w <= 0 || wanted.h <= 0) return wanted;
    // The strip along the top edge, where the title bar is taken hold of.
    const ScreenRect strip{wanted.x, wanted.y, wanted.w, std::min(wanted.h, kGrabHeight)};
    const std::int64_t needW = std::min(wanted.w, kGrabWidth);
    const ScreenRect* best = nullptr;
    std::int64_t bestArea = 0;
    for (const ScreenRect& d : displays) {
        const Overlap o = OverlapOf(strip, d);
        // One display must show the strip's full height and enough of its width: a window at x
        // 1900 on a 1920 wide display shows 20 points, fewer than the 96 needed.
        if (o.w < needW || o.h < strip.h) continue;
        // Strictly greater, so on equal areas the display listed first wins.
        if (best == nullptr || o.w * o.h > bestArea) {
            best = &d;
            bestArea = o.w * o.h;
        }
    }
    if (best == nullptr) return CentreWindow(wanted.w, wanted.h, displays, keepSize);
    ScreenRect placed = wanted;
    if (!keepSize) {
        FitSide(placed.x, placed.w, best->x, best->w);
        FitSide(placed.y, placed.h, best->y, best->h);
    }
    return placed;
}

std::vector<ScreenRect> UsableDisplayBounds() {
    std::vector<ScreenRect> out;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return out;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r{};
        // Displays that fail or have no area are skipped, so an index in the result need not be
        // SDL's display index.
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0)
            out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

}  // namespace app
