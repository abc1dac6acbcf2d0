/*
 * Turns the raw device events of one frame into state the game can query. A backend fills an event
 * list through Poll, and BeginFrame applies it once per frame: it clears the one-frame flags, ages
 * the touches, applies the events in order and finally smooths the key axes. The first finger down
 * also drives the mouse position and button 0, so code written for a mouse works with touch.
 * Queries between two BeginFrame calls only read that state, and the static Input and Screen
 * functions forward to the current world's copy.
 */
#include "platform/engine/core/Input.h"

#include <algorithm>

#include "platform/engine/core/Log.h"
#include "platform/engine/core/World.h"

namespace engine {

// Slot n - 1 of later_ holds the events for n polls ahead, and missing slots are filled with empty
// lists. With framesFromNow = 2 the event goes to later_[1]; the next poll moves later_[0] into
// next_, the second delivers it, and the third delivers this event.
void ScriptedInput::PushLater(int framesFromNow, const InputEvent& event) {
  if (framesFromNow <= 0) {
    Push(event);
    return;
  }
  while (static_cast<int>(later_.size()) < framesFromNow) later_.emplace_back();
  later_[static_cast<size_t>(framesFromNow - 1)].push_back(event);
}

// Appends to `out` without clearing it. The front of later_ is promoted only after next_ has been
// delivered, so each poll brings every scheduled list one step closer. Events pushed after this
// call land behind the scheduled ones.
void ScriptedInput::Poll(std::vector<InputEvent>& out) {
  out.insert(out.end(), next_.begin(), next_.end());
  next_.clear();
  if (!later_.empty()) {
    next_ = std::move(later_.front());
    later_.pop_front();
  }
}

void InputState::BeginFrame(const std::vector<InputEvent>& events, float unscaledDeltaTime, ScreenState& screen) {
  // These flags and deltas describe a single frame, so they are reset before any event is applied.
  // Held keys, held buttons and the mouse position carry over.
  down_.fill(false);
  up_.fill(false);
  mouseDown_.fill(false);
  mouseUp_.fill(false);
  mouseDelta_ = {0, 0};
  wheel_ = {0, 0};
  focusChanges_.clear();

  // Touches that ended last frame are gone; the rest are stationary until they move.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
  }
  // Finishes taps whose down and up arrived together in the previous frame. This has to follow the
  // removal and the Stationary reset above: earlier, the Ended phase would be erased or
  // overwritten before anyone could read it.
  for (int finger : endNextFrame_) {
    for (Touch& t : touches_)
      if (t.fingerId == finger) t.phase = TouchPhase::Ended;
    // The mouse release was held back together with the touch, so button 0 also goes down in one
    // frame and up in the next.
    if (finger == primaryFinger_) {
      mouseHeld_[0] = false;
      mouseUp_[0] = true;
      primaryFinger_ = -1;
    }
  }
  endNextFrame_.clear();

  // The pointer refers into touches_, so it must not be kept across a push_back.
  auto findTouch = [&](int finger) -> Touch* {
    for (Touch& t : touches_)
      if (t.fingerId == finger) return &t;
    return nullptr;
  };
  // Adds up every step, so several moves in one frame give the total distance.
  auto moveMouse = [&](Vector2 p) {
    mouseDelta_ += p - mouse_;
    mouse_ = p;
  };

