#pragma once
/// Physics: rigid bodies, colliders, trigger and collision events and ray casts, simulated by
/// Bullet behind these types (see docs/physics.md). The first Rigidbody or Collider that wakes in
/// a world installs that world's physics system; it steps once per fixed step, after every
/// FixedUpdate, and then delivers the events of that step.
///
/// Index: ForceMode, Layers · Collider and its shapes · Rigidbody · Collision · RaycastHit ·
/// Physics (queries and world settings) · RaycastVehicle (the vehicle package's wheels on rays).
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/engine/core/Component.h"
#include "platform/engine/core/Math.h"
#include "platform/engine/core/Object.h"

namespace engine {

class GameObject;
class Rigidbody;
class World;

namespace physics_detail {
struct BodyState;
class PhysicsWorld;
}  // namespace physics_detail

/// How AddForce and AddTorque read their argument.
enum class ForceMode {
  Force,           ///< newtons, spread over the next fixed step
  Acceleration,    ///< m/s², whatever the mass (mass-independent)
  Impulse,         ///< N·s, at once
  VelocityChange,  ///< m/s, at once, whatever the mass
};

/// Layer masks for queries: bit n stands for GameObject layer n.
namespace Layers {
inline constexpr int IgnoreRaycast = 2;
inline constexpr int AllLayers = ~0;
inline constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycast);
inline constexpr int Mask(int layer) { return 1 << layer; }
}  // namespace Layers

/// The base of every collider. A collider under an enabled Rigidbody (on its object or a
/// parent) is part of that body; any other collider is static. A trigger collider reports
/// overlaps instead of pushing back. Shape fields are scene data: set them before the object
/// wakes, or call Rebuild() after changing them.
class Collider : public Component {
 public:
  enum class Kind { Box, Sphere, Capsule, Mesh };

  ~Collider() override;

  /// Overlaps give trigger events and nothing is pushed.
  bool isTrigger = false;
  /// Offset of the shape in the object's local space.
  Vector3 center{0, 0, 0};

  virtual Kind kind() const = 0;
  /// The Rigidbody this collider moves with, or nullptr when it is static.
  Rigidbody* attachedRigidbody() const;
  /// Takes the shape fields (and the object's scale) again before the next step.
  void Rebuild();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class physics_detail::PhysicsWorld;
  uint64_t physicsId_ = 0;  // identity in the event pairs; 0 while not registered
  physics_detail::BodyState* owner_ = nullptr;  // the body it is part of
  int part_ = 0;                                  // its index in that body's shape
  bool registered_ = false;
  physics_detail::PhysicsWorld* system_ = nullptr;
};

class BoxCollider final : public Collider {
 public:
  /// Edge lengths in local units.
  Vector3 size{1, 1, 1};
  Kind kind() const override { return Kind::Box; }
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;
  Kind kind() const override { return Kind::Sphere; }
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  /// Total height including both caps; at least 2 × radius.
  float height = 2.0f;
  /// Axis of the capsule: 0 = X, 1 = Y, 2 = Z.
  int direction = 1;
  Kind kind() const override { return Kind::Capsule; }
};

/// A triangle mesh; static only (on a Rigidbody it is left out with a warning).
class MeshCollider final : public Collider {
 public:
  std::vector<Vector3> vertices;
  /// Three vertex indices per triangle.
  std::vector<uint32_t> triangles;
  Kind kind() const override { return Kind::Mesh; }
};

/// A body that moves under forces. Its colliders are those on its object and on children
/// without a Rigidbody of their own. Values set before the body exists are kept for it.
class Rigidbody final : public Component {
 public:
  ~Rigidbody() override;

  /// Kilograms, above 0.
  float mass() const { return mass_; }
  void SetMass(float kg);
  /// World-space m/s.
  Vector3 velocity() const;
  void SetVelocity(const Vector3& v);
  /// World-space radians per second.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(const Vector3& w);
  /// A kinematic body is moved by its transform (or MovePosition) and pushes dynamic bodies.
  bool isKinematic() const { return kinematic_; }
  void SetKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  /// Linear and angular damping, in 1/s.
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  /// In the object's local space; (0,0,0) unless set. A low one keeps cars upright.
  Vector3 centerOfMass() const { return centerOfMass_; }
  void SetCenterOfMass(const Vector3& local);

  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vector3& localForce, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
  /// Velocity of a world point fixed to the body.
  Vector3 GetPointVelocity(const Vector3& worldPoint) const;

  /// World pose of the body as the last step left it.
  Vector3 position() const;
  Quaternion rotation() const;
  /// Teleports a dynamic body; a kinematic one moves there in the next step.
  void MovePosition(const Vector3& p);
  void MoveRotation(const Quaternion& r);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class physics_detail::PhysicsWorld;
  physics_detail::BodyState* Body() const;  // builds it when needed; nullptr when not registered

  float mass_ = 1.0f;
  bool kinematic_ = false;
  bool useGravity_ = true;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  Vector3 centerOfMass_{0, 0, 0};
  Vector3 pendingVelocity_{0, 0, 0};
  Vector3 pendingAngularVelocity_{0, 0, 0};
  physics_detail::BodyState* body_ = nullptr;
  physics_detail::PhysicsWorld* system_ = nullptr;
};

struct ContactPoint {
  Vector3 point{0, 0, 0};
  /// Points away from the other collider, towards the one receiving the event.
  Vector3 normal{0, 0, 0};
  /// Negative when the shapes overlap, in metres.
  float separation = 0.0f;
};

/// What a collision event tells the receiver about the other side. The pointers stay valid
/// during the callback only.
struct Collision {
  Collider* collider = nullptr;      ///< the other collider
  GameObject* gameObject = nullptr;  ///< the other collider's object
  Rigidbody* rigidbody = nullptr;    ///< the other side's body, if it has one
  /// Velocity of the other side relative to the receiver at the contact, m/s.
  Vector3 relativeVelocity{0, 0, 0};
  /// Total impulse of the contact in this step, N·s (along the receiver's normals).
  Vector3 impulse{0, 0, 0};
  std::vector<ContactPoint> contacts;
};

struct RaycastHit {
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};
  float distance = 0.0f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
};

/// Queries and settings of the current world's physics.
class Physics {
 public:
  /// The closest collider hit along the ray within maxDistance whose object's layer is in
  /// layerMask; trigger colliders only when hitTriggers. `direction` need not be unit length.
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity(),
                      int layerMask = Layers::DefaultRaycastLayers, bool hitTriggers = false);
  static bool Raycast(World& world, const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity(),
                      int layerMask = Layers::DefaultRaycastLayers, bool hitTriggers = false);
  /// m/s², (0, -9.81, 0) unless set.
  static Vector3 gravity(World& world);
  static void SetGravity(World& world, const Vector3& g);
  /// Fixed steps the world's physics has taken (0 before it exists).
  static uint64_t stepCount(World& world);
};

// ---------------------------------------------------------------------------------------------
// A raycast vehicle on a Rigidbody: wheels that stand on ray casts with springs, tyre grip,
// engine force and brakes, stepped with the physics. The vehicle package's one door into the
// physics backend.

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
