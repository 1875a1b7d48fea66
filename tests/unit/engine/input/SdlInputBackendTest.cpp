// The SDL backend fed with synthetic SDL events: coordinate conversion (top-left window
// coordinates to bottom-left pixels, HiDPI, fingers), which contact owns the pointer, keys,
// text, focus loss and the game controller's on-screen pointer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/input/SdlInputBackend.h"

using namespace engine;

namespace {

// Motion and button data are different members of the SDL_Event union, so the type decides which
// one is filled in.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.which = which;
    }
    return e;
}

// SDL gives finger positions as fractions of the window, with y growing downward. A contact is
// known by the touch device and the finger id together, so tests can vary either.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// SDL marks the events it repeats for a held key with a nonzero repeat.
SDL_Event KeyDown(SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

SDL_Event Text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the buffer holds, so longer text would be cut; the tests
    // pass short pieces.
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    return e;
}

// Takes a stick position from -1 to 1. The cast drops the fraction, so 0.6 becomes 19660 rather
// than 19660.2, one reason why the movement tests allow a small tolerance.
SDL_Event Axis(SDL_JoystickID which, SDL_GameControllerAxis axis, float unit) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(unit * 32767.0f);
    return e;
}

// Press and release differ only in the type; the button is A unless a test names another one.
SDL_Event Button(Uint32 type, SDL_JoystickID which,
                 SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_A) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.which = which;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

SDL_Event Window(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(what);
    return e;
}

class SdlInputBackendTest : public ::testing::Test {
protected:
    SdlInputBackendTest() { sdl.SetScreenSize(540, 960); }
    // Ends a frame: events sent since the last call are turned into one InputFrame. Presses,
    // releases, keys and text show up in a single frame, so each call in a test uses them up.
    InputFrame Frame(float dt = 0.02f) { return sdl.Sample(0, dt); }
    void Send(const SDL_Event& e) { sdl.HandleEvent(e); }
    SdlInputBackend sdl;
};

// The expected pixel is (x * scaleX, height - y * scaleY). For 100, 200 at scale 2 in a screen
// 1920 high that is 200 and 1920 - 400 = 1520. The top row of the window gives y = 960, not 959.
TEST_F(SdlInputBackendTest, MouseCoordinatesAreFlippedAndScaledToDrawablePixels) {
    struct Case {
        int width, height;
        float scaleX, scaleY;
        int x, y;
        Vec2 expected;
    } cases[] = {
        {540, 960, 1, 1, 0, 0, {0, 960}},      // top-left corner of the window
        {540, 960, 1, 1, 539, 959, {539, 1}},  // bottom-right pixel
        {540, 960, 1, 1, 100, 200, {100, 760}},
        {1080, 1920, 2, 2, 100, 200, {200, 1520}},  // HiDPI: window units are 2 pixels
        {810, 1440, 1.5f, 1.5f, 10, 100, {15, 1290}},
        {1080, 960, 2, 1, 50, 60, {100, 900}},
        {540, 960, 0, -3, 100, 200, {100, 760}},  // nonsense scales read as 1
    };
    for (const Case& c : cases) {
        // A new backend for each case, so no held button or old position carries over.
        SdlInputBackend b;
        b.SetScreenSize(c.width, c.height);
        b.SetPixelScale(c.scaleX, c.scaleY);
        b.HandleEvent(Mouse(SDL_MOUSEMOTION, c.x, c.y));
        EXPECT_EQ(b.Sample(0, 0.02f).pointer, c.expected)
            << c.x << "," << c.y << " scale " << c.scaleX;
        // A press converts its own coordinates, separately from motion, so both paths are checked
        // at the same point.
        b.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, c.x, c.y));
        InputFrame f = b.Sample(0, 0.02f);
        EXPECT_TRUE(f.pressed);
        EXPECT_EQ(f.pointer, c.expected);
        EXPECT_EQ(f.screenWidth, c.width);
        EXPECT_EQ(f.screenHeight, c.height);
    }
}

