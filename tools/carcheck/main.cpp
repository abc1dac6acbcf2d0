// carcheck [FILE.json ...]: checks car templates (by default every assets/Cars/Car*.json): each
// must read without error, build into a car, and stand on flat ground on all four wheels,
// upright, after a second and a half. One line per car; exit status 1 when any car fails, 2 when
// the shipped settings cannot be used.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/physics/Physics.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/cars/CarTemplate.h"

namespace fs = std::filesystem;

namespace {

bool Check(const fs::path& file) {
  engine::Result<scenes::cars::CarTemplate> parsed = scenes::cars::ReadCarTemplate(file);
  if (!parsed) {
    std::printf("FAIL %s\n", parsed.error().c_str());
    return false;
  }
  const scenes::cars::CarTemplate& t = *parsed;

  engine::testing::HeadlessWorld hw;
  auto* ground = hw.world().CreateGameObject("Ground")->AddComponent<engine::BoxCollider>();
  ground->size = {100, 1, 100};
  ground->center = {0, -0.5f, 0};
  engine::GameObject* car = scenes::cars::BuildCar(hw.world(), t);
  hw.StepSeconds(1.5);
  auto* controller = car->GetComponent<vehicle::CarController>();
  const engine::Vector3 p = car->transform().position();
  const float tilt = glm::degrees(std::acos(std::clamp(car->transform().up().y, -1.0f, 1.0f)));
  std::string problem;
  if (controller->wheelsOnGround() != 4) problem = fmt::format("{} wheels on the ground, expected 4", controller->wheelsOnGround());
  else if (tilt > 3.0f) problem = fmt::format("tilted {:.1f} degrees at rest", tilt);
  else if (p.y < -0.3f || p.y > 0.5f) problem = fmt::format("rests at height {:.2f} m", p.y);
  else if (controller->speed() > 1.0f) problem = fmt::format("still moving at {:.1f} km/h", controller->speed());
  if (!problem.empty()) {
    std::printf("FAIL %s (%s): %s\n", file.string().c_str(), t.name.c_str(), problem.c_str());
    return false;
  }
  std::printf("ok   %s: %s, %.0f kg, %.1f x %.1f m, top %.0f km/h, lock %.0f deg\n", file.filename().string().c_str(),
              t.name.c_str(), t.settings.mass, t.colliderSize.x, t.colliderSize.z, t.settings.topSpeed,
              t.settings.maxSteerAngle);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);
  if (files.empty()) {
    for (const auto& e : fs::directory_iterator(fs::path(PARKING_ASSETS_DIR) / "Cars"))
      if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
  }
  if (files.empty()) {
    std::printf("FAIL no car templates found\n");
    return 1;
  }
  engine::Log::SetSink([](engine::LogLevel level, std::string_view text) {
    if (level != engine::LogLevel::Info) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  });
  {
    // Shipped settings the game cannot use stop every tool as they stop the game: one line, exit 2.
    engine::testing::HeadlessWorld hw;
    if (!hw.world().assetFailure().empty()) return 2;
  }
  bool ok = true;
  for (const fs::path& f : files) ok = Check(f) && ok;
  return ok ? 0 : 1;
}
