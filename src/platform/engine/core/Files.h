#pragma once
/// Whole-file access in the data directory. Every file the game writes goes through
/// WriteAtomic: a temporary file in the same folder, flushed to disk, renamed over the old one,
/// then the folder flushed, so a crash keeps either the old or the new file whole.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/core/Result.h"

namespace engine::Files {

bool Exists(const std::filesystem::path& file);
/// The whole file; an error names the file and says why (missing, a directory, no permission,
/// larger than maxBytes).
Result<std::string> ReadAll(const std::filesystem::path& file, size_t maxBytes = 64u << 20);
/// Replaces `file` atomically; on failure the old file (if any) is untouched and the error says
/// which step failed and why.
Status WriteAtomic(const std::filesystem::path& file, std::string_view bytes);
/// True when the file is gone afterwards (also when it never existed).
bool Delete(const std::filesystem::path& file);
/// Renames within one file system, replacing `to`.
Status Move(const std::filesystem::path& from, const std::filesystem::path& to);

/// Removes the temporary files that WriteAtomic calls of processes that no longer run left in
/// `dir` (a write killed before its rename). Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& dir);

/// Makes a write past the file-size limit (ulimit -f) fail with EFBIG instead of killing the
/// process with SIGXFSZ, so a save that cannot be written is a warning, not a crash. Process-wide:
/// the game and the tools call it once at start.
void IgnoreFileSizeSignal();

/// Where a write can be made to fail in tests.
enum class FaultPoint { OpenTemp, WriteTemp, SyncTemp, Rename };
/// The injector returns true to make the write fail at that point. Pass {} to remove it.
void SetFaultInjector(std::function<bool(FaultPoint, const std::filesystem::path&)> injector);

}  // namespace engine::Files
