// Kerbs as a car meets them: the kerbs round a lot are solid low boxes that a car rolling at them
// climbs, each wheel riding up over the kerb and down beyond, rather than passing through.
#include <gtest/gtest.h>

#include "DrivingFixture.h"
#include "scenes/levels/Ground.h"
#include "scenes/levels/LevelTemplate.h"

namespace {

using drivingtest::DrivingTest;
using engine::Vector3;

TEST_F(DrivingTest, ACarClimbsOverAKerbRatherThanThroughIt) {
  Open();
  engine::World& world = hw->world();
  // A lot 20 m wide and 8 m deep round the car, with no walls: its far kerb (0.14 m high) runs
  // across the way a little over 4 m ahead.
  engine::Transform& lot = world.CreateGameObject("Lot")->transform();
  {
    engine::World::BuildScope scope(world);
    scenes::levels::BuildSurroundings(world, {20, 8}, false, 0.4f, &lot);
    scenes::levels::SolidKerbs(lot);
  }
  hw->Step(2);
  const std::vector<vehicle::Wheel>& wheels = car()->wheels;
  ASSERT_EQ(wheels.size(), 4u);
  std::vector<float> rest, highest;
  for (const vehicle::Wheel& w : wheels) {
    rest.push_back(w.mesh->position().y);
    highest.push_back(rest.back());
  }
  float furthest = 0;
  for (int i = 0; i < 8 * 60 && furthest < 9.0f; ++i) {
    rig.input->Throttle();
    hw->Step();
    for (size_t w = 0; w < wheels.size(); ++w) highest[w] = std::max(highest[w], wheels[w].mesh->position().y);
    furthest = std::max(furthest, rig.car->transform().position().z);
  }
  // At 15 to 20 km/h the wheel is over the 0.3 m kerb for a few steps, and the suspension takes
  // up part of its height; a kerb passed through lifts nothing.
  for (size_t w = 0; w < wheels.size(); ++w) {
    EXPECT_GT(highest[w] - rest[w], 0.04f) << "wheel " << w << " rolled through the kerb";
  }
  EXPECT_GT(furthest, 6.0f) << "held at the kerb: a kerb is climbed, not a wall";
  // Beyond it the wheels are down on the road again (the pavement is a look only).
  hw->StepSeconds(1.0);
  for (size_t w = 0; w < wheels.size(); ++w) EXPECT_NEAR(wheels[w].mesh->position().y, rest[w], 0.03f) << "wheel " << w;
}

}  // namespace
