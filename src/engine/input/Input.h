#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

/// Keys the game reads. Letters by their upper-case character (Key::N is 'N').
enum class Key : std::uint16_t {
    none = 0,
    A = 'A',
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    num0 = '0',
    num1,
    num2,
    num3,
    num4,
    num5,
    num6,
    num7,
    num8,
    num9,
    escape = 256,
    enter,
    backspace,
    space,
    tab,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    leftArrow,
    rightArrow,
    upArrow,
    downArrow,
};

/// Parses "N", "n", "Escape", "F2", "Space"... Returns Key::none when unknown.
Key KeyFromName(const std::string& name);
std::string KeyName(Key key);

/// What the input looks like in one frame. Filled by a backend at the start of the frame.
struct InputFrame {
    Vec2 pointer;               // primary pointer, pixels, origin bottom-left, y up
    bool pointerHeld = false;   // down now
    bool pressed = false;       // went down this frame
    bool released = false;      // went up this frame
    std::vector<Key> keysDown;  // went down this frame
    std::string typedText;      // UTF-8 text typed this frame (for text fields)
    int screenWidth = 0;
    int screenHeight = 0;
};

/// The input as game code sees it: the primary pointer (mouse or first finger, or the
/// controller's on-screen pointer), keys pressed this frame and the screen size in pixels.
/// Values change only at the start of a frame (frame step 1). Main thread only.
class Input {
public:
    /// Pointer position in pixels, origin at the bottom-left corner, y growing upwards.
    static Vec2 mousePosition() { return frame_.pointer; }
    /// Button 0 is the primary pointer (other buttons read false).
    static bool GetMouseButtonDown(int button) { return button == 0 && frame_.pressed; }
    static bool GetMouseButtonUp(int button) { return button == 0 && frame_.released; }
    static bool GetMouseButton(int button) { return button == 0 && frame_.pointerHeld; }
    static bool GetKeyDown(Key key);
    static const std::string& inputString() { return frame_.typedText; }
    static int screenWidth() { return frame_.screenWidth; }
    static int screenHeight() { return frame_.screenHeight; }

    /// Engine and tests: the frame that the game will see from now on.
    static void SetFrame(InputFrame frame) { frame_ = std::move(frame); }
    static const InputFrame& frame() { return frame_; }

private:
    static inline InputFrame frame_{};
};

}  // namespace engine
