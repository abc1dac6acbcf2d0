/*
 * Keeps settings as a map from key to typed value and layers JSON files over the built-in
 * defaults. The shipped file is merged into a copy that replaces the map only when every check
 * passes, while the override is applied member by member and skips what does not fit. Both go
 * through FromJson and SameKind, so a value's kind is fixed by the layer below it. The getters
 * convert as little as possible and return the fallback on a missing key or another kind.
 */
#include "platform/engine/core/Settings.h"

#include <cmath>
#include <limits>

#include "platform/engine/core/Files.h"
#include "platform/engine/core/Json.h"
#include "platform/engine/core/Log.h"
#include "platform/engine/core/World.h"

namespace engine {
namespace {

// A flat file of a few dozen members; anything much larger or deeper is not ours.
constexpr JsonLimits kLimits{size_t{1} << 20, 16};

// Members the shipped file must have: the save file cannot be checked without its key.
constexpr std::string_view kRequiredStrings[] = {"saveHashKey"};

// The order of the tests matters: is_number() is also true for integers, so they must be taken
// first. null, arrays and objects end up as Other.
Settings::Value FromJson(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  // An unsigned number above the int64_t range falls through to double: 9223372036854775808 is
  // stored as about 9.22e18 instead of wrapping to a negative value.
  if (v.is_number_integer() && (v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max()) : true))
    return v.get<int64_t>();
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return v.get<std::string>();
  return Settings::Other{DumpJson(v)};
}

// The cases follow the order of the alternatives in Settings::Value; reordering the variant means
// changing them too.
const char* KindName(const Settings::Value& v) {
  switch (v.index()) {
    case 0: return "true or false";
    case 1: return "a whole number";
    case 2: return "a number";
    case 3: return "a string";
    default: return "an array or object";
  }
}

// An override may replace a value by one of the same kind; a whole number also fits a number.
bool SameKind(const Settings::Value& shipped, const Settings::Value& given) {
  // Works in one direction only: prefsWriteInterval (0.5) accepts 1, but windowWidth (1280)
  // rejects 1280.5.
  if (shipped.index() == given.index()) return true;
  return std::holds_alternative<double>(shipped) && std::holds_alternative<int64_t>(given);
}

bool IsEmptyString(const Settings::Value& v) {
  const auto* s = std::get_if<std::string>(&v);
  return s && s->empty();
}

}  // namespace

Settings::Settings() {
  // Built-in defaults; the shipped assets/settings.json and the player's own file override them.
  values_ = {
      {"windowWidth", int64_t{1280}},
      {"windowHeight", int64_t{720}},
      {"prefsWriteInterval", 0.5},
  };
}

Status Settings::LoadShipped(const std::filesystem::path& file) {
  Result<Json> doc = ReadJsonFile(file, kLimits);
  if (!doc) return Fail(doc.error());
  if (!doc->is_object()) return Fail(file.string() + ": expected one JSON object");
  // Work on a copy, so that a failure at a later member leaves values_ as it was.
  std::map<std::string, Value, std::less<>> merged = values_;
  for (const auto& [key, json] : doc->items()) {
    Value v = FromJson(json);
    auto it = merged.find(key);
    if (it != merged.end() && !SameKind(it->second, v))
      return Fail(fmt::format("{}: /{}: expected {}", file.string(), key, KindName(it->second)));
    // A key without a default is accepted with whatever kind the file gives it.
    merged[key] = std::move(v);
  }
  // Checked on the merged result, after all members have been read.
  for (std::string_view key : kRequiredStrings) {
    auto it = merged.find(key);
    if (it == merged.end() || !std::holds_alternative<std::string>(it->second))
      return Fail(fmt::format("{}: /{}: expected a string, {}", file.string(), key,
                              it == merged.end() ? "the member is missing" : std::string("got ") + KindName(it->second)));
    if (IsEmptyString(it->second)) return Fail(fmt::format("{}: /{}: expected a string that is not empty", file.string(), key));
  }
  values_ = std::move(merged);
  return {};
}

void Settings::LoadOverride(const std::filesystem::path& file) {
  std::error_code ec;
  // With the error_code overload a failed lookup does not throw; it counts as a missing file.
  if (!std::filesystem::exists(file, ec)) return;
  Result<Json> doc = ReadJsonFile(file, kLimits);
  if (doc && !doc->is_object()) doc = Fail(file.string() + ": expected one JSON object");
  if (!doc) {
    Log::Warningf("Settings file {}; keeping the shipped settings", doc.error());
    return;
  }
  for (const auto& [key, json] : doc->items()) {
    Value v = FromJson(json);
    auto it = values_.find(key);
    if (it != values_.end() && !SameKind(it->second, v)) {
      Log::Warningf("Settings file {}: /{}: expected {}; keeping the shipped value", file.string(), key,
                    KindName(it->second));
      continue;
    }
    if (key == "saveHashKey" && IsEmptyString(v)) {
      Log::Warningf("Settings file {}: /saveHashKey is empty; keeping the shipped value", file.string());
      continue;
    }
    // A key the earlier layers do not have is added, not rejected.
    values_[key] = std::move(v);
  }
}

// Unlike the loaders, this replaces a value without comparing kinds.
void Settings::SetValue(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end())
    values_.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
}

// The pointer leads into the map and is good until that entry is erased or the map is replaced, as
// LoadShipped does.
const Settings::Value* Settings::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

bool Settings::Has(std::string_view key) const { return Find(key) != nullptr; }
bool Settings::IsString(std::string_view key) const {
  const Value* v = Find(key);
  return v && std::holds_alternative<std::string>(*v);
}
bool Settings::IsNumber(std::string_view key) const {
  const Value* v = Find(key);
  return v && (std::holds_alternative<double>(*v) || std::holds_alternative<int64_t>(*v));
}
bool Settings::IsInteger(std::string_view key) const {
  const Value* v = Find(key);
  return v && std::holds_alternative<int64_t>(*v);
}
bool Settings::IsBool(std::string_view key) const {
  const Value* v = Find(key);
  return v && std::holds_alternative<bool>(*v);
}

std::string Settings::GetString(std::string_view key, const std::string& fallback) const {
  const Value* v = Find(key);
  const auto* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : fallback;
}

// Doubles are not rounded, and a whole number outside int gives the fallback instead of a cut-off
// value: 3000000000 returns `fallback` where int has 32 bits.
int Settings::GetInt(std::string_view key, int fallback) const {
  const Value* v = Find(key);
  const auto* i = v ? std::get_if<int64_t>(v) : nullptr;
  if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max()) return fallback;
  return static_cast<int>(*i);
}

double Settings::GetNumber(std::string_view key, double fallback) const {
  const Value* v = Find(key);
  if (!v) return fallback;
  if (const auto* d = std::get_if<double>(v)) return *d;
  // Whole numbers are widened, so a file may say 1 where 1.0 is meant.
  if (const auto* i = std::get_if<int64_t>(v)) return static_cast<double>(*i);
  return fallback;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
  const Value* v = Find(key);
  const auto* b = v ? std::get_if<bool>(v) : nullptr;
  return b ? *b : fallback;
}

Settings& Settings::Current() { return World::Current().settings(); }

}  // namespace engine
