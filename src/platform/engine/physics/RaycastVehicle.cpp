// The raycast vehicle service: Bullet's raycast vehicle on a Rigidbody's body, with wheels that
// see solid bodies only.
#include "platform/engine/physics/Physics.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "platform/engine/physics/PhysicsInternal.h"

namespace engine {

using physics_detail::BodyState;
using physics_detail::FromBt;
using physics_detail::PhysicsWorld;
using physics_detail::ToBt;

namespace {
// Wheels see solid bodies only, never triggers nor their own chassis.
class SolidRaycaster final : public btVehicleRaycaster {
 public:
  SolidRaycaster(PhysicsWorld& world, const btCollisionObject* chassis) : world_(world), chassis_(chassis) {}
  // Runs inside the world step, once for each wheel Bullet tests. CastSolidRay fills the hit
  // point, the normal and the fraction of from→to directly into Bullet's result. The returned
  // pointer tells Bullet whether there was a hit: null means the wheel hangs in the air.
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    const btRigidBody* hit =
        world_.CastSolidRay(from, to, chassis_, result.m_hitPointInWorld, result.m_hitNormalInWorld, result.m_distFraction);
    return const_cast<btRigidBody*>(hit);
  }

 private:
  PhysicsWorld& world_;
  const btCollisionObject* chassis_;
};
}  // namespace

// Declaration order matters here: the vehicle keeps a raw pointer to the raycaster, and members
// die in reverse order, so the vehicle goes first. `chassis` is borrowed from the BodyState that
// owns it and can dangle once that body is deleted.
struct RaycastVehicle::Impl {
  PhysicsWorld* world = nullptr;
  Ref<Rigidbody> rigidbody;
  btRigidBody* chassis = nullptr;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<SolidRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
};

