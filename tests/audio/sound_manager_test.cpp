// The sound manager as the rest of the game uses it: requests by SoundType land on the right
// channel with the right clip, the manager outlives scene loads, and a second copy goes away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/GameSounds.h"
#include "audio/SoundManager.h"
#include "state/SaveData.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

using audio::SoundManager;
using audio::SoundType;
using engine::AudioRecord;

// Drives a real sound manager in a headless world and judges it by the records and voice state
// that the world's audio keeps. The fixture builds the manager by loading a Boot scene; tests then
// send requests and filter the Play records by voice to tell the effects channel from the music
// channel. Records pile up until they are cleared, so a test clears them first when a count must
// cover one request only. The two volumes differ so that a track played at the other track's
// volume shows up.
constexpr float kMenuVolume = 0.7f;
constexpr float kGameVolume = 0.4f;

class SoundManagerTest : public ::testing::Test {
 protected:
  // Instance is read only after the scene load and one frame have run. Records are cleared last,
  // so nothing logged during start-up counts among a test's plays.
  void SetUp() override {
    hw.world().RegisterScene({"Boot", 0, [](engine::World& w) {
                                audio::CreateGameSoundManager(w, {kMenuVolume, kGameVolume});
                              }});
    hw.world().LoadSceneNow("Boot");
    hw.Step();
    manager = SoundManager::Instance.get();
    ASSERT_NE(manager, nullptr);
    hw.audio().ClearRecords();
  }
  // The sound setting is a static shared by the whole process, and the gated-effects test leaves
  // it at -1, so it goes back to 1 for whatever runs next.
  void TearDown() override { state::SaveData::Instance.sound = 1; }

  engine::VoiceId MusicVoice() const { return manager->BgAudioSource->voice(); }
  engine::VoiceId EffectsVoice() const { return manager->SfxAudioSource->voice(); }
  // Copies the matching records out in the order they were logged. Voice 0 matches nothing, so a
  // source whose voice is 0 gives an empty list.
  std::vector<AudioRecord> PlaysOn(engine::VoiceId voice) {
    std::vector<AudioRecord> out;
    for (const AudioRecord& r : hw.audio().records())
      if (r.kind == AudioRecord::Kind::Play && r.voice == voice && voice != 0) out.push_back(r);
    return out;
  }
  // Counts plays on every voice since the last clear, for checks that nothing at all was started.
  int PlayCount() {
    int n = 0;
    for (const AudioRecord& r : hw.audio().records()) n += r.kind == AudioRecord::Kind::Play;
    return n;
  }

  engine::testing::HeadlessWorld hw;
  SoundManager* manager = nullptr;
};

// What each value of the enum does on either operation. "" means nothing plays.
struct TypeCase {
  // A plain int, cast to SoundType in the test, so the table can hold a number such as -1 without
  // needing an enumerator for it.
  int value;
  std::string effectClip;  // PlaySingleSFX: the clip the effects channel plays
  std::string musicClip;   // PlayMusicLoop: the clip the music channel plays
  float musicVolume;
};

// The effects channel last played the button click before each case, so values without a clip
// of their own replay it.
const std::vector<TypeCase> kTypeCases = {
    {0, "Sounds/splash", "", 0},
    {1, "Sounds/button_click", "Sounds/menu_music", kMenuVolume},
    {2, "Sounds/button_click", "Sounds/gameplay_music", kGameVolume},
    {3, "Sounds/level_complete", "", 0},
    {4, "Sounds/level_failed", "", 0},
    {5, "Sounds/button_click", "", 0},
    {6, "Sounds/countdown", "", 0},
    {7, "Sounds/purchase_virtual", "", 0},
    {8, "Sounds/purchase_coins", "", 0},
    {9, "Sounds/engine_start", "", 0},
    {10, "Sounds/horn", "", 0},
    {11, "Sounds/brake", "", 0},
    {12, "Sounds/acceleration", "", 0},
    {13, "Sounds/park", "", 0},
    {14, "Sounds/hit", "", 0},
    {15, "Sounds/gear", "", 0},
    {16, "Sounds/button_click", "", 0},
    {-1, "Sounds/button_click", "", 0},
};

