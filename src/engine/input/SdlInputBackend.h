#pragma once

#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/input/ControllerPointer.h"
#include "engine/input/InputBackend.h"
#include "engine/input/PointerQueue.h"

namespace engine {

/// Input from the SDL window. The window loop polls SDL and hands every event to
/// HandleEvent; InputSystem samples the result once per frame.
///
/// Primary pointer: the left mouse button, the first finger on a touch screen (other fingers
/// are ignored while it is down) or the on-screen pointer of a game controller (left stick
/// moves it, A presses it). Whichever of them went down first owns the pointer until it goes
/// up. SDL's mouse events made up from touches, and touch events made up from the mouse, are
/// skipped so that one contact never counts twice. When the window loses focus a held pointer
/// is released, so a hold never outlives the player's contact.
///
/// Keys: the game's keys by the layout's character. A controller's Start button counts as the
/// Escape key, so it pauses and resumes a level as Escape does.
///
/// Coordinates: SDL reports the mouse in window coordinates from the top-left corner; they are
/// scaled by the pixel scale (drawable pixels per window unit, >1 on HiDPI screens) and
/// flipped to pixels from the bottom-left corner. Fingers come normalised (0..1) and are
/// multiplied by the screen size.
///
/// Game controllers are opened on SDL_CONTROLLERDEVICEADDED and closed on removal; the window
/// must have initialised SDL_INIT_GAMECONTROLLER for them to appear. Destroy the backend
/// before SDL_Quit (after it, the controllers are left alone). Main thread only.
class SdlInputBackend : public InputBackend {
public:
    SdlInputBackend();
    ~SdlInputBackend() override;
    SdlInputBackend(const SdlInputBackend&) = delete;
    SdlInputBackend& operator=(const SdlInputBackend&) = delete;

    /// Takes one SDL event (any kind; the ones that are not input are ignored). O(1) apart
    /// from opening or closing a controller.
    void HandleEvent(const SDL_Event& event);

    /// The drawable size in pixels (SDL_GL_GetDrawableSize); call at start and on every resize.
    void SetScreenSize(int width, int height) override;
    /// Drawable pixels per window coordinate, per axis (drawable size / window size); 1 unless
    /// the screen is HiDPI. Non-positive or non-finite values are taken as 1.
    void SetPixelScale(float scaleX, float scaleY);
    void SetPixelScale(float scale) { SetPixelScale(scale, scale); }

    /// Applies the events taken since the last call (at most one press or release; the rest
    /// waits for the next frame) and moves the controller pointer by its stick over `dt`.
    InputFrame Sample(double time, float dt) override;
    void SettlePointer(double time) override;

    /// The controller pointer is in use (moved or pressed since the mouse or a finger was last
    /// used, and a controller is still there): the renderer draws a cursor at
    /// controllerPointerPosition() while this is true.
    bool controllerPointerVisible() const { return controllerVisible_; }
    /// Pixels, origin bottom-left.
    Vec2 controllerPointerPosition() const { return pointerOfController_.position(); }
    /// Tuning of the controller pointer (speed).
    ControllerPointer& controllerPointer() { return pointerOfController_; }

    /// The controllers that are open now, in the order they were connected (haptics rumble
    /// them). Pointers stay valid until the controller's removal event or the destructor.
    const std::vector<SDL_GameController*>& controllers() const { return controllers_; }

    /// The Key for an SDL key code (letters by the layout's character), Key::none if unused.
    static Key KeyFromSdl(SDL_Keycode code);

private:
    enum class Owner { none, mouse, finger, controller };

    Vec2 MouseToPixels(int x, int y) const;
    Vec2 FingerToPixels(float x, float y) const;
    void PointerDown(Owner who, Vec2 at);
    void PointerMove(Owner who, Vec2 at);
    void PointerUp(Owner who, Vec2 at);
    void ReleaseEverything();
    void OpenController(int deviceIndex);
    void CloseController(SDL_JoystickID id);
    void ControllerButton(SDL_JoystickID id, bool down);
    /// Counts `key` as pressed this frame (once, however often it comes).
    void AddKey(Key key);
    Vec2 StrongestStick() const;

    PointerQueue pointer_;
    Owner owner_ = Owner::none;
    SDL_TouchID touchId_ = 0;
    SDL_FingerID fingerId_ = 0;

    ControllerPointer pointerOfController_;
    bool controllerVisible_ = false;
    std::map<SDL_JoystickID, Vec2> sticks_;         // raw, y up
    std::set<SDL_JoystickID> buttonsDown_;          // controllers holding A
    std::vector<SDL_GameController*> controllers_;  // open, parallel to controllerIds_
    std::vector<SDL_JoystickID> controllerIds_;

    std::vector<Key> keys_;
    std::string text_;
    int width_ = 0;
    int height_ = 0;
    float scaleX_ = 1;
    float scaleY_ = 1;
};

}  // namespace engine
