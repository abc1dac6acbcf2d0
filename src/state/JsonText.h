#pragma once
/// Internal: the bounded JSON reading that both of this folder's file loaders share.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace state::detail {

using Json = nlohmann::ordered_json;

/// Parses `text` as one JSON value. Refuses, with a message in `error`, text that is not JSON
/// or that nests arrays and objects deeper than `maxDepth` (checked before parsing, so a hostile
/// file costs one pass over its bytes).
std::optional<Json> ParseBounded(std::string_view text, int maxDepth, std::string& error);

/// A JSON integer that fits a 32-bit signed int.
bool IsInt32(const Json& value);

/// Text of `value` that never throws (bad UTF-8 in strings is replaced); indent -1 is compact.
std::string Dump(const Json& value, int indent);

}  // namespace state::detail
