#pragma once
/// Vehicle input: what turns the player's touches and keys into driving commands for the car.
///
/// Index: InputType · Getter · InputSystem · BreakSystem / GasSystem · ChnageControlType
///
/// Getter lives here rather than with the level set-up because InputSystem reads the spawned
/// car from it and level play sits above driving.
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/ui/Ui.h"
#include "platform/vehicle/Vehicle.h"
#include "platform/vehicle/widgets/VehicleWidgets.h"

namespace driving {

/// Where InputSystem reads from: the keyboard (and a controller) or the on-screen controls.
enum class InputType : int { Keyboard = 0, Mobile = 1 };

// ---------------------------------------------------------------------------------------------
/// The gameplay scene's holder of shared references, above all the spawned car.
class Getter final : public engine::Component {
 public:
  /// The scene's holder; empty once its scene is gone.
  static engine::Ref<Getter> instance;
  engine::Ref<engine::GameObject> FailPanel;
  engine::Ref<engine::GameObject> PassPanel;
  engine::Ref<engine::GameObject> ParkBtn;
  engine::Ref<engine::AudioSource> Sound;
  std::shared_ptr<const engine::AudioClip> LevelPassed;
  std::shared_ptr<const engine::AudioClip> LevelFailed;
  engine::Ref<engine::GameObject> PauseBtn;
  engine::Ref<engine::AudioSource> MusicSource;
  engine::Ref<engine::GameObject> BackCamera;
  engine::Ref<engine::GameObject> BackCameraRendrer;
  bool LevelFailedCheck = false;
  /// The spawned car (its root carries the rigid body).
  engine::Ref<engine::GameObject> CurrentCar;

  /// Publishes itself when `instance` is empty (or held a holder of a scene that is gone).
  void Awake() override;
};

// ---------------------------------------------------------------------------------------------
/// Feeds throttle, steering and hand brake to the scene's car every frame, in the steering-wheel
/// or the button scheme, with reverse, horn and the engine's pitch. The horn and the camera
/// switcher sit on the same object. On-screen controls call the operations below from their
/// pointer down and up events.
class InputSystem final : public engine::Component {
 public:
  InputSystem();

  InputType controllType = InputType::Keyboard;

 private:
  engine::Ref<vehicle::CarController> controller;

 public:
  /// Forces Mobile at start.
  bool autoSwitch = false;

 private:
  float motorInput = 0.0f;
  float steerInput = 0.0f;
  bool handBrake = false;
  bool reversing = false;
  float reverseHeld = 0.0f;  // seconds the throttle has been held in reverse

 public:
  /// Only its presence matters: with it, the keyboard's R key also flips the indicators.
  engine::Ref<engine::Image> reverseImage;
  engine::Ref<engine::GameObject> reverseOffSprite;
  engine::Ref<engine::GameObject> reverseOnSprite;
  engine::Ref<vehicle::SteeringWheel> steeringWheel;
  bool sWheelControl = false;
  bool btnControl = false;
  bool left = false;
  bool right = false;

 private:
  engine::Ref<vehicle::Horn> hornComponent;
  engine::Ref<vehicle::CameraSwitcher> camManager;

 public:
  /// Engine pitch range: the pitch never leaves it (the device takes no pitch at or below 0).
  static constexpr float kIdlePitch = 0.5f;
  static constexpr float kTopPitch = 1.27f;
  /// Turn buttons move the steering this much per second.
  static constexpr float kTurnRate = 5.0f;
  /// Extra backward acceleration while reversing with the throttle held, m/s², up to the car's
  /// reverse speed limit; it builds up from nothing over kReversePushRise seconds of the press.
  static constexpr float kReversePush = 2.0f;
  static constexpr float kReversePushRise = 1.5f;

  void Throttle();
  void ThrottleRelease();
  void Steer(bool state);
  void SteerRelease();
  void Brake(bool state);
  void ToggleReversing();
  void TurnLeftPointerDown();
  void TurnRightPointerDown();
  void TurnLeftPointerUp();
  void TurnRightPointerUp();

  // What the component holds now (tests and the driving interface read these).
  float motor() const { return motorInput; }
  float steer() const { return steerInput; }
  bool handBrakeOn() const { return handBrake; }
  bool isReversing() const { return reversing; }
  vehicle::CarController* car() const { return controller.get(); }

  void Start() override;
  void Update() override;

 private:
  engine::Routine StartUp();
  void SetLights(const std::vector<engine::Ref<engine::GameObject>>& lights, bool on);
  void ShowReverse(bool on);
};

// ---------------------------------------------------------------------------------------------
/// While its brake pedal is held and the player's car moves in the gear's direction, pushes
/// against that motion, down to a standstill: it brakes and never drives the car the other way.
class BreakSystem final : public engine::Component {
 public:
  engine::Ref<vehicle::Pedal> breakBtn;
  engine::Ref<vehicle::GearSelector> Gear;
  void Update() override;
};

/// While its accelerator pedal is held, pushes the player's car along the gear's direction.
class GasSystem final : public engine::Component {
 public:
  engine::Ref<vehicle::Pedal> raceBtn;
  engine::Ref<vehicle::GearSelector> Gear;
  void Update() override;
};

/// The push of both pedals, m/s², and how far below the top speed reverse stops pushing, km/h.
inline constexpr float kPedalPush = 10.0f;
inline constexpr float kReverseMargin = 10.0f;

// ---------------------------------------------------------------------------------------------
/// A button that cycles a control-type icon through three pictures.
class ChnageControlType final : public engine::Component {
 public:
  ChnageControlType();
  engine::Ref<engine::Image> image;
  engine::SpritePtr Btn;
  engine::SpritePtr Steer;
  engine::SpritePtr gyro;

  /// Next picture: Btn (0), Steer (1), gyro (2), then Btn again.
  void ChangeMode();
  int mode() const { return currentMode; }

 private:
  int currentMode = 0;
};

}  // namespace driving
