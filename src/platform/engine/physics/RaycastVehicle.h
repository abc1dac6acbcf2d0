#pragma once
/// A raycast vehicle on a Rigidbody: wheels that stand on ray casts with springs, tyre grip,
/// engine force and brakes, stepped with the physics (see docs/physics.md). This is the one
/// door the vehicle package uses into the physics backend; nothing of Bullet shows here.
///
/// Index: RaycastVehicleTuning · RaycastWheel · RaycastVehicle
#include <memory>
#include <vector>

#include "platform/engine/core/Math.h"

namespace engine {

class Rigidbody;

/// Suspension and tyres, the same for every wheel.
struct RaycastVehicleTuning {
  float suspensionStiffness = 38.0f;   ///< per unit of chassis mass per wheel
  float suspensionCompression = 5.0f;  ///< compression damping
  float suspensionDamping = 4.0f;      ///< relaxation
  float suspensionTravel = 0.12f;      ///< m of compression allowed
  float tyreGrip = 2.2f;               ///< friction slip: grip as a multiple of the wheel load
  float maxSuspensionForce = 6000.0f;  ///< N per wheel
};

/// One wheel: its suspension mount in the body's frame (relative to the centre of mass).
struct RaycastWheel {
  Vector3 mount{0, 0, 0};
  float restLength = 0.18f;  ///< m
  float radius = 0.32f;      ///< m
  bool steered = false;
  float rollInfluence = 0.1f;  ///< 0..1: how much side forces roll the body
};

/// Where a wheel is now: its centre in the world, its steering and its spin (radians).
struct RaycastWheelPose {
  Vector3 centre{0, 0, 0};
  float steering = 0.0f;
  float spin = 0.0f;
  bool onGround = false;
};

/// Steps with the physics of the body's world while the body keeps the Bullet body it was
/// built on; `attached()` turns false once it does not (the Rigidbody was switched off or
/// rebuilt), and the owner builds a new one. Wheels cast rays at solid bodies only, never at
/// triggers nor at the chassis.
class RaycastVehicle {
 public:
  /// A vehicle on `body`, which must be enabled and registered; nullptr when its physics body
  /// cannot be built yet (try again in a later step).
  static std::unique_ptr<RaycastVehicle> Create(Rigidbody& body, const RaycastVehicleTuning& tuning,
                                                const std::vector<RaycastWheel>& wheels);
  ~RaycastVehicle();
  RaycastVehicle(const RaycastVehicle&) = delete;
  RaycastVehicle& operator=(const RaycastVehicle&) = delete;

  /// Still stepping on the Bullet body it was built on.
  bool attached() const;
  int wheelCount() const;
  /// Inputs for the coming steps, per wheel: steering (radians, positive right), engine force
  /// (N, positive forwards) and brake (the largest rolling impulse per step, N·s).
  void SetWheel(int wheel, float steering, float engineForce, float brakeImpulse);
  bool WheelOnGround(int wheel) const;
  /// The wheel as the last step left it.
  RaycastWheelPose WheelPose(int wheel) const;

  /// The body's velocities as the last step left them (world m/s and rad/s).
  Vector3 linearVelocity() const;
  Vector3 angularVelocity() const;

  /// Parks the body: no velocity, asleep in the solver, so nothing integrates it until a
  /// contact or game code wakes it.
  void Hold();
  /// True while the body is still asleep as Hold() left it.
  bool Holding() const;
  /// Keeps the body awake and simulated (out of Bullet's own sleep), waking it if needed.
  void KeepAwake(bool wake);

 private:
  struct Impl;
  explicit RaycastVehicle(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
