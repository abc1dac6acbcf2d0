#pragma once
/// The vehicle package's on-screen controls, as UI widgets: a steering wheel turned by dragging,
/// pedals that report while they are held, and a three-way gear selector. Each takes its own
/// pointer, so a thumb on the wheel and a thumb on a pedal work at once. Keys and a controller
/// press them too, as a thumb would (ControlKeys).
///
/// Index: SteeringWheel · Pedal · GearSelector · ControlKeys
#include <functional>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/ui/Ui.h"

namespace vehicle {

/// A wheel the player turns by dragging around its centre. Clockwise turns right. Released, it
/// spins back to the centre.
class SteeringWheel final : public engine::Selectable {
 public:
  SteeringWheel();

  /// Degrees the wheel turns from the centre to full lock either way.
  float maximumSteeringAngle = 200.0f;
  /// Degrees per second the released wheel spins back to the centre.
  float returnSpeed = 540.0f;
  /// A drag closer to the centre than this fraction of the wheel's radius is ignored: there
  /// the angle under the finger jumps wildly.
  float deadRadius = 0.15f;
  /// The picture that turns (a child, so the wheel's own rect, which takes the pointer, stays
  /// upright).
  engine::Ref<engine::RectTransform> visual;

  /// Current angle in degrees, positive clockwise (right), within ±maximumSteeringAngle.
  float angle() const { return angle_; }
  /// angle / maximumSteeringAngle: −1 (full left) to +1 (full right).
  float GetClampedValue() const;
  /// Which pointer turns the wheel (-2 when none).
  int pointer() const { return pointer_; }

  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnPointerDrag(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e, bool click) override;
  bool HoldsPointerOutside() const override { return true; }
  void Update() override;

 private:
  /// Angle of the pointer around the wheel's centre, degrees counter-clockwise; false inside
  /// the dead radius.
  bool PointerAngle(engine::Vector2 screen, float& degrees) const;
  void Show();

  float angle_ = 0.0f;
  float lastPointerAngle_ = 0.0f;
  bool tracking_ = false;
  int pointer_ = -2;
};

/// An accelerator or brake pedal: `pressing` is true while a pointer (or a key, ControlKeys)
/// holds it. A finger that slides off lets go. Its pointer down and up events also serve as
/// bindings (Button's); they come once per hold however many fingers and keys share it: down
/// with the first, up when the last lets go.
class Pedal final : public engine::Button {
 public:
  Pedal();
  bool pressing() const { return isPressed(); }

  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e, bool click) override;
};

/// The gear lever: drive 0, neutral 1, reverse 2. Touching the upper third picks drive, the
/// middle neutral, the lower third reverse; dragging moves the lever along.
class GearSelector final : public engine::Selectable {
 public:
  static constexpr int kDrive = 0;
  static constexpr int kNeutral = 1;
  static constexpr int kReverse = 2;

  GearSelector();
  /// Told the new gear whenever it changes.
  engine::UiEvent<int> onGearChanged;
  /// The knob that shows the gear (its anchors move to the gear's third).
  engine::Ref<engine::RectTransform> knob;

  int gearDirection() const { return gear_; }
  /// Values other than 0, 1 and 2 are refused (false).
  bool SetGear(int gear);

  void OnPointerDown(const engine::PointerEvent& e) override { PickAt(e.position); }
  void OnPointerDrag(const engine::PointerEvent& e) override { PickAt(e.position); }
  bool HoldsPointerOutside() const override { return true; }
  void Awake() override { Show(); }

 private:
  void PickAt(engine::Vector2 screen);
  void Show();
  int gear_ = kDrive;
};

/// Lets keys and a controller press the Button on its object (a pedal, the reverse switch, the
/// horn) as a thumb would: holding one of them is a finger held on the widget's middle, letting
/// go lifts it (a click). So a key presses only what a finger could press there now: nothing
/// while the widget is hidden, greyed out or covered by other UI, or while an overlay blocks
/// input; the widget lets go when that happens mid-hold. A key already down then, or when the
/// widget shows up, presses nothing until it is let go and pressed again.
class ControlKeys final : public engine::Component {
 public:
  /// A trigger past this far (0..1) counts as held.
  static constexpr float kTriggerHeld = 0.5f;

  std::vector<engine::KeyCode> keys;
  std::vector<engine::ControllerButton> buttons;
  std::vector<engine::ControllerAxis> triggers;
  /// While set and false the keys are left to something else (the keyboard driving scheme
  /// reads them itself); a hold in progress then lets go.
  std::function<bool()> listening;

  /// Whether the keys hold the widget now.
  bool holding() const { return holding_; }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool AnyHeld() const;
  /// Whether a finger on the widget's middle would press it now.
  bool Reachable() const;
  void Press();
  void Lift(bool click);

  engine::Ref<engine::Button> button_;
  bool holding_ = false;
  bool waitForRelease_ = false;
};

}  // namespace vehicle
