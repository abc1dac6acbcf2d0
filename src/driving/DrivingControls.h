#pragma once
/// The on-screen driving controls, built with the UI kit: the steering wheel (one scheme) or the
/// two turn buttons (the other) under the left thumb, the gas and brake pedals, the reverse
/// switch and the horn under the right. The test drive and the mode scenes build the same ones.
#include "driving/Driving.h"
#include "platform/engine/ui/UiKit.h"

namespace driving {

/// How a pressed driving control shows: the dark round button lights up (its tint) and sinks
/// (its scale), so a thumb sees the press it cannot feel.
inline constexpr engine::Vector4 kPressedTint{2.8f, 2.8f, 2.8f, 1.4f};
inline constexpr float kPressedScale = 0.88f;
/// Canvas units kept clear between the controls under one thumb (the canvas is 1080 high).
inline constexpr float kControlGap = 40.0f;

/// What CreateDrivingControls made; every object is a child of the given parent.
struct DrivingControls {
  /// The wheel scheme's group ("WheelControls") and the button scheme's ("ButtonControls").
  engine::GameObject* wheelControls = nullptr;
  engine::GameObject* buttonControls = nullptr;
  vehicle::SteeringWheel* wheel = nullptr;  ///< "SteeringWheel"
  vehicle::Pedal* gas = nullptr;            ///< "GasPedal"
  vehicle::Pedal* brake = nullptr;          ///< "BrakePedal"
  engine::Button* reverse = nullptr;        ///< "ReverseButton", D or R
  /// "HornButton": carries no behaviour; the caller binds it (held horn or a one-shot).
  engine::Button* horn = nullptr;
};

/// Builds the controls inside `parent` (a rect inside the safe area) and wires the wheel, the
/// pedals, the turn buttons and the reverse switch to `input`. Both scheme groups start active:
/// the caller shows the chosen one. In the touch scheme keys and a controller press the
/// controls as a thumb would (vehicle::ControlKeys): W, Up, A or the right trigger hold the
/// gas; S, Down, Space, B or the left trigger the brake; R or Y taps reverse; H or X holds the
/// horn.
DrivingControls CreateDrivingControls(engine::Transform& parent, InputSystem& input);

/// Lets C and the right shoulder button tap the scene's camera button ("VIEW") the same way.
void BindViewKeys(engine::Button& view, InputSystem& input);

}  // namespace driving
