#pragma once
/// Input: backends deliver events each frame; the world turns them into held, pressed and
/// released keys, mouse state, touches with phases, controller state and named axes.
/// Screen coordinates are pixels with the origin at the bottom-left corner, y up.
#include <array>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/core/Math.h"

namespace engine {

enum class KeyCode : int {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Backspace, Tab, LeftShift, RightShift, LeftControl, RightControl,
  LeftAlt, RightAlt, UpArrow, DownArrow, LeftArrow, RightArrow, F1, F2, F3, F4, F5, F6, F7,
  F8, F9, F10, F11, F12, Count
};

enum class ControllerAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
enum class ControllerButton : int {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0, 0};
  Vector2 deltaPosition{0, 0};  // change since the last frame
  TouchPhase phase = TouchPhase::Began;
};

/// One thing that happened to the input devices or the app since the last frame.
/// `code` is a KeyCode, a mouse button, a finger id, a ControllerAxis or a ControllerButton.
struct InputEvent {
  enum class Type : uint8_t {
    KeyDown, KeyUp, MouseMove, MouseButtonDown, MouseButtonUp, MouseWheel,
    TouchDown, TouchMove, TouchUp, TouchCancel,
    ControllerAxisMotion, ControllerButtonDown, ControllerButtonUp,
    Quit, Background, Foreground, Resize
  };
  Type type = Type::KeyDown;
  int code = 0;
  float x = 0.0f;  // position, wheel or axis value (axes in -1..1), or new width
  float y = 0.0f;  // position, wheel, or new height
};

/// Delivers the events of one frame.
class InputBackend {
 public:
  virtual ~InputBackend() = default;
  virtual void Poll(std::vector<InputEvent>& out) = 0;
};

/// No devices.
class NullInput final : public InputBackend {
 public:
  void Poll(std::vector<InputEvent>&) override {}
};

/// Feeds events that a test queues: Push() lands in the next poll, PushAt() in a given frame.
class ScriptedInput final : public InputBackend {
 public:
  void Push(const InputEvent& event) { next_.push_back(event); }
  /// Queues for the poll that happens `framesFromNow` polls later (0 = the next one).
  void PushLater(int framesFromNow, const InputEvent& event);
  void Poll(std::vector<InputEvent>& out) override;

  // Helpers that queue the events a player would cause.
  void KeyDown(KeyCode key) { Push({InputEvent::Type::KeyDown, static_cast<int>(key)}); }
  void KeyUp(KeyCode key) { Push({InputEvent::Type::KeyUp, static_cast<int>(key)}); }
  void TouchDown(int finger, Vector2 p) { Push({InputEvent::Type::TouchDown, finger, p.x, p.y}); }
  void TouchMove(int finger, Vector2 p) { Push({InputEvent::Type::TouchMove, finger, p.x, p.y}); }
  void TouchUp(int finger, Vector2 p) { Push({InputEvent::Type::TouchUp, finger, p.x, p.y}); }
  void MouseMove(Vector2 p) { Push({InputEvent::Type::MouseMove, 0, p.x, p.y}); }
  void MouseDown(int button, Vector2 p) { Push({InputEvent::Type::MouseButtonDown, button, p.x, p.y}); }
  void MouseUp(int button, Vector2 p) { Push({InputEvent::Type::MouseButtonUp, button, p.x, p.y}); }
  void Axis(ControllerAxis a, float v) {
    Push({InputEvent::Type::ControllerAxisMotion, static_cast<int>(a), v, 0});
  }

 private:
  std::vector<InputEvent> next_;
  std::deque<std::vector<InputEvent>> later_;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

/// The window's drawable size and the part of it free of notches and rounded corners.
struct ScreenState {
  int width = 1280;
  int height = 720;
  Rect safeArea{0, 0, 1280, 720};
  bool safeAreaSet = false;  // otherwise the whole screen
};

/// Per-world input state, updated from the frame's events.
class InputState {
 public:
  void BeginFrame(const std::vector<InputEvent>& events, float unscaledDeltaTime, ScreenState& screen);

  bool GetKey(KeyCode k) const { return held_[Index(k)]; }
  bool GetKeyDown(KeyCode k) const { return down_[Index(k)]; }
  bool GetKeyUp(KeyCode k) const { return up_[Index(k)]; }
  bool anyKey() const;
  bool anyKeyDown() const;
  bool GetMouseButton(int b) const { return b >= 0 && b < 3 && mouseHeld_[b]; }
  bool GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
  bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }
  Vector2 mousePosition() const { return mouse_; }
  Vector2 mouseDelta() const { return mouseDelta_; }
  Vector2 mouseScrollDelta() const { return wheel_; }
  const std::vector<Touch>& touches() const { return touches_; }
  /// The finger that doubles as mouse button 0, or -1 while none does.
  int primaryFinger() const { return primaryFinger_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  float GetControllerAxis(ControllerAxis a) const { return axes_[static_cast<int>(a)]; }
  bool GetControllerButton(ControllerButton b) const { return buttons_[static_cast<int>(b)]; }
  /// "Horizontal", "Vertical" (smoothed keys, or the left stick), "Mouse X", "Mouse Y",
  /// "Mouse ScrollWheel". Unknown names read 0 with a warning.
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;

  bool quitRequested() const { return quit_; }
  /// Set for the frame in which the app went to the background (true) or came back (false).
  const std::vector<bool>& focusChanges() const { return focusChanges_; }

 private:
  static size_t Index(KeyCode k) {
    int i = static_cast<int>(k);
    return (i > 0 && i < static_cast<int>(KeyCode::Count)) ? static_cast<size_t>(i) : 0;
  }
  float KeyAxis(KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) const;
  static float DeadZone(float v) { return std::fabs(v) < 0.19f ? 0.0f : v; }

  static constexpr size_t kKeys = static_cast<size_t>(KeyCode::Count);
  std::array<bool, kKeys> held_{}, down_{}, up_{};
  std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
  Vector2 mouse_{0, 0}, mouseDelta_{0, 0}, wheel_{0, 0};
  std::vector<Touch> touches_;
  std::vector<int> endNextFrame_;  // touches that began and ended in one frame
  int primaryFinger_ = -1;          // the touch that doubles as mouse button 0
  std::array<float, static_cast<size_t>(ControllerAxis::Count)> axes_{};
  std::array<bool, static_cast<size_t>(ControllerButton::Count)> buttons_{};
  float horizontal_ = 0.0f, vertical_ = 0.0f;  // smoothed key axes
  bool quit_ = false;
  std::vector<bool> focusChanges_;
};

/// Facade over the current world's input.
class Input {
 public:
  static bool GetKey(KeyCode k);
  static bool GetKeyDown(KeyCode k);
  static bool GetKeyUp(KeyCode k);
  static bool anyKey();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mousePosition();
  static Vector2 mouseScrollDelta();
  static int touchCount();
  /// The touch at `index` in this frame's list (a default touch when out of range).
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  static float GetControllerAxis(ControllerAxis a);
  static bool GetControllerButton(ControllerButton b);
};

/// Facade over the current world's screen.
class Screen {
 public:
  static int width();
  static int height();
  static Rect safeArea();
};

}  // namespace engine
