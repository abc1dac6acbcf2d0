// Fuzzes the input-recording reader: any bytes are refused with a reason that names the file
// and line, or give a replay whose frames' times never go back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/core/Log.h"
#include "platform/engine/input/InputRecording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto replay = engine::InputReplay::Parse(text, "run.jsonl", &error);
  if (!replay) {
    if (error.rfind("run.jsonl:", 0) != 0) std::abort();
    return 0;
  }
  double last = -1e300;
  for (const auto& frame : replay->frames()) {
    if (!(frame.time >= last)) std::abort();
    last = frame.time;
  }
  return 0;
}
