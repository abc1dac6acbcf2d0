#include "platform/engine/core/Settings.h"

#include "platform/engine/core/Files.h"
#include "platform/engine/core/Log.h"
#include "platform/engine/core/World.h"

namespace engine {

Settings::Settings() {
  // Built-in defaults; the shipped assets/settings.json and the player's own file override them.
  values_ = {
      {"windowWidth", 1280},
      {"windowHeight", 720},
      {"prefsWriteInterval", 0.5},
  };
}

void Settings::LoadFile(const std::filesystem::path& file) {
  auto text = Files::ReadAll(file, 1u << 20);
  if (!text) return;
  try {
    auto doc = nlohmann::json::parse(*text);
    if (!doc.is_object()) throw std::runtime_error("not a JSON object");
    for (auto& [k, v] : doc.items()) values_[k] = v;
  } catch (const std::exception& e) {
    Log::Warningf("Settings file {} is not valid ({}); keeping the defaults", file.string(), e.what());
  }
}

void Settings::Set(std::string_view key, nlohmann::json value) { values_[std::string(key)] = std::move(value); }

bool Settings::Has(std::string_view key) const { return values_.contains(key); }

const nlohmann::json& Settings::Get(std::string_view key) const {
  static const nlohmann::json null;
  auto it = values_.find(key);
  return it == values_.end() ? null : *it;
}

std::string Settings::GetString(std::string_view key, const std::string& fallback) const {
  const auto& v = Get(key);
  return v.is_string() ? v.get<std::string>() : fallback;
}

int Settings::GetInt(std::string_view key, int fallback) const {
  const auto& v = Get(key);
  return v.is_number_integer() ? v.get<int>() : fallback;
}

double Settings::GetNumber(std::string_view key, double fallback) const {
  const auto& v = Get(key);
  return v.is_number() ? v.get<double>() : fallback;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
  const auto& v = Get(key);
  return v.is_boolean() ? v.get<bool>() : fallback;
}

Settings& Settings::Current() { return World::Current().settings(); }

}  // namespace engine
