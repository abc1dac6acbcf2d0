// Choosing the device: no output means the null device and one warning. OpenAL reads its
// configuration once per process, so the wave-writer test lives in its own program.
#include <gtest/gtest.h>


#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/engine/audio/AudioDevice.h"
#include "platform/engine/audio/SoundDecoder.h"
#include "platform/engine/audio_clips.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace engine {
namespace {

TEST(AudioDeviceChoice, FallsBackToTheNullDeviceWithOneWarning) {
  setenv("ALSOFT_DRIVERS", "no-such-output", 1);
  testing::LogCapture log;
  auto device = CreateAudioDevice();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->name(), "null");
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("null audio device", LogLevel::Warning));
}

}  // namespace
}  // namespace engine
