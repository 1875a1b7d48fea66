// The input as game code sees it through the engine's frame loop: flags that last one frame,
// a quick tap that is not lost, keys and text, and frames without a backend.
#include <gtest/gtest.h>

#include <SDL.h>

#include <tuple>
#include <vector>

#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputBackend.h"
#include "engine/input/SdlInputBackend.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"

using namespace engine;

namespace {

/// What Update saw in each frame.
struct Seen {
    bool pressed, released, held;
    Vec2 pointer;
    std::vector<Key> keys;
    std::string text;
};

class Probe : public Component {
public:
    std::vector<Seen>* log = nullptr;
    void Update() override {
        log->push_back({Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0),
                        Input::GetMouseButton(0), Input::mousePosition(), Input::frame().keysDown,
                        Input::inputString()});
    }
};

class InputSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Input::SetFrame({});
        engine.AddSystem(system);
        engine.scene().CreateObject("probe").AddComponent<Probe>().log = &seen;
    }
    void TearDown() override { Input::SetFrame({}); }

    /// Scene 0 holds just a probe, so a load starts it over.
    void RegisterProbeScene() {
        engine.RegisterScene(
            0, [this](Scene& s) { s.CreateObject("probe").AddComponent<Probe>().log = &seen; });
    }
    /// Runs one 0.02 s frame and returns what Update saw in it.
    const Seen& Frame() {
        engine.Frame(0.02f);
        return seen.back();
    }

    ScriptedInputBackend script;
    InputSystem system{&script};
    Engine engine;
    std::vector<Seen> seen;
};

TEST_F(InputSystemTest, PressedAndReleasedLastExactlyOneFrame) {
    Frame();
    script.DownAt({100, 200});
    const Seen& down = Frame();
    EXPECT_TRUE(down.pressed);
    EXPECT_TRUE(down.held);
    EXPECT_FALSE(down.released);
    EXPECT_EQ(down.pointer, (Vec2{100, 200}));
    for (int i = 0; i < 3; ++i) {
        const Seen& hold = Frame();
        EXPECT_FALSE(hold.pressed) << "frame " << i;
        EXPECT_TRUE(hold.held);
        EXPECT_FALSE(hold.released);
    }
    script.UpAt({110, 210});
    const Seen& up = Frame();
    EXPECT_TRUE(up.released);
    EXPECT_FALSE(up.held);
    EXPECT_FALSE(up.pressed);
    EXPECT_EQ(up.pointer, (Vec2{110, 210}));
    const Seen& after = Frame();
    EXPECT_FALSE(after.released);
    EXPECT_FALSE(after.pressed);
    EXPECT_EQ(after.pointer, (Vec2{110, 210}));
}

TEST_F(InputSystemTest, TapBetweenTwoFramesGivesAPressedFrameThenAReleasedFrame) {
    script.DownAt({10, 20});
    script.MoveAt({12, 22});
    script.UpAt({14, 24});
    script.DownAt({30, 40});  // and a second tap right after, before the game saw any of it
    script.UpAt({30, 40});
    std::vector<std::pair<bool, bool>> flags;  // pressed, released
    for (int i = 0; i < 5; ++i) {
        const Seen& s = Frame();
        flags.emplace_back(s.pressed, s.released);
    }
    using P = std::pair<bool, bool>;
    EXPECT_EQ(flags,
              (std::vector<P>{
                  {true, false}, {false, true}, {true, false}, {false, true}, {false, false}}));
    EXPECT_EQ(seen[0].pointer, (Vec2{12, 22}));  // the move before the release is applied
    EXPECT_EQ(seen[1].pointer, (Vec2{14, 24}));
    EXPECT_EQ(seen[2].pointer, (Vec2{30, 40}));
}

TEST_F(InputSystemTest, SdlMouseClickBetweenFramesIsNotLost) {
    SdlInputBackend sdl;
    sdl.SetScreenSize(540, 960);
    system.SetBackend(&sdl);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 60;
    sdl.HandleEvent(e);
    e.type = SDL_MOUSEBUTTONUP;
    sdl.HandleEvent(e);
    const Seen& a = Frame();
    EXPECT_TRUE(a.pressed);
    EXPECT_EQ(a.pointer, (Vec2{100, 900}));
    EXPECT_EQ(Input::screenHeight(), 960);
    const Seen& b = Frame();
    EXPECT_TRUE(b.released);
    EXPECT_FALSE(b.pressed);
    EXPECT_FALSE(Frame().released);
}

