#pragma once
// A flat test ground with one car from the templates, the input object (horn and camera
// switcher beside the input system), the scene's Getter, and verbs to drive and measure.
#include <gtest/gtest.h>

#include "driving/Driving.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/cars/CarTemplate.h"
#include "state/SaveData.h"

namespace drivingtest {

using engine::Vector3;

struct Rig {
  driving::InputSystem* input = nullptr;
  vehicle::Horn* horn = nullptr;
  vehicle::CameraSwitcher* cameras = nullptr;
  engine::GameObject* car = nullptr;
  driving::Getter* getter = nullptr;
  engine::GameObject* reverseOn = nullptr;
  engine::GameObject* reverseOff = nullptr;
};

struct RigOptions {
  int car = 0;                 // garage index
  bool publishCar = true;      // Getter.CurrentCar set (the reverse push needs it)
  bool wheelScheme = false;    // sWheelControl
  bool buttonScheme = true;    // btnControl
  driving::InputType type = driving::InputType::Mobile;
};

/// Builds the ground, the car and the input object in the world's fresh scene.
inline Rig BuildRig(engine::World& world, const RigOptions& o = {}) {
  scenes::cars::RegisterCarKind();
  Rig r;
  engine::World::BuildScope scope(world);
  auto* ground = world.CreateGameObject("Ground")->AddComponent<engine::BoxCollider>();
  ground->size = {400, 1, 400};
  ground->center = {0, -0.5f, 0};
  r.car = scenes::cars::LoadCar("Cars/Car", o.car, {0, 0, 0}, engine::IdentityRotation());
  r.getter = world.CreateGameObject("Getter")->AddComponent<driving::Getter>();
  if (o.publishCar) r.getter->CurrentCar = r.car;
  engine::GameObject* in = world.CreateGameObject("InputSystem");
  auto* hornSource = in->AddComponent<engine::AudioSource>();
  hornSource->SetClip(engine::Resources::LoadAudioClip("Sounds/horn"));
  r.horn = in->AddComponent<vehicle::Horn>();
  r.horn->source = hornSource;
  r.cameras = in->AddComponent<vehicle::CameraSwitcher>();
  r.cameras->cameras = {world.CreateGameObject("CamA"), world.CreateGameObject("CamB")};
  r.input = in->AddComponent<driving::InputSystem>();
  r.input->controllType = o.type;
  r.input->sWheelControl = o.wheelScheme;
  r.input->btnControl = o.buttonScheme;
  r.reverseOn = world.CreateGameObject("ReverseOn");
  r.reverseOff = world.CreateGameObject("ReverseOff");
  r.reverseOn->SetActive(false);
  r.input->reverseOnSprite = r.reverseOn;
  r.input->reverseOffSprite = r.reverseOff;
  return r;
}

/// A world with the rig built in a scene of its own and the start-up done (the controller found).
class DrivingTest : public ::testing::Test {
 protected:
  void Open(const RigOptions& o = {}, double frameStep = 1.0 / 60.0) {
    engine::testing::HeadlessWorld::Options opts;
    opts.frameStep = frameStep;
    // The old world goes first: log captures nest, so they must end in the reverse order.
    hw.reset();
    hw = std::make_unique<engine::testing::HeadlessWorld>(opts);
    hw->world().RegisterScene({"Rig", 0, [this, o](engine::World& w) { rig = BuildRig(w, o); }, {}});
    ASSERT_TRUE(hw->world().LoadSceneNow("Rig"));
    hw->Step(2);
    ASSERT_NE(rig.input->car(), nullptr) << "the start-up found the car";
    // Let the car settle on its springs.
    hw->StepSeconds(0.5);
  }
  void TearDown() override {
    state::SaveData::Instance.sound = 1;
  }
  vehicle::CarController* car() const { return rig.input->car(); }
  engine::Rigidbody* body() const { return rig.car->GetComponent<engine::Rigidbody>(); }
  /// Speed along the car's heading, m/s (negative backwards).
  float along() const { return glm::dot(body()->velocity(), rig.car->transform().forward()); }

  std::unique_ptr<engine::testing::HeadlessWorld> hw;
  Rig rig;
};

}  // namespace drivingtest
