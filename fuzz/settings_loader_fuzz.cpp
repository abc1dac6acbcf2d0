// Fuzzes the settings loader with whatever a settings.json may hold, as the shipped file and as
// the player's own: the shipped one is taken whole or refused with a reason naming the file,
// and neither ever leaves the game without a key once a good shipped file was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/core/Log.h"
#include "platform/engine/core/Settings.h"

namespace {

const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    char pattern[] = "/tmp/parking-fuzz-settings-XXXXXX";
    return std::filesystem::path(mkdtemp(pattern));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = Scratch() / "settings.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine::Settings shipped;
  engine::Status read = shipped.LoadShipped(file);
  if (!read && read.error().rfind(file.string() + ": ", 0) != 0) std::abort();  // a refusal names the file
  if (read && shipped.GetString("saveHashKey").empty()) std::abort();

  engine::Settings player;
  player.Set("saveHashKey", "fuzzkey1");
  player.Set("adsRewarded", true);
  player.LoadOverride(file);
  if (player.GetString("saveHashKey").empty() || !player.IsBool("adsRewarded")) std::abort();
  return 0;
}
