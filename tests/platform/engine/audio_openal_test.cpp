// The OpenAL device on OpenAL Soft's null output (plays in real time to nowhere). Waits poll
// the device until a state is reached, with a generous limit; nothing asserts on durations.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/engine/audio/AudioDevice.h"
#include "platform/engine/audio_clips.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace engine {
namespace {

bool WaitFor(const std::function<bool()>& done, double limitSeconds = 10.0) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class OpenALTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto opened = OpenOpenALDevice();
    ASSERT_TRUE(opened) << opened.error();
    device = std::move(*opened);
    ASSERT_TRUE(testing::WriteTone(dir.path() / "short.wav", 0.05));
    ASSERT_TRUE(testing::WriteTone(dir.path() / "stereo.wav", 0.05, 330, 44100, 2));
  }
  testing::TempDir dir;
  testing::LogCapture log;
  std::unique_ptr<AudioDevice> device;
};

TEST_F(OpenALTest, OpensClipsWithTheirFormat) {
  EXPECT_EQ(device->name(), "openal");
  auto mono = testing::ClipOrNull(device->LoadClip(dir.path() / "short.wav", "Sounds/short"));
  auto stereo = testing::ClipOrNull(device->LoadClip(dir.path() / "stereo.wav", "Sounds/stereo"));
  ASSERT_TRUE(mono && stereo);
  EXPECT_NEAR(mono->length, 0.05f, 1e-3f);
  EXPECT_EQ(mono->channels, 1);
  EXPECT_EQ(stereo->channels, 2);
  EXPECT_EQ(stereo->frequency, 44100);
  EXPECT_NE(mono->buffer, 0u);
  EXPECT_NE(mono->buffer, stereo->buffer);
}

TEST_F(OpenALTest, UnreadableOrUnplayableFilesAreRefusedWithAWarning) {
  ASSERT_TRUE(testing::WriteTone(dir.path() / "surround.wav", 0.05, 440, 22050, 3));
  { std::ofstream(dir.path() / "junk.wav") << "not a sound"; }
  for (const char* name : {"missing.wav", "junk.wav", "surround.wav"}) {
    auto clip = device->LoadClip(dir.path() / name, name);
    ASSERT_FALSE(clip) << name;
    EXPECT_NE(clip.error().find(name), std::string::npos) << clip.error();
  }
}

TEST_F(OpenALTest, PlayPauseResumeStop) {
  auto clip = testing::ClipOrNull(device->LoadClip(dir.path() / "short.wav", "Sounds/short"));
  ASSERT_TRUE(clip);
  VoiceId v = device->CreateVoice();
  ASSERT_NE(v, 0u);
  device->Play(v, clip, VoiceParams{0.7f, 1.0f, true});
  EXPECT_TRUE(device->IsPlaying(v));
  device->Pause(v);
  EXPECT_FALSE(device->IsPlaying(v));
  device->Resume(v);
  EXPECT_TRUE(device->IsPlaying(v));
  device->Stop(v);
  EXPECT_FALSE(device->IsPlaying(v));
  device->DestroyVoice(v);
  EXPECT_FALSE(device->IsPlaying(v));
}

TEST_F(OpenALTest, ClipEndsUnlessLooping) {
  auto clip = testing::ClipOrNull(device->LoadClip(dir.path() / "short.wav", "Sounds/short"));
  ASSERT_TRUE(clip);
  VoiceId once = device->CreateVoice(), looping = device->CreateVoice();
  device->Play(once, clip, VoiceParams{1.0f, 1.0f, false});
  device->Play(looping, clip, VoiceParams{1.0f, 1.5f, true});
  ASSERT_TRUE(WaitFor([&] { return !device->IsPlaying(once); })) << "a 50 ms clip never ended";
  // The same clip looped is still going after the one-off play of it ended.
  EXPECT_TRUE(device->IsPlaying(looping));
  device->SetParams(looping, VoiceParams{1.0f, 1.0f, false});
  EXPECT_TRUE(WaitFor([&] { return !device->IsPlaying(looping); })) << "turning loop off did not let it end";
}

