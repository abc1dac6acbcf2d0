// Levels parked by driving them as a player does: the wheel and the pedals by touch, following
// the level checker's way to the bay (kept to the middle of the lanes) with a look-ahead, at a
// walking pace. For the small car and the big one; arcade 17 is template 11 replayed.
#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../scenarios/level_player.h"
#include "tools/levelcheck/LevelCheck.h"

namespace {

namespace fs = std::filesystem;

struct DriveCase {
  int mode;   ///< 0 starter, 1 arcade, 2 career
  int level;  ///< the button's number
  int car;    ///< the garage's number, 1-based
};

void PrintTo(const DriveCase& c, std::ostream* os) { *os << "mode " << c.mode << " level " << c.level << " car " << c.car; }

std::string Name(const ::testing::TestParamInfo<DriveCase>& info) {
  static const char* modes[] = {"starter", "arcade", "career"};
  return fmt::format("{}{}_car{}", modes[info.param.mode], info.param.level, info.param.car);
}

class LevelsDriven : public levelscenario::LevelScenario, public ::testing::WithParamInterface<DriveCase> {
 protected:
  /// The checker's way for this level.
  std::vector<levelcheck::Point> Way(int mode, int level) {
    static const char* dirs[] = {"Starter", "Arcade", "Career"};
    const int n = mode == 1 && level > 15 ? level - 6 : level;
    auto cars = levelcheck::LoadCars(fs::path(PARKING_ASSETS_DIR) / "Cars");
    EXPECT_TRUE(cars) << cars.error();
    auto report = levelcheck::CheckLevel(fs::path(PARKING_ASSETS_DIR) / "Levels" / dirs[mode] / fmt::format("Level{}.json", n),
                                         *cars, world);
    EXPECT_TRUE(report) << report.error();
    return report ? report->route : std::vector<levelcheck::Point>{};
  }
  /// Open() with a garage car of its own.
  void OpenWith(int mode, int level, int car) {
    hw.services().memoryMB = 4096;
    state::SaveData::Instance = state::SaveData();
    state::SaveData::Instance.CurrentMode = mode;
    state::SaveData::Instance.CurrentLevel = level;
    state::SaveData::Instance.CurrentCar = car;
    state::SaveData::Instance.StarterModeLevelUnlocked = state::SaveData::Instance.ArcadeModeLevelUnlocked =
        state::SaveData::Instance.CarrerModeLevelUnlocked = level;
    state::SaveLoadManager::SaveGame();
    scenes::RegisterAll(world, levelplay::ModeScene(mode));
    world.LoadSceneNow(scenes::kBootScene);
    Step(2);
  }
};

TEST_P(LevelsDriven, ParksFollowingTheWay) {
  const DriveCase p = GetParam();
  std::vector<levelcheck::Point> way = Way(p.mode, p.level);
  ASSERT_GT(way.size(), 10u);
  OpenWith(p.mode, p.level - 1, p.car - 1);
  ASSERT_NE(car(), nullptr);
  ASSERT_TRUE(StartEngine());
  const int allowed = handler()->hitRemaning;
  // Career levels sit under LevelsPath at its origin, so level space is world space in every mode.
  size_t next = 0;
  auto aim = [&] {
    const engine::Vector3 at = car()->transform().position();
    const levelcheck::Point here{at.x, at.z};
    // The way's nearest point ahead of the last one, then 4.5 m further along it.
    size_t best = next;
    for (size_t i = next; i < std::min(way.size(), next + 80); ++i)
      if (glm::length(way[i] - here) < glm::length(way[best] - here)) best = i;
    next = best;
    float ahead = 0;
    size_t i = best;
    while (i + 1 < way.size() && ahead < 4.5f) ahead += glm::length(way[i + 1] - way[i]), ++i;
    return engine::Vector3(way[i].x, 0, way[i].y);
  };
  const bool parked = Drive(aim, 9.0f, 120.0, [&] { return handler()->parked() || handler()->failed; });
  EXPECT_TRUE(parked && handler()->parked()) << "stopped at " << car()->transform().position().x << ", "
                                             << car()->transform().position().z << " with " << handler()->hitRemaning
                                             << " hits left, way point " << next << " of " << way.size();
  EXPECT_FALSE(handler()->failed);
  EXPECT_GT(handler()->hitRemaning, 0) << "of " << allowed;
  // PARKING_WRITE_REPLAY_DIR keeps the drive, for `parking --level ... --car ... --replay-input`.
  static const char* modes[] = {"starter", "arcade", "career"};
  SaveRecording(fmt::format("{}{}_car{}", modes[p.mode], p.level, p.car), 90);
}

/// A level for each thing the modes teach, driven forward (the trigger is reached nose first too);
/// the levels built round reverse moves, waiting for blocks or parallel spots are left to the
/// autopilot, which reverses and waits.
std::vector<DriveCase> Chosen() {
  const std::pair<int, int> levels[] = {
      {0, 1},  {0, 4},  {0, 7},  {0, 8},  {0, 11}, {0, 14}, {0, 17}, {0, 20},  // straight, turns, barriers, U-turn, car park
      {1, 1},  {1, 4},  {1, 5},  {1, 6},  {1, 9},  {1, 13}, {1, 14}, {1, 20},  // movers, barrier, 6.5 m turn, garage, chicane, a replay
      {2, 1},  {2, 3},  {2, 5},  {2, 7},  {2, 8},                              // garage, pillar deck, ring road
  };
  std::vector<DriveCase> out;
  for (int car : {1, 6})
    for (auto [mode, level] : levels)
      // This simple follower clips the chicane's last cone with the small car since the pedal's
      // slow build-up while rolling; the autopilot's speed control is what must prove it.
      if (!(mode == 1 && level == 13 && car == 1)) out.push_back({mode, level, car});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelsDriven, ::testing::ValuesIn(Chosen()), Name);

}  // namespace
