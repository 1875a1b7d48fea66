// Where a remembered window opens: where it was while its title bar can still be grabbed on a
// display, else centred on the primary display; shrunk to fit unless the command line chose
// its size.
#include <gtest/gtest.h>

#include <vector>

#include "app/WindowPlacement.h"

using app::ScreenRect;

namespace {

// A desktop monitor; a laptop screen with a 30-point panel along the bottom, a larger monitor
// to its right, and one up and to the left of it (negative coordinates).
const ScreenRect kDesk{0, 0, 1920, 1050};
const ScreenRect kLaptop{0, 0, 1366, 738};
const ScreenRect kMonitor{1366, 0, 1920, 1050};
const ScreenRect kUpLeft{-1920, -200, 1920, 1080};

TEST(WindowPlacementTest, AWindowStaysWhileItsTitleBarCanBeGrabbedAndComesBackOtherwise) {
    struct Case {
        const char* what;
        std::vector<ScreenRect> displays;
        ScreenRect remembered;
        bool keepSize;  // the size came from the command line
        ScreenRect placed;
    };
    const std::vector<ScreenRect> desk{kDesk}, laptop{kLaptop}, both{kLaptop, kMonitor};
    const std::vector<ScreenRect> upLeft{kLaptop, kUpLeft};
    const Case cases[] = {
        {"on the primary display", desk, {100, 50, 540, 960}, false, {100, 50, 540, 960}},
        {"on the second display", both, {2000, 40, 540, 960}, false, {2000, 40, 540, 960}},
        {"left of and above it", upLeft, {-1500, -150, 540, 960}, false, {-1500, -150, 540, 960}},
        // Its display is gone: centred on the primary display, shrunk to its height.
        {"display gone", laptop, {2000, 40, 540, 960}, false, {413, 0, 540, 738}},
        {"title bar above the top", desk, {100, -20, 540, 960}, false, {690, 45, 540, 960}},
        {"top edge 20 from bottom", desk, {100, 1030, 540, 960}, false, {690, 45, 540, 960}},
        // 96 points of the top edge on the display are enough to take hold of; 95 are not.
        {"95 points of the edge", laptop, {1271, 10, 540, 600}, false, {413, 69, 540, 600}},
        {"96 points of the edge", laptop, {1270, 10, 540, 600}, false, {1270, 10, 540, 600}},
        // A window narrower than that needs all of its top edge on the display.
        {"narrow, 79 of 80", laptop, {1287, 10, 80, 200}, false, {643, 269, 80, 200}},
        {"narrow, all of it", laptop, {1286, 10, 80, 200}, false, {1286, 10, 80, 200}},
        // Larger than the display it lands on: shrunk, and moved onto it.
        {"taller", laptop, {200, 100, 540, 960}, false, {200, 0, 540, 738}},
        {"larger both ways", laptop, {200, 100, 1600, 960}, false, {0, 0, 1366, 738}},
        // A size from the command line is kept, also when centred, but never above the top.
        {"size kept", laptop, {200, 100, 540, 960}, true, {200, 100, 540, 960}},
        {"size kept, centred", laptop, {-900, 100, 540, 960}, true, {413, 0, 540, 960}},
        // Over two displays, the one with more of the top edge counts: shrunk to the laptop's
        // height only when the laptop has more of it.
        {"mostly on the monitor", both, {1100, 100, 540, 900}, false, {1100, 100, 540, 900}},
        {"mostly on the laptop", both, {1000, 100, 540, 900}, false, {1000, 0, 540, 738}},
        {"far off", laptop, {2147483000, -2147483000, 540, 600}, false, {413, 69, 540, 600}},
        {"no display known", {}, {5000, 5000, 540, 960}, false, {5000, 5000, 540, 960}},
    };
    for (const Case& c : cases) {
        const ScreenRect got = app::PlaceWindow(c.remembered, c.displays, c.keepSize);
        EXPECT_EQ(got, c.placed) << c.what << ": got " << got.x << ", " << got.y << ", " << got.w
                                 << "x" << got.h;
    }
}

TEST(WindowPlacementTest, CentringUsesThePrimaryDisplaysUsableArea) {
    // The primary display does not start at 0, 0 (a panel on the left and at the top).
    const std::vector<ScreenRect> displays{{48, 27, 1872, 1053}, {1920, 0, 1920, 1080}};
    EXPECT_EQ(app::CentreWindow(540, 960, displays), (ScreenRect{714, 73, 540, 960}));
    EXPECT_EQ(app::CentreWindow(540, 1200, displays), (ScreenRect{714, 27, 540, 1053}));
    EXPECT_EQ(app::CentreWindow(540, 1200, displays, true), (ScreenRect{714, 27, 540, 1200}));
    EXPECT_EQ(app::CentreWindow(540, 960, {}), (ScreenRect{0, 0, 540, 960}));
}

}  // namespace
