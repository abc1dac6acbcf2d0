#pragma once
/// The save record: every bit of progress and every setting that outlives a scene.
///
/// There is exactly one live record, `SaveData::Instance`, for the whole run; every new world
/// (and the end of one) resets it to a new game, so runs and tests never share it. A load overwrites
/// it from the save file and a reset or a failed check replaces its contents by a new record.
/// Its address never changes, but everything read from it can be stale after
/// `SaveLoadManager::LoadGame()` or `ResetSavedGame()`:
///   - read fields through `SaveData::Instance` at the moment of use; never keep a value, a
///     pointer or a reference into `CarsData` across a load or a reset (the list is rebuilt);
///   - the record cannot be copied, so a private snapshot that silently goes stale does not
///     compile;
///   - read a car's entry with `CarEntry(i)`, which copies and is safe for any index;
///   - change coins with `AddCoins`, which never wraps around;
///   - save (`SaveLoadManager::SaveGame()`) right after every change, before anything can load.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace state {

/// One car of the garage: owned or not, what it has equipped and what it owns.
struct CarData {
  bool unlocked = false;
  int32_t rimNo = 0;    ///< equipped rim, counted from 1: rim n is rimsUnlocked[n - 1]
  int32_t paintNo = 0;  ///< equipped paint, counted from 0; 8 is the car's factory paint
  std::vector<bool> rimsUnlocked;
  std::vector<bool> PaintUnlocked;

  /// The empty entry: not owned, rim 0, paint 0, no lists.
  CarData() = default;
  /// The lists are copied: a load replaces the whole entry list, so nothing may share them.
  CarData(bool u, int32_t r, int32_t p, std::vector<bool> lr, std::vector<bool> lp);

  /// The entry of a car the record does not list yet: not owned, rim 1, factory paint.
  static CarData NewEntry();

  /// Whether rim `rimNo` (counted from 1) is owned; false for any number the list lacks.
  bool RimOwned(int32_t rim) const;
  /// Whether paint `paint` (counted from 0) is owned; false for any number the list lacks.
  bool PaintOwned(int32_t paint) const;

  friend bool operator==(const CarData&, const CarData&) = default;
};

class SaveData {
 public:
  /// The live record (see the top of this file before keeping anything from it).
  static SaveData Instance;

  /// The key mixed into the digest: the `saveHashKey` setting of the world that made the
  /// record. Never written to the file, never logged.
  std::string Password;
  int32_t UserCoins = 0;
  int32_t LevelUnlockedOpen = 0;
  int32_t LevelUnlockedClose = 0;
  bool PrivacyPolicy = false;
  int32_t CurrentLevelOpen = 0;
  int32_t CurrentLevelClose = 0;
  int32_t CurrentLevel = 0;  ///< zero-based level within CurrentMode
  int32_t CurrentMode = 0;   ///< 0 starter, 1 arcade, 2 career
  int32_t CurrentCar = 0;    ///< zero-based index into the garage's car list and CarsData
  int32_t ArcadeModeLevelUnlocked = 0;
  int32_t StarterModeLevelUnlocked = 0;
  int32_t CarrerModeLevelUnlocked = 0;
  int32_t currentControlType = 0;  ///< 0 steering wheel, anything else buttons
  int32_t sound = 1;
  int32_t music = 1;
  int32_t vibration = 1;
  std::vector<CarData> CarsData;  ///< entry i belongs to car i; may be shorter than the car list
  std::optional<std::string> hashedSaveData;  ///< digest of the last save; null in a new record

  /// A new game.
  SaveData();
  /// A new game with the six members the digest covers set, in this order.
  SaveData(int32_t coins, int32_t levelsO, int32_t levelsC, bool Privacy, int32_t currentLevelO,
           int32_t currentLevelC);

  SaveData(const SaveData&) = delete;
  SaveData& operator=(const SaveData&) = delete;
  SaveData(SaveData&&) = default;
  SaveData& operator=(SaveData&&) = default;

  /// The hash projection: a new record holding only this record's six digest members.
  SaveData ClassObject() const;

  /// Adds `amount` coins (negative to spend), saturating at the 32-bit limits.
  void AddCoins(int64_t amount);

  /// A copy of car `index`'s entry, or `CarData::NewEntry()` when CarsData has no such entry
  /// (a short list, or an index edited out of range).
  CarData CarEntry(int64_t index) const;
};

}  // namespace state
