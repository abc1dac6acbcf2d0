#include "state/SaveLoadManager.h"

#include <fmt/format.h>

#include "platform/engine/core/Application.h"
#include "platform/engine/core/Files.h"
#include "platform/engine/core/Log.h"
#include "state/SaveFile.h"

namespace state {
namespace {

const char* const kDefaultsLine = "<color=Green>Save File Is Set To Default Values, Saving New Default Contents </color>";

}  // namespace

std::filesystem::path SaveLoadManager::GetFilePath() {
  return engine::Application::persistentDataPath() / kSaveFileName;
}

std::filesystem::path SaveLoadManager::DiscardedFilePath(int age) {
  std::string name(kDiscardedSaveFileName);
  if (age > 0) name += "." + std::to_string(age);
  return engine::Application::persistentDataPath() / name;
}

std::string SaveLoadManager::JsonConvertor() { return WriteSaveText(SaveData::Instance.ClassObject()); }

std::string SaveLoadManager::GetHashedData(const std::string& gamedatacontents) {
  return DigestText(gamedatacontents, SaveData::Instance.Password);
}

engine::Status SaveLoadManager::RequireKey() {
  SaveData& record = SaveData::Instance;
  // The static record is made before the settings are read; take the key once they are.
  if (record.Password.empty()) record.Password = ConfiguredHashKey();
  if (!record.Password.empty()) return {};
  // Hashing without a key would call the player's good file "changed" and throw it away.
  std::string why = fmt::format("The saveHashKey setting is missing: {} is not read, checked or written",
                                GetFilePath().string());
  engine::Log::Error(why);
  return engine::Fail(why);
}

engine::Status SaveLoadManager::Save() {
  if (engine::Status key = RequireKey(); !key) return key;
  std::filesystem::path path = GetFilePath();
  engine::Log::Info("Saving Contents: <color=Green>Successful</color>" + path.string());
  SaveData::Instance.hashedSaveData = GetHashedData(JsonConvertor());
  engine::Status written = engine::Files::WriteAtomic(path, WriteSaveText(SaveData::Instance));
  if (!written) {
    engine::Log::Warningf("Saving Contents failed, {}: {} ({})",
                          engine::Files::Exists(path) ? "the previous file stays" : "there is no save file yet",
                          path.string(), written.error());
    return engine::Fail(fmt::format("{} was not written: {}", path.string(), written.error()));
  }
  return {};
}

engine::Status SaveLoadManager::Load() {
  if (engine::Status key = RequireKey(); !key) return key;
  std::filesystem::path path = GetFilePath();
  if (!engine::Files::Exists(path)) {
    engine::Log::Info("<color=Green>New Save Game File Created</color>" + path.string());
    return Save();
  }

  engine::Status read;
  if (engine::Result<std::string> text = engine::Files::ReadAll(path, kMaxSaveFileBytes))
    read = ReadSaveText(*text, SaveData::Instance);
  else
    read = engine::Fail(text.error());

  if (read) {
    // Without a hashedSaveData member the value in memory is compared: null at the first load.
    std::string digest = GetHashedData(JsonConvertor());
    const std::optional<std::string>& stored = SaveData::Instance.hashedSaveData;
    if (!digest.empty() && stored && *stored == digest) return {};
  } else {
    engine::Log::Warningf("Save file {} is not a usable save file ({}); it is kept as {}", path.string(), read.error(),
                          DiscardedFilePath().string());
  }

  engine::Log::Warning("<color=Red>Changes Detected</color>");
  engine::Log::Info("<color=Yellow>Creating New File</color>");
  std::string key = SaveData::Instance.Password;
  SaveData::Instance = SaveData();
  SaveData::Instance.Password = key;
  engine::Status kept = DiscardFile();
  engine::Status saved = StartNewGame();
  return kept ? saved : kept;
}

engine::Status SaveLoadManager::Reset() {
  if (engine::Status key = RequireKey(); !key) return key;
  if (!engine::Files::Exists(GetFilePath())) return {};
  // A reset that cannot keep the old file aside does nothing: the progress stays on disk and
  // in memory, and the caller hears why.
  if (engine::Status kept = DiscardFile(); !kept) return kept;
  std::string key = SaveData::Instance.Password;
  SaveData::Instance = SaveData();
  SaveData::Instance.Password = key;
  return StartNewGame();
}

engine::Status SaveLoadManager::DiscardFile() {
  // Kept rather than deleted, so neither a reset nor a refusal destroys a player's progress
  // unseen; the three newest are kept, so a second refusal does not destroy the first.
  std::error_code ec;
  std::filesystem::remove(DiscardedFilePath(kDiscardedSaveFilesKept - 1), ec);
  for (int age = kDiscardedSaveFilesKept - 2; age >= 0; --age)
    if (engine::Files::Exists(DiscardedFilePath(age))) (void)engine::Files::Move(DiscardedFilePath(age), DiscardedFilePath(age + 1));
  engine::Status moved = engine::Files::Move(GetFilePath(), DiscardedFilePath());
  // If it cannot be moved, the save that follows a failed check still replaces it atomically.
  if (!moved) engine::Log::Warningf("Cannot keep the old save file as {}: {}", DiscardedFilePath().string(), moved.error());
  return moved;
}

engine::Status SaveLoadManager::StartNewGame() {
  engine::Log::Info(kDefaultsLine + GetFilePath().string());
  return Save();
}

}  // namespace state
