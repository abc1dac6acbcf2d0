#pragma once
// A player's hands on the test drive's controls: one finger on the wheel, one on the pedals,
// one for taps. Every action is a scripted touch on the screen, never a call into the game.
// The driver also keeps the touches it made, frame by frame, so a drive can be saved as an
// input recording and replayed.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiTesting.h"
#include "platform/vehicle/Vehicle.h"
#include "scenes/Scenes.h"
#include "scenes/TestDrive.h"

namespace drivetest {

using engine::InputEvent;
using engine::Vector2;
using engine::Vector3;

constexpr int kWheelFinger = 0;
constexpr int kPedalFinger = 1;
constexpr int kTapFinger = 2;

inline vehicle::CarController* Car(engine::testing::HeadlessWorld& hw) {
  return vehicle::VehicleRegistry::ActivePlayerVehicle(hw.world());
}

inline scenes::ParkingBay* Bay(engine::testing::HeadlessWorld& hw) {
  return hw.world().FindObjectOfType<scenes::ParkingBay>();
}

class Driver {
 public:
  explicit Driver(engine::testing::HeadlessWorld& hw)
      : hw_(hw), start_(static_cast<int>(hw.world().time().frameCount)) {}

  /// Puts the wheel finger on the rim at the top.
  bool GripWheel() {
    auto w = engine::testing::FindWidget(hw_, "SteeringWheel");
    if (!w) return false;
    centre_ = w->centre();
    radius_ = w->screenRect.height * 0.4f;
    pointer_ = 90.0f;
    Touch(InputEvent::Type::TouchDown, kWheelFinger, At(pointer_));
    return true;
  }
  /// Moves the wheel finger towards `degrees` of wheel turn (positive clockwise) by at most
  /// `maxStep` degrees this frame; the frame is stepped by the caller.
  void TurnTowards(float degrees, float maxStep = 10.0f) {
    const float target = 90.0f - degrees;
    if (std::fabs(pointer_ - target) < 0.01f) return;
    pointer_ += std::clamp(target - pointer_, -maxStep, maxStep);
    Touch(InputEvent::Type::TouchMove, kWheelFinger, At(pointer_));
  }
  void ReleaseWheel() { Touch(InputEvent::Type::TouchUp, kWheelFinger, At(pointer_)); }

  /// Holds a pedal ("GasPedal" or "BrakePedal"). The thumb on the other one is lifted first,
  /// a frame before it lands on this one.
  bool Hold(const std::string& pedal) {
    if (held_ == pedal) return true;
    if (!held_.empty()) {
      Lift();
      Step();
    }
    auto p = engine::testing::FindWidget(hw_, pedal);
    if (!p) return false;
    pedalAt_ = p->centre();
    held_ = pedal;
    Touch(InputEvent::Type::TouchDown, kPedalFinger, *pedalAt_);
    return true;
  }
  void Lift() {
    if (held_.empty()) return;
    Touch(InputEvent::Type::TouchUp, kPedalFinger, *pedalAt_);
    held_.clear();
  }
  const std::string& held() const { return held_; }

  /// Taps a widget: down this frame, up the next (steps twice).
  bool Tap(const std::string& widget) {
    auto e = engine::testing::FindWidget(hw_, widget);
    if (!e) return false;
    Touch(InputEvent::Type::TouchDown, kTapFinger, e->centre());
    Step();
    Touch(InputEvent::Type::TouchUp, kTapFinger, e->centre());
    Step();
    return true;
  }

  void Step() {
    hw_.Step();
    ++frame_;
  }

