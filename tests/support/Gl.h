#pragma once
// Tests that need a window or a GL context skip where none can be made, except where one is
// promised (PARKING_REQUIRE_GL=1, as CI sets): there, no context is a failure.
#include <cstdlib>
#include <string>

inline bool GlRequired() {
  const char* v = std::getenv("PARKING_REQUIRE_GL");
  return v && std::string(v) == "1";
}

/// Use in a test body: returns from it, failing or skipping as above.
#define SKIP_OR_FAIL_WITHOUT_GL(why)                   \
  do {                                                 \
    if (GlRequired()) FAIL() << "no GL/window: " << (why); \
    GTEST_SKIP() << "no GL/window: " << (why);         \
  } while (0)