TEST_F(OpenALTest, OneShotsUsePooledSourcesAndCountAsPlaying) {
  auto clip = testing::ClipOrNull(device->LoadClip(dir.path() / "short.wav", "Sounds/short"));
  ASSERT_TRUE(clip);
  VoiceId v = device->CreateVoice();
  for (int i = 0; i < 40; ++i) device->PlayOneShot(v, clip, 0.5f);  // more than the pool holds
  EXPECT_TRUE(device->IsPlaying(v));
  ASSERT_TRUE(WaitFor([&] {
    device->Update(0.01f);
    return !device->IsPlaying(v);
  }));
  // Pausing the voice holds its one-shots, as on the null device.
  device->PlayOneShot(v, clip, 1.0f);
  device->Pause(v);
  EXPECT_FALSE(device->IsPlaying(v));
  device->Resume(v);
  EXPECT_TRUE(device->IsPlaying(v));
  device->Stop(v);
  // Handed back: the next one-shot plays again.
  device->PlayOneShot(v, clip, 1.0f);
  EXPECT_TRUE(device->IsPlaying(v));
  device->Stop(v);
  EXPECT_FALSE(device->IsPlaying(v));
}

TEST_F(OpenALTest, AStreamedClipEndsLoopsPausesAndStopsLikeAClip) {
  // 11 s declared: streamed. At the highest pitch (4) it plays in under 3 s.
  ASSERT_TRUE(testing::WriteTone(dir.path() / "long.wav", 11.0, 220, 22050, 2));
  auto clip = testing::ClipOrNull(device->LoadClip(dir.path() / "long.wav", "Sounds/long"));
  ASSERT_TRUE(clip);
  ASSERT_TRUE(clip->streamed);
  // Waits while feeding the device as the frame loop would.
  auto feeding = [&](const std::function<bool()>& done, double limit = 10.0) {
    return WaitFor(
        [&] {
          device->Update(0.005f);
          return done();
        },
        limit);
  };
  VoiceId once = device->CreateVoice(), looping = device->CreateVoice();
  device->Play(once, clip, VoiceParams{0.5f, 4.0f, false});
  device->Play(looping, clip, VoiceParams{0.5f, 4.0f, true});
  EXPECT_TRUE(device->IsPlaying(once));
  device->Pause(looping);
  EXPECT_FALSE(device->IsPlaying(looping));
  device->Resume(looping);
  EXPECT_TRUE(device->IsPlaying(looping));
  ASSERT_TRUE(feeding([&] { return !device->IsPlaying(once); })) << "the stream never ended";
  // The looping voice started with it and goes round: still playing a while after.
  EXPECT_FALSE(feeding([&] { return !device->IsPlaying(looping); }, 1.0)) << "the loop stopped";
  EXPECT_TRUE(device->IsPlaying(looping));
  device->Stop(looping);
  EXPECT_FALSE(device->IsPlaying(looping));
  // Played again after a stop, it starts over.
  device->Play(once, clip, VoiceParams{0.5f, 1.0f, false});
  EXPECT_TRUE(device->IsPlaying(once));
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(OpenALTest, ClipMayOutliveTheDevice) {
  auto clip = testing::ClipOrNull(device->LoadClip(dir.path() / "short.wav", "Sounds/short"));
  ASSERT_TRUE(clip);
  VoiceId v = device->CreateVoice();
  device->Play(v, clip, VoiceParams{});
  device.reset();
  clip.reset();  // must not reach into the closed context
  SUCCEED();
}

TEST_F(OpenALTest, AudioSourcePlaysThroughTheDevice) {
  // The app's device in a world, as game code reaches it.
  World::Config config;
  config.dataDir = dir.path() / "data";
  config.backends.audio = std::move(device);
  World world(std::move(config));
  auto clip = testing::ClipOrNull(world.audio().LoadClip(dir.path() / "short.wav", "Sounds/short"));
  ASSERT_TRUE(clip);
  auto* source = world.CreateGameObject("Horn")->AddComponent<AudioSource>();
  source->SetClip(clip);
  source->SetLoop(true);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  source->gameObject()->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
}

}  // namespace
}  // namespace engine