TEST_F(SoundManagerTest, EveryTypeLandsOnItsChannelWithItsClip) {
  for (const TypeCase& c : kTypeCases) {
    SCOPED_TRACE("SoundType value " + std::to_string(c.value));
    auto type = static_cast<SoundType>(c.value);
    // Without this, value 5 would replay the level_failed clip left by value 4, and the expected
    // clips would depend on the order of the table.
    manager->PlaySingleSFX(SoundType::ButtonPressed);
    hw.Step();
    hw.audio().ClearRecords();

    manager->PlaySingleSFX(type);
    auto effects = PlaysOn(EffectsVoice());
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].clip, c.effectClip);
    EXPECT_TRUE(PlaysOn(MusicVoice()).empty()) << "an effect request never touches the music";
    hw.audio().ClearRecords();

    manager->PlayMusicLoop(type);
    auto music = PlaysOn(MusicVoice());
    // For a value without music the whole record list has to be empty, so even a Stop on the music
    // channel fails the case.
    if (c.musicClip.empty()) {
      EXPECT_TRUE(hw.audio().records().empty()) << "no music for an effect value";
    } else {
      ASSERT_EQ(music.size(), 1u);
      EXPECT_EQ(music[0].clip, c.musicClip);
      EXPECT_FLOAT_EQ(music[0].volume, c.musicVolume);
      EXPECT_TRUE(music[0].loop) << "the scene's music source repeats";
      EXPECT_TRUE(PlaysOn(EffectsVoice()).empty());
    }
    hw.Step();
  }
}

TEST_F(SoundManagerTest, MusicRestartsFromTheBeginningAtItsConfiguredVolume) {
  manager->PlayMusicLoop(SoundType::MenuMusic);
  hw.StepSeconds(5);
  // Leaves the music source at volume 0, so the next PlayMusicLoop has to bring back the
  // configured 0.7 by itself.
  manager->ChangeBgVolume(0);  // the menu's music switch turned off
  hw.audio().ClearRecords();

  // Back at the menu: the same track starts over, loud again until the switch says otherwise.
  manager->PlayMusicLoop(SoundType::MenuMusic);
  const auto& records = hw.audio().records();
  // Exactly two records, Stop and then Play: the track that was still running is ended and begun
  // again, not left to run on.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, AudioRecord::Kind::Stop);
  EXPECT_EQ(records[1].kind, AudioRecord::Kind::Play);
  EXPECT_EQ(records[1].clip, "Sounds/menu_music");
  EXPECT_FLOAT_EQ(records[1].volume, kMenuVolume);
  manager->ChangeBgVolume(0);
  // Volume 0 mutes the music without stopping it; the clip is still the one playing on the voice.
  EXPECT_FLOAT_EQ(hw.audio().Params(MusicVoice()).volume, 0.0f);
  EXPECT_EQ(hw.audio().PlayingClip(MusicVoice()), "Sounds/menu_music");

  // The loop keeps going past its length.
  hw.StepSeconds(manager->MainMenuMusic->length + 1.0);
  EXPECT_TRUE(manager->BgAudioSource->isPlaying());
}

TEST_F(SoundManagerTest, PauseResumesWithoutRestartingAndStopEndsTheMusic) {
  manager->PlayMusicLoop(SoundType::GamePlayMusic);
  hw.Step();
  manager->PauseMusic();
  EXPECT_FALSE(manager->BgAudioSource->isPlaying());
  // Counted after the pause, so a resume that started the track again would raise the number.
  int plays = PlayCount();
  manager->UnPauseMusic();
  EXPECT_TRUE(manager->BgAudioSource->isPlaying());
  EXPECT_EQ(PlayCount(), plays) << "resuming is not a restart";
  EXPECT_EQ(hw.audio().records().back().kind, AudioRecord::Kind::Resume);
  ASSERT_TRUE(manager->CallOperation("StopMusic")) << "scene bindings reach it by name";
  EXPECT_FALSE(manager->BgAudioSource->isPlaying());
}

TEST_F(SoundManagerTest, EffectsVolumeZeroSilencesEveryEffect) {
  // A muted effect is still a play: the request is recorded with volume 0, not dropped. Setting 1
  // afterwards shows that the next effect is heard in full again.
  manager->ChangeSfxVideo(0);
  manager->PlaySingleSFX(SoundType::LevelComplete);
  auto plays = PlaysOn(EffectsVoice());
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_FLOAT_EQ(plays[0].volume, 0.0f);
  manager->ChangeSfxVideo(1);
  manager->PlaySingleSFX(SoundType::LevelComplete);
  EXPECT_FLOAT_EQ(PlaysOn(EffectsVoice()).back().volume, 1.0f);
}

