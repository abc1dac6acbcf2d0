#pragma once
/// Writes the save record to "SaveFile.json" in the data directory with its digest, reads it
/// back, and starts a new game when the file was tampered with or cannot be used.
///
/// Nothing here reads, checks or writes the file without a hash key: with no `saveHashKey`
/// (unusable shipped settings) every operation refuses and leaves the file as it is.
#include <filesystem>
#include <string>

#include "platform/engine/core/Result.h"
#include "state/SaveData.h"

namespace state {

class SaveLoadManager {
 public:
  SaveLoadManager() = delete;

  /// Overwrites SaveData::Instance from the save file and checks its digest. No file: writes
  /// the record in memory. A digest that does not hold, or a file that cannot be read or is
  /// not a save file: a new game, written at once (the old file is kept, see DiscardedFilePath).
  static void LoadGame() { (void)Load(); }
  /// Stamps the digest into SaveData::Instance and replaces the file atomically. A failure is
  /// logged as a warning; the old file, if any, stays whole.
  static void SaveGame() { (void)Save(); }
  /// With a save file: keeps it (see DiscardedFilePath), starts a new game and saves it.
  /// Without one: does nothing.
  static void ResetSavedGame() { (void)Reset(); }

  /// The three operations with their outcome, for tools and tests: an error says what was not
  /// done and why (no key, the file could not be kept aside, the write failed).
  static engine::Status Load();
  static engine::Status Save();
  static engine::Status Reset();

  /// Where the newest file that a load or a reset threw away is kept; the two before it have
  /// ".1" and ".2" appended.
  static std::filesystem::path DiscardedFilePath(int age = 0);

 private:
  static std::filesystem::path GetFilePath();
  /// Text of the hash projection of SaveData::Instance.
  static std::string JsonConvertor();
  /// Digest of `gamedatacontents` followed by the hash key.
  static std::string GetHashedData(const std::string& gamedatacontents);
  /// Fills in the record's key from the settings; an error when there is none.
  static engine::Status RequireKey();
  /// Moves the current file aside (shifting the older discarded files) before a new game
  /// replaces it.
  static engine::Status DiscardFile();
  /// Turns the live record into a new game and saves it (the end of a failed check and of a reset).
  static engine::Status StartNewGame();
};

/// Developer commands over the three file operations (the savedata tool runs them).
class SaveDataEditor {
 public:
  SaveDataEditor() = delete;
  static engine::Status LoadGameData() { return SaveLoadManager::Load(); }
  static engine::Status SaveGameData() { return SaveLoadManager::Save(); }
  static engine::Status DeleteGameData() { return SaveLoadManager::Reset(); }
};

}  // namespace state