  for (const InputEvent& e : events) {
    switch (e.type) {
      case InputEvent::Type::KeyDown: {
        // Index maps codes outside the enum to slot 0, which the `k` checks keep false. A repeated
        // KeyDown for a held key sets no new down_ flag. A press and release in one frame leave
        // down_ and up_ true but held_ false.
        size_t k = Index(static_cast<KeyCode>(e.code));
        if (k && !held_[k]) down_[k] = true;
        held_[k] = k != 0;
        break;
      }
      case InputEvent::Type::KeyUp: {
        size_t k = Index(static_cast<KeyCode>(e.code));
        if (k && held_[k]) up_[k] = true;
        held_[k] = false;
        break;
      }
      case InputEvent::Type::MouseMove: moveMouse({e.x, e.y}); break;
      case InputEvent::Type::MouseButtonDown:
        if (e.code >= 0 && e.code < 3) {
          // The event's position is applied first, so a reader that sees the button flag also sees
          // where it happened.
          moveMouse({e.x, e.y});
          if (!mouseHeld_[e.code]) mouseDown_[e.code] = true;
          mouseHeld_[e.code] = true;
        }
        break;
      case InputEvent::Type::MouseButtonUp:
        if (e.code >= 0 && e.code < 3) {
          moveMouse({e.x, e.y});
          if (mouseHeld_[e.code]) mouseUp_[e.code] = true;
          mouseHeld_[e.code] = false;
        }
        break;
      case InputEvent::Type::MouseWheel: wheel_ += Vector2{e.x, e.y}; break;
      case InputEvent::Type::TouchDown: {
        // A finger id still in the list is ignored, which keeps ids unique for findTouch.
        if (findTouch(e.code)) break;
        touches_.push_back(Touch{e.code, {e.x, e.y}, {0, 0}, TouchPhase::Began});
        // Later fingers leave the mouse alone. When the primary finger lifts, none of the others
        // takes over; the next new touch does.
        if (primaryFinger_ < 0) {
          primaryFinger_ = e.code;
          moveMouse({e.x, e.y});
          mouseDown_[0] = true;
          mouseHeld_[0] = true;
        }
        break;
      }
      case InputEvent::Type::TouchMove: {
        Touch* t = findTouch(e.code);
        if (!t || t->phase == TouchPhase::Ended) break;
        t->deltaPosition += Vector2{e.x, e.y} - t->position;
        t->position = {e.x, e.y};
        // Began outlasts movement in the same frame, so the start of a touch is not missed.
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        if (e.code == primaryFinger_) moveMouse({e.x, e.y});
        break;
      }
      case InputEvent::Type::TouchUp:
      case InputEvent::Type::TouchCancel: {
        Touch* t = findTouch(e.code);
        if (!t) break;
        t->deltaPosition += Vector2{e.x, e.y} - t->position;
        t->position = {e.x, e.y};
        if (e.code == primaryFinger_) moveMouse({e.x, e.y});
        // A tap with TouchDown and TouchUp both in frame 10 reads Began in frame 10, Ended in
        // frame 11, and is gone in frame 12.
        if (t->phase == TouchPhase::Began) {
          // Keep Began visible for this frame; it ends in the next one.
          endNextFrame_.push_back(e.code);
          break;
        }
        t->phase = e.type == InputEvent::Type::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
        if (e.code == primaryFinger_) {
          mouseHeld_[0] = false;
          mouseUp_[0] = true;
          primaryFinger_ = -1;
        }
        break;
      }
      case InputEvent::Type::ControllerAxisMotion:
        if (e.code >= 0 && e.code < static_cast<int>(ControllerAxis::Count))
          axes_[static_cast<size_t>(e.code)] = std::clamp(e.x, -1.0f, 1.0f);
        break;
      case InputEvent::Type::ControllerButtonDown:
      case InputEvent::Type::ControllerButtonUp:
        if (e.code >= 0 && e.code < static_cast<int>(ControllerButton::Count))
          buttons_[static_cast<size_t>(e.code)] = e.type == InputEvent::Type::ControllerButtonDown;
        break;
      case InputEvent::Type::Quit: quit_ = true; break;
      case InputEvent::Type::Background: focusChanges_.push_back(true); break;
      case InputEvent::Type::Foreground: focusChanges_.push_back(false); break;
      case InputEvent::Type::Resize: {
        int w = static_cast<int>(e.x), h = static_cast<int>(e.y);
        // Empty or negative sizes are ignored and the last good size stays. The safe area follows
        // the window only while none was set explicitly.
        if (w > 0 && h > 0) {
          screen.width = w;
          screen.height = h;
          if (!screen.safeAreaSet) screen.safeArea = {0, 0, e.x, e.y};
        }
        break;
      }
    }
  }

  // Key axes move towards their target at 3 units a second, snap to 0 on reversal, and fall
  // back at 3 units a second when released.
  auto smooth = [&](float& value, float target) {
    // With a frame time of 0.1 s the step is 0.3: holding D gives 0.3, 0.6, 0.9, 1.0, and
    // releasing it gives 0.7, 0.4, 0.1, 0.
    const float speed = 3.0f * unscaledDeltaTime;
    if (target != 0.0f && value != 0.0f && (target > 0) != (value > 0)) value = 0.0f;
    // On release, a value within one step of zero becomes exactly 0; subtracting a full step would
    // overshoot and flip the sign.
    value = target == 0.0f ? (std::fabs(value) <= speed ? 0.0f : value - std::copysign(speed, value))
                           : std::clamp(value + std::copysign(speed, target), -1.0f, 1.0f);
    if (target != 0.0f && std::fabs(value) > std::fabs(target)) value = target;
  };
  // Runs after the event loop, so a key pressed in this frame already moves the axis.
  smooth(horizontal_, KeyAxis(KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow));
  smooth(vertical_, KeyAxis(KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow));
}

