// driving_figures [--car N]: how each car drives when the pedals are touched on the test drive's
// screen, headless. Every input is a touch on a widget (gas, brake, reverse); the car is only
// placed, before a run, on open grass outside the lot so that it has room to reach its top speed.
// One table row per car; then the pedal systems of the pedal-and-gear controls (hold the brake in
// drive from rest). Figures are km/h and seconds of game time at 60 frames per second.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driving/Driving.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiTesting.h"
#include "platform/vehicle/Vehicle.h"
#include "scenes/Scenes.h"
#include "scenes/TestDrive.h"
#include "scenes/cars/CarTemplate.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using engine::testing::HeadlessWorld;

constexpr int kCars = 6;
constexpr double kFrame = 1.0 / 60.0;
constexpr int kPedalFinger = 1;
constexpr int kTapFinger = 2;

// The test drive with the garage's car `index`, ready to drive.
class Drive {
 public:
  explicit Drive(int index) {
    state::SaveData::Instance.CurrentCar = index;
    state::SaveLoadManager::SaveGame();
    scenes::RegisterAll(hw_.world());
    hw_.world().LoadSceneNow(scenes::kTestDriveScene);
    hw_.Step(2);
  }
  vehicle::CarController* car() { return vehicle::VehicleRegistry::ActivePlayerVehicle(hw_.world()); }
  HeadlessWorld& hw() { return hw_; }

  // Puts the car at rest on the open grass, facing +Z, and lets it settle.
  void PlaceOnGrass(Vector3 at) {
    vehicle::CarController* c = car();
    c->transform().SetPositionAndRotation(at, engine::IdentityRotation());
    c->rigidbody()->SetVelocity({0, 0, 0});
    c->rigidbody()->SetAngularVelocity({0, 0, 0});
    Frames(60);
  }
  void Frames(int n) { hw_.Step(n); }
  float time() { return static_cast<float>(hw_.world().time().time); }
  float along() { return car()->forwardSpeed(); }

  void Press(const char* widget) {
    at_ = engine::testing::FindWidget(hw_, widget)->centre();
    hw_.input().TouchDown(kPedalFinger, at_);
  }
  void Lift() { hw_.input().TouchUp(kPedalFinger, at_); }
  void Tap(const char* widget) { engine::testing::Tap(hw_, widget, kTapFinger); }

 private:
  HeadlessWorld hw_;
  Vector2 at_{0, 0};
};

struct Figures {
  std::string name;
  float t10 = -1, t20 = -1;     // s from the gas touch to 10 and 20 km/h
  float after1 = 0;             // km/h one second after the touch
  float top = 0;                // km/h, most after 30 s of gas
  float reverseAfter1 = 0;      // km/h backwards one second after the touch, in reverse
  float reverseTop = 0;         // km/h backwards, most after 15 s
  float stopTime = -1, stopDistance = -1;  // from 20 km/h, brake pedal held
  float creepPeak = 0, creepDistance = 0;  // a 0.25 s tap of the gas from rest
  std::vector<float> pulsed;    // mean km/h with the gas tapped at each duty of kDuties
  float walkLow = 0, walkHigh = 0;  // km/h a player tapping for walking pace stays between
  float aimLow = 0, aimHigh = 0;    // the same for a player aiming at 6 km/h
  float rollDistance = 0;           // m the car rolls once the gas is lifted at 10 km/h
};

const float kDuties[] = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f};

// A player keeping walking pace: the gas held while the speed they see is below `low` km/h and
// lifted once it is above `high`, reacting to it a fifth of a second late. The range over 8 s
// once under way.
void WalkingPace(int index, float low, float high, float& slowest, float& fastest) {
  Drive d(index);
  d.PlaceOnGrass({-120.0f, 0.0f, -185.0f});
  std::vector<float> history(12, 0.0f);  // what the player sees lags by this many frames
  bool down = false;
  slowest = 100;
  fastest = 0;
  for (int i = 0; i < 12 * 60; ++i) {
    const float seen = history[static_cast<size_t>(i) % history.size()];
    if (seen < low && !down) {
      d.Press("GasPedal");
      down = true;
    } else if (seen > high && down) {
      d.Lift();
      down = false;
    }
    history[static_cast<size_t>(i) % history.size()] = d.along();
    d.Frames(1);
    if (i >= 4 * 60) {
      slowest = std::min(slowest, d.along());
      fastest = std::max(fastest, d.along());
    }
  }
}

