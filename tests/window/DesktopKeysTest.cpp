// The real binary on a real X server (Xvfb), driven with X key events and window moves: F11
// and Alt+Enter switch fullscreen, Ctrl+Q quits with everything written, and the window opens
// again where and as the player left it, back on the screen when it would open off it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/prefs/SqlitePrefsStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kScreenW = 1280;
constexpr int kScreenH = 1024;

/// Runs `argv` with `env` added to this process's environment, standard output and error going
/// to `log`. Returns the child's id, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& log, int keepFd = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

/// Waits up to `seconds` for `pid` to end; its exit status, or nothing (then it is killed).
std::optional<int> WaitFor(pid_t pid, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (Clock::now() < end) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
}

int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;  // a window that went away between a lookup and a request
}

/// An X server of its own for the test, with one 1280x1024 screen and no window manager.
class XServer {
public:
    explicit XServer(const fs::path& log) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = Spawn(
            {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
             std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24", "-nolisten", "tcp"},
            {}, log, fds[1]);
        close(fds[1]);
        // Xvfb writes its display number once it takes connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return;
        name_ = ":" + number;
        XSetErrorHandler(IgnoreXErrors);
        display_ = XOpenDisplay(name_.c_str());
        // A window manager's requests are sent to the root window; seeing them needs no more.
        if (display_ != nullptr)
            XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    }
    ~XServer() {
        if (display_ != nullptr) XCloseDisplay(display_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            WaitFor(pid_, 10);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    Display* display() const { return display_; }
    const std::string& name() const { return name_; }

    /// The game's window once it is on screen, or 0 after `seconds`.
    Window WaitForWindow(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            const Window w = Find(DefaultRootWindow(display_));
            XWindowAttributes a{};
            if (w != 0 && XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable)
                return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    /// x, y, width, height of the window's inside on the screen.
    std::vector<int> Geometry(Window w) {
        XSync(display_, False);
        XWindowAttributes a{};
        XGetWindowAttributes(display_, w, &a);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return {x, y, a.width, a.height};
    }

    /// Whether the game's last request to the window manager for its fullscreen state, within
    /// `seconds`, was for `on`. There is no window manager on this server to act on them (the
    /// window keeps its size), so the asking is what shows.
    bool AskedForFullscreen(bool on, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        do {
            ReadRequests();
            if (!requests_.empty() && requests_.back() == on) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < end);
        return false;
    }
    /// Every fullscreen request seen so far: true for on, false for off.
    const std::vector<bool>& FullscreenRequests() {
        ReadRequests();
        return requests_;
    }
    void ForgetRequests() {
        ReadRequests();
        requests_.clear();
    }

    void Move(Window w, int x, int y) {
        XMoveWindow(display_, w, x, y);
        XSync(display_, False);
    }

    /// Presses and lets go of `key` with `modifier` (a key such as XK_Control_L, or 0) held.
    void Press(Window w, KeySym key, KeySym modifier = 0, unsigned state = 0) {
        XSetInputFocus(display_, w, RevertToParent, CurrentTime);
        if (modifier != 0) Send(w, modifier, 0, true);
        Send(w, key, state, true);
        Send(w, key, state, false);
        if (modifier != 0) Send(w, modifier, state, false);
        XSync(display_, False);
    }

private:
    void ReadRequests() {
        const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
        const Atom fullscreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent e{};
            XNextEvent(display_, &e);
            if (e.type == ClientMessage && e.xclient.message_type == state &&
                (static_cast<Atom>(e.xclient.data.l[1]) == fullscreen ||
                 static_cast<Atom>(e.xclient.data.l[2]) == fullscreen))
                requests_.push_back(e.xclient.data.l[0] == 1);  // _NET_WM_STATE_ADD
        }
    }

    Window Find(Window w) {
        // The game runs with a UTF-8 character type, so its title comes as UTF8_STRING, which
        // XFetchName does not return; "popfill" reads the same in either encoding.
        XTextProperty title{};
        if (XGetWMName(display_, w, &title) != 0 && title.value != nullptr) {
            const bool found =
                title.format == 8 && std::string_view(reinterpret_cast<const char*>(title.value),
                                                      title.nitems) == "popfill";
            XFree(title.value);
            if (found) return w;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, w, &root, &parent, &children, &count) == 0) return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i) found = Find(children[i]);
        if (children != nullptr) XFree(children);
        return found;
    }

