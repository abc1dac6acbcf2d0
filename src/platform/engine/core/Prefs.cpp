/*
 * Holds typed preferences in a map and mirrors them to a JSON file. Open fills the map; Set and
 * the delete methods change it in memory and raise dirty_; Flush writes the whole map and lowers
 * dirty_ only on success. MaybeFlush puts a time limit in front of Flush. PlayerPrefs forwards
 * each call to the store of the current world.
 */
#include "platform/engine/core/Prefs.h"

#include "platform/engine/core/Files.h"
#include "platform/engine/core/Json.h"
#include "platform/engine/core/Log.h"
#include "platform/engine/core/World.h"

namespace engine {

// File layout: {"version": 1, "ints": {...}, "floats": {...}, "strings": {...}}.
void PrefStore::Open(std::filesystem::path file) {
  file_ = std::move(file);
  values_.clear();
  // Stays false when the file turns out unreadable, so that file is not overwritten until a
  // preference changes.
  dirty_ = false;
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  Result<Json> doc = ReadJsonFile(file_, JsonLimits{4u << 20, 8});
  if (doc && !doc->is_object()) doc = Fail(file_.string() + ": expected one JSON object");
  // Entries are gathered here and moved into values_ only after all three sections were read, so a
  // bad section cannot leave a half-loaded store.
  std::map<std::string, Value, std::less<>> loaded;
  auto section = [&](const char* name, auto&& take) -> Status {
    // A section that is absent counts as empty, not as an error.
    if (!doc->contains(name)) return {};
    const Json& obj = doc->at(name);
    if (!obj.is_object()) return Fail(file_.string() + ": /" + name + ": expected an object");
    for (const auto& [k, v] : obj.items()) take(k, v);
    return {};
  };
  Status read = doc ? Status() : Status(Fail(doc.error()));
  if (read) read = section("ints", [&](const std::string& k, const Json& v) {
    // An entry of the wrong type is skipped without failing the section. If a key appears in two
    // sections, the later one wins.
    if (IsInt32(v)) loaded[k] = v.get<int>();
  });
  if (read) read = section("floats", [&](const std::string& k, const Json& v) {
    if (v.is_number()) loaded[k] = v.get<float>();
  });
  if (read) read = section("strings", [&](const std::string& k, const Json& v) {
    if (v.is_string()) loaded[k] = v.get<std::string>();
  });
  if (!read) {
    Log::Warningf("Preferences unreadable ({}); using defaults", read.error());
    return;
  }
  values_ = std::move(loaded);
}

void PrefStore::Flush() {
  if (!dirty_ || file_.empty()) return;
  // Separate sections keep the type of each number: a float 2 and an int 2 could not be told apart
  // by their JSON value alone.
  Json doc = {{"version", 1}, {"ints", Json::object()}, {"floats", Json::object()}, {"strings", Json::object()}};
  for (const auto& [k, v] : values_) {
    if (auto* i = std::get_if<int>(&v)) doc["ints"][k] = *i;
    if (auto* f = std::get_if<float>(&v)) doc["floats"][k] = *f;
    if (auto* s = std::get_if<std::string>(&v)) doc["strings"][k] = *s;
  }
  Status result = Files::WriteAtomic(file_, DumpJson(doc, 2) + "\n");
  // Counts attempts, including those that fail.
  ++writes_;
  if (!result) {
    // Stay dirty so a later flush (or the one at exit) tries again; say it once per outage.
    if (!writeFailing_) Log::Warningf("Cannot save preferences to {}: {}", file_.string(), result.error());
    writeFailing_ = true;
    return;
  }
  writeFailing_ = false;
  dirty_ = false;
}

void PrefStore::MaybeFlush(double realtime, double minInterval) {
  if (!dirty_ || realtime - lastWrite_ < minInterval) return;
  // Set before the write, so a failing disk is also tried only once per interval. After a write at
  // 10.0 s, a change at 10.2 s waits until 10.5 s. The initial -1e9 lets the first change through
  // at once.
  lastWrite_ = realtime;
  Flush();
}

template <class T>
T PrefStore::Get(std::string_view key, T fallback, const char* typeName) {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // The stored type must match exactly, with no conversion: after SetInt of 3, GetFloat returns
  // the fallback and logs a warning on each read.
  if (auto* v = std::get_if<T>(&it->second)) return *v;
  ++mismatches_;
  Log::Warningf("Preference \"{}\" is not a {}; read as {} it gives the default", key, typeName, typeName);
  return fallback;
}

int PrefStore::GetInt(std::string_view key, int fallback) { return Get<int>(key, fallback, "int"); }
float PrefStore::GetFloat(std::string_view key, float fallback) { return Get<float>(key, fallback, "float"); }
std::string PrefStore::GetString(std::string_view key, const std::string& fallback) {
  return Get<std::string>(key, fallback, "string");
}

void PrefStore::Set(std::string_view key, Value value) {
  auto it = values_.find(key);
  // Variants are equal only when both type and value match, so setting float 1 over int 1 does
  // change the entry and its type.
  if (it != values_.end() && it->second == value) return;  // unchanged: nothing to write
  if (it == values_.end())
    values_.emplace(std::string(key), std::move(value));
  else
    it->second = std::move(value);
  dirty_ = true;
}

void PrefStore::SetInt(std::string_view key, int value) { Set(key, value); }
void PrefStore::SetFloat(std::string_view key, float value) { Set(key, value); }
void PrefStore::SetString(std::string_view key, std::string value) { Set(key, std::move(value)); }
bool PrefStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void PrefStore::DeleteAll() {
  // Clearing an empty store leaves dirty_ alone and so causes no write.
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

int PlayerPrefs::GetInt(std::string_view key, int fallback) { return World::Current().prefs().GetInt(key, fallback); }
float PlayerPrefs::GetFloat(std::string_view key, float fallback) {
  return World::Current().prefs().GetFloat(key, fallback);
}
std::string PlayerPrefs::GetString(std::string_view key, const std::string& fallback) {
  return World::Current().prefs().GetString(key, fallback);
}
void PlayerPrefs::SetInt(std::string_view key, int value) { World::Current().prefs().SetInt(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { World::Current().prefs().SetFloat(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string value) {
  World::Current().prefs().SetString(key, std::move(value));
}
bool PlayerPrefs::HasKey(std::string_view key) { return World::Current().prefs().HasKey(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { World::Current().prefs().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { World::Current().prefs().DeleteAll(); }
// Writes at once, without the interval that MaybeFlush applies.
void PlayerPrefs::Save() { World::Current().prefs().Flush(); }

}  // namespace engine
