// Fuzzes the save file's reader: any bytes must either be refused with a reason or read into
// a record that writes back to a text which reads to the same record (and the same bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "state/SaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  state::SaveData record;
  engine::Status read = state::ReadSaveText(text, record);
  if (!read) {
    if (read.error().empty()) std::abort();  // a refusal always says why
    return 0;
  }
  std::string written = state::WriteSaveText(record);
  state::SaveData again;
  if (!state::ReadSaveText(written, again)) std::abort();
  if (state::WriteSaveText(again) != written) std::abort();
  std::string digest = state::ProjectionDigest(record, "fuzzkey1");
  if (digest.size() < 32 || digest.size() > 64) std::abort();
  return 0;
}
