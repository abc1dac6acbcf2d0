/*
 * Moves the player profile between a UserData record and a JSON file. Loading starts from a fresh
 * record, reads the file text and lets ReadProfileText check every known member before it assigns
 * one; saving runs the other way through WriteProfileText. The file helpers report failure by
 * throwing, and Load and Save catch that and log a warning, so a caller of those two gets no error
 * back. UserData and DataManager each publish a static instance, but by different rules: the
 * newest record wins, whereas a manager keeps the place it took first.
 */
#include "state/Profile.h"

#include <stdexcept>

#include <fmt/format.h>

#include "platform/engine/core/Application.h"
#include "platform/engine/core/Files.h"
#include "platform/engine/core/Log.h"
#include "platform/engine/core/Json.h"

namespace state {
namespace {

using engine::Json;

constexpr int kMaxDepth = 8;
// 1 MiB, handed both to the file read and to the JSON parser, so the two work to the same limit.
constexpr size_t kMaxProfileBytes = 1u << 20;

}  // namespace

UserData* UserData::instance = nullptr;
engine::Ref<DataManager> DataManager::instance;

UserData::UserData() { instance = this; }

// When Load replaces the record, the new one is constructed before the old one is destroyed. The
// old one must then leave the pointer alone, or it would erase its successor.
UserData::~UserData() {
  if (instance == this) instance = nullptr;
}

std::string WriteProfileText(const UserData& record) {
  Json levels = Json::array();
  // A null list and an empty one give the same text, so a null list comes back from a round trip
  // as an empty one.
  if (record.Levels)
    for (int32_t level : *record.Levels) levels.push_back(level);
  Json out = Json::object();
  out["name"] = record.name;
  out["Sound"] = record.Sound;
  out["Levels"] = std::move(levels);
  out["CurrentLevel"] = record.CurrentLevel;
  return engine::DumpJson(out, -1);
}

engine::Status ReadProfileText(std::string_view text, UserData& record) {
  engine::Result<Json> doc = engine::ParseJson(text, "", engine::JsonLimits{kMaxProfileBytes, kMaxDepth});
  if (!doc) return engine::Fail(doc.error());
  if (!doc->is_object()) return engine::Fail("expected one JSON object");
  // These pointers lead into doc and stay null for a missing member. A member present with the
  // JSON value null is not missing, and the type checks below refuse it.
  const Json* name = doc->contains("name") ? &(*doc)["name"] : nullptr;
  const Json* sound = doc->contains("Sound") ? &(*doc)["Sound"] : nullptr;
  const Json* levels = doc->contains("Levels") ? &(*doc)["Levels"] : nullptr;
  const Json* current = doc->contains("CurrentLevel") ? &(*doc)["CurrentLevel"] : nullptr;

  if (name && !name->is_string()) return engine::Fail("/name: expected a string");
  if (sound && !engine::IsInt32(*sound)) return engine::Fail("/Sound: expected an integer within 32 bits");
  if (current && !engine::IsInt32(*current)) return engine::Fail("/CurrentLevel: expected an integer within 32 bits");
  if (levels && !levels->is_array()) return engine::Fail("/Levels: expected an array of integers");
  if (levels)
    for (size_t i = 0; i < levels->size(); ++i)
      if (!engine::IsInt32((*levels)[i])) return engine::Fail(fmt::format("/Levels/{}: expected an integer within 32 bits", i));

  // Nothing before this point touches the record; keep new checks above it, or refused text could
  // leave a half-changed profile.
  if (name) record.name = name->get<std::string>();
  if (sound) record.Sound = static_cast<int32_t>(sound->get<int64_t>());
  if (levels) {
    std::vector<int32_t> list;
    for (const Json& level : *levels) list.push_back(static_cast<int32_t>(level.get<int64_t>()));
    // Built aside and moved in, so the file's list replaces the old one and nothing is appended.
    record.Levels = std::move(list);
  }
  if (current) record.CurrentLevel = static_cast<int32_t>(current->get<int64_t>());
  return {};
}

DataManager::DataManager() {
  DefineOperation("Load", [this] { Load(); });
  DefineOperation("Save", [this] { Save(); });
}

void DataManager::Start() {
  if (!instance) instance = engine::Ref<DataManager>(this);
}

void DataManager::Load() {
  data = std::make_unique<UserData>();
  try {
    std::string text = ReadToFile(file);
    // A missing file and an empty one both end here, with the defaults and no warning.
    if (text.empty()) return;
    if (engine::Status read = ReadProfileText(text, *data); !read)
      engine::Log::Warningf("Profile {} is not a profile ({}); using the defaults", GetFilePath(file), read.error());
  } catch (const std::exception& e) {
    engine::Log::Warningf("Profile {} cannot be read ({}); using the defaults", GetFilePath(file), e.what());
  }
}

void DataManager::Save() {
  // The data member is public and may have been emptied; there is then nothing to write.
  if (!data) return;
  try {
    WriteToFile(file, WriteProfileText(*data));
  } catch (const std::exception& e) {
    std::string path = GetFilePath(file);
    engine::Log::Warningf("Profile {} was not saved, {} ({})", path,
                          engine::Files::Exists(path) ? "the previous file stays" : "there is no earlier one", e.what());
  }
}

std::string DataManager::ReadToFile(const std::string& filename) const {
  std::string path = GetFilePath(filename);
  // Tested first so that absence, a normal first run, gives an empty text while a failed read
  // throws.
  if (!engine::Files::Exists(path)) return {};
  engine::Result<std::string> text = engine::Files::ReadAll(path, kMaxProfileBytes);
  if (!text) throw std::runtime_error(text.error());
  return std::move(text).value();
}

void DataManager::WriteToFile(const std::string& filename, const std::string& json) const {
  engine::Status written = engine::Files::WriteAtomic(GetFilePath(filename), json);
  if (!written) throw std::runtime_error(written.error());
}

std::string DataManager::GetFilePath(const std::string& filename) const {
  return engine::Application::persistentDataPath().string() + "/" + filename;
}

}  // namespace state
