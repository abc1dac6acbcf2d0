// What the null audio device records and how its voices keep time, through AudioSource as game
// code uses it.
#include <gtest/gtest.h>

#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/audio_clips.h"

namespace engine {
namespace {

using Kind = AudioRecord::Kind;

// Each test gets a fresh fixture: a headless world, a half-second tone loaded as clip, and a
// source holding it. The tests call the source, move time on with StepSeconds, then compare
// isPlaying with the list of records the device kept.
class NullAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::WriteTone(hw.dataDir() / "beep.wav", 0.5));
    clip = testing::ClipOrNull(hw.audio().LoadClip(hw.dataDir() / "beep.wav", "Sounds/beep"));
    ASSERT_TRUE(clip);
    source = hw.world().CreateGameObject("Speaker")->AddComponent<AudioSource>();
    source->SetClip(clip);
    // Empties the list so that records()[0] and the whole-list comparisons see just what the test
    // itself causes.
    hw.audio().ClearRecords();
  }
  // Reduces the records to their kinds, in call order, so one comparison catches a missing, extra
  // or misplaced record.
  std::vector<Kind> kinds() {
    std::vector<Kind> out;
    for (const auto& r : hw.audio().records()) out.push_back(r.kind);
    return out;
  }

  // Declared first and so destroyed last: the clip is released while the world and its audio
  // device still exist.
  testing::HeadlessWorld hw;
  std::shared_ptr<AudioClip> clip;
  AudioSource* source = nullptr;
};

TEST_F(NullAudioTest, ClipKeepsItsDecodedLength) {
  EXPECT_NEAR(clip->length, 0.5f, 1e-3f);
  EXPECT_EQ(clip->channels, 1);
  EXPECT_EQ(clip->frequency, 22050);
}

TEST_F(NullAudioTest, PlayRecordsTheClipAndEndsAfterItsLength) {
  source->SetVolume(0.8f);
  source->SetPitch(1.0f);
  source->Play();
  ASSERT_EQ(kinds(), std::vector<Kind>{Kind::Play});
  const AudioRecord& r = hw.audio().records()[0];
  EXPECT_EQ(r.clip, "Sounds/beep");
  EXPECT_FLOAT_EQ(r.volume, 0.8f);
  EXPECT_FALSE(r.loop);
  EXPECT_TRUE(source->isPlaying());
  // 0.4 s of the 0.5 s tone have passed here; the next step brings it to 0.6 s, past the end.
  hw.StepSeconds(0.4);
  EXPECT_TRUE(source->isPlaying());
  hw.StepSeconds(0.2);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(NullAudioTest, PitchShortensThePlay) {
  source->SetPitch(2.0f);
  source->Play();
  // At pitch 2 the 0.5 s tone lasts 0.25 s, so 0.3 s is enough; at pitch 1 it would still be
  // playing.
  hw.StepSeconds(0.3);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(NullAudioTest, LoopKeepsPlaying) {
  source->SetLoop(true);
  source->Play();
  // Six times the clip's length. Going round adds no record, as the final list of one Play and one
  // Stop shows.
  hw.StepSeconds(3.0);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(hw.audio().records().back().loop);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::Play, Kind::Stop}));
}

TEST_F(NullAudioTest, PauseHoldsThePlaceAndResumeGoesOn) {
  source->Play();
  hw.StepSeconds(0.3);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  hw.StepSeconds(2.0);  // paused time does not count
  source->UnPause();
  EXPECT_TRUE(source->isPlaying());
  // Played time is now 0.3 + 0.1 = 0.4 s, still short of 0.5 s; the 0.2 s after it ends the clip.
  hw.StepSeconds(0.1);
  EXPECT_TRUE(source->isPlaying());
  hw.StepSeconds(0.2);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::Play, Kind::Pause, Kind::Resume}));
}

TEST_F(NullAudioTest, OneShotPlaysOverTheVoiceAtItsScaledVolume) {
  source->SetVolume(0.5f);
  source->PlayOneShot(clip, 0.5f);
  ASSERT_EQ(kinds(), std::vector<Kind>{Kind::PlayOneShot});
  // Source volume times the one-shot's scale: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(hw.audio().records()[0].volume, 0.25f);
  // Play was not called, so the one-shot alone makes the source count as playing.
  EXPECT_TRUE(source->isPlaying());
  hw.StepSeconds(0.6);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(NullAudioTest, PausingHoldsOneShotsToo) {
  source->PlayOneShot(clip);
  hw.StepSeconds(0.2);
  source->Pause();
  EXPECT_FALSE(source->isPlaying());
  hw.StepSeconds(1.0);
  source->UnPause();
  EXPECT_TRUE(source->isPlaying()) << "the one-shot ran on while paused";
  // 0.2 s before the pause and 0.4 s after it make 0.6 s, past the tone's end.
  hw.StepSeconds(0.4);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::PlayOneShot, Kind::Pause, Kind::Resume}));
}

TEST_F(NullAudioTest, MutedSourceStillPlaysAtZeroVolume) {
  source->SetMute(true);
  source->Play();
  source->PlayOneShot(clip);
  // Muting must not drop the calls: both are recorded, with volume 0.
  ASSERT_EQ(hw.audio().records().size(), 2u);
  for (const auto& r : hw.audio().records()) EXPECT_FLOAT_EQ(r.volume, 0.0f);
}

TEST_F(NullAudioTest, InactiveSourceStaysSilentAndDeactivatingStops) {
  source->Play();
  source->gameObject()->SetActive(false);
  EXPECT_FALSE(source->isPlaying());
  // Neither call on the inactive object may add a record; the Stop in the list comes from
  // SetActive(false).
  source->Play();
  source->PlayOneShot(clip);
  EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::Play, Kind::Stop}));
}

TEST_F(NullAudioTest, MissingFileLoadsNothingAndSaysWhich) {
  auto none = hw.audio().LoadClip(hw.dataDir() / "none.wav", "Sounds/none");
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().find("none.wav"), std::string::npos) << none.error();
}

}  // namespace
}  // namespace engine
