// Fuzzes the car-template reader and builder: any bytes are refused with a reason that names the
// file, or build into a car that stands in a headless world for a few steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/core/Json.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/cars/CarTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::Result<engine::Json> json = engine::ParseJson(text, "Car.json", engine::JsonLimits{size_t{1} << 20, 32});
  if (!json) {
    if (json.error().rfind("Car.json: ", 0) != 0) std::abort();
    return 0;
  }
  engine::Result<scenes::cars::CarTemplate> parsed = scenes::cars::ParseCarTemplate(*json, "Car.json");
  if (!parsed) {
    if (parsed.error().rfind("Car.json: ", 0) != 0) std::abort();
    return 0;
  }
  static std::unique_ptr<engine::testing::HeadlessWorld> hw = std::make_unique<engine::testing::HeadlessWorld>();
  engine::GameObject* car = scenes::cars::BuildCar(hw->world(), *parsed);
  if (!car) std::abort();  // a template that reads always builds
  hw->Step(3);
  hw->world().DestroyImmediate(car);
  return 0;
}
