#include <algorithm>
#include <cmath>
#include <limits>

#include "driving/Driving.h"

namespace driving {
namespace {

constexpr float kKmh = 3.6f;

// The pedals' push: k m/s² along the car's heading for this frame, but a change of the speed
// along the heading of at most `most` m/s. A velocity change of k times the frame's scaled step
// keeps the push the same at any frame rate (0 while paused).
void Push(vehicle::CarController& car, float k, float most) {
  engine::Rigidbody* rb = car.rigidbody();
  if (!rb) return;
  const float change = std::min(std::fabs(k) * engine::Time::deltaTime(), most);
  if (change <= 0.0f) return;
  rb->AddForce(car.forward() * std::copysign(change, k), engine::ForceMode::VelocityChange);
}

// The accelerator pushes along the gear's direction up to the speed limit. The brake only
// brakes: it pushes against the car's motion while the car moves in the gear's direction, down
// to a standstill, and never drives it the other way.
void PedalUpdate(const engine::Ref<vehicle::Pedal>& pedal, const engine::Ref<vehicle::GearSelector>& gear,
                 bool accelerator) {
  vehicle::Pedal* p = pedal.get();
  vehicle::GearSelector* g = gear.get();
  if (!p || !g || !p->pressing()) return;
  vehicle::CarController* car = vehicle::VehicleRegistry::ActivePlayerVehicle();
  if (!car) return;
  const float v = car->speed(), vmax = car->topSpeed();  // both km/h, v is the magnitude
  const float along = car->forwardSpeed() / kKmh;        // m/s, negative backwards
  const int dir = g->gearDirection();
  float limit = 0.0f, sign = 0.0f;
  if (dir == vehicle::GearSelector::kDrive) {
    limit = vmax;
    sign = 1.0f;
  } else if (dir == vehicle::GearSelector::kReverse) {
    limit = vmax - kReverseMargin;
    sign = -1.0f;
  } else {
    return;
  }
  if (!(v < limit)) return;
  if (accelerator) {
    Push(*car, sign * kPedalPush, std::numeric_limits<float>::infinity());
  } else if (along * sign > 0.0f) {
    Push(*car, -sign * kPedalPush, along * sign);
  }
}

}  // namespace

void GasSystem::Update() { PedalUpdate(raceBtn, Gear, true); }
void BreakSystem::Update() { PedalUpdate(breakBtn, Gear, false); }

}  // namespace driving