// Two keys for the same direction count once, and opposite directions cancel to 0.
float InputState::KeyAxis(KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) const {
  float v = 0.0f;
  if (GetKey(pos1) || GetKey(pos2)) v += 1.0f;
  if (GetKey(neg1) || GetKey(neg2)) v -= 1.0f;
  return v;
}

bool InputState::anyKey() const {
  return std::any_of(held_.begin(), held_.end(), [](bool b) { return b; }) ||
         std::any_of(mouseHeld_.begin(), mouseHeld_.end(), [](bool b) { return b; });
}

// Since the primary finger sets mouse button 0, a new primary touch counts here too.
bool InputState::anyKeyDown() const {
  return std::any_of(down_.begin(), down_.end(), [](bool b) { return b; }) ||
         std::any_of(mouseDown_.begin(), mouseDown_.end(), [](bool b) { return b; });
}

namespace {
// Picks by magnitude but keeps the sign: -0.8 beats 0.5. On a tie the first argument wins, which
// is the keyboard in the calls below.
float Larger(float a, float b) { return std::fabs(a) >= std::fabs(b) ? a : b; }
}  // namespace

// Only the keyboard part is smoothed; the stick value is used as it is once outside the dead zone.
// Names other than these two are left to GetAxisRaw, including the warning.
float InputState::GetAxis(std::string_view name) const {
  if (name == "Horizontal") return Larger(horizontal_, DeadZone(GetControllerAxis(ControllerAxis::LeftX)));
  if (name == "Vertical") return Larger(vertical_, DeadZone(GetControllerAxis(ControllerAxis::LeftY)));
  return GetAxisRaw(name);
}

float InputState::GetAxisRaw(std::string_view name) const {
  if (name == "Horizontal")
    return Larger(KeyAxis(KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow),
                  DeadZone(GetControllerAxis(ControllerAxis::LeftX)));
  if (name == "Vertical")
    return Larger(KeyAxis(KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow),
                  DeadZone(GetControllerAxis(ControllerAxis::LeftY)));
  // Mouse and stick are added rather than compared, and the sum is not clamped: 30 pixels of
  // movement alone give 3.0.
  if (name == "Mouse X") return mouseDelta_.x * 0.1f + DeadZone(GetControllerAxis(ControllerAxis::RightX));
  if (name == "Mouse Y") return mouseDelta_.y * 0.1f + DeadZone(GetControllerAxis(ControllerAxis::RightY));
  if (name == "Mouse ScrollWheel") return wheel_.y * 0.1f;
  Log::Warningf("Input axis '{}' is not set up", name);
  return 0.0f;
}

bool Input::GetKey(KeyCode k) { return World::Current().input().GetKey(k); }
bool Input::GetKeyDown(KeyCode k) { return World::Current().input().GetKeyDown(k); }
bool Input::GetKeyUp(KeyCode k) { return World::Current().input().GetKeyUp(k); }
bool Input::anyKey() { return World::Current().input().anyKey(); }
bool Input::GetMouseButton(int b) { return World::Current().input().GetMouseButton(b); }
bool Input::GetMouseButtonDown(int b) { return World::Current().input().GetMouseButtonDown(b); }
bool Input::GetMouseButtonUp(int b) { return World::Current().input().GetMouseButtonUp(b); }
Vector2 Input::mousePosition() { return World::Current().input().mousePosition(); }
Vector2 Input::mouseScrollDelta() { return World::Current().input().mouseScrollDelta(); }
int Input::touchCount() { return World::Current().input().touchCount(); }
Touch Input::GetTouch(int index) {
  const auto& t = World::Current().input().touches();
  if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
  return t[static_cast<size_t>(index)];
}
// Refers to the live list, which the next BeginFrame changes; GetTouch returns a copy instead.
const std::vector<Touch>& Input::touches() { return World::Current().input().touches(); }
float Input::GetAxis(std::string_view name) { return World::Current().input().GetAxis(name); }
float Input::GetAxisRaw(std::string_view name) { return World::Current().input().GetAxisRaw(name); }
float Input::GetControllerAxis(ControllerAxis a) { return World::Current().input().GetControllerAxis(a); }
bool Input::GetControllerButton(ControllerButton b) { return World::Current().input().GetControllerButton(b); }

int Screen::width() { return World::Current().screen().width; }
int Screen::height() { return World::Current().screen().height; }
Rect Screen::safeArea() {
  const ScreenState& s = World::Current().screen();
  return s.safeAreaSet ? s.safeArea : Rect{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}

}  // namespace engine