TEST_F(SoundManagerTest, TwoEffectsInOneFrameOnlyTheSecondIsHeard) {
  // No frame runs between the two requests. The channel holds one clip at a time, so park replaces
  // hit, while the records keep both in order.
  manager->PlaySingleSFX(SoundType::hit);
  manager->PlaySingleSFX(SoundType::park);
  hw.Step();
  EXPECT_EQ(hw.audio().PlayingClip(EffectsVoice()), "Sounds/park");
  auto plays = PlaysOn(EffectsVoice());
  ASSERT_EQ(plays.size(), 2u) << "both were asked for, on the one effects channel";
  EXPECT_EQ(plays[0].clip, "Sounds/hit");
}

TEST_F(SoundManagerTest, AMissingClipPlaysNothing) {
  // Nothing has played on the effects channel since set-up, so the MenuMusic request, which
  // replays the channel's last clip, finds none to replay either.
  manager->HitSound = nullptr;
  manager->PlaySingleSFX(SoundType::hit);
  manager->PlaySingleSFX(SoundType::MenuMusic);
  EXPECT_EQ(PlayCount(), 0);
  EXPECT_FALSE(manager->SfxAudioSource->isPlaying());
}

TEST_F(SoundManagerTest, AMissingEffectClipCutsOffTheEffectThatIsPlaying) {
  manager->PlaySingleSFX(SoundType::LevelComplete);
  hw.Step();
  ASSERT_TRUE(manager->SfxAudioSource->isPlaying());
  manager->HitSound = nullptr;
  // A request takes over the channel even when its clip is null, so the level-complete effect ends
  // here although nothing follows it.
  manager->PlaySingleSFX(SoundType::hit);
  EXPECT_FALSE(manager->SfxAudioSource->isPlaying()) << "the channel starts its clip, which is none";
  EXPECT_EQ(hw.audio().PlayingClip(EffectsVoice()), "");
  // Records have not been cleared since set-up, so the count covers both requests, and the one
  // play belongs to the first.
  EXPECT_TRUE(PlaysOn(EffectsVoice()).size() == 1u) << "only the level-complete effect ever played";
  // A music value replays the channel's last clip: there is none now either.
  manager->PlaySingleSFX(SoundType::MenuMusic);
  EXPECT_FALSE(manager->SfxAudioSource->isPlaying());
}

TEST_F(SoundManagerTest, MusicIsStreamedAndEndsWhereItsSamplesEndUnlessItLoops) {
  EXPECT_TRUE(manager->MainMenuMusic->streamed);
  EXPECT_TRUE(manager->GamePlayMusic->streamed);
  EXPECT_FALSE(manager->ButtonPress->streamed);
  // Looping is switched off here because the manager's music source repeats by default, and the
  // end of the track would never be seen.
  manager->BgAudioSource->SetLoop(false);
  manager->PlayMusicLoop(SoundType::GamePlayMusic);
  const double length = manager->GamePlayMusic->length;
  ASSERT_GT(length, 30.0);
  // The two steps straddle the end of the track: the first stops half a second before it, and the
  // second, one second long, lands half a second after it.
  hw.StepSeconds(length - 0.5);
  EXPECT_TRUE(manager->BgAudioSource->isPlaying());
  hw.StepSeconds(1.0);
  EXPECT_FALSE(manager->BgAudioSource->isPlaying()) << "a track that does not loop ends with its samples";

  // Looping, it goes round as often as it is played, paused or not.
  manager->BgAudioSource->SetLoop(true);
  manager->PlayMusicLoop(SoundType::GamePlayMusic);
  // Two full rounds and one second more, so the track has to wrap round twice to be playing still.
  hw.StepSeconds(length * 2 + 1.0);
  EXPECT_TRUE(manager->BgAudioSource->isPlaying());
  manager->PauseMusic();
  // A whole track length passes while paused, and the music still has to be there to resume.
  hw.StepSeconds(length);
  manager->UnPauseMusic();
  EXPECT_TRUE(manager->BgAudioSource->isPlaying());
  manager->StopMusic();
  EXPECT_FALSE(manager->BgAudioSource->isPlaying());
  EXPECT_EQ(hw.log().Count(engine::LogLevel::Warning), 0);
}

