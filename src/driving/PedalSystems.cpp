#include "driving/Driving.h"

namespace driving {
namespace {

// The pedals' push: k m/s² along the car's heading for this frame. A velocity change of k times
// the frame's scaled step keeps the push the same at any frame rate (0 while paused).
void Push(float k) {
  vehicle::CarController* car = vehicle::VehicleRegistry::ActivePlayerVehicle();
  if (!car) return;
  engine::Rigidbody* rb = car->rigidbody();
  if (!rb) return;
  rb->AddForce(car->forward() * (k * engine::Time::deltaTime()), engine::ForceMode::VelocityChange);
}

// Which push a pedal gives in a gear, or 0 for none. `sign` is +1 for the accelerator.
float PedalPush(float sign, int gear) {
  vehicle::CarController* car = vehicle::VehicleRegistry::ActivePlayerVehicle();
  if (!car) return 0.0f;
  const float v = car->speed(), vmax = car->topSpeed();  // both km/h, v is the magnitude
  if (gear == vehicle::GearSelector::kDrive) return v < vmax ? sign * kPedalPush : 0.0f;
  if (gear == vehicle::GearSelector::kReverse) return v < vmax - kReverseMargin ? -sign * kPedalPush : 0.0f;
  return 0.0f;
}

void PedalUpdate(const engine::Ref<vehicle::Pedal>& pedal, const engine::Ref<vehicle::GearSelector>& gear,
                 float sign) {
  vehicle::Pedal* p = pedal.get();
  vehicle::GearSelector* g = gear.get();
  if (!p || !g || !p->pressing()) return;
  if (float k = PedalPush(sign, g->gearDirection()); k != 0.0f) Push(k);
}

}  // namespace

void GasSystem::Update() { PedalUpdate(raceBtn, Gear, +1.0f); }
void BreakSystem::Update() { PedalUpdate(breakBtn, Gear, -1.0f); }

}  // namespace driving