// Fractions are scaled by the screen size and y is turned over: 0.25 * 540 = 135 and (1 - 0.1) *
// 960 = 864.
TEST_F(SdlInputBackendTest, FingerFractionsBecomePixelsFromTheBottomLeft) {
    struct Case {
        float x, y;
        Vec2 expected;
    } cases[] = {
        {0.25f, 0.1f, {135, 864}},
        {0.0f, 1.0f, {0, 0}},
        {1.2f, -0.1f, {540, 960}},  // a little outside the window is clamped to its edge
    };
    for (const Case& c : cases) {
        Send(Finger(SDL_FINGERDOWN, 3, c.x, c.y));
        InputFrame down = Frame();
        EXPECT_TRUE(down.pressed);
        EXPECT_FLOAT_EQ(down.pointer.x, c.expected.x) << c.x;
        EXPECT_FLOAT_EQ(down.pointer.y, c.expected.y) << c.y;
        // All cases share one backend. The finger must lift before the next case, or the next
        // finger down would not count as a press.
        Send(Finger(SDL_FINGERUP, 3, c.x, c.y));
        EXPECT_TRUE(Frame().released);
    }
}

TEST_F(SdlInputBackendTest, OnlyTheFirstFingerIsThePointer) {
    Send(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    Send(Finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f));
    EXPECT_TRUE(Frame().pressed);
    Send(Finger(SDL_FINGERMOTION, 2, 0.2f, 0.2f));
    Send(Finger(SDL_FINGERUP, 2, 0.2f, 0.2f));
    Send(Finger(SDL_FINGERUP, 1, 0.5f, 0.5f, /*another touch device*/ 9));
    InputFrame f = Frame();
    EXPECT_FALSE(f.released)
        << "a second finger (or a finger of another device) must not end the hold";
    EXPECT_TRUE(f.pointerHeld);
    // Still where finger 1 went down, 0.5 of each side, although finger 2 has moved in the
    // meantime.
    EXPECT_EQ(f.pointer, (Vec2{270, 480}));
    Send(Finger(SDL_FINGERMOTION, 1, 0.5f, 0.25f));
    EXPECT_EQ(Frame().pointer, (Vec2{270, 720}));
    Send(Finger(SDL_FINGERUP, 1, 0.5f, 0.25f));
    EXPECT_TRUE(Frame().released);
    // Once the first finger is up, the next finger down becomes the pointer.
    Send(Finger(SDL_FINGERDOWN, 2, 0.0f, 0.0f));
    InputFrame next = Frame();
    EXPECT_TRUE(next.pressed);
    EXPECT_EQ(next.pointer, (Vec2{0, 960}));
}