    void Send(Window w, KeySym key, unsigned state, bool press) {
        XKeyEvent e{};
        e.type = press ? KeyPress : KeyRelease;
        e.display = display_;
        e.window = w;
        e.root = DefaultRootWindow(display_);
        e.time = CurrentTime;
        e.same_screen = True;
        e.state = state;
        e.keycode = XKeysymToKeycode(display_, key);
        XSendEvent(display_, w, True, press ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&e));
    }

    pid_t pid_ = -1;
    std::vector<bool> requests_;
    std::string name_;
    Display* display_ = nullptr;
};

class DesktopKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("popfill-desktop-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    /// Starts the game on `x`, in the test's data folder.
    pid_t StartGame(XServer& x, const std::string& extraArgs = "") {
        std::vector<std::string> argv{POPFILL_BINARY, "--nosound", "--data-dir",
                                      (dir / "data").string()};
        std::istringstream extra(extraArgs);
        for (std::string a; extra >> a;) argv.push_back(a);
        // The leak check at exit is on: quitting from the keyboard must end as cleanly as any run.
        return Spawn(argv,
                     {"DISPLAY=" + x.name(), "SDL_VIDEODRIVER=x11",
                      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"},
                     dir / "game.log");
    }

    std::string GameLog() {
        std::ifstream in(dir / "game.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    /// The window entries the game left in its store.
    std::vector<int> Stored() {
        engine::SqlitePrefsStore store(dir / "data" / "prefs.sqlite3");
        std::vector<int> out;
        for (const char* name : {"window_x", "window_y", "window_w", "window_h"})
            out.push_back(store.GetInt(name, -1));
        out.push_back(store.GetInt("window_fullscreen", -1));
        return out;
    }

    fs::path dir;
};

TEST_F(DesktopKeysTest, TheWindowsKeysWorkAndItsPlaceIsRememberedBetweenRuns) {
    XServer x(dir / "xvfb.log");
    ASSERT_NE(x.display(), nullptr) << "no X server: Xvfb (scripts/setup installs it) did not "
                                       "start; see "
                                    << (dir / "xvfb.log");

    // A first run opens centred. The player moves the window, switches to fullscreen with F11
    // and quits at once with Ctrl+Q, before anything had time to settle: the way out writes it.
    pid_t game = StartGame(x);
    Window w = x.WaitForWindow(60);
    ASSERT_NE(w, 0u) << GameLog();
    EXPECT_EQ(x.Geometry(w), (std::vector<int>{370, 32, 540, 960}));
    x.Move(w, 100, 60);
    x.Press(w, XK_F11);
    EXPECT_TRUE(x.AskedForFullscreen(true, 20));
    x.Press(w, XK_q, XK_Control_L, ControlMask);
    std::optional<int> status = WaitFor(game, 60);
    ASSERT_EQ(status, 0) << GameLog();
    EXPECT_NE(GameLog().find("popfill stopped"), std::string::npos) << GameLog();
    EXPECT_EQ(Stored(), (std::vector<int>{100, 60, 540, 960, 1}));

    // It opens fullscreen again, over the place it was left at (where it comes back to; with
    // no window manager on this server the window keeps that size). Alt+Enter switches back.
    game = StartGame(x);
    w = x.WaitForWindow(60);
    ASSERT_NE(w, 0u) << GameLog();
    EXPECT_TRUE(x.AskedForFullscreen(true, 20));
    EXPECT_EQ(x.Geometry(w), (std::vector<int>{100, 60, 540, 960}));
    x.Press(w, XK_Return, XK_Alt_L, Mod1Mask);
    EXPECT_TRUE(x.AskedForFullscreen(false, 20));
    x.Press(w, XK_q, XK_Control_L, ControlMask);
    ASSERT_EQ(WaitFor(game, 60), 0) << GameLog();
    EXPECT_EQ(Stored(), (std::vector<int>{100, 60, 540, 960, 0}));

    x.ForgetRequests();
    // The place it was left at is no longer on the screen (a monitor unplugged) and the size
    // is taller than the screen: it opens centred and shrunk to the screen's height.
    {
        engine::SqlitePrefsStore store(dir / "data" / "prefs.sqlite3");
        store.SetInt("window_x", 3000);
        store.SetInt("window_h", 2000);
    }
    game = StartGame(x);
    w = x.WaitForWindow(60);
    ASSERT_NE(w, 0u) << GameLog();
    EXPECT_EQ(x.Geometry(w), (std::vector<int>{370, 0, 540, kScreenH}));
    x.Press(w, XK_q, XK_Control_L, ControlMask);
    ASSERT_EQ(WaitFor(game, 60), 0) << GameLog();
    for (bool on : x.FullscreenRequests()) EXPECT_FALSE(on) << "a windowed run stays windowed";
    EXPECT_EQ(Stored(), (std::vector<int>{370, 0, 540, kScreenH, 0}));
}

}  // namespace