Figures Measure(int index) {
  Figures f;
  {
    Drive d(index);
    f.name = d.car()->gameObject()->name();
    d.PlaceOnGrass({-120.0f, 0.0f, -192.0f});
    const float t0 = d.time();
    d.Press("GasPedal");
    // Until 30 s have passed or the grass is about to end (it ends at z = 200).
    for (int i = 0; i < 30 * 60 && d.car()->transform().position().z < 190.0f; ++i) {
      d.Frames(1);
      const float v = d.along(), t = d.time() - t0;
      if (f.t10 < 0 && v >= 10.0f) f.t10 = t;
      if (f.t20 < 0 && v >= 20.0f) f.t20 = t;
      if (i == 59) f.after1 = v;
      f.top = std::max(f.top, v);
    }
    d.Lift();
  }
  {
    Drive d(index);
    d.PlaceOnGrass({-120.0f, 0.0f, 192.0f});
    d.Tap("ReverseButton");
    d.Press("GasPedal");
    for (int i = 0; i < 15 * 60 && d.car()->transform().position().z > -190.0f; ++i) {
      d.Frames(1);
      if (i == 59) f.reverseAfter1 = -d.along();
      f.reverseTop = std::max(f.reverseTop, -d.along());
    }
    d.Lift();
  }
  {
    Drive d(index);
    d.PlaceOnGrass({-120.0f, 0.0f, -185.0f});
    d.Press("GasPedal");
    for (int i = 0; i < 20 * 60 && d.along() < 20.0f; ++i) d.Frames(1);
    d.Lift();
    d.Frames(1);
    const Vector3 from = d.car()->transform().position();
    const float t0 = d.time();
    d.Press("BrakePedal");
    for (int i = 0; i < 10 * 60; ++i) {
      d.Frames(1);
      if (d.car()->speed() < 0.5f) {
        f.stopTime = d.time() - t0;
        f.stopDistance = glm::length(d.car()->transform().position() - from);
        break;
      }
    }
    d.Lift();
  }
  {
    Drive d(index);
    d.PlaceOnGrass({-120.0f, 0.0f, -185.0f});
    const Vector3 from = d.car()->transform().position();
    d.Press("GasPedal");
    d.Frames(15);
    d.Lift();
    for (int i = 0; i < 4 * 60; ++i) {
      f.creepPeak = std::max(f.creepPeak, d.along());
      d.Frames(1);
    }
    f.creepDistance = glm::length(d.car()->transform().position() - from);
  }
  WalkingPace(index, 5.0f, 7.0f, f.walkLow, f.walkHigh);
  WalkingPace(index, 5.8f, 6.4f, f.aimLow, f.aimHigh);
  {
    // Gas lifted at 10 km/h: how far the car rolls before it stands.
    Drive d(index);
    d.PlaceOnGrass({-120.0f, 0.0f, -185.0f});
    d.Press("GasPedal");
    for (int i = 0; i < 10 * 60 && d.along() < 10.0f; ++i) d.Frames(1);
    d.Lift();
    const Vector3 from = d.car()->transform().position();
    for (int i = 0; i < 20 * 60 && d.car()->speed() > 0.1f; ++i) d.Frames(1);
    f.rollDistance = glm::length(d.car()->transform().position() - from);
  }
  for (float duty : kDuties) {
    Drive d(index);
    d.PlaceOnGrass({-120.0f, 0.0f, -185.0f});
    // One-second cycles: the gas held for `duty` of each. The mean over the last 6 s.
    const int on = static_cast<int>(std::lround(duty * 60.0f));
    double sum = 0;
    int n = 0;
    for (int cycle = 0; cycle < 12; ++cycle) {
      d.Press("GasPedal");
      for (int i = 0; i < 60; ++i) {
        if (i == on) d.Lift();
        d.Frames(1);
        if (cycle >= 6) {
          sum += d.along();
          ++n;
        }
      }
    }
    f.pulsed.push_back(static_cast<float>(sum / n));
  }
  return f;
}