TEST_F(InputSystemTest, KeysAndTextLastOneFrame) {
    script.KeyPress(Key::N);
    script.KeyPress(Key::N);
    script.KeyPress(Key::f2);
    script.Type("ab");
    script.Type("\xc3\xa9");
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(Key::N));
    EXPECT_TRUE(Input::GetKeyDown(Key::f2));
    EXPECT_FALSE(Input::GetKeyDown(Key::M));
    EXPECT_EQ(seen.back().keys, (std::vector<Key>{Key::N, Key::f2}));
    EXPECT_EQ(Input::inputString(), "ab\xc3\xa9");
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(Key::N));
    EXPECT_EQ(Input::inputString(), "");
}

TEST_F(InputSystemTest, WithoutABackendFlagsClearAndThePointerStays) {
    script.DownAt({5, 6});
    script.KeyPress(Key::A);
    Frame();
    ASSERT_TRUE(Input::GetMouseButtonDown(0));
    system.SetBackend(nullptr);
    const Seen& s = Frame();
    EXPECT_FALSE(s.pressed);
    EXPECT_TRUE(s.keys.empty());
    EXPECT_EQ(s.pointer, (Vec2{5, 6}));
    EXPECT_EQ(Input::screenWidth(), 540);
}

// A reload happens at the end of a frame; until the new scene's first frame is drawn the
// player still sees the old one, so a tap that came in meanwhile (or queued behind the one
// that asked for the reload) was meant for the old scene.
TEST_F(InputSystemTest, AReloadedSceneSeesNoPressOrReleaseFromBeforeItsFirstFrame) {
    SdlInputBackend sdl;
    sdl.SetScreenSize(540, 960);
    struct Case {
        const char* source;
        InputBackend* backend;
        bool replay;  // the events before the first frame come from a replay, due in it
    };
    const Case cases[] = {
        {"test calls", &script, false},
        {"replay events", &script, true},
        {"SDL events", &sdl, false},
    };
    RegisterProbeScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto button = [&](ReplayEvent::Type type, Vec2 at) {
            const bool down = type == ReplayEvent::Type::down;
            if (c.backend == &script) {
                if (down)
                    script.DownAt(at);
                else
                    script.UpAt(at);
                return;
            }
            SDL_Event e{};
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(at.x);
            e.button.y = 960 - static_cast<int>(at.y);
            sdl.HandleEvent(e);
        };
        // A tap, then a press still held.
        using T = ReplayEvent::Type;
        const std::tuple<double, T, Vec2> taps[] = {
            {0.005, T::down, {10, 20}}, {0.01, T::up, {10, 20}}, {0.015, T::down, {30, 40}}};
        system.SetBackend(c.backend);
        Frame();
        if (c.replay) {
            Replay r;
            for (const auto& [after, type, at] : taps) {
                ReplayEvent e;
                e.t = Time::time() + after;  // between this frame and the next
                e.type = type;
                e.x = at.x / 540.0f;
                e.y = at.y / 960.0f;
                r.events.push_back(e);
            }
            script.SetReplay(std::move(r));
        } else {
            for (const auto& [after, type, at] : taps) button(type, at);
        }
        engine.LoadSceneNow(0);  // as at the end of a frame that asked for a reload

        const Seen& first = Frame();
        EXPECT_FALSE(first.pressed);
        EXPECT_FALSE(first.released);
        EXPECT_TRUE(first.held) << "the pointer is still down";
        EXPECT_EQ(first.pointer, (Vec2{30, 40}));
        const Seen& second = Frame();
        EXPECT_FALSE(second.pressed || second.released) << "nothing was kept for later";
        button(ReplayEvent::Type::up, {30, 40});
        EXPECT_TRUE(Frame().released);
        button(ReplayEvent::Type::down, {50, 60});  // a press made on the new scene shows
        EXPECT_TRUE(Frame().pressed);
        button(ReplayEvent::Type::up, {50, 60});
        Frame();
    }
}

TEST_F(InputSystemTest, AtStartUpAPressBeforeTheFirstFrameStillShows) {
    RegisterProbeScene();
    script.DownAt({10, 20});
    engine.LoadSceneNow(0);
    EXPECT_TRUE(Frame().pressed);
}

}  // namespace
