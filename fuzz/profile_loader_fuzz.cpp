// Fuzzes the player profile's reader the same way: refuse with a reason, or round-trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "state/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  state::UserData record;
  engine::Status read = state::ReadProfileText(text, record);
  if (!read) {
    if (read.error().empty()) std::abort();
    return 0;
  }
  std::string written = state::WriteProfileText(record);
  state::UserData again;
  if (!state::ReadProfileText(written, again)) std::abort();
  if (state::WriteProfileText(again) != written) std::abort();
  return 0;
}
