// The driving controls both the test drive and the mode scenes put on screen.
#include "driving/DrivingControls.h"

namespace driving {

namespace ui = engine::ui;
using engine::SpriteShape;
using engine::Vector2;

namespace {

using engine::ControllerAxis;
using engine::ControllerButton;
using engine::KeyCode;

// Keys press the on-screen control only in the touch scheme: the keyboard scheme reads them
// itself, and both at once would, say, flip reverse twice on one R.
vehicle::ControlKeys& AddKeys(engine::Button& control, InputSystem& input, std::vector<KeyCode> keys,
                              std::vector<ControllerButton> buttons, std::vector<ControllerAxis> triggers = {}) {
  // The component sits on the control's own object, and the lists are moved in because the
  // parameters are already copies. Gas and brake come through here as well, since a Pedal is
  // passed as an engine::Button.
  auto* k = control.gameObject()->AddComponent<vehicle::ControlKeys>();
  k->keys = std::move(keys);
  k->buttons = std::move(buttons);
  k->triggers = std::move(triggers);
  // The lambda outlives this call, so it holds a Ref rather than the reference: a Ref reads as
  // empty once the InputSystem is gone, and the keys then stop listening.
  engine::Ref<InputSystem> in = &input;
  // The scheme is looked up on each call, not fixed when the controls are built, because
  // InputSystem::StartUp may still set controllType to Mobile.
  k->listening = [in] { return in && in->controllType == InputType::Mobile; };
  return *k;
}

}  // namespace

// This overwrites steeringWheel, reverseOffSprite and reverseOnSprite on `input`, so a second call
// with the same InputSystem leaves it reading and switching the newer set. Which group is shown
// does not choose the steering: InputSystem::Update goes by sWheelControl and btnControl and moves
// the car only when exactly one of them is set, so the caller has to keep the two in step.
DrivingControls CreateDrivingControls(engine::Transform& parent, InputSystem& input) {
  DrivingControls out;
  engine::Ref<InputSystem> in = &input;

  // Left thumb: the wheel, or the two turn buttons.
  engine::RectTransform* wheelGroup = ui::CreatePanel(parent, {.name = "WheelControls", .stretch = 0.0f, .rounded = false,
                                                               .color = {0, 0, 0, 0}, .blocksPointers = false});
  out.wheelControls = wheelGroup->gameObject();
  // The wheel takes the pointer on a round area that shows nothing; its picture turns.
  engine::Image* wheelArea = ui::CreateImage(wheelGroup->transform(),
                                             {.name = "SteeringWheel", .anchor = {0, 0}, .position = {70, 50},
                                              .size = {420, 420}, .shape = SpriteShape::Circle, .color = {0, 0, 0, 0.01f},
                                              .raycastTarget = true});
  engine::Image* wheelPicture =
      ui::CreateImage(wheelArea->transform(), {.name = "WheelPicture", .size = {420, 420}, .shape = SpriteShape::SteeringWheel,
                                               .color = {0.96f, 0.96f, 0.98f, 0.9f}});
  out.wheel = wheelArea->gameObject()->AddComponent<vehicle::SteeringWheel>();
  out.wheel->visual = wheelPicture->rectTransform();
  // InputSystem::Update adds this wheel's value to the horizontal axis and clamps the sum, so 0.8
  // from the wheel and 0.5 from a stick steer at 1. Without the link the wheel counts as 0.
  input.steeringWheel = out.wheel;

  engine::RectTransform* buttonGroup = ui::CreatePanel(parent, {.name = "ButtonControls", .stretch = 0.0f, .rounded = false,
                                                                .color = {0, 0, 0, 0}, .blocksPointers = false});
  out.buttonControls = buttonGroup->gameObject();
  // The turn buttons only set flags; InputSystem::Update ramps steerInput while one is set and
  // falls back to the axis when neither is. The release must therefore be bound too, or the car
  // would go on turning. Pressing one side clears the other, so letting go of the second button
  // does not resume a first one still held.
  ui::CreateButton(buttonGroup->transform(), {.name = "TurnLeft", .anchor = {0, 0}, .position = {70, 70}, .size = {230, 230},
                                              .background = SpriteShape::Circle, .color = ui::kPanelColor,
                                              .icon = SpriteShape::ArrowLeft, .pressedColor = kPressedTint,
                                              .pressedScale = kPressedScale,
                                              .onPointerDown = [in] { if (in) in->TurnLeftPointerDown(); },
                                              .onPointerUp = [in] { if (in) in->TurnLeftPointerUp(); }});
  ui::CreateButton(buttonGroup->transform(), {.name = "TurnRight", .anchor = {0, 0}, .position = {330, 70}, .size = {230, 230},
                                              .background = SpriteShape::Circle, .color = ui::kPanelColor,
                                              .icon = SpriteShape::ArrowRight, .pressedColor = kPressedTint,
                                              .pressedScale = kPressedScale,
                                              .onPointerDown = [in] { if (in) in->TurnRightPointerDown(); },
                                              .onPointerUp = [in] { if (in) in->TurnRightPointerUp(); }});

  // Right thumb: gas at the edge, brake beside it, reverse and horn above, each kControlGap
  // clear of its neighbours so a thumb on one does not catch the next. Pedals are images with
  // the vehicle package's Pedal on them; they darken and sink when pressed.
  engine::Image* gasImage = ui::CreateImage(parent, {.name = "GasPedal", .anchor = {1, 0}, .position = {-70, 50}, .size = {180, 320},
                                                     .shape = SpriteShape::Pedal, .color = {0.35f, 0.85f, 0.45f, 0.92f},
                                                     .raycastTarget = true});
  out.gas = gasImage->gameObject()->AddComponent<vehicle::Pedal>();
  // Throttle takes its sign from the gear at the moment of the press: 1 forwards, -1 in reverse.
  // Switching gear with the pedal held leaves motorInput as it was until the next press.
  out.gas->onPointerDown.AddListener([in] { if (in) in->Throttle(); });
  // The release zeroes motorInput only in the touch scheme; in the keyboard scheme Update works it
  // out afresh each frame.
  out.gas->onPointerUp.AddListener([in] { if (in) in->ThrottleRelease(); });

  // The gas starts 70 from the right edge and is 180 wide, so it ends at 250; adding kControlGap
  // (40) gives the brake's 290.
  engine::Image* brakeImage = ui::CreateImage(parent, {.name = "BrakePedal", .anchor = {1, 0}, .position = {-290, 50}, .size = {230, 230},
                                                       .shape = SpriteShape::Pedal, .color = {0.95f, 0.35f, 0.3f, 0.92f},
                                                       .raycastTarget = true});
  out.brake = brakeImage->gameObject()->AddComponent<vehicle::Pedal>();
  out.brake->onPointerDown.AddListener([in] { if (in) in->Brake(true); });
  out.brake->onPointerUp.AddListener([in] { if (in) in->Brake(false); });

  // Reverse over the brake, horn over the gas: the pedals' tops (280, 370) plus the gap.
  out.reverse = ui::CreateButton(parent, {.name = "ReverseButton", .anchor = {1, 0}, .pivot = Vector2{1, 0},
                                          .position = {-300, 280 + kControlGap}, .size = {150, 150},
                                          .background = SpriteShape::Circle, .color = ui::kPanelColor,
                                          .pressedColor = kPressedTint, .pressedScale = kPressedScale});
  // The name has to match the one defined in InputSystem's constructor.
  out.reverse->BindOperation(&input, "ToggleReversing");
  engine::Text* drive = ui::CreateLabel(out.reverse->transform(), {.name = "ReverseOff", .stretch = 0.0f, .text = "D", .fontSize = 80,
                                                                   .color = {0.75f, 0.95f, 0.8f, 1}});
  engine::Text* back = ui::CreateLabel(out.reverse->transform(), {.name = "ReverseOn", .stretch = 0.0f, .text = "R", .fontSize = 80,
                                                                  .color = {1.0f, 0.55f, 0.45f, 1}});
  // D and R lie on top of each other, so one must be off from the start; ShowReverse swaps them on
  // later gear changes.
  back->gameObject()->SetActive(false);
  input.reverseOffSprite = drive->gameObject();
  input.reverseOnSprite = back->gameObject();

  // The horn covers 90 to 240 from the right edge and reverse begins at 300, which leaves 60
  // between them.
  out.horn = ui::CreateButton(parent, {.name = "HornButton", .anchor = {1, 0}, .pivot = Vector2{1, 0},
                                       .position = {-90, 370 + kControlGap}, .size = {150, 150},
                                       .background = SpriteShape::Circle, .color = ui::kPanelColor, .icon = SpriteShape::Horn,
                                       .pressedColor = kPressedTint, .pressedScale = kPressedScale});

  AddKeys(*out.gas, input, {KeyCode::W, KeyCode::UpArrow}, {ControllerButton::A}, {ControllerAxis::RightTrigger});
  AddKeys(*out.brake, input, {KeyCode::S, KeyCode::DownArrow, KeyCode::Space}, {ControllerButton::B},
          {ControllerAxis::LeftTrigger});
  AddKeys(*out.reverse, input, {KeyCode::R}, {ControllerButton::Y});
  AddKeys(*out.horn, input, {KeyCode::H}, {ControllerButton::X});
  // The returned pointers own nothing and are valid only while the objects under `parent` exist.
  return out;
}

void BindViewKeys(engine::Button& view, InputSystem& input) {
  // In the keyboard scheme InputSystem::Update reads C itself, and the listening test in AddKeys
  // keeps one press from changing the view twice.
  AddKeys(view, input, {KeyCode::C}, {ControllerButton::RightShoulder});
}

}  // namespace driving
