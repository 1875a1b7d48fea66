/*
 * Translates SDL events into one pointer, a list of pressed keys and typed text, which Sample
 * turns into a frame. HandleEvent runs as events arrive and queues their effects; stick positions
 * are only stored there and move the controller pointer later, in Sample. Mouse, finger and
 * controller share the pointer through owner_: PointerDown claims it, PointerUp gives it back, and
 * the other devices are ignored in between. Screen size and pixel scale must be set before events
 * arrive, because positions are converted at once.
 */
#include "engine/input/SdlInputBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log/Log.h"

namespace engine {

SdlInputBackend::SdlInputBackend() = default;

SdlInputBackend::~SdlInputBackend() {
    // After SDL_Quit the handles are gone already; closing them again would touch freed state.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
}

void SdlInputBackend::SetScreenSize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pointerOfController_.OnScreenSize(width_, height_);
}

void SdlInputBackend::SetPixelScale(float scaleX, float scaleY) {
    scaleX_ = std::isfinite(scaleX) && scaleX > 0 ? scaleX : 1.0f;
    scaleY_ = std::isfinite(scaleY) && scaleY > 0 ? scaleY : 1.0f;
}

Vec2 SdlInputBackend::MouseToPixels(int x, int y) const {
    // The height is in drawable pixels, so y is scaled before it is subtracted. With scale 2 and
    // height 1920, a mouse y of 100 becomes 1920 - 200 = 1720.
    return {static_cast<float>(x) * scaleX_,
            static_cast<float>(height_) - static_cast<float>(y) * scaleY_};
}

Vec2 SdlInputBackend::FingerToPixels(float x, float y) const {
    // Fingers may be reported a little outside the window; NaN (a broken driver) reads as 0.
    x = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
    y = std::isfinite(y) ? std::clamp(y, 0.0f, 1.0f) : 0.0f;
    // The flip comes after the clamp, so the result stays on the screen: y = 0.25 at height 960
    // gives 720, and a y above 1 gives 0, the bottom edge.
    return {x * static_cast<float>(width_), (1.0f - y) * static_cast<float>(height_)};
}

void SdlInputBackend::PointerDown(Owner who, Vec2 at) {
    if (owner_ != Owner::none) return;  // another contact holds the pointer
    owner_ = who;
    pointer_.Down(at);
}

void SdlInputBackend::PointerMove(Owner who, Vec2 at) {
    // With no owner, a device may move the pointer without pressing; during a hold only the owner
    // may, so a nudged mouse cannot drag a finger's contact away.
    if (owner_ == Owner::none || owner_ == who) pointer_.Move(at);
}

void SdlInputBackend::PointerUp(Owner who, Vec2 at) {
    // Drops the release of a contact that never got the pointer, such as a mouse button pressed
    // and let go while a finger was holding.
    if (owner_ != who) return;
    owner_ = Owner::none;
    pointer_.Up(at);
}

// Forgets the holds as well as cancelling the pointer: with owner_ and buttonsDown_ cleared, a
// release event that still arrives later matches nothing and is ignored. Sticks are zeroed so that
// an old deflection does not keep steering. Keys and text already collected stay.
void SdlInputBackend::ReleaseEverything() {
    pointer_.Cancel();
    owner_ = Owner::none;
    buttonsDown_.clear();
    for (auto& [id, stick] : sticks_) stick = {};
}

