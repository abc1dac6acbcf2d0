// Choosing the device, and what the OpenAL device really outputs (OpenAL Soft's wave writer).
// OpenAL Soft reads its configuration once per process, so each test runs its body in a fresh
// copy of this program (gtest's "threadsafe" death-test style re-executes it) and the tests
// pass in any order, also all in one process.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/engine/audio/AudioDevice.h"
#include "platform/engine/audio_clips.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace engine {
namespace {

/// Runs `body` in a new process of this program; its failures fail the test.
template <class Body>
void InFreshProcess(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::fflush(stdout);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

void FallsBackToTheNullDevice() {
  setenv("ALSOFT_DRIVERS", "no-such-output", 1);
  testing::LogCapture log;
  auto device = CreateAudioDevice();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->name(), "null");
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("null audio device", LogLevel::Warning));
}

void WaveOutputRecordsWhatIsPlayed() {
  testing::TempDir dir;
  auto wav = dir.path() / "out.wav";
  auto conf = dir.path() / "alsoft.conf";
  {
    std::ofstream c(conf);
    c << "[general]\ndrivers=wave\n[wave]\nfile=" << wav.string() << "\n";
  }
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  unsetenv("ALSOFT_DRIVERS");
  ASSERT_TRUE(testing::WriteTone(dir.path() / "tone.wav", 0.2, 440, 22050, 1, 0.8));
  {
    auto device = CreateAudioDevice();
    ASSERT_EQ(device->name(), "openal");
    auto clip = device->LoadClip(dir.path() / "tone.wav", "Sounds/tone");
    ASSERT_TRUE(clip);
    VoiceId v = device->CreateVoice();
    device->Play(v, clip, VoiceParams{1.0f, 1.0f, false});
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device->IsPlaying(v) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the writer flush a period
  }
  SF_INFO info{};
  SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_TRUE(f) << "the wave writer wrote no file";
  std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, samples.data(), info.frames);
  sf_close(f);
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.1f) << "the output was silent";
}

TEST(AudioDeviceChoice, FallsBackToTheNullDeviceWithOneWarning) { InFreshProcess(FallsBackToTheNullDevice); }
TEST(AudioDeviceChoice, WaveOutputRecordsWhatIsPlayed) { InFreshProcess(WaveOutputRecordsWhatIsPlayed); }

}  // namespace
}  // namespace engine
