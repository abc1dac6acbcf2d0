/*
 * Turns SDL's event queue into the engine's own InputEvents. Poll reports the drawable size once,
 * then drains the queue through Translate, which maps each event with the small lookup functions
 * and appends the result to the caller's list. Pointer and touch positions leave here in drawable
 * pixels with the origin at the bottom left, whatever units SDL used. Between polls the class
 * remembers which fingers are down, which controllers are open and whether the app is in the
 * background, so that later events can be matched to earlier ones.
 */
#include "platform/engine/sdl/SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "platform/engine/sdl/SdlWindow.h"

namespace engine {
namespace {

using T = InputEvent::Type;

// Letters, digits and F1 to F12 are mapped by offset, so KeyCode must keep each run contiguous and
// in the same order: SDLK_c is 2 past SDLK_a and becomes A + 2. SDL keycodes follow the keyboard
// layout, not the key's place. Keys without a match give None, which Translate drops.
KeyCode ToKeyCode(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Escape;  // a phone's back button
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    default: return KeyCode::None;
  }
}

// SDL numbers the middle button 2 and the right one 3, so the order differs from the 0 left, 1
// right, 2 middle used here and subtracting one would swap them. Side buttons give -1 and are
// ignored.
int ToMouseButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

// Spelled out case by case so the engine's enum need not match SDL's numbering. Buttons not listed
// give -1, which the caller discards.
int ToControllerButton(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return static_cast<int>(ControllerButton::A);
    case SDL_CONTROLLER_BUTTON_B: return static_cast<int>(ControllerButton::B);
    case SDL_CONTROLLER_BUTTON_X: return static_cast<int>(ControllerButton::X);
    case SDL_CONTROLLER_BUTTON_Y: return static_cast<int>(ControllerButton::Y);
    case SDL_CONTROLLER_BUTTON_BACK: return static_cast<int>(ControllerButton::Back);
    case SDL_CONTROLLER_BUTTON_GUIDE: return static_cast<int>(ControllerButton::Guide);
    case SDL_CONTROLLER_BUTTON_START: return static_cast<int>(ControllerButton::Start);
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return static_cast<int>(ControllerButton::LeftStick);
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return static_cast<int>(ControllerButton::RightStick);
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return static_cast<int>(ControllerButton::LeftShoulder);
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return static_cast<int>(ControllerButton::RightShoulder);
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return static_cast<int>(ControllerButton::DpadUp);
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return static_cast<int>(ControllerButton::DpadDown);
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return static_cast<int>(ControllerButton::DpadLeft);
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return static_cast<int>(ControllerButton::DpadRight);
    default: return -1;
  }
}

/// SDL's sticks point y down; the engine's "Vertical" is up-positive like the W key.
bool ToControllerAxis(Uint8 axis, Sint16 raw, int& code, float& value) {
  // The raw range is not symmetric: -32768 / 32767 is slightly below -1, and the clamp brings it
  // back.
  float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: code = static_cast<int>(ControllerAxis::LeftX); value = v; return true;
    // A stick pulled fully down reads 32767 and becomes -1.
    case SDL_CONTROLLER_AXIS_LEFTY: code = static_cast<int>(ControllerAxis::LeftY); value = -v; return true;
    case SDL_CONTROLLER_AXIS_RIGHTX: code = static_cast<int>(ControllerAxis::RightX); value = v; return true;
    case SDL_CONTROLLER_AXIS_RIGHTY: code = static_cast<int>(ControllerAxis::RightY); value = -v; return true;
    // Triggers rest at 0 and only go up, so negative readings are cut to 0.
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: code = static_cast<int>(ControllerAxis::LeftTrigger); value = std::max(v, 0.0f); return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: code = static_cast<int>(ControllerAxis::RightTrigger); value = std::max(v, 0.0f); return true;
    // `code` and `value` are left untouched here, so callers must check the result before using
    // them.
    default: return false;
  }
}

}  // namespace