TEST_F(SdlInputBackendTest, OneContactCountsOnceAndOwnsThePointerUntilItLifts) {
    // SDL's mouse events made up from a touch, and touch events made up from the mouse.
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    Send(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT));
    // None of the three may press: two are copies of another device's contact, and the third is
    // the right button.
    EXPECT_FALSE(Frame().pressed);

    Send(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    Send(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    Send(Finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
    InputFrame f = Frame();
    EXPECT_TRUE(f.pressed);
    EXPECT_EQ(f.pointer, (Vec2{10, 950}));
    // Looks one frame further, so a release that was only put off to the next frame would be
    // caught too.
    f = Frame();
    EXPECT_FALSE(f.released) << "the finger did not own the pointer";
    EXPECT_TRUE(f.pointerHeld);
    Send(Mouse(SDL_MOUSEBUTTONUP, 20, 10));
    f = Frame();
    EXPECT_TRUE(f.released);
    // The button-up carries its own position: x is 20 although no motion event was sent, and y is
    // 960 - 10 = 950.
    EXPECT_EQ(f.pointer, (Vec2{20, 950}));
}

TEST_F(SdlInputBackendTest, LosingFocusReleasesAHeldPointer) {
    // Both events run on the same backend, so the second round also shows that a new press works
    // after a forced release.
    for (SDL_WindowEventID what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
        Send(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
        EXPECT_TRUE(Frame().pressed);
        Send(Window(what));
        InputFrame f = Frame();
        EXPECT_TRUE(f.released);
        // The release happens at the last known position, as a window event has no pointer
        // coordinates.
        EXPECT_EQ(f.pointer, (Vec2{10, 950}));
        // The button-up that SDL may still deliver later changes nothing.
        Send(Mouse(SDL_MOUSEBUTTONUP, 10, 10));
        EXPECT_FALSE(Frame().released);
    }
}

TEST_F(SdlInputBackendTest, KeysPressedThisFrameWithoutRepeatsAndTypedText) {
    Send(KeyDown(SDLK_n));
    Send(KeyDown(SDLK_n, /*repeat*/ 1));
    Send(KeyDown(SDLK_F2));
    Send(KeyDown(SDLK_RETURN));
    Send(KeyDown(SDLK_KP_ENTER));
    Send(KeyDown(SDLK_KP_7));
    Send(KeyDown(SDLK_ESCAPE));
    Send(KeyDown(SDLK_LCTRL));  // not a key the game reads
    Send(Text("h\xc3\xa9"));
    Send(Text("!"));
    InputFrame f = Frame();
    // Keys keep the order of their first press. Return and the keypad's Enter are the same Key and
    // appear once, and keypad 7 counts as the digit 7.
    EXPECT_EQ(f.keysDown, (std::vector<Key>{Key::N, Key::f2, Key::enter, Key::num7, Key::escape}));
    // The text pieces are joined in the order they arrive. The bytes c3 a9 are one UTF-8 character
    // and must stay together.
    EXPECT_EQ(f.typedText, "h\xc3\xa9!");
    // A repeat alone in a fresh frame must also give no key, and what the last frame reported must
    // be gone.
    Send(KeyDown(SDLK_n, 1));
    f = Frame();
    EXPECT_TRUE(f.keysDown.empty());
    EXPECT_TRUE(f.typedText.empty());
}

TEST_F(SdlInputBackendTest, AControllersStartButtonIsTheEscapeKey) {
    // The pause screen reads Escape: Start pauses and resumes a level the same way.
    constexpr SDL_JoystickID pad = 4;
    Send(Button(SDL_CONTROLLERBUTTONDOWN, pad, SDL_CONTROLLER_BUTTON_START));
    InputFrame f = Frame();
    EXPECT_EQ(f.keysDown, std::vector<Key>{Key::escape});
    EXPECT_FALSE(f.pressed) << "Start is no press of the pointer";
    Send(Button(SDL_CONTROLLERBUTTONUP, pad, SDL_CONTROLLER_BUTTON_START));
    EXPECT_TRUE(Frame().keysDown.empty()) << "letting go is not a second press";
    // Start and Escape in one frame are one Escape: a pause toggled twice would not pause.
    Send(KeyDown(SDLK_ESCAPE));
    // Comes from a different controller than before, so the merging into one Escape does not
    // depend on which device sent it.
    Send(Button(SDL_CONTROLLERBUTTONDOWN, pad + 1, SDL_CONTROLLER_BUTTON_START));
    EXPECT_EQ(Frame().keysDown, std::vector<Key>{Key::escape});
    // Other buttons stay no key.
    Send(Button(SDL_CONTROLLERBUTTONDOWN, pad, SDL_CONTROLLER_BUTTON_BACK));
    Send(Button(SDL_CONTROLLERBUTTONDOWN, pad, SDL_CONTROLLER_BUTTON_B));
    EXPECT_TRUE(Frame().keysDown.empty());
}

// The dead zone is a circle of radius 0.2, and the rest of the travel is stretched to the full
// range: a push of 0.6 gives (0.6 - 0.2) / (1 - 0.2) = 0.5. Lengths over 1 are cut to 1, so a full
// diagonal gives about 0.707 on each axis.
TEST(ControllerPointerTest, DeadZoneAndResponse) {
    struct Case {
        Vec2 stick;
        Vec2 expected;
    } cases[] = {
        {{0.0f, 0.0f}, {0, 0}},
        {{0.19f, 0.0f}, {0, 0}},
        {{0.12f, 0.12f}, {0, 0}},   // length 0.17: inside the round dead zone
        {{0.6f, 0.0f}, {0.5f, 0}},  // halfway between the dead zone and the rim
        {{0.0f, -1.0f}, {0, -1.0f}},
        {{1.0f, 1.0f}, {0.70710677f, 0.70710677f}},  // diagonal corners are not faster
    };
    for (const Case& c : cases) {
        Vec2 v = ControllerPointer::ApplyDeadZone(c.stick);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << c.stick.x << "," << c.stick.y;
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << c.stick.x << "," << c.stick.y;
    }
    // The raw range is not symmetric: -32768 divided by 32767 would fall just below -1, yet both
    // ends must give exactly 1 in size.
    EXPECT_FLOAT_EQ(ControllerPointer::AxisToUnit(-32768), -1.0f);
    EXPECT_FLOAT_EQ(ControllerPointer::AxisToUnit(32767), 1.0f);
}

TEST(ControllerPointerTest, MovesInScreenHeightsPerSecondAndStaysOnScreen) {
    ControllerPointer p;
    p.speed = 0.5f;
    p.OnScreenSize(540, 960);
    // The first screen size puts the pointer in the middle.
    EXPECT_EQ(p.position(), (Vec2{270, 480}));
    p.SetStick({1, 0});
    // Advance tells whether the pointer moved. The step is 0.5 * 960 * 0.25 = 120 pixels, and the
    // height is the measure for sideways movement too.
    ASSERT_TRUE(p.Advance(0.25f, 540, 960));
    EXPECT_FLOAT_EQ(p.position().x, 270 + 0.5f * 960 * 0.25f);
    EXPECT_FALSE(p.Advance(0, 540, 960));
    // Two seconds at 480 pixels per second are 960 pixels, far more than the 150 left to the edge,
    // so the position ends exactly on the limit.
    for (int i = 0; i < 100; ++i) p.Advance(0.02f, 540, 960);
    EXPECT_EQ(p.position().x, 540.0f);
    EXPECT_FALSE(p.Advance(0.02f, 540, 960)) << "pinned at the edge";
    // SetStick takes y upward, so -1 goes down to y = 0. Raw SDL axis events have the opposite
    // sign.
    p.SetStick({0, -1});
    for (int i = 0; i < 100; ++i) p.Advance(0.02f, 540, 960);
    EXPECT_EQ(p.position(), (Vec2{540, 0}));
    // A resize keeps the pointer at the same place relative to the screen.
    p.SetPosition({135, 240});
    p.OnScreenSize(1080, 1920);
    EXPECT_EQ(p.position(), (Vec2{270, 480}));
}

TEST_F(SdlInputBackendTest, ControllerStickMovesTheOnScreenPointer) {
    constexpr SDL_JoystickID pad = 7;
    sdl.controllerPointer().speed = 0.75f;
    Send(Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0.15f));  // resting stick, inside the dead zone
    Frame();
    // A resting stick is rarely exactly at zero; without the dead zone this small value would show
    // the pointer and make it drift.
    EXPECT_FALSE(sdl.controllerPointerVisible());
    EXPECT_EQ(sdl.controllerPointerPosition(), (Vec2{270, 480}));

    // 0.6 is halfway from the dead zone to the rim: half of 0.75 screen heights per second.
    Send(Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0.6f));
    InputFrame f;
    // The axis event is sent once and its value stays in force for all ten frames: 0.5 * 0.75 *
    // 960 * 0.2 = 72 pixels, from 270 to 342.
    for (int i = 0; i < 10; ++i) f = Frame(0.02f);  // 0.2 s
    EXPECT_TRUE(sdl.controllerPointerVisible());
    EXPECT_NEAR(sdl.controllerPointerPosition().x, 270 + 0.5f * 0.75f * 960 * 0.2f, 0.01f);
    EXPECT_NEAR(sdl.controllerPointerPosition().y, 480, 0.01f);
    EXPECT_EQ(f.pointer, sdl.controllerPointerPosition()) << "the primary pointer follows";
    EXPECT_FALSE(f.pointerHeld);

    // SDL reports an axis only when it changes, so x has to be set back to 0 or the pointer would
    // go on moving sideways.
    Send(Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0));
    Send(Axis(pad, SDL_CONTROLLER_AXIS_LEFTY, -1.0f));  // SDL: negative y is up the screen
    for (int i = 0; i < 10; ++i) Frame(0.02f);
    EXPECT_NEAR(sdl.controllerPointerPosition().x, 342, 0.01f);
    EXPECT_NEAR(sdl.controllerPointerPosition().y, 480 + 0.75f * 960 * 0.2f, 0.01f);

    // A second controller at rest does not cancel the first one's push.
    Send(Axis(pad + 1, SDL_CONTROLLER_AXIS_LEFTX, 0.05f));
    Send(Axis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0));
    Send(Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 1.0f));
    // One second at 720 pixels per second, starting from 342, goes well past the right edge at
    // 540.
    for (int i = 0; i < 50; ++i) Frame(0.02f);
    EXPECT_EQ(sdl.controllerPointerPosition().x, 540.0f) << "clamped to the screen";

    // A presses and releases at the controller pointer.
    Send(Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0));
    Send(Axis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0));
    // Only A acts as the pointer's button, so B must not press.
    Send(Button(SDL_CONTROLLERBUTTONDOWN, pad, SDL_CONTROLLER_BUTTON_B));
    EXPECT_FALSE(Frame().pressed);
    Send(Button(SDL_CONTROLLERBUTTONDOWN, pad));
    f = Frame();
    EXPECT_TRUE(f.pressed);
    EXPECT_EQ(f.pointer, sdl.controllerPointerPosition());
    // Mouse motion neither moves a pointer the controller holds nor keeps its cursor shown.
    Send(Mouse(SDL_MOUSEMOTION, 5, 5));
    f = Frame();
    EXPECT_EQ(f.pointer, sdl.controllerPointerPosition());
    EXPECT_FALSE(sdl.controllerPointerVisible());
    Send(Button(SDL_CONTROLLERBUTTONUP, pad));
    EXPECT_TRUE(Frame().released);
}

