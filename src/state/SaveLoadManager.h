#pragma once
/// Writes the save record to "SaveFile.json" in the data directory with its digest, reads it
/// back, and starts a new game when the file was tampered with or cannot be used.
#include <filesystem>
#include <string>

#include "state/SaveData.h"

namespace state {

class SaveLoadManager {
 public:
  SaveLoadManager() = delete;

  /// Overwrites SaveData::Instance from the save file and checks its digest. No file: writes
  /// the record in memory. A digest that does not hold, or a file that cannot be read or is
  /// not a save file: a new game, written at once (the old file is kept as
  /// "SaveFile.json.discarded").
  static void LoadGame();
  /// Stamps the digest into SaveData::Instance and replaces the file atomically. Game code
  /// ignores the result (a failure is logged as a warning; the old file stays whole); tools
  /// use it for their exit status.
  static bool SaveGame();
  /// With a save file: keeps it as "SaveFile.json.discarded", starts a new game and saves it.
  /// Without one: does nothing.
  static void ResetSavedGame();

  /// Where SaveLoadManager keeps the file kept back from the last load or reset it threw away.
  static std::filesystem::path DiscardedFilePath();

 private:
  static std::filesystem::path GetFilePath();
  /// Text of the hash projection of SaveData::Instance.
  static std::string JsonConvertor();
  /// Digest of `gamedatacontents` followed by the hash key.
  static std::string GetHashedData(const std::string& gamedatacontents);
  /// Moves the current file aside before a new game replaces it.
  static void DiscardFile();
  /// Turns the live record into a new game and saves it (the end of a failed check and of a reset).
  static void StartNewGame();
};

/// Developer commands over the three file operations (the savedata tool runs them).
class SaveDataEditor {
 public:
  SaveDataEditor() = delete;
  static void LoadGameData() { SaveLoadManager::LoadGame(); }
  static bool SaveGameData() { return SaveLoadManager::SaveGame(); }
  static void DeleteGameData() { SaveLoadManager::ResetSavedGame(); }
};

}  // namespace state
