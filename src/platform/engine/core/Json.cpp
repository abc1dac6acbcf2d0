/*
 * Parses JSON under a size and a nesting limit and reports failures as results rather than
 * exceptions. ReadJsonFile loads the text and hands it to ParseJson, which checks size, then
 * depth, and only then runs the parser.
 */
#include "platform/engine/core/Json.h"

#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "platform/engine/core/Files.h"

namespace engine {

Result<Json> ParseJson(std::string_view text, std::string_view name, JsonLimits limits) {
  const std::string at = name.empty() ? std::string() : std::string(name) + ": ";
  if (text.size() > limits.maxBytes) return Fail(fmt::format("{}larger than {} bytes ({})", at, limits.maxBytes, text.size()));
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  // Brackets inside strings must not count, so the scan tracks quotes, and a backslash makes it
  // skip the next byte: \" does not end a string. Unbalanced brackets are left for the parser to
  // reject.
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 64, the 64th open level passes and the 65th fails.
      if (++depth > limits.maxDepth)
        return Fail(fmt::format("{}nested deeper than {} levels", at, limits.maxDepth));
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    // Parse again only to say where: the exception carries the byte offset.
    try {
      Json again = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
      return Fail(fmt::format("{}not valid JSON ({})", at, e.what()));
    }
    return Fail(at + "not valid JSON");
  }
  return doc;
}

Result<Json> ReadJsonFile(const std::filesystem::path& file, JsonLimits limits) {
  Result<std::string> text = Files::ReadAll(file, limits.maxBytes);
  if (!text) return Fail(text.error());
  return ParseJson(*text, file.string(), limits);
}

bool IsInt32(const Json& value) {
  // Unsigned values are tested first, because one above the int64_t range would change its value
  // when read as signed. 2147483647 passes, 2147483648 does not, and 3.0 is a float and fails.
  if (value.is_number_unsigned()) return value.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()};
  if (value.is_number_integer()) {
    int64_t v = value.get<int64_t>();
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
  }
  return false;
}

std::string DumpJson(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace engine
