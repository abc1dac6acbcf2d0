#pragma once
/// Configuration: built-in defaults, then the shipped assets/settings.json, then an optional
/// settings.json in the data directory; later files override earlier ones key by key.
///
/// The shipped file is an asset: when it cannot be used (missing, unreadable, not a JSON object,
/// too large or too deep, a required member missing or of the wrong type) LoadShipped fails and
/// the game stops before it touches a save file. The data-dir file is the player's: a member of
/// another type than the shipped value, or an empty saveHashKey, is warned about and ignored.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/core/Result.h"

namespace engine {

class Settings {
 public:
  /// A setting's value; arrays and objects are kept as their JSON text.
  struct Other {
    std::string json;
    friend bool operator==(const Other&, const Other&) = default;
  };
  using Value = std::variant<bool, int64_t, double, std::string, Other>;

  Settings();
  /// Overlays the shipped settings file. On failure nothing is taken from it and the error
  /// names the file and what is wrong.
  Status LoadShipped(const std::filesystem::path& file);
  /// Overlays the player's settings file; a missing file is fine, anything unusable is a warning.
  void LoadOverride(const std::filesystem::path& file);

  /// Sets a value (tests and tools); one overload per kind, so `true` stays a bool.
  void Set(std::string_view key, bool value) { SetValue(key, Value(value)); }
  void Set(std::string_view key, int value) { SetValue(key, Value(int64_t{value})); }
  void Set(std::string_view key, double value) { SetValue(key, Value(value)); }
  void Set(std::string_view key, const char* value) { SetValue(key, Value(std::string(value))); }
  void Set(std::string_view key, std::string value) { SetValue(key, Value(std::move(value))); }

  bool Has(std::string_view key) const;
  /// Whether the setting is there and holds that kind (an integer is also a number).
  bool IsString(std::string_view key) const;
  bool IsNumber(std::string_view key) const;
  bool IsInteger(std::string_view key) const;
  bool IsBool(std::string_view key) const;

  /// The value, or `fallback` when the setting is missing or of another kind.
  std::string GetString(std::string_view key, const std::string& fallback = "") const;
  int GetInt(std::string_view key, int fallback = 0) const;
  double GetNumber(std::string_view key, double fallback = 0.0) const;
  bool GetBool(std::string_view key, bool fallback = false) const;

  /// The current world's settings.
  static Settings& Current();

 private:
  void SetValue(std::string_view key, Value value);
  const Value* Find(std::string_view key) const;
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
