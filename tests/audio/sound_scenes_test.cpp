// The music across a run of scenes: the sound manager from the first scene keeps playing
// through fades and loads, each screen restarts its own track, and the pause panel (time
// scale 0) can leave for the menu through the fade.
#include <gtest/gtest.h>

#include <string>

#include "audio/GameSounds.h"
#include "audio/SoundManager.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/fade/Fader.h"

namespace {

using audio::SoundManager;
using audio::SoundType;

// What a screen does with the music on its first frame: start its track, then honour a
// music setting that is off.
class ScreenMusic : public engine::Component {
 public:
  SoundType track = SoundType::MenuMusic;
  bool musicOff = false;
  void Start() override {
    SoundManager::Instance->PlayMusicLoop(track);
    if (musicOff) SoundManager::Instance->ChangeBgVolume(0);
  }
};

TEST(SoundScenes, MusicFollowsTheScreensThroughFadesAndLoads) {
  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  bool musicOff = false;
  auto screen = [&](SoundType track) {
    return [&musicOff, track](engine::World& w) {
      auto* m = w.CreateGameObject("Screen")->AddComponent<ScreenMusic>();
      m->track = track;
      m->musicOff = musicOff;
    };
  };
  world.RegisterScene({"Splash", 0, [](engine::World& w) { audio::CreateGameSoundManager(w, {0.8f, 0.6f}); }});
  world.RegisterScene({"MainMenu", 1, [&](engine::World& w) {
                         audio::CreateGameSoundManager(w);  // the menu scene carries one too
                         screen(SoundType::MenuMusic)(w);
                       }});
  world.RegisterScene({"StarterMode", 2, screen(SoundType::GamePlayMusic)});
  world.LoadSceneNow("Splash");
  hw.Step();
  SoundManager* manager = SoundManager::Instance.get();
  ASSERT_NE(manager, nullptr);
  auto* musicSource = manager->BgAudioSource.get();
  auto playingMusic = [&] { return hw.audio().PlayingClip(musicSource->voice()); };

  fade::Fader::Main().FadeIn(0.25f).LoadScene("MainMenu").FadeOut(0.25f);
  hw.StepSeconds(1);
  EXPECT_EQ(playingMusic(), "Sounds/menu_music");
  EXPECT_FLOAT_EQ(hw.audio().Params(musicSource->voice()).volume, 0.8f);

  fade::Fader::Main().FadeIn(0.25f).LoadScene("StarterMode").FadeOut(0.5f);
  hw.StepSeconds(1);
  EXPECT_EQ(playingMusic(), "Sounds/gameplay_music");
  EXPECT_FLOAT_EQ(hw.audio().Params(musicSource->voice()).volume, 0.6f);

  // Paused, with the music setting off, the player goes back to the menu.
  engine::Time::SetTimeScale(0);
  musicOff = true;
  hw.audio().ClearRecords();
  fade::Fader::Main().FadeIn(0.5f).LoadScene("MainMenu").FadeOut(0.5f);
  hw.StepSeconds(1.5);
  EXPECT_EQ(world.activeScene().name(), "MainMenu");
  EXPECT_EQ(SoundManager::Instance.get(), manager) << "the first manager is the one";
  EXPECT_EQ(playingMusic(), "Sounds/menu_music") << "restarted from its beginning";
  int plays = 0;
  for (const engine::AudioRecord& r : hw.audio().records())
    if (r.kind == engine::AudioRecord::Kind::Play) {
      ++plays;
      EXPECT_EQ(r.voice, musicSource->voice());
      EXPECT_FLOAT_EQ(r.volume, 0.8f) << "at the menu's volume first";
    }
  EXPECT_EQ(plays, 1);
  EXPECT_FLOAT_EQ(hw.audio().Params(musicSource->voice()).volume, 0.0f) << "then silenced by the setting";
  EXPECT_FALSE(world.inputBlocked());
}

}  // namespace