void SdlInputBackend::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            controllerVisible_ = false;
            PointerMove(Owner::mouse, MouseToPixels(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            controllerVisible_ = false;
            Vec2 at = MouseToPixels(event.button.x, event.button.y);
            if (event.type == SDL_MOUSEBUTTONDOWN)
                PointerDown(Owner::mouse, at);
            else
                PointerUp(Owner::mouse, at);
            break;
        }
        case SDL_FINGERDOWN:
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            controllerVisible_ = false;
            // This check must come before the ids are stored. Otherwise a second finger would
            // overwrite them, and the first finger's release would no longer match, leaving the
            // pointer held.
            if (owner_ != Owner::none) break;  // only the first finger counts
            touchId_ = event.tfinger.touchId;
            fingerId_ = event.tfinger.fingerId;
            PointerDown(Owner::finger, FingerToPixels(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            // The ids keep their old values after a release, so the owner is tested too; they mean
            // something only while a finger owns the pointer.
            if (owner_ != Owner::finger || event.tfinger.touchId != touchId_ ||
                event.tfinger.fingerId != fingerId_)
                break;
            if (event.type == SDL_FINGERMOTION)
                PointerMove(Owner::finger, FingerToPixels(event.tfinger.x, event.tfinger.y));
            else
                PointerUp(Owner::finger, FingerToPixels(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_KEYDOWN:
            // A held key sends repeated events; only the initial press counts.
            if (event.key.repeat == 0) AddKey(KeyFromSdl(event.key.keysym.sym));
            break;
        case SDL_TEXTINPUT:
            text_.append(event.text.text, strnlen(event.text.text, sizeof(event.text.text)));
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                ReleaseEverything();
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // SDL puts a device index in `which` for an added controller, but an instance id for a
            // removed one and for axis and button events.
            OpenController(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            CloseController(event.cdevice.which);
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // Each event carries a single axis, so the stick's other component keeps its last
            // value. The first event of a controller creates its entry.
            Vec2& stick = sticks_[event.caxis.which];
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                stick.x = ControllerPointer::AxisToUnit(event.caxis.value);
            else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                stick.y = -ControllerPointer::AxisToUnit(event.caxis.value);  // SDL's y grows down
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (event.cbutton.button == SDL_CONTROLLER_BUTTON_A)
                ControllerButton(event.cbutton.which, event.type == SDL_CONTROLLERBUTTONDOWN);
            else if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START &&
                     event.type == SDL_CONTROLLERBUTTONDOWN)
                AddKey(Key::escape);  // pauses and resumes as Escape does
            break;
        default:
            break;
    }
}

void SdlInputBackend::AddKey(Key key) {
    if (key != Key::none && std::find(keys_.begin(), keys_.end(), key) == keys_.end())
        keys_.push_back(key);
}

void SdlInputBackend::ControllerButton(SDL_JoystickID id, bool down) {
    if (down) {
        // Has to be read before the insert. Controllers holding A act together as one button: the
        // first press puts the pointer down and the last release lifts it.
        bool first = buttonsDown_.empty();
        buttonsDown_.insert(id);
        controllerVisible_ = true;
        if (first) PointerDown(Owner::controller, pointerOfController_.position());
    } else if (buttonsDown_.erase(id) > 0 && buttonsDown_.empty()) {
        PointerUp(Owner::controller, pointerOfController_.position());
    }
}

void SdlInputBackend::OpenController(int deviceIndex) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        Log("input: a game controller was reported but SDL's controller subsystem is not running");
        return;
    }
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (c == nullptr) {
        Log(std::string("input: cannot open game controller ") + std::to_string(deviceIndex) +
            ": " + SDL_GetError());
        return;
    }
    // The instance id, unlike the device index, stays the same while the controller is connected,
    // so everything here is keyed by it.
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (std::find(controllerIds_.begin(), controllerIds_.end(), id) != controllerIds_.end()) {
        SDL_GameControllerClose(c);  // already open; SDL counts opens, so drop this one
        return;
    }
    controllers_.push_back(c);
    controllerIds_.push_back(id);
    const char* name = SDL_GameControllerName(c);
    Log(std::string("input: game controller connected: ") + (name != nullptr ? name : "(unnamed)"));
}

void SdlInputBackend::CloseController(SDL_JoystickID id) {
    sticks_.erase(id);
    // Unplugging counts as letting go of A; otherwise the controller could keep owning the pointer
    // with nobody left to release it.
    if (buttonsDown_.erase(id) > 0 && buttonsDown_.empty())
        PointerUp(Owner::controller, pointerOfController_.position());
    auto it = std::find(controllerIds_.begin(), controllerIds_.end(), id);
    if (it != controllerIds_.end()) {
        // One index serves both parallel vectors, so the same position must be erased from each.
        auto index = it - controllerIds_.begin();
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) SDL_GameControllerClose(controllers_[index]);
        controllers_.erase(controllers_.begin() + index);
        controllerIds_.erase(it);
        Log("input: game controller disconnected");
    }
    if (controllers_.empty()) controllerVisible_ = false;
}

// Picks one stick instead of adding them up. Squared lengths are enough for comparing, and they
// are taken after the dead zone so that a resting stick's drift does not win. The value returned
// is the raw one, and on a tie the first in id order stays.
Vec2 SdlInputBackend::StrongestStick() const {
    Vec2 best;
    float bestLength = 0;
    for (const auto& [id, stick] : sticks_) {
        Vec2 v = ControllerPointer::ApplyDeadZone(stick);
        float length = v.x * v.x + v.y * v.y;
        if (length > bestLength) {
            bestLength = length;
            best = stick;
        }
    }
    return best;
}

InputFrame SdlInputBackend::Sample(double /*time*/, float dt) {
    // The stick is set and the pointer advanced before the frame is taken, so this frame already
    // contains the movement. PointerMove still drops it while the mouse or a finger holds the
    // pointer, though the controller's own position has moved on.
    pointerOfController_.SetStick(StrongestStick());
    if (pointerOfController_.Advance(dt, width_, height_)) {
        controllerVisible_ = true;
        PointerMove(Owner::controller, pointerOfController_.position());
    }
    return TakeFrame(pointer_, keys_, text_, width_, height_);
}

// Settles only the pointer: the sticks do not move it here, and waiting keys and text are left for
// the next Sample.
void SdlInputBackend::SettlePointer(double /*time*/) {
    pointer_.Settle();
}

Key SdlInputBackend::KeyFromSdl(SDL_Keycode code) {
    // The range casts need Key to number letters and digits by their ASCII codes and f1 to f12 in
    // sequence. For example, SDLK_c is 2 past SDLK_a and gives 'A' + 2 = 'C'.
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>('A' + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>('0' + (code - SDLK_0));
    // SDL places keypad 0 after keypad 9, so it cannot join this range and has its own case below.
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9) return static_cast<Key>('1' + (code - SDLK_KP_1));
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::f1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_KP_0:
            return Key::num0;
        case SDLK_ESCAPE:
            return Key::escape;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return Key::enter;
        case SDLK_BACKSPACE:
            return Key::backspace;
        case SDLK_SPACE:
            return Key::space;
        case SDLK_TAB:
            return Key::tab;
        case SDLK_LEFT:
            return Key::leftArrow;
        case SDLK_RIGHT:
            return Key::rightArrow;
        case SDLK_UP:
            return Key::upArrow;
        case SDLK_DOWN:
            return Key::downArrow;
        default:
            return Key::none;
    }
}

}  // namespace engine
