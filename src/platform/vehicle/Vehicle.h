#pragma once
/// The vehicle-physics package: the car controller on a raycast vehicle, the horn, the camera
/// switcher, the registry of the active player vehicle and the car-following camera rig.
/// Speeds are km/h; angles are degrees; +Z is the car's forward, positive steer turns right.
///
/// Index: CarSettings, Wheel · CarController · Horn · CameraSwitcher · VehicleRegistry ·
/// CarCamera · CreateCar, CreateCarCameraRig.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace vehicle {

/// Tuning of one car, in SI units unless named otherwise. The defaults make a small hatchback
/// that is easy to park: quick to stop, tight turning, hard to tip.
struct CarSettings {
  float mass = 1100.0f;              ///< kg
  float engineForce = 3600.0f;       ///< N at the driven wheels in total
  float brakeForce = 16000.0f;       ///< N over all wheels, foot brake and hand brake
  float rollingResistance = 900.0f;  ///< N that slow a coasting car
  float topSpeed = 60.0f;            ///< km/h forwards
  float reverseTopSpeed = 20.0f;     ///< km/h backwards
  float maxSteerAngle = 38.0f;       ///< degrees at full lock
  float steerSpeed = 160.0f;         ///< degrees per second the front wheels turn
  float suspensionRestLength = 0.18f;  ///< m
  float suspensionTravel = 0.12f;      ///< m of compression allowed
  float suspensionStiffness = 38.0f;   ///< per unit of chassis mass per wheel (Bullet's scale)
  float suspensionDamping = 4.0f;      ///< relaxation
  float suspensionCompression = 5.0f;  ///< compression damping
  float wheelRadius = 0.32f;           ///< m
  float tyreGrip = 2.2f;               ///< friction slip: grip as a multiple of the wheel load
  float rollInfluence = 0.08f;         ///< 0..1: how much side forces roll the body
  engine::Vector3 centerOfMass{0.0f, -0.35f, 0.05f};  ///< in the car's local frame
  /// Below this speed with no throttle the car is held still (km/h).
  float standstillSpeed = 0.8f;
  /// Seconds a held pedal takes to build from the first touch to the full engine force when
  /// pulling away, so a short press creeps and a long one still pulls hard.
  float throttleRise = 0.6f;
  /// Seconds the same build takes once the car already rolls faster than walking pace (the two
  /// blend between 2 and 5 km/h): a press while rolling eases the car on instead of jumping, so
  /// the pedal can hold walking pace.
  float throttleRollingRise = 4.0f;
  /// Share of the engine force the drive starts with at the first touch (0..1).
  float throttleStart = 0.2f;
  /// Seconds the drive takes to die away once the pedal is let go.
  float throttleFall = 0.12f;
  /// Share of the engine force the car drives backwards with: reverse is a low gear, and the
  /// game's reverse push comes on top.
  float reverseForce = 0.6f;

  /// Empty when every value is usable, else one line naming the first bad field.
  std::optional<std::string> Validate() const;
};

/// One wheel: where its suspension is mounted on the car (local frame, at rest height), what it
/// does, and the mesh that shows it.
struct Wheel {
  engine::Vector3 position{0, 0, 0};
  bool steered = false;
  bool powered = false;
  engine::Ref<engine::Transform> mesh;
};

/// Drives the car it sits on: needs a Rigidbody on the same object and at least one collider.
/// Inputs given to Move() are turned into engine force, brakes and steering every fixed step.
class CarController final : public engine::Component {
 public:
  CarController();
  ~CarController() override;

  /// Tuning; checked when the car is first simulated (bad values fall back to the defaults).
  CarSettings settings;
  std::vector<Wheel> wheels;
  /// Objects the game switches on while braking / while reversing.
  std::vector<engine::Ref<engine::GameObject>> brakeLights;
  std::vector<engine::Ref<engine::GameObject>> reverseLights;
  /// The engine's sound; its pitch is the game's to set.
  engine::Ref<engine::AudioSource> engineSound;
  /// Whether the registry may report this car as the player's.
  bool playerControlled = true;

  /// Stores the driving inputs for the next fixed steps: motor −1..1 (−1 drives backwards; a
  /// motor against the direction of travel brakes), steer −1..1 (+1 full right), hand brake.
  void Move(float motor, float steer, bool handBrake);
  float motorInput() const { return motor_; }
  float steerInput() const { return steer_; }
  bool handBrakeInput() const { return handBrake_; }

  /// km/h, never negative.
  float speed() const;
  /// km/h along the car's forward; negative when rolling backwards.
  float forwardSpeed() const;
  /// km/h forwards, from the settings.
  float topSpeed() const { return settings.topSpeed; }
  engine::Rigidbody* rigidbody() const;
  engine::Vector3 forward() const;
  /// Current angle of the steered wheels, degrees (positive right).
  float steerAngle() const { return steerAngle_; }
  int wheelsOnGround() const;
  /// True while the standstill hold keeps the parked car from creeping.
  bool isHeld() const { return held_; }
  /// Share of the engine force the drive gives now (0..1): it builds up while a pedal is held.
  float throttle() const { return throttle_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void LateUpdate() override;

 private:
  struct Sim;
  bool EnsureSim();
  void DropSim();
  void PlaceWheelMeshes();

  float motor_ = 0.0f;
  float steer_ = 0.0f;
  bool handBrake_ = false;
  float steerAngle_ = 0.0f;
  float throttle_ = 0.0f;      // share of the engine force the drive gives now, 0..1
  float throttleSign_ = 0.0f;  // the direction it drives in
  bool held_ = false;
  float holdBlocked_ = 0.0f;  // seconds before the hold may engage again after a knock
  std::unique_ptr<Sim> sim_;
};

/// The horn: plays its source (looped) while on.
class Horn final : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> source;
  /// Starts the horn sound unless it is already playing.
  void HornOn();
  void HornOff();
};

