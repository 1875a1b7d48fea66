/*
 * Carries the window's place, size and mode from one run to the next through the preferences
 * store. At start RecallWindow reads the entries and PlanWindowOpening merges them with the
 * command line and the displays. While the game runs, WindowMemory takes each change, restarts a
 * settling clock, and Tick writes once that has run out. Save writes at exit whether or not a
 * change is pending.
 */
#include "app/WindowMemory.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/log/Log.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/window/Window.h"

namespace app {
namespace {

// These limits serve both ReadInt's check and the clamping in Write, so a place written by one run
// is in range for the next. Change them in one place only.
constexpr int kMaxCoordinate = 100000;
constexpr int kMinSide = 64;
constexpr int kMaxSide = 16384;

constexpr std::string_view kX = "window_x";
constexpr std::string_view kY = "window_y";
constexpr std::string_view kW = "window_w";
constexpr std::string_view kH = "window_h";
constexpr std::string_view kFullscreen = "window_fullscreen";

/// The int under `name` when it lies in [lo, hi]; a missing entry is no news, anything else
/// is logged.
std::optional<int> ReadInt(const engine::PrefsStore& store, std::string_view name, int lo, int hi) {
    // The type is tested before the value is read, so an entry of another type takes the same
    // logged path as an int out of range.
    if (!store.HasKey(name)) return std::nullopt;
    if (store.TypeOf(name) == engine::PrefType::Int) {
        const int v = store.GetInt(name);
        if (v >= lo && v <= hi) return v;
    }
    engine::Log("window: the remembered " + std::string(name) +
                " is not usable; the window opens without it");
    return std::nullopt;
}

}  // namespace

void WindowOpening::ApplyTo(engine::WindowOptions& options) const {
    // The place wins because its size may have been shrunk to fit a display. Without a place, x
    // and y in the options keep the values they had.
    options.width = place ? place->w : w;
    options.height = place ? place->h : h;
    options.fullscreen = fullscreen;
    if (place) {
        options.x = place->x;
        options.y = place->y;
    }
}

RememberedWindow RecallWindow(const engine::PrefsStore& store) {
    RememberedWindow r;
    auto x = ReadInt(store, kX, -kMaxCoordinate, kMaxCoordinate);
    auto y = ReadInt(store, kY, -kMaxCoordinate, kMaxCoordinate);
    // A lone coordinate is dropped: half a pair would mix an old position with a default one.
    if (x && y) {
        r.x = x;
        r.y = y;
    }
    auto w = ReadInt(store, kW, kMinSide, kMaxSide);
    auto h = ReadInt(store, kH, kMinSide, kMaxSide);
    if (w && h) {
        r.w = w;
        r.h = h;
    }
    if (auto f = ReadInt(store, kFullscreen, 0, 1)) r.fullscreen = *f == 1;
    return r;
}

WindowOpening PlanWindowOpening(const Options& options, const RememberedWindow& remembered,
                                const std::vector<ScreenRect>& displays) {
    WindowOpening o;
    o.sizeGiven = options.resolutionGiven;
    o.modeGiven = options.windowModeGiven;
    o.w = options.width;
    o.h = options.height;
    if (!o.sizeGiven && remembered.w && remembered.h) {
        o.w = *remembered.w;
        o.h = *remembered.h;
    }
    o.fullscreen =
        o.modeGiven ? options.fullscreen : remembered.fullscreen.value_or(options.fullscreen);
    // A remembered position is used even with a size from the command line: 100, 50 remembered and
    // 800x600 asked for gives the rectangle 100, 50, 800, 600, which keeps its size on a smaller
    // display.
    if (remembered.x && remembered.y)
        o.place = PlaceWindow({*remembered.x, *remembered.y, o.w, o.h}, displays, o.sizeGiven);
    else if (!o.sizeGiven && remembered.w && remembered.h)
        o.place = CentreWindow(o.w, o.h, displays);
    // Placing may have shrunk the window, and w and h must agree with the place.
    if (o.place) {
        o.w = o.place->w;
        o.h = o.place->h;
    }
    return o;
}

// The opened size is copied from w_ and h_, which works because the class declares those first. It
// is the baseline by which Write tells a size the player changed from the one the run began with.
WindowMemory::WindowMemory(engine::PrefsStore& store, const WindowOpening& opening,
                           std::optional<ScreenRect> opened)
    : store_(store),
      w_(opened ? opened->w : opening.w),
      h_(opened ? opened->h : opening.h),
      fullscreen_(opening.fullscreen),
      openedW_(w_),
      openedH_(h_),
      openedFullscreen_(opening.fullscreen),
      sizeGiven_(opening.sizeGiven),
      modeGiven_(opening.modeGiven) {
    if (opened) {
        x_ = opened->x;
        y_ = opened->y;
    }
}

// Each change restarts the wait: with changes at 1.0 s and 1.3 s, the first Tick at or after 1.8 s
// writes both.
void WindowMemory::Changed(double now) {
    pending_ = true;
    changedAt_ = now;
}

void WindowMemory::Moved(int x, int y, double now) {
    // While the position is unknown the empty optionals equal no int, so the first move is
    // recorded wherever it is.
    if (x_ == x && y_ == y) return;
    x_ = x;
    y_ = y;
    Changed(now);
}

void WindowMemory::Resized(int w, int h, double now) {
    if (w == w_ && h == h_) return;
    w_ = w;
    h_ = h;
    Changed(now);
}

void WindowMemory::FullscreenChanged(bool fullscreen, double now) {
    if (fullscreen == fullscreen_) return;
    fullscreen_ = fullscreen;
    Changed(now);
}

void WindowMemory::Tick(double now) {
    if (!pending_ || now - changedAt_ < kSettleSeconds) return;
    Write();
    store_.Flush();
}

void WindowMemory::Save() {
    Write();
}

std::optional<ScreenRect> WindowMemory::windowedPlace() const {
    if (!x_ || !y_) return std::nullopt;
    return ScreenRect{*x_, *y_, w_, h_};
}

void WindowMemory::Write() {
    pending_ = false;
    // Kept within what RecallWindow takes back: SDL lets a window be dragged smaller.
    if (x_ && y_) {
        store_.SetInt(kX, std::clamp(*x_, -kMaxCoordinate, kMaxCoordinate));
        store_.SetInt(kY, std::clamp(*y_, -kMaxCoordinate, kMaxCoordinate));
    }
    // One changed side writes both, so the stored width and height belong to the same window.
    if (!sizeGiven_ || w_ != openedW_ || h_ != openedH_) {
        store_.SetInt(kW, std::clamp(w_, kMinSide, kMaxSide));
        store_.SetInt(kH, std::clamp(h_, kMinSide, kMaxSide));
    }
    if (!modeGiven_ || fullscreen_ != openedFullscreen_)
        store_.SetInt(kFullscreen, fullscreen_ ? 1 : 0);
}

}  // namespace app