// The pedal-and-gear controls: a brake pedal held in drive from rest, for 5 s.
float BrakeFromRestInDrive(int index) {
  HeadlessWorld hw;
  engine::World& w = hw.world();
  scenes::cars::RegisterCarKind();
  vehicle::Pedal* brake = nullptr;
  w.RegisterScene({"Pedals", 0, [&](engine::World& world) {
                     auto* ground = world.CreateGameObject("Ground")->AddComponent<engine::BoxCollider>();
                     ground->size = {400, 1, 400};
                     ground->center = {0, -0.5f, 0};
                     scenes::cars::LoadCar("Cars/Car", index, {0, 0, 0}, engine::IdentityRotation());
                     auto* canvas = world.CreateGameObject("Canvas");
                     canvas->AddComponent<engine::RectTransform>();
                     canvas->AddComponent<engine::Canvas>();
                     auto widget = [&](const char* name, Vector2 at) {
                       auto* g = world.CreateGameObject(name, &canvas->transform());
                       g->AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, at, {200, 300});
                       g->AddComponent<engine::Image>();
                       return g;
                     };
                     brake = widget("Brake", {200, 0})->AddComponent<vehicle::Pedal>();
                     auto* gear = widget("Gear", {-200, 0})->AddComponent<vehicle::GearSelector>();
                     auto* b = world.CreateGameObject("Pedals")->AddComponent<driving::BreakSystem>();
                     b->breakBtn = brake;
                     b->Gear = gear;
                   }});
  w.LoadSceneNow("Pedals");
  hw.Step(60);
  auto at = engine::testing::FindWidget(hw, "Brake")->centre();
  hw.input().TouchDown(kPedalFinger, at);
  hw.StepSeconds(5.0);
  vehicle::CarController* car = vehicle::VehicleRegistry::ActivePlayerVehicle(w);
  const float v = car->forwardSpeed();
  hw.input().TouchUp(kPedalFinger, at);
  return v;
}

std::string Num(float v) { return v < 0 ? std::string("—") : fmt::format("{:.2f}", v); }

}  // namespace

int main(int argc, char** argv) {
  int only = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--car") == 0 && i + 1 < argc) {
      only = std::atoi(argv[++i]) - 1;
    } else {
      std::fprintf(stderr, "usage: driving_figures [--car 1..%d]\n", kCars);
      return 2;
    }
  }
  engine::Log::SetStderrLevel(engine::LogLevel::Error);
  std::printf("| car | 0-10 s | 0-20 s | km/h at 1 s | top km/h (30 s or 380 m) | reverse km/h at 1 s | reverse top km/h (15 s or 380 m) | stop from 20: s, m | "
              "0.25 s tap: peak km/h, m | walking pace by taps (5/7): km/h | aiming at 6 (5.8/6.4): km/h | rolls from 10 km/h: m | km/h with the gas held 20/30/40/50/60 %% of each second |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (int i = 0; i < kCars; ++i) {
    if (only >= 0 && i != only) continue;
    Figures f = Measure(i);
    std::string pulsed;
    for (float p : f.pulsed) pulsed += fmt::format("{}{:.1f}", pulsed.empty() ? "" : " / ", p);
    std::printf("| %d %s | %s | %s | %.1f | %.1f | %.1f | %.1f | %s, %s | %.1f, %.2f | %.1f–%.1f | %.1f–%.1f | %.1f | %s |\n",
                i + 1, f.name.c_str(), Num(f.t10).c_str(), Num(f.t20).c_str(), f.after1, f.top, f.reverseAfter1,
                f.reverseTop, Num(f.stopTime).c_str(), Num(f.stopDistance).c_str(), f.creepPeak, f.creepDistance,
                f.walkLow, f.walkHigh, f.aimLow, f.aimHigh, f.rollDistance, pulsed.c_str());
    std::fflush(stdout);
  }
  std::printf("\nBrake pedal of the pedal-and-gear controls held 5 s in drive from rest (km/h along the heading):\n");
  for (int i = 0; i < kCars; ++i) {
    if (only >= 0 && i != only) continue;
    std::printf("  car %d: %.1f\n", i + 1, BrakeFromRestInDrive(i));
  }
  return 0;
}