/// Cycles through a list of camera objects: one is active, the others inactive.
class CameraSwitcher final : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> cameras;
  /// Index of the camera that NextCamera() last switched to (0 before any switch).
  int current = 0;
  /// Activates the next camera of the list (after the last comes the first), deactivates the
  /// rest. A camera on a CarCamera rig first goes through the rig's views (chase, top).
  void NextCamera();
};

/// Which car the player drives in a world: the most recently enabled player-controlled car.
class VehicleRegistry {
 public:
  /// nullptr when the world has no active player car.
  static CarController* ActivePlayerVehicle(engine::World& world);
  static CarController* ActivePlayerVehicle();
};

/// The car-following camera rig. The rig object itself takes the camera's pose (behind and
/// above the car, looking at it); the camera sits on the first child of its first child, both at
/// their local origin, so handing over to it from another camera flying into the rig is seamless.
/// It has two views: the chase (behind the car; while the car reverses it swings round to look
/// where the car is going) and the top view (straight down on the car, following it, the car's
/// front up the screen; pinch or the wheel zooms).
class CarCamera final : public engine::Component {
 public:
  enum class View { Chase, Top };

  /// The followed car.
  engine::Ref<engine::Transform> target;
  /// Third-person distance behind the car and height above it, metres.
  float distance = 7.0f;
  float height = 5.0f;
  /// Whether dragging (mouse or the first touch) orbits the camera around the car; a drag that
  /// began on the UI or on an ad does not (EventSystem::PrimaryPointerFreeForGame).
  bool orbit = true;
  /// Seconds in which a change of distance, height, orbit or view mostly takes effect.
  float blendTime = 0.35f;
  /// How fast the rig turns after the car, 1/s.
  float followRate = 4.0f;
  /// Degrees per pixel of drag.
  float orbitSpeed = 0.25f;
  /// The point looked at is this far above the car's origin.
  float lookHeight = 1.0f;
  /// Degrees the chase view swings round the car while it reverses (180: from in front of the
  /// car, looking past it the way it backs); 0 keeps looking forwards.
  float reverseSwing = 180.0f;
  /// km/h backwards (or reverse drive at a standstill) from which the car counts as reversing,
  /// and forwards from which it no longer does: the gap keeps a stop from flicking the view.
  float reverseFrom = 1.0f;
  /// Share of the screen's height the car's length fills in the top view at zoom 1.
  float topCarShare = 0.2f;
  /// The top view's zoom: above 1 closer; pinch and the wheel change it within the limits.
  float topZoom = 1.0f;
  float topZoomMin = 0.5f;
  float topZoomMax = 1.6f;  // closer, a small car's bay would reach under the top bar

  /// Distance and height as the camera shows them now (blending towards the settings).
  float currentDistance() const { return distance_; }
  float currentHeight() const { return height_; }
  float orbitYaw() const { return orbitYaw_; }
  /// The view chosen (the pose blends towards it over `blendTime`).
  View view() const { return view_; }
  void SetView(View v) { view_ = v; }
  /// Chase to top, top to chase; false when this came back to the chase (a switcher with more
  /// cameras moves on to the next one then).
  bool NextView();
  /// Whether the chase view is swung round for reversing now.
  bool reversing() const { return reversing_; }
  /// Metres above the car the top view looks down from at the current zoom.
  float TopHeight() const;

  void LateUpdate() override;

 private:
  void Zoom();

  engine::Ref<engine::Transform> following_;
  float distance_ = 0.0f;
  float height_ = 0.0f;
  float followYaw_ = 0.0f;
  float orbitYaw_ = 0.0f;
  float orbitPitch_ = 0.0f;
  float swing_ = 0.0f;     // degrees the chase is swung round now
  float topBlend_ = 0.0f;  // 0 chase .. 1 top
  View view_ = View::Chase;
  bool reversing_ = false;
};

/// The shape of a car made by CreateCar.
struct CarLayout {
  std::string name = "Car";
  engine::Vector3 position{0, 0, 0};
  float yaw = 0.0f;                          ///< degrees, positive turns right
  engine::Vector3 bodySize{1.7f, 0.7f, 3.9f};  ///< the chassis box
  float bodyLift = 0.45f;                    ///< box centre above the car's origin
  float wheelBase = 2.5f;
  float track = 1.45f;
  float wheelMountHeight = 0.35f;            ///< suspension mounts above the car's origin
  CarSettings settings;
  std::string tag = "Player";
};

/// A car object with a box body, a Rigidbody, a CarController with four wheels (front steered
/// and driven) and a child object per wheel for its mesh. The car's origin is at road level.
engine::GameObject* CreateCar(engine::World& world, const CarLayout& layout = {});

/// A rig object with children "Pivot" → "Camera" and a CarCamera on the rig.
engine::GameObject* CreateCarCameraRig(engine::World& world, const std::string& name = "CarCamera");

}  // namespace vehicle
