#include "platform/vehicle/widgets/VehicleWidgets.h"

#include <cmath>

namespace vehicle {

using engine::Mathf::Clamp;

// ---------------------------------------------------------------------------------------------
// SteeringWheel

SteeringWheel::SteeringWheel() { pressedScale = 1.0f; }

float SteeringWheel::GetClampedValue() const {
  if (maximumSteeringAngle <= 0.0f) return 0.0f;
  return Clamp(angle_ / maximumSteeringAngle, -1.0f, 1.0f);
}

bool SteeringWheel::PointerAngle(engine::Vector2 screen, float& degrees) const {
  auto* rt = gameObject()->GetComponent<engine::RectTransform>();
  if (!rt) return false;
  const engine::Rect& r = rt->rect();
  engine::Vector2 local = rt->ScreenToLocal(screen);
  engine::Vector2 d{local.x - (r.x + r.width * 0.5f), local.y - (r.y + r.height * 0.5f)};
  float radius = std::min(r.width, r.height) * 0.5f;
  if (glm::length(d) < deadRadius * radius) return false;
  degrees = std::atan2(d.y, d.x) * engine::Mathf::Rad2Deg;
  return true;
}

void SteeringWheel::OnPointerDown(const engine::PointerEvent& e) {
  if (pointer_ != -2) return;  // a second finger on the wheel does not fight the first
  pointer_ = e.pointerId;
  tracking_ = PointerAngle(e.position, lastPointerAngle_);
}

void SteeringWheel::OnPointerDrag(const engine::PointerEvent& e) {
  if (e.pointerId != pointer_) return;
  float now = 0.0f;
  if (!PointerAngle(e.position, now)) {
    tracking_ = false;  // through the centre: pick the angle up again outside it
    return;
  }
  if (tracking_) {
    // Counter-clockwise on screen is positive for atan2; the wheel counts clockwise.
    angle_ -= engine::Mathf::DeltaAngle(lastPointerAngle_, now);
    angle_ = Clamp(angle_, -maximumSteeringAngle, maximumSteeringAngle);
  }
  lastPointerAngle_ = now;
  tracking_ = true;
  Show();
}

void SteeringWheel::OnPointerUp(const engine::PointerEvent& e, bool) {
  if (e.pointerId != pointer_) return;
  pointer_ = -2;
  tracking_ = false;
}

void SteeringWheel::Update() {
  if (pointer_ != -2) return;
  // Unscaled: the wheel under the thumb keeps moving while the game is paused, as a toy would.
  angle_ = engine::Mathf::MoveTowards(angle_, 0.0f, returnSpeed * engine::Time::unscaledDeltaTime());
  Show();
}

void SteeringWheel::Show() {
  if (engine::RectTransform* v = visual.get()) v->transform().SetLocalEulerAngles({0, 0, -angle_});
}

// ---------------------------------------------------------------------------------------------
// Pedal

Pedal::Pedal() { pressedScale = 0.92f; }

// The count already includes the new press and no longer the lifted one.
void Pedal::OnPointerDown(const engine::PointerEvent& e) {
  if (pressCount() == 1) Button::OnPointerDown(e);
}

void Pedal::OnPointerUp(const engine::PointerEvent& e, bool click) {
  if (!isPressed()) Button::OnPointerUp(e, click);
}

// ---------------------------------------------------------------------------------------------
// GearSelector

GearSelector::GearSelector() { pressedScale = 1.0f; }

bool GearSelector::SetGear(int gear) {
  if (gear < kDrive || gear > kReverse) return false;
  if (gear != gear_) {
    gear_ = gear;
    Show();
    onGearChanged.Invoke(gear_);
  }
  return true;
}

void GearSelector::PickAt(engine::Vector2 screen) {
  auto* rt = gameObject()->GetComponent<engine::RectTransform>();
  if (!rt || !IsInteractable()) return;
  const engine::Rect& r = rt->rect();
  if (r.height <= 0.0f) return;
  float up = (rt->ScreenToLocal(screen).y - r.y) / r.height;  // 0 bottom, 1 top
  SetGear(up > 2.0f / 3.0f ? kDrive : up < 1.0f / 3.0f ? kReverse : kNeutral);
}

void GearSelector::Show() {
  engine::RectTransform* k = knob.get();
  if (!k) return;
  // Drive sits in the top third, neutral in the middle, reverse at the bottom.
  float bottom = static_cast<float>(2 - gear_) / 3.0f;
  k->anchorMin = {0.0f, bottom};
  k->anchorMax = {1.0f, bottom + 1.0f / 3.0f};
}

// ---------------------------------------------------------------------------------------------
// ControlKeys

namespace {
// The pointer id the keys press with: no finger's, nor the mouse's.
constexpr int kKeysPointer = -100;
}  // namespace

void ControlKeys::Start() { button_ = gameObject()->GetComponent<engine::Button>(); }

void ControlKeys::OnEnable() {
  // A key held as the widget shows up is not a press of it, as a finger resting there is not.
  waitForRelease_ = AnyHeld();
}

void ControlKeys::OnDisable() {
  if (holding_) Lift(false);
}

bool ControlKeys::AnyHeld() const {
  const engine::InputState& in = world().input();
  for (engine::KeyCode k : keys)
    if (in.GetKey(k)) return true;
  for (engine::ControllerButton b : buttons)
    if (in.GetControllerButton(b)) return true;
  for (engine::ControllerAxis a : triggers)
    if (in.GetControllerAxis(a) > kTriggerHeld) return true;
  return false;
}

bool ControlKeys::Reachable() const {
  engine::Button* b = button_.get();
  if (!b || !b->IsInteractable()) return false;
  engine::World& w = world();
  // The rule the event system keeps for fingers: nothing while an overlay blocks input or was
  // up when this frame's input was read.
  if (w.inputBlocked() || w.inputBlockedAtPoll()) return false;
  if (listening && !listening()) return false;
  const engine::UiSystem* ui = w.GetSystem<engine::UiSystem>();
  const auto* rt = gameObject()->GetComponent<engine::RectTransform>();
  if (!ui || !rt) return false;
  const engine::Rect& r = rt->screenRect();
  return ui->PointerTarget({r.x + r.width * 0.5f, r.y + r.height * 0.5f}) == b;
}

void ControlKeys::Update() {
  if (!AnyHeld()) {
    waitForRelease_ = false;
    if (holding_) Lift(true);
    return;
  }
  if (holding_) {
    if (Reachable()) return;
    Lift(false);  // covered, hidden or blocked mid-hold: let go, as a finger is let go
    waitForRelease_ = true;
    return;
  }
  if (waitForRelease_) return;
  if (Reachable()) Press();
  else waitForRelease_ = true;
}

void ControlKeys::Press() {
  engine::Button* b = button_.get();
  if (!b) return;
  holding_ = true;
  b->BeginHold();
  b->OnPointerDown(engine::PointerEvent{kKeysPointer, {}});
}

void ControlKeys::Lift(bool click) {
  holding_ = false;
  engine::Button* b = button_.get();
  if (!b) return;
  b->EndHold();
  b->OnPointerUp(engine::PointerEvent{kKeysPointer, {}}, click && b->IsInteractable());
}

}  // namespace vehicle