  /// Writes the touches made so far as an input recording of the world's first `frames` frames
  /// (the frames before this driver took the controls carry no touches).
  bool Save(const std::filesystem::path& file, int frames, double step) const {
    std::FILE* f = std::fopen(file.string().c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "{\"format\":\"parking-input\",\"version\":1,\"seed\":1,\"scene\":\"%s\"}\n", scenes::kTestDriveScene);
    size_t next = 0;
    for (int i = 0; i < frames; ++i) {
      std::string events;
      for (; next < made_.size() && made_[next].frame == i; ++next) {
        const auto& m = made_[next];
        const char* type = m.event.type == InputEvent::Type::TouchDown ? "TouchDown"
                           : m.event.type == InputEvent::Type::TouchMove ? "TouchMove"
                                                                         : "TouchUp";
        events += fmt::format("{}[\"{}\",{},{},{}]", events.empty() ? "" : ",", type, m.event.code, m.event.x, m.event.y);
      }
      double t = static_cast<double>(i + 1) * step;
      if (events.empty()) std::fprintf(f, "{\"t\":%.17g}\n", t);
      else std::fprintf(f, "{\"t\":%.17g,\"e\":[%s]}\n", t, events.c_str());
    }
    return std::fclose(f) == 0;
  }
  /// Frames of the world so far (those before the driver started included).
  int frame() const { return start_ + frame_; }

 private:
  struct Made {
    int frame;
    InputEvent event;
  };
  void Touch(InputEvent::Type type, int finger, Vector2 p) {
    InputEvent e{type, finger, p.x, p.y};
    hw_.input().Push(e);
    made_.push_back({start_ + frame_, e});
  }
  Vector2 At(float degrees) const {
    float r = degrees * engine::Mathf::Deg2Rad;
    return centre_ + Vector2(std::cos(r), std::sin(r)) * radius_;
  }

  engine::testing::HeadlessWorld& hw_;
  Vector2 centre_{0, 0};
  float radius_ = 0;
  float pointer_ = 90;
  std::optional<Vector2> pedalAt_;
  std::string held_;
  int start_ = 0;
  int frame_ = 0;
  std::vector<Made> made_;
};

/// A player who looks at the car and the bay and steers for the bay's mouth, then into it,
/// keeping to walking pace and braking when the car is in.
class ParkingPlayer {
 public:
  ParkingPlayer(engine::testing::HeadlessWorld& hw, Driver& d) : hw_(hw), d_(d) {}

  /// Plays up to `seconds`; true when the car stood still in the lit bay.
  bool Park(double seconds) {
    const scenes::TestDriveLayout lay;
    const Vector3 mouth = lay.bayCentre - Vector3(0, 0, lay.baySize.y * 0.5f + 6.0f);
    const int frames = static_cast<int>(seconds * 60.0);
    if (!d_.GripWheel()) return false;
    d_.Step();
    int still = 0;
    for (int i = 0; i < frames; ++i) {
      vehicle::CarController* car = Car(hw_);
      const Vector3 p = car->transform().position();
      const Vector3 f = car->transform().forward();
      // Aim at the mouth until level with it, then at the far end of the bay.
      Vector3 aim = p.z < mouth.z - 1.0f ? mouth : lay.bayCentre + Vector3(0, 0, 4.0f);
      Vector3 to = aim - p;
      float heading = std::atan2(f.x, f.z), wanted = std::atan2(to.x, to.z);
      float error = engine::Mathf::DeltaAngle(heading * engine::Mathf::Rad2Deg, wanted * engine::Mathf::Rad2Deg);
      d_.TurnTowards(std::clamp(error * 6.0f, -200.0f, 200.0f));
      largest_ = std::max(largest_, std::fabs(car->steerInput()));

      const float toCentre = lay.bayCentre.z - p.z;
      const bool inBay = Bay(hw_)->carInside();
      if (inBay && toCentre < 0.6f) {
        d_.Hold("BrakePedal");
        still = car->speed() < 1.0f ? still + 1 : 0;
        if (still > 30) return true;
      } else {
        const float wantSpeed = toCentre > 9.0f ? 14.0f : 6.0f;
        if (car->speed() < wantSpeed) d_.Hold("GasPedal");
        else if (car->speed() > wantSpeed + 3.0f) d_.Hold("BrakePedal");
        else d_.Lift();
      }
      d_.Step();
    }
    return false;
  }

 private:
  engine::testing::HeadlessWorld& hw_;
  Driver& d_;
  float largest_ = 0.0f;

 public:
  /// The largest steering the wheel gave the car during the drive (0..1).
  float largestSteer() const { return largest_; }
};

}  // namespace drivetest
