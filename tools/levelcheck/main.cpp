// levelcheck: reads every level template under assets/Levels, builds each level and checks what
// the game relies on (start, end, the parking spot's three children). Prints one line per
// problem and exits 1 when there was any.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "levelplay/LevelPlay.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/levels/LevelTemplate.h"

int main() {
  namespace fs = std::filesystem;
  engine::testing::HeadlessWorld hw;
  int levels = 0, bad = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(PARKING_ASSETS_DIR) / "Levels")) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    ++levels;
    const std::string file = e.path().string();
    std::ifstream in(e.path());
    auto json = nlohmann::ordered_json::parse(in, nullptr, false);
    if (json.is_discarded()) {
      std::printf("%s: not valid JSON\n", file.c_str());
      ++bad;
      continue;
    }
    auto level = scenes::levels::ParseLevelTemplate(json, file);
    if (!level) {
      std::printf("%s\n", level.error().c_str());
      ++bad;
      continue;
    }
    engine::GameObject* built = scenes::levels::BuildLevel(hw.world(), *level);
    auto* data = built ? built->GetComponent<levelplay::LevelData>() : nullptr;
    if (!data || !data->startPoint || !data->endPoint || data->endPoint->transform().childCount() != 3) {
      std::printf("%s: built without its start, end or parking spot\n", file.c_str());
      ++bad;
    }
    if (built) engine::DestroyImmediate(built);
  }
  std::printf("levelcheck: %d level templates, %d bad\n", levels, bad);
  return bad == 0 && levels > 0 ? 0 : 1;
}
