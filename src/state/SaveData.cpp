#include "state/SaveData.h"

#include <algorithm>
#include <limits>

#include "platform/engine/core/World.h"
#include "state/SaveFile.h"

namespace state {

SaveData SaveData::Instance;

namespace {
// Each world starts from a new game, so nothing one run (or test) did to the record is seen by
// the next; the game's start-up loads the save file into it as before.
[[maybe_unused]] const bool kResetWithEachWorld = engine::World::AddLifetimeHook([] { SaveData::Instance = SaveData(); });
}  // namespace

CarData::CarData(bool u, int32_t r, int32_t p, std::vector<bool> lr, std::vector<bool> lp)
    : unlocked(u), rimNo(r), paintNo(p), rimsUnlocked(std::move(lr)), PaintUnlocked(std::move(lp)) {}

CarData CarData::NewEntry() { return CarData(false, 1, 8, {}, {}); }

bool CarData::RimOwned(int32_t rim) const {
  return rim >= 1 && static_cast<size_t>(rim) <= rimsUnlocked.size() && rimsUnlocked[static_cast<size_t>(rim) - 1];
}

bool CarData::PaintOwned(int32_t paint) const {
  return paint >= 0 && static_cast<size_t>(paint) < PaintUnlocked.size() && PaintUnlocked[static_cast<size_t>(paint)];
}

// The static record is made before any world exists, so its key may be empty at first;
// SaveLoadManager fills it in from the settings before it hashes.
SaveData::SaveData() : Password(ConfiguredHashKey()) {}

SaveData::SaveData(int32_t coins, int32_t levelsO, int32_t levelsC, bool Privacy, int32_t currentLevelO,
                   int32_t currentLevelC)
    : SaveData() {
  UserCoins = coins;
  LevelUnlockedOpen = levelsO;
  LevelUnlockedClose = levelsC;
  PrivacyPolicy = Privacy;
  CurrentLevelOpen = currentLevelO;
  CurrentLevelClose = currentLevelC;
}

SaveData SaveData::ClassObject() const {
  return SaveData(UserCoins, LevelUnlockedOpen, LevelUnlockedClose, PrivacyPolicy, CurrentLevelOpen,
                  CurrentLevelClose);
}

void SaveData::AddCoins(int64_t amount) {
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  // No step larger than the whole 32-bit range is needed, and the clamp keeps the sum in 64 bits.
  int64_t sum = int64_t{UserCoins} + std::clamp(amount, lo - hi, hi - lo);
  UserCoins = static_cast<int32_t>(std::clamp(sum, lo, hi));
}

CarData SaveData::CarEntry(int64_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= CarsData.size()) return CarData::NewEntry();
  return CarsData[static_cast<size_t>(index)];
}

}  // namespace state
