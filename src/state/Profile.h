#pragma once
/// The player profile: a small record kept as compact JSON in "Player.txt" in the data
/// directory. Nothing else in the game reads it; its Load and Save can be bound to buttons.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/Component.h"
#include "platform/engine/core/Object.h"
#include "state/SaveFile.h"

namespace state {

class UserData {
 public:
  /// The last record constructed, or null once that record is gone.
  static UserData* instance;

  std::string name;
  int32_t Sound = 0;
  std::optional<std::vector<int32_t>> Levels;  ///< null in a new record; written as []
  int32_t CurrentLevel = 0;

  UserData();
  ~UserData();
  // Each construction takes over `instance`; copies would make that hard to follow.
  UserData(const UserData&) = delete;
  UserData& operator=(const UserData&) = delete;
};

/// The compact JSON of a profile: {"name":...,"Sound":...,"Levels":[...],"CurrentLevel":...}.
std::string WriteProfileText(const UserData& record);
/// Overwrites `record` from profile text: members present replace, missing ones keep their
/// values, unknown ones are ignored. A text that is not one JSON object, nests too deep or holds
/// a member of the wrong type is refused whole and leaves `record` untouched.
engine::Status ReadProfileText(std::string_view text, UserData& record);

class DataManager : public engine::Component {
 public:
  static engine::Ref<DataManager> instance;

  std::unique_ptr<UserData> data = std::make_unique<UserData>();  ///< the loaded profile
  std::string file = "Player.txt";

  DataManager();

  /// A new profile in `data`, overwritten from the file when there is one. A file that cannot
  /// be read or is not a profile leaves the new profile's defaults, with a warning.
  void Load();
  /// Writes `data` to the file atomically; a failure is a warning and the old file stays.
  void Save();

  /// The whole text of the file, or "" when there is none. Throws std::runtime_error when the
  /// file exists but cannot be read.
  std::string ReadToFile(const std::string& filename) const;
  /// Replaces the file's content with `json`. Throws std::runtime_error when writing fails.
  void WriteToFile(const std::string& filename, const std::string& json) const;
  /// The data directory, "/" and the file name, joined as plain text.
  std::string GetFilePath(const std::string& filename) const;

  /// Publishes this manager in `instance` on its first frame unless another one is there.
  void Start() override;
};

}  // namespace state
