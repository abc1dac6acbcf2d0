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

/// What the garage needs of the shipped set: Car1 ... CarN with no number missing (the garage's
/// list stops at the first gap) and one count of rim sets for all (one row of rim buttons
/// serves every car). Paints (8 at most, id 8 is the factory paint) and prices (never negative)
/// are the loader's own checks.
bool CheckGarage(const std::vector<fs::path>& files) {
  bool ok = true;
  size_t rims = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string expected = "Car" + std::to_string(i + 1) + ".json";
    if (files[i].filename().string() != expected) {
      std::printf("FAIL garage: %s where %s belongs; the garage lists the cars up to the first gap\n",
                  files[i].filename().string().c_str(), expected.c_str());
      return false;
    }
    engine::Result<scenes::cars::CarTemplate> parsed = scenes::cars::ReadCarTemplate(files[i]);
    if (!parsed) continue;  // reported by Check
    if (i == 0) rims = parsed->rims.size();
    else if (parsed->rims.size() != rims) {
      std::printf("FAIL garage: %s has %zu rim sets, Car1 has %zu; the garage shows one row of rim buttons\n",
                  expected.c_str(), parsed->rims.size(), rims);
      ok = false;
    }
  }
  if (ok) std::printf("ok   garage: %zu cars, %zu rim sets each\n", files.size(), rims);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);
  const bool shipped = files.empty();
  if (files.empty()) {
    for (const auto& e : fs::directory_iterator(fs::path(PARKING_ASSETS_DIR) / "Cars"))
      if (e.path().extension() == ".json") files.push_back(e.path());
    // Numerically: Car10 comes after Car9.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
      const std::string x = a.stem().string(), y = b.stem().string();
      return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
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
  if (shipped) ok = CheckGarage(files) && ok;
  return ok ? 0 : 1;
}
