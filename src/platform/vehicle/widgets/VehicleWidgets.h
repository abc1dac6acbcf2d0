#pragma once
/// The vehicle package's on-screen controls, as UI widgets: a steering wheel turned by dragging,
/// pedals that report while they are held, and a three-way gear selector. Each takes its own
/// pointer, so a thumb on the wheel and a thumb on a pedal work at once.
///
/// Index: SteeringWheel · Pedal · GearSelector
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

/// An accelerator or brake pedal: `pressing` is true while a pointer holds it. A finger that
/// slides off lets go. Its pointer down and up events also serve as bindings (Button's).
class Pedal final : public engine::Button {
 public:
  Pedal();
  bool pressing() const { return isPressed(); }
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

}  // namespace vehicle
