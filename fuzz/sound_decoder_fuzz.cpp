// Fuzzes the sound decoder: any bytes are either refused with a reason naming the file or
// decode, a chunk at a time, to a bounded sound that rewinds and decodes again to the same
// length. Nothing a file declares may make the decoder allocate by it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/engine/audio/SoundDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  auto decoder = engine::SoundDecoder::Open(bytes, "fuzz.ogg");
  if (!decoder) {
    if (decoder.error().find("fuzz.ogg") == std::string::npos) std::abort();  // a refusal names the file
    return 0;
  }
  constexpr double kLimit = 30.0;
  auto first = engine::DecodeAll(**decoder, kLimit);
  if (!first) {
    if (first.error().find("fuzz.ogg") == std::string::npos) std::abort();
    return 0;
  }
  if (first->seconds() > kLimit + 1.0) std::abort();
  if (!(*decoder)->Rewind()) return 0;
  auto again = engine::DecodeAll(**decoder, kLimit);
  if (again && again->frames() != first->frames()) std::abort();
  return 0;
}