TEST_F(SdlInputBackendTest, ControllerRemovedWhileHoldingReleasesThePointer) {
    constexpr SDL_JoystickID pad = 3;
    Send(Button(SDL_CONTROLLERBUTTONDOWN, pad));
    EXPECT_TRUE(Frame().pressed);
    // Pressing A is enough to show the pointer; the stick has not moved in this test.
    EXPECT_TRUE(sdl.controllerPointerVisible());
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = pad;
    Send(removed);
    EXPECT_TRUE(Frame().released);
    EXPECT_FALSE(sdl.controllerPointerVisible());
    // A stick that was pushed on the removed controller moves nothing any more.
    Send(Axis(pad, SDL_CONTROLLER_AXIS_LEFTX, 1.0f));
    // The push and the removal arrive in the same frame, so the stored stick value has to be
    // dropped with the controller before the next Sample uses it.
    Send(removed);
    Vec2 before = sdl.controllerPointerPosition();
    Frame();
    EXPECT_EQ(sdl.controllerPointerPosition(), before);
}

// The real open/close path through SDL, with a virtual controller standing in for a pad.
TEST(SdlControllerTest, VirtualControllerIsOpenedMovesThePointerAndIsClosed) {
    // A machine where the subsystem cannot start skips the test instead of failing it.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
    // Declared before the backend, so it is destroyed after it: SDL's controller support stays up
    // until the backend is gone. It exists only once the start succeeded, which keeps start and
    // quit paired.
    struct Quit {
        ~Quit() { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }
    } quit;
    SdlInputBackend sdl;
    sdl.SetScreenSize(540, 960);
    // Values set on the virtual pad become SDL events only at an update, so each change below
    // needs a pump before Sample can see it.
    auto pump = [&] {
        SDL_GameControllerUpdate();
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) sdl.HandleEvent(e);
    };
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "popfill test pad";
    int device = SDL_JoystickAttachVirtualEx(&desc);
    // Virtual joysticks depend on how SDL was built, so a failed attach is a reason to skip.
    if (device < 0) GTEST_SKIP() << "no virtual controllers: " << SDL_GetError();
    pump();
    // Also guards the index below. The backend must have opened the pad by itself, from the event
    // SDL sent when the pad was attached.
    ASSERT_EQ(sdl.controllers().size(), 1u);
    // Belongs to the controller the backend opened, so it must not be used after the pad is
    // detached below.
    SDL_Joystick* stick = SDL_GameControllerGetJoystick(sdl.controllers()[0]);

    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pump();
    sdl.Sample(0, 0.1f);
    // The speed is left at its default here: 0.75 * 960 * 0.1 is 72 pixels.
    EXPECT_NEAR(sdl.controllerPointerPosition().x, 270 + 0.75f * 960 * 0.1f, 0.5f);
    // The stick is centered in the same step as the press, so the pointer stays still while A goes
    // down.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    pump();
    InputFrame f = sdl.Sample(0, 0.1f);
    EXPECT_TRUE(f.pressed);
    EXPECT_EQ(f.pointer, sdl.controllerPointerPosition());

    SDL_JoystickDetachVirtual(device);
    pump();
    // The removal comes through the event queue like on a real unplugging, and the backend must
    // drop its entry in response.
    EXPECT_TRUE(sdl.controllers().empty());
    EXPECT_TRUE(sdl.Sample(0, 0.1f).released) << "unplugging while pressing ends the press";
}

}  // namespace
