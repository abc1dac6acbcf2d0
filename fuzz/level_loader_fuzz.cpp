// Fuzzes the level template reader: any bytes must either be refused with a message naming the
// file, or read into a template that builds into a level with its start, end and parking spot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "levelplay/LevelPlay.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/levels/LevelTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto json = nlohmann::ordered_json::parse(text, nullptr, false);
  if (json.is_discarded()) return 0;
  auto level = scenes::levels::ParseLevelTemplate(json, "fuzz.json");
  if (!level) {
    if (level.error().rfind("fuzz.json: ", 0) != 0) std::abort();  // a refusal names the file
    return 0;
  }
  // Building is what the game does next; one world for the whole run keeps it quick.
  static auto* hw = new engine::testing::HeadlessWorld();
  engine::GameObject* built = scenes::levels::BuildLevel(hw->world(), *level);
  auto* d = built ? built->GetComponent<levelplay::LevelData>() : nullptr;
  if (!d || !d->startPoint || !d->endPoint || d->endPoint->transform().childCount() != 4)
    std::abort();  // the bay, the parked effect, the sign and the marker
  if (d->objects.size() != level->animated.size()) std::abort();
  engine::DestroyImmediate(built);
  return 0;
}
