/*
 * Guards the JSON parser with a cheap scan of the raw text, then parses, and offers the range
 * check and non-throwing dump that go with it. The scan only counts brackets outside strings;
 * whether they match is left to the parser, whose exceptions become the message in the error
 * argument.
 */
#include "state/JsonText.h"

#include <cstdint>
#include <limits>

namespace state::detail {

std::optional<Json> ParseBounded(std::string_view text, int maxDepth, std::string& error) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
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
      // With maxDepth 2, "[[1]]" passes, while the third bracket of "[[[1]]]" is refused before
      // the parser runs.
      if (++depth > maxDepth) {
        error = "nested deeper than " + std::to_string(maxDepth) + " levels";
        return std::nullopt;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    error = std::string("not valid JSON: ") + e.what();
    return std::nullopt;
  }
}

bool IsInt32(const Json& value) {
  // Unsigned values go first because is_number_integer also accepts them, and one above the int64
  // range would turn negative in the signed read below.
  if (value.is_number_unsigned()) return value.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()};
  if (value.is_number_integer()) {
    int64_t v = value.get<int64_t>();
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
  }
  return false;
}

std::string Dump(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace state::detail
