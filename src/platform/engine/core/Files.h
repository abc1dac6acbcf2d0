#pragma once
/// Whole-file access in the data directory. Every file the game writes goes through
/// WriteAtomic: a temporary file in the same folder, flushed to disk, renamed over the old one,
/// then the folder flushed, so a crash keeps either the old or the new file whole.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine::Files {

struct WriteResult {
  bool ok = true;
  std::string error;  // what went wrong, for a person: "No space left on device"
  explicit operator bool() const { return ok; }
};

bool Exists(const std::filesystem::path& file);
/// The whole file, or nullopt when it is missing, unreadable or larger than maxBytes.
std::optional<std::string> ReadAll(const std::filesystem::path& file, size_t maxBytes = 64u << 20);
WriteResult WriteAtomic(const std::filesystem::path& file, std::string_view bytes);
/// True when the file is gone afterwards (also when it never existed).
bool Delete(const std::filesystem::path& file);
/// Renames within one file system, replacing `to`.
bool Move(const std::filesystem::path& from, const std::filesystem::path& to);

/// Where a write can be made to fail in tests.
enum class FaultPoint { OpenTemp, WriteTemp, SyncTemp, Rename };
/// The injector returns true to make the write fail at that point. Pass {} to remove it.
void SetFaultInjector(std::function<bool(FaultPoint, const std::filesystem::path&)> injector);

}  // namespace engine::Files
