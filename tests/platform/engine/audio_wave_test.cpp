// What the OpenAL device really outputs, through OpenAL Soft's wave writer. OpenAL reads its
// configuration once per process: this program holds this one test.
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

TEST(AudioDeviceChoice, WaveOutputRecordsWhatIsPlayed) {
  testing::TempDir dir;
  auto wav = dir.path() / "out.wav";
  auto conf = dir.path() / "alsoft.conf";
  {
    std::ofstream c(conf);
    c << "[general]\ndrivers=wave\nsample-type=int16\n[wave]\nfile=" << wav.string() << "\n";
  }
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  unsetenv("ALSOFT_DRIVERS");
  ASSERT_TRUE(testing::WriteTone(dir.path() / "tone.wav", 0.2, 440, 22050, 1, 0.8));
  {
    auto device = CreateAudioDevice();
    ASSERT_EQ(device->name(), "openal");
    auto clip = testing::ClipOrNull(device->LoadClip(dir.path() / "tone.wav", "Sounds/tone"));
    ASSERT_TRUE(clip);
    VoiceId v = device->CreateVoice();
    device->Play(v, clip, VoiceParams{1.0f, 1.0f, false});
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device->IsPlaying(v) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the writer flush a period
  }
  // Read back with the game's own decoder: it takes 16-bit PCM WAV, as the writer was told.
  auto decoder = SoundDecoder::OpenFile(wav);
  ASSERT_TRUE(decoder) << "the wave writer wrote no readable file: " << decoder.error();
  auto sound = DecodeAll(**decoder);
  ASSERT_TRUE(sound) << sound.error();
  float peak = 0;
  for (int16_t s : sound->samples) peak = std::max(peak, std::fabs(s / 32768.0f));
  EXPECT_GT(peak, 0.1f) << "the output was silent";
}

}  // namespace
}  // namespace engine
