#pragma once
/// The save file's text: one deterministic pretty-printer for the file and for the hashed
/// projection, the strict overwriting reader, and the digest. SaveLoadManager puts these
/// together with the file; tools and tests use them directly. Layout: docs/save-file.md.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/core/Result.h"
#include "state/SaveData.h"

namespace state {

/// The file name inside the data directory.
inline constexpr std::string_view kSaveFileName = "SaveFile.json";
/// Where a file that a load or a reset throws away is kept: the newest under this name, the two
/// before it with ".1" and ".2" appended; an older one is deleted.
inline constexpr std::string_view kDiscardedSaveFileName = "SaveFile.json.discarded";
inline constexpr int kDiscardedSaveFilesKept = 3;
/// A save file is a few hundred bytes a car; anything larger is not ours.
inline constexpr size_t kMaxSaveFileBytes = 1u << 20;

/// The pretty-printed JSON of `record`: members in declaration order, one a line, four-space
/// indents, no Password, a null digest as "". The same record always gives the same bytes.
std::string WriteSaveText(const SaveData& record);

/// Overwrites `record` from save-file text: members present replace its values (each CarsData
/// element becomes a fresh CarData first), missing members keep theirs, unknown members are
/// ignored. A text that is not one JSON object, nests too deep, holds a member of the wrong
/// type or a number outside 32 bits is refused whole and leaves `record` untouched; the message
/// names the JSON path and what was expected.
engine::Status ReadSaveText(std::string_view text, SaveData& record);

/// SHA-256 of `text` followed by `key`, each byte as uppercase hex without a leading zero
/// (0x0A is "A", 0x00 is "0"): 32 to 64 characters.
std::string DigestText(std::string_view text, std::string_view key);

/// The digest that a save of `record` stamps into it: DigestText of its projection's text.
std::string ProjectionDigest(const SaveData& record, std::string_view key);

/// The `saveHashKey` setting of the current world; empty when there is no world or no setting
/// (the save file is then never read or written: SaveLoadManager refuses).
std::string ConfiguredHashKey();

}  // namespace state