SdlInput::SdlInput(std::shared_ptr<SdlWindow> window) : window_(std::move(window)) {
  // A failure costs only controller support; keyboard, mouse and touch carry on. The result is
  // kept because the destructor may only undo an initialisation that succeeded.
  controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlInput::~SdlInput() {
  // Controllers are closed while their subsystem is still running, so this must come before the
  // quit below.
  for (auto& [id, c] : open_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
  if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Mouse events come in window units with y down, which on a high-density display are not pixels.
// In an 800x600 window with a 1600x1200 drawable, (100, 50) becomes (200, 1100).
Vector2 SdlInput::ToScreen(float x, float y) const {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  if (window_) {
    window_->WindowSize(ww, wh);
    window_->DrawableSize(dw, dh);
  }
  // A window of zero width or height falls back to a scale of 1 instead of dividing by zero.
  float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
  float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
  return {x * sx, static_cast<float>(dh) - y * sy};
}

// Maps SDL's touch device and finger pair to a small stable id. An unknown finger gets a new id
// only when `create` is set; otherwise the answer is -1.
int SdlInput::FingerId(int64_t touch, int64_t finger, bool create) {
  auto key = std::make_pair(touch, finger);
  auto it = fingers_.find(key);
  if (it != fingers_.end()) return it->second;
  if (!create) return -1;
  // The lowest id no finger holds, as phones number touches.
  int id = 0;
  // Tries 0, 1, 2 and so on against the ids in use. The break comes before the increment, so `id`
  // still holds the free number: with 0 and 2 held, the result is 1.
  for (bool taken = true; taken; ++id) {
    taken = false;
    for (auto& [k, v] : fingers_)
      if (v == id) taken = true;
    if (!taken) break;
  }
  fingers_[key] = id;
  return id;
}

// Appends to `out` without clearing it. The starting size goes ahead of the queued events, so a
// listener knows the screen before the first position arrives; until there is a window it is put
// off to a later call.
void SdlInput::Poll(std::vector<InputEvent>& out) {
  if (!sentSize_ && window_) {
    int w = 0, h = 0;
    window_->DrawableSize(w, h);
    out.push_back({T::Resize, 0, static_cast<float>(w), static_cast<float>(h)});
    sentSize_ = true;
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(&e, out);
}

void SdlInput::Translate(const void* event, std::vector<InputEvent>& out) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(event);
  // Reports changes only. A phone can announce both a lost focus and a move to the background for
  // one switch, and this makes them a single Background event.
  auto focus = [&](bool background) {
    if (background == background_) return;
    background_ = background;
    out.push_back({background ? T::Background : T::Foreground, 0, 0, 0});
  };
  switch (e.type) {
    case SDL_QUIT: out.push_back({T::Quit, 0, 0, 0}); break;
    case SDL_APP_WILLENTERBACKGROUND: focus(true); break;
    case SDL_APP_DIDENTERFOREGROUND: focus(false); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        // SDL usually follows the closing of the last window with SDL_QUIT, so one click can give
        // two Quit events and the receiver should accept both.
        case SDL_WINDOWEVENT_CLOSE: out.push_back({T::Quit, 0, 0, 0}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: focus(true); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focus(false); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          int w = e.window.data1, h = e.window.data2;
          // The event carries window units; the drawable size in pixels replaces them so that
          // Resize agrees with ToScreen.
          if (window_) window_->DrawableSize(w, h);
          out.push_back({T::Resize, 0, static_cast<float>(w), static_cast<float>(h)});
          break;
        }
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Holding a key makes the system repeat it; only the first press passes, so each KeyDown is
      // a real press.
      if (e.key.repeat) break;
      KeyCode k = ToKeyCode(e.key.keysym.sym);
      if (k != KeyCode::None) out.push_back({e.type == SDL_KEYDOWN ? T::KeyDown : T::KeyUp, static_cast<int>(k), 0, 0});
      break;
    }
    case SDL_MOUSEMOTION: {
      // SDL also imitates a mouse from touches. Those copies are skipped here and for buttons and
      // the wheel, or one finger would act as both a touch and a click.
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      Vector2 p = ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      out.push_back({T::MouseMove, 0, p.x, p.y});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int b = ToMouseButton(e.button.button);
      if (b < 0) break;
      Vector2 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      out.push_back({e.type == SDL_MOUSEBUTTONDOWN ? T::MouseButtonDown : T::MouseButtonUp, b, p.x, p.y});
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // With natural scrolling SDL marks the direction as flipped; negating brings both settings
      // to the same sign.
      float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      // The two values are scroll amounts, not a position, so they do not pass through ToScreen.
      out.push_back({T::MouseWheel, 0, e.wheel.preciseX * flip, e.wheel.preciseY * flip});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Only a finger going down may claim an id. Motion or release of a finger never seen going
      // down gives -1 and is dropped.
      int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) break;
      // Finger positions are 0..1 of the window, top-left origin.
      int w = 0, h = 0;
      if (window_) window_->DrawableSize(w, h);
      float x = e.tfinger.x * static_cast<float>(w);
      // In a 1600x1200 drawable, a touch at (0.25, 0.25) becomes (400, 900).
      float y = (1.0f - e.tfinger.y) * static_cast<float>(h);
      T type = e.type == SDL_FINGERDOWN ? T::TouchDown : e.type == SDL_FINGERUP ? T::TouchUp : T::TouchMove;
      out.push_back({type, id, x, y});
      // Released after the TouchUp is queued, so that event still carries the right id and the
      // next finger can take the number.
      if (e.type == SDL_FINGERUP) fingers_.erase({e.tfinger.touchId, e.tfinger.fingerId});
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      // SDL sends events only for opened controllers. Here `which` is a device index, while in the
      // removal event it is an instance id, so the map is keyed by the instance id asked for after
      // opening.
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
        open_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = open_.find(e.cdevice.which);
      // A device that failed to open was never stored, so there is nothing to close or reset.
      if (it == open_.end()) break;
      SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
      open_.erase(it);
      // A pulled controller must not leave the car steering or the throttle held.
      for (int a = 0; a < static_cast<int>(ControllerAxis::Count); ++a) out.push_back({T::ControllerAxisMotion, a, 0, 0});
      // Releases go out for every button, held or not, since nothing here tracks which were down;
      // receivers must accept a release without a press.
      for (int b = 0; b < static_cast<int>(ControllerButton::Count); ++b) out.push_back({T::ControllerButtonUp, b, 0, 0});
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      int code = 0;
      float value = 0;
      // No dead zone is applied, so the small drift of a resting stick is passed on as it is.
      if (ToControllerAxis(e.caxis.axis, e.caxis.value, code, value)) out.push_back({T::ControllerAxisMotion, code, value, 0});
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      int b = ToControllerButton(e.cbutton.button);
      if (b >= 0) out.push_back({e.type == SDL_CONTROLLERBUTTONDOWN ? T::ControllerButtonDown : T::ControllerButtonUp, b, 0, 0});
      break;
    }
    default: break;
  }
}

}  // namespace engine