TEST_F(SoundManagerTest, GatedEffectsPlayOnlyWhenTheSoundSettingIsExactlyOne) {
  const SoundType gated[] = {SoundType::hit, SoundType::park, SoundType::gear, SoundType::Horn};
  // 2 and -1 are included because a plain test for non-zero would let them through; the gate has
  // to compare with 1.
  for (int setting : {1, 0, 2, -1}) {
    state::SaveData::Instance.sound = setting;
    for (SoundType type : gated) {
      SCOPED_TRACE("sound setting " + std::to_string(setting) + ", type " + std::to_string(int(type)));
      hw.audio().ClearRecords();
      audio::PlaySFXIfSoundOn(type);
      auto plays = PlaysOn(EffectsVoice());
      if (setting == 1) {
        ASSERT_EQ(plays.size(), 1u);
        // The expected name comes from the manager's own lookup, so this test covers only the
        // gate. The table of cases above pins down which clip belongs to which value.
        EXPECT_EQ(plays[0].clip, manager->EffectClip(type)->name);
      } else {
        EXPECT_TRUE(plays.empty());
      }
    }
  }
}

TEST_F(SoundManagerTest, SurvivesSceneLoadsAndASecondCopyRemovesItselfAtOnce) {
  EXPECT_TRUE(manager->SoumdManagerAvailable);
  manager->PlayMusicLoop(SoundType::MenuMusic);
  hw.StepSeconds(1);
  hw.audio().ClearRecords();

  // A later scene brings its own sound manager, whose music source would start by itself.
  SoundManager* copy = nullptr;
  // The pointer is captured by reference so that the test can look at the second manager after the
  // load. Its music source gets a clip and playOnAwake, so a copy that was allowed to start would
  // leave a Play record.
  hw.world().RegisterScene({"MainMenu", 1, [&copy](engine::World& w) {
                              copy = audio::CreateGameSoundManager(w);
                              copy->BgAudioSource->SetClip(copy->GamePlayMusic);
                              copy->BgAudioSource->playOnAwake = true;
                              w.CreateGameObject("Menu");
                            }});
  ASSERT_TRUE(hw.world().LoadScene("MainMenu"));
  hw.Step();  // the switch happens at the end of this frame
  ASSERT_EQ(hw.world().activeScene().name(), "MainMenu");
  ASSERT_NE(copy, nullptr);
  // Read while the copy still exists. The next Step carries out its destroy, and the pointer must
  // not be used after that.
  EXPECT_FALSE(copy->SoumdManagerAvailable);
  hw.Step();  // the copy's destroy is due at the end of the frame it woke in

  EXPECT_EQ(SoundManager::Instance.get(), manager);
  EXPECT_TRUE(hw.world().IsKeptAcrossLoads(manager->gameObject()));
  EXPECT_EQ(hw.world().FindObjectsOfType<SoundManager>(true).size(), 1u);
  EXPECT_EQ(PlayCount(), 0) << "the copy played nothing";
  // Looks at records of every kind, not only plays, so a stop or a pause on the first manager's
  // music voice would fail as well.
  for (const AudioRecord& r : hw.audio().records())
    EXPECT_NE(r.voice, MusicVoice()) << "the music was not touched";
  EXPECT_EQ(hw.audio().PlayingClip(MusicVoice()), "Sounds/menu_music");

  // Requests go to the first manager's channels.
  SoundManager::Instance->PlaySingleSFX(SoundType::ButtonPressed);
  EXPECT_EQ(PlaysOn(EffectsVoice()).size(), 1u);
}

TEST(GameSounds, EveryClipTheGameNamesLoads) {
  engine::testing::HeadlessWorld hw;
  for (std::string_view path : audio::AllGameSounds()) {
    auto clip = engine::Resources::LoadAudioClip(path);
    ASSERT_NE(clip, nullptr) << path;
    EXPECT_GT(clip->length, 0.05f) << path;
  }
  EXPECT_GE(engine::Resources::LoadAudioClip(audio::sounds::MenuMusic)->length, 30.0f);
  EXPECT_GE(engine::Resources::LoadAudioClip(audio::sounds::GamePlayMusic)->length, 30.0f);
  // Each plays: a short clip is decoded then, a long one streamed.
  auto* source = hw.world().CreateGameObject("Speaker")->AddComponent<engine::AudioSource>();
  // One source is reused for all the clips, so each SetClip and Play follows a clip that has had
  // two frames to run.
  for (std::string_view path : audio::AllGameSounds()) {
    source->SetClip(engine::Resources::LoadAudioClip(path));
    source->Play();
    EXPECT_TRUE(source->isPlaying()) << path;
    hw.Step(2);
  }
  // Taken after every clip has been loaded and played, so trouble that is only logged as a warning
  // fails the test too.
  EXPECT_EQ(hw.log().Count(engine::LogLevel::Warning), 0);
}

}  // namespace
