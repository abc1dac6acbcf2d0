#pragma once
// A player in a mode scene: the game boots into the saved level as the menus (or --level) leave
// it, and every action is a touch on what is on screen: the engine start, the wheel and pedals
// (the test drive's hands, drivetest::Driver), the panels' buttons. The ad network is the
// scripted one, so no ad shows unless a test queues one. The touches made can be saved as an
// input recording (PARKING_WRITE_REPLAY_DIR), which `parking --level ... --replay-input` plays
// back for the screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "TestDriveDriver.h"
#include "levelplay/LevelPlay.h"
#include "monetisation/AdsManager.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiTesting.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace levelscenario {

using engine::Vector3;
using levelplay::GameHandler;
using levelplay::LevelManager;
using state::SaveData;

class LevelScenario : public ::testing::Test {
 protected:
  /// Saves mode and level as --level does (the level unlocked) and boots into the mode scene.
  void Open(int mode, int level) {
    hw.services().memoryMB = 4096;  // above the ad service's memory gate: videos load
    SaveData::Instance = SaveData();
    SaveData::Instance.CurrentMode = mode;
    SaveData::Instance.CurrentLevel = level;
    int32_t& counter = mode == 0 ? SaveData::Instance.StarterModeLevelUnlocked
                       : mode == 1 ? SaveData::Instance.ArcadeModeLevelUnlocked
                                   : SaveData::Instance.CarrerModeLevelUnlocked;
    counter = std::max(counter, level);
    state::SaveLoadManager::SaveGame();
    scenes::RegisterAll(world, levelplay::ModeScene(mode));
    world.LoadSceneNow(scenes::kBootScene);
    Step(2);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) d.Step();
  }
  void StepSeconds(double s) { Step(static_cast<int>(s * 60.0 + 0.5)); }
  /// Steps until `done` holds, at most `seconds`; whether it came.
  bool WaitFor(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  GameHandler* handler() const { return GameHandler::Instance.get(); }
  LevelManager* manager() const { return handler() ? handler()->gameObject()->GetComponent<LevelManager>() : nullptr; }
  engine::GameObject* car() const { return manager() ? manager()->currentCar.get() : nullptr; }
  vehicle::CarController* controller() const { return car() ? car()->GetComponent<vehicle::CarController>() : nullptr; }
  levelplay::LevelData* data() const {
    return manager() && manager()->LevelObject ? manager()->LevelObject->GetComponent<levelplay::LevelData>() : nullptr;
  }

  /// Drawn in the last frame.
  bool Shows(std::string_view name) { return engine::testing::FindWidget(hw, name).has_value(); }
  bool ShowsText(std::string_view text) {
    for (const std::string& t : engine::testing::VisibleTexts(hw))
      if (t == text) return true;
    return false;
  }
  std::string TextOf(std::string_view name) {
    auto e = engine::testing::FindWidget(hw, name);
    return e ? e->text : std::string("<not on screen>");
  }
  bool Tap(const std::string& name) { return d.Tap(name); }
  int Played(std::string_view clipPart) {
    int n = 0;
    for (const auto& r : hw.audio().records())
      if (r.clip.find(clipPart) != std::string::npos) ++n;
    return n;
  }
  int Sent(std::string_view event) const {
    return static_cast<int>(std::count(events.events.begin(), events.events.end(), event));
  }
  nlohmann::json OnDisk() const {
    std::ifstream in(hw.dataDir() / "SaveFile.json");
    return nlohmann::json::parse(in);
  }

  /// Waits out the preview, taps the engine start and waits for the controls.
  bool StartEngine() {
    if (!WaitFor([&] { return Shows("EngineStartButton"); }, 7.0)) return false;
    if (!Tap("EngineStartButton")) return false;
    return WaitFor([&] { return Shows("GasPedal"); }, 1.5);
  }

  /// Drives with the wheel and the pedals towards `aim()` at about `kmh` until `done` holds or
  /// `seconds` pass; whether `done` came.
  bool Drive(const std::function<Vector3()>& aim, float kmh, double seconds, const std::function<bool()>& done) {
    if (!gripped_) {
      if (!d.GripWheel()) return false;
      gripped_ = true;
      Step();
    }
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
      if (done()) return true;
      vehicle::CarController* c = controller();
      if (!c) return false;
      const Vector3 p = c->transform().position(), f = c->transform().forward(), to = aim() - p;
      const float error = engine::Mathf::DeltaAngle(std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg,
                                                    std::atan2(to.x, to.z) * engine::Mathf::Rad2Deg);
      d.TurnTowards(std::clamp(error * 6.0f, -200.0f, 200.0f));
      if (c->speed() < kmh) d.Hold("GasPedal");
      else if (c->speed() > kmh + 3.0f) d.Hold("BrakePedal");
      else d.Lift();
      Step();
    }
    return done();
  }
  /// Drives into the parking spot; whether the car parked.
  bool Park(double seconds = 30.0) {
    return Drive([&] { return data()->endPoint->transform().position(); }, 12.0f, seconds,
                 [&] { return handler() && handler()->parked(); });
  }

  /// With PARKING_WRITE_REPLAY_DIR set, saves the touches so far (and `extra` frames more) as
  /// DIR/NAME.jsonl.
  void SaveRecording(const std::string& name, int extra = 30) {
    const char* dir = std::getenv("PARKING_WRITE_REPLAY_DIR");
    if (!dir) return;
    ASSERT_TRUE(d.Save(std::filesystem::path(dir) / (name + ".jsonl"), d.frame() + extra, hw.clock().step()));
  }

  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  std::shared_ptr<ads::SimulatedAdNetwork> net = ads::SimulatedAdNetwork::Install(world, ads::NetworkConfig::Scripted());
  analytics::RecordingAnalytics& events = analytics::Analytics::Record();
  drivetest::Driver d{hw};

 private:
  bool gripped_ = false;
};

}  // namespace levelscenario
