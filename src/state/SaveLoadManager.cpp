#include "state/SaveLoadManager.h"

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

std::filesystem::path SaveLoadManager::DiscardedFilePath() {
  return engine::Application::persistentDataPath() / kDiscardedSaveFileName;
}

std::string SaveLoadManager::JsonConvertor() { return WriteSaveText(SaveData::Instance.ClassObject()); }

std::string SaveLoadManager::GetHashedData(const std::string& gamedatacontents) {
  SaveData& record = SaveData::Instance;
  // The static record is made before the settings are read; take the key once they are.
  if (record.Password.empty()) record.Password = ConfiguredHashKey();
  if (record.Password.empty()) {
    static bool warned = false;
    if (!warned) engine::Log::Warning("The saveHashKey setting is missing: save files are hashed without a key");
    warned = true;
  }
  return DigestText(gamedatacontents, record.Password);
}

bool SaveLoadManager::SaveGame() {
  std::filesystem::path path = GetFilePath();
  engine::Log::Info("Saving Contents: <color=Green>Successful</color>" + path.string());
  SaveData::Instance.hashedSaveData = GetHashedData(JsonConvertor());
  engine::Files::WriteResult written = engine::Files::WriteAtomic(path, WriteSaveText(SaveData::Instance));
  if (!written) engine::Log::Warningf("Saving Contents failed, the previous file stays: {} ({})", path.string(), written.error);
  return written.ok;
}

void SaveLoadManager::LoadGame() {
  std::filesystem::path path = GetFilePath();
  if (!engine::Files::Exists(path)) {
    engine::Log::Info("<color=Green>New Save Game File Created</color>" + path.string());
    SaveGame();
    return;
  }

  ReadResult read;
  if (std::optional<std::string> text = engine::Files::ReadAll(path, kMaxSaveFileBytes))
    read = ReadSaveText(*text, SaveData::Instance);
  else
    read = {false, fmt::format("cannot be read or is larger than {} bytes", kMaxSaveFileBytes)};

  if (read) {
    // Without a hashedSaveData member the value in memory is compared: null at the first load.
    std::string digest = GetHashedData(JsonConvertor());
    const std::optional<std::string>& stored = SaveData::Instance.hashedSaveData;
    if (!digest.empty() && stored && *stored == digest) return;
  } else {
    engine::Log::Warningf("Save file {} is not a usable save file ({}); it is kept as {}", path.string(), read.error,
                          DiscardedFilePath().string());
  }

  engine::Log::Warning("<color=Red>Changes Detected</color>");
  engine::Log::Info("<color=Yellow>Creating New File</color>");
  SaveData::Instance = SaveData();
  DiscardFile();
  StartNewGame();
}

void SaveLoadManager::ResetSavedGame() {
  if (!engine::Files::Exists(GetFilePath())) return;
  DiscardFile();
  SaveData::Instance = SaveData();
  StartNewGame();
}

void SaveLoadManager::DiscardFile() {
  // Kept rather than deleted, so a reset never destroys a player's progress unseen. If it cannot
  // be moved, the save that follows still replaces it atomically.
  if (!engine::Files::Move(GetFilePath(), DiscardedFilePath()))
    engine::Log::Warningf("Cannot keep the old save file as {}", DiscardedFilePath().string());
}

void SaveLoadManager::StartNewGame() {
  engine::Log::Info(kDefaultsLine + GetFilePath().string());
  SaveGame();
}

}  // namespace state
