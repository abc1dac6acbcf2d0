#pragma once
/// Configuration: built-in defaults, then the shipped assets/settings.json, then an optional
/// settings.json in the data directory; later files override earlier ones key by key.
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class Settings {
 public:
  Settings();
  /// Overlays the members of a JSON object file. A missing file is fine; a bad one is a warning.
  void LoadFile(const std::filesystem::path& file);
  void Set(std::string_view key, nlohmann::json value);

  bool Has(std::string_view key) const;
  std::string GetString(std::string_view key, const std::string& fallback = "") const;
  int GetInt(std::string_view key, int fallback = 0) const;
  double GetNumber(std::string_view key, double fallback = 0.0) const;
  bool GetBool(std::string_view key, bool fallback = false) const;
  const nlohmann::json& Get(std::string_view key) const;
  const nlohmann::json& all() const { return values_; }

  /// The current world's settings.
  static Settings& Current();

 private:
  nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace engine