RaycastVehicle::RaycastVehicle(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<RaycastVehicle> RaycastVehicle::Create(Rigidbody& body, const RaycastVehicleTuning& tuning,
                                                       const std::vector<RaycastWheel>& wheels) {
  BodyState* b = PhysicsWorld::BodyOf(body);
  // An empty wheel list also gives nullptr, and in that case trying again later does not help.
  if (!b || !b->body || !b->inWorld || wheels.empty()) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->world = &PhysicsWorld::Of(body.world());
  impl->rigidbody = &body;
  impl->chassis = b->body.get();
  impl->tuning.m_suspensionStiffness = tuning.suspensionStiffness;
  impl->tuning.m_suspensionCompression = tuning.suspensionCompression;
  impl->tuning.m_suspensionDamping = tuning.suspensionDamping;
  // Bullet takes the travel in centimetres: 0.12 m becomes 12.
  impl->tuning.m_maxSuspensionTravelCm = tuning.suspensionTravel * 100.0f;
  impl->tuning.m_frictionSlip = tuning.tyreGrip;
  impl->tuning.m_maxSuspensionForce = tuning.maxSuspensionForce;
  impl->raycaster = std::make_unique<SolidRaycaster>(*impl->world, impl->chassis);
  impl->vehicle = std::make_unique<btRaycastVehicle>(impl->tuning, impl->chassis, impl->raycaster.get());
  impl->vehicle->setCoordinateSystem(0, 1, 2);  // right X, up Y, forward Z
  // Bullet takes a wheel's forward as up × axle. (0,1,0) × (-1,0,0) = (0,0,1), which is the +Z set
  // above; an axle of +X would turn the wheels to face backwards.
  const btVector3 down(0, -1, 0), axle(-1, 0, 0);
  for (const RaycastWheel& w : wheels) {
    btWheelInfo& info =
        impl->vehicle->addWheel(ToBt(w.mount), down, axle, w.restLength, w.radius, impl->tuning, w.steered);
    // Roll influence is not part of the shared tuning, so it is set on the wheel itself. The
    // reference holds only until the next addWheel, which may move the wheel array.
    info.m_rollInfluence = w.rollInfluence;
  }
  impl->chassis->setActivationState(DISABLE_DEACTIVATION);
  // The world gets a raw pointer to the vehicle, so the destructor has to take it out before the
  // vehicle is freed.
  impl->world->AddAction(impl->vehicle.get(), body);
  return std::unique_ptr<RaycastVehicle>(new RaycastVehicle(std::move(impl)));
}

RaycastVehicle::~RaycastVehicle() {
  // The Rigidbody may have gone first (its object is being switched off): its Bullet body and
  // our action with it are gone then.
  Rigidbody* rb = impl_->rigidbody.get();
  // Looks the body up without building one, since a destructor must not create a new body for a
  // Rigidbody that is going away.
  BodyState* b = rb ? PhysicsWorld::ExistingBodyOf(*rb) : nullptr;
  // The chassis is compared by address before anything dereferences it, because it may already be
  // freed.
  if (b && b->body.get() == impl_->chassis) {
    impl_->world->RemoveAction(impl_->vehicle.get());
    // Forced, because Bullet's plain setActivationState ignores a change away from
    // DISABLE_DEACTIVATION. From here the body may fall asleep normally again.
    impl_->chassis->forceActivationState(ACTIVE_TAG);
  }
}

// Compares the Rigidbody's present Bullet body with the one kept at creation. Callers check this
// before using the velocities, poses or Hold(), which go through the chassis pointer without a
// test.
bool RaycastVehicle::attached() const {
  Rigidbody* rb = impl_->rigidbody.get();
  if (!rb) return false;
  BodyState* b = PhysicsWorld::BodyOf(*rb);
  return b && b->body.get() == impl_->chassis;
}

int RaycastVehicle::wheelCount() const { return impl_->vehicle->getNumWheels(); }

// The values stay in Bullet's wheel until the next call, so they act on every step in between. An
// index out of range is ignored.
void RaycastVehicle::SetWheel(int wheel, float steering, float engineForce, float brakeImpulse) {
  if (wheel < 0 || wheel >= wheelCount()) return;
  impl_->vehicle->setSteeringValue(steering, wheel);
  impl_->vehicle->applyEngineForce(engineForce, wheel);
  impl_->vehicle->setBrake(brakeImpulse, wheel);
}

bool RaycastVehicle::WheelOnGround(int wheel) const {
  if (wheel < 0 || wheel >= wheelCount()) return false;
  return impl_->vehicle->getWheelInfo(wheel).m_raycastInfo.m_isInContact;
}

RaycastWheelPose RaycastVehicle::WheelPose(int wheel) const {
  RaycastWheelPose pose;
  if (wheel < 0 || wheel >= wheelCount()) return pose;
  btWheelInfo& info = impl_->vehicle->getWheelInfo(wheel);
  // Bullet's transform update forgets the wheel's ground contact until the next step.
  const bool contact = info.m_raycastInfo.m_isInContact;
  // `false` takes the chassis transform itself rather than the motion state's interpolated one.
  impl_->vehicle->updateWheelTransform(wheel, false);
  // `info` refers to Bullet's own wheel, so without this a WheelOnGround call after WheelPose
  // would report a wheel in the air.
  info.m_raycastInfo.m_isInContact = contact;
  pose.centre = FromBt(info.m_worldTransform.getOrigin());
  pose.steering = info.m_steering;
  pose.spin = info.m_rotation;
  pose.onGround = contact;
  return pose;
}

Vector3 RaycastVehicle::linearVelocity() const { return FromBt(impl_->chassis->getLinearVelocity()); }
Vector3 RaycastVehicle::angularVelocity() const { return FromBt(impl_->chassis->getAngularVelocity()); }

void RaycastVehicle::Hold() {
  impl_->chassis->setLinearVelocity(btVector3(0, 0, 0));
  impl_->chassis->setAngularVelocity(btVector3(0, 0, 0));
  // Forced for the same reason as in the destructor: the chassis is normally in
  // DISABLE_DEACTIVATION, which a plain state change would not leave.
  impl_->chassis->forceActivationState(ISLAND_SLEEPING);
}

bool RaycastVehicle::Holding() const { return impl_->chassis->getActivationState() == ISLAND_SLEEPING; }

void RaycastVehicle::KeepAwake(bool wake) {
  // This alone ends a Hold(), even when `wake` is false, since it replaces the sleeping state that
  // Holding() looks for.
  if (impl_->chassis->getActivationState() != DISABLE_DEACTIVATION)
    impl_->chassis->forceActivationState(DISABLE_DEACTIVATION);
  if (wake) impl_->chassis->activate(true);
}

}  // namespace engine
