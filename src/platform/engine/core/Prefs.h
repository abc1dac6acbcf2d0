#pragma once
/// The preference store: typed int, float and string keys held in memory and kept in one JSON
/// file in the data directory. Changes are written at most every half second of real time and
/// when the world shuts down, so a value set every frame costs no disk write per frame.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class PrefStore {
 public:
  using Value = std::variant<int, float, std::string>;

  /// Reads the file; a missing file is an empty store, a corrupt one gives a warning and defaults.
  void Open(std::filesystem::path file);
  /// Writes now if anything changed.
  void Flush();
  /// Writes if something changed and the last write was at least `minInterval` seconds ago.
  void MaybeFlush(double realtime, double minInterval = 0.5);

  int GetInt(std::string_view key, int fallback = 0);
  float GetFloat(std::string_view key, float fallback = 0.0f);
  std::string GetString(std::string_view key, const std::string& fallback = "");
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  bool dirty() const { return dirty_; }
  int writes() const { return writes_; }
  /// Reads of a key with another type than it holds; each is also logged as a warning.
  int typeMismatches() const { return mismatches_; }

 private:
  void Set(std::string_view key, Value value);
  template <class T>
  T Get(std::string_view key, T fallback, const char* typeName);

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
  bool writeFailing_ = false;
  double lastWrite_ = -1e9;
  int writes_ = 0;
  int mismatches_ = 0;
};

/// Facade over the current world's preference store.
class PlayerPrefs {
 public:
  static int GetInt(std::string_view key, int fallback = 0);
  static float GetFloat(std::string_view key, float fallback = 0.0f);
  static std::string GetString(std::string_view key, const std::string& fallback = "");
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Save();
};

}  // namespace engine
