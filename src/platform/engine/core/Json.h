#pragma once
/// The one JSON reader of the engine and the game: every loader (settings, resources and car
/// templates, preferences, the save file, the profile, input recordings) parses through it, so
/// each has a size and a nesting limit and its errors start with the file's name. Loaders include
/// this header in their .cpp; public headers do not, which keeps nlohmann out of Engine.h.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/core/Result.h"

namespace engine {

/// Members keep the order of the text (the save file and car templates are written in order).
using Json = nlohmann::ordered_json;

struct JsonLimits {
  size_t maxBytes = size_t{1} << 20;  ///< larger text is refused before it is parsed
  int maxDepth = 64;                  ///< arrays and objects nested deeper are refused
};

/// One JSON value from `text`. An error reads "<name>: <what is wrong>" (without the name when
/// it is empty). The nesting is checked
/// in one pass over the bytes before parsing, so hostile text never reaches a recursion.
Result<Json> ParseJson(std::string_view text, std::string_view name, JsonLimits limits = {});

/// One JSON value from a whole file; the error names the file (missing, unreadable, a directory,
/// too large, not JSON, too deep).
Result<Json> ReadJsonFile(const std::filesystem::path& file, JsonLimits limits = {});

/// A JSON integer that fits a 32-bit signed int.
bool IsInt32(const Json& value);

/// Text of `value` that never throws (bad UTF-8 in strings is replaced); indent -1 is compact.
std::string DumpJson(const Json& value, int indent = -1);

}  // namespace engine
