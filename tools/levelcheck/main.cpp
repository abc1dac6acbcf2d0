// levelcheck [--assets DIR] [--maps DIR] [--planner] [FILE.json ...]: checks level templates (by default every
// one under DIR/Levels, DIR being the shipped assets) against every car of DIR/Cars: each must read,
// build into what the game relies on, fit every car and lead from the start to the spot. Prints
// each level's difficulty measures and one line per problem; with --maps, writes a top-down PNG
// of each level into that folder. With --planner, the autopilot's planner must also find a way for
// every car (turning circle and reverse moves counted), and the maps draw its path for the widest
// car. Exit status 2 when a template or car does not read, 1 when a
// level has a problem, 0 when all are clean.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "autopilot/Autopilot.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "tools/levelcheck/LevelCheck.h"

namespace fs = std::filesystem;

namespace {

/// Starter, Arcade, Career, each by level number.
std::tuple<int, int, std::string> Order(const fs::path& p) {
  static const char* modes[] = {"Starter", "Arcade", "Career"};
  int mode = 3;
  for (int i = 0; i < 3; ++i)
    if (p.parent_path().filename() == modes[i]) mode = i;
  const std::string stem = p.stem().string();
  int n = stem.rfind("Level", 0) == 0 ? std::atoi(stem.c_str() + 5) : 0;
  return {mode, n, p.string()};
}

int Usage() {
  std::fprintf(stderr, "usage: levelcheck [--assets DIR] [--maps DIR] [--planner] [FILE.json ...]\n");
  return 2;
}

/// The autopilot's planner as the checker's way finder: the car's path from the start to the bay.
std::optional<std::vector<levelcheck::Point>> PlanWithAutopilot(const levelcheck::Report& report, const levelcheck::Car& car) {
  autopilot::CarShape shape;
  shape.width = car.width;
  shape.length = car.length;
  shape.wheelBase = car.wheelBase;
  shape.rearAxleBack = car.rearAxleBack;
  shape.maxSteer = car.maxSteerDegrees * 3.14159265f / 180.0f;
  shape.height = car.height + 0.3f;
  shape.colliderAhead = car.colliderAhead;
  const autopilot::Plan plan = autopilot::FindPathOrTighter(autopilot::ProblemFromTemplate(report.level, shape));
  if (!plan.found) return std::nullopt;
  std::vector<levelcheck::Point> way;
  for (const autopilot::Waypoint& w : plan.points) way.push_back({w.pose.x, w.pose.z});
  return way;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path assets = PARKING_ASSETS_DIR, maps;
  std::vector<fs::path> files;
  levelcheck::Options options;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--planner")) {
      options.planner = PlanWithAutopilot;
    } else if (!std::strcmp(argv[i], "--assets") || !std::strcmp(argv[i], "--maps")) {
      if (i + 1 >= argc) return Usage();
      (argv[i][2] == 'a' ? assets : maps) = argv[i + 1];
      ++i;
    } else if (argv[i][0] == '-') {
      return Usage();
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(assets / "Levels", ec))
      if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return Order(a) < Order(b); });
  }
  auto cars = levelcheck::LoadCars(assets / "Cars");
  if (!cars) {
    std::printf("%s\n", cars.error().c_str());
    return 2;
  }
  if (!maps.empty()) fs::create_directories(maps);

  engine::testing::HeadlessWorld hw;
  int unreadable = 0, bad = 0;
  for (const fs::path& file : files) {
    auto report = levelcheck::CheckLevel(file, *cars, hw.world(), options);
    if (!report) {
      std::printf("%s\n", report.error().c_str());
      ++unreadable;
      continue;
    }
    std::printf("%s %s\n", report->problems.empty() ? "ok  " : "FAIL", levelcheck::DescribeMeasures(*report).c_str());
    for (const std::string& p : report->problems) std::printf("     %s\n", p.c_str());
    if (!report->problems.empty()) ++bad;
    if (!maps.empty()) {
      auto [mode, n, _] = Order(file);
      static const char* modes[] = {"Starter", "Arcade", "Career", "Level"};
      fs::path png = maps / (mode < 3 ? std::string(modes[mode]) + std::to_string(n) + ".png" : file.stem().string() + ".png");
      if (auto written = levelcheck::WriteMap(*report, png); !written) std::printf("%s\n", written.error().c_str());
    }
  }
  std::printf("levelcheck: %zu level templates, %d unreadable, %d with problems\n", files.size(), unreadable, bad);
  if (unreadable) return 2;
  return bad == 0 && !files.empty() ? 0 : 1;
}
