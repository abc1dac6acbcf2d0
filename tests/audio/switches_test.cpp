// The menu's sound switches played as a player would: taps on the toggles, the volume slider
// and a button, across first runs in either start order and across a restart of the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/GameSounds.h"
#include "audio/Switches.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/Ui.h"

namespace {

using engine::AudioRecord;
using engine::Vector2;

// Builds a settings screen with two toggles, a volume slider and a button, taps them at their
// screen positions, and compares the widgets, the audio sources and the stored preferences. Sound
// and Music meet only through the preferences, and their keys are crossed: Sound keeps its switch
// under "Music" and Music keeps its own under "Sound", so many expected values look swapped. The
// order picked here is the order in which the scene creates the two, which decides who starts
// first. Stored values that a switch should find at its start have to be set before Load.
enum class Order { SoundFirst, MusicFirst };

// Plain pointers into the loaded scene, good only until the next Load or Restart replaces it.
struct SettingsScene {
  audio::Sound* sound = nullptr;
  audio::Music* music = nullptr;
  audio::ClickSoundScript* click = nullptr;
};

class SwitchesTest : public ::testing::Test {
 protected:
  // Checked in TearDown so that every test of the fixture also proves that its keys are read with
  // the type they were written with.
  void TearDown() override {
    EXPECT_EQ(hw.world().prefs().typeMismatches(), 0) << "a key was read with another type than it was written with";
  }

  engine::PrefStore& prefs() { return hw.world().prefs(); }

  /// Builds the settings screen: both toggles start as `togglesStartOn`, as scene data sets them.
  void Load(Order order, bool togglesStartOn = true) {
    // Drops the pointers into the previous scene before it is replaced; the first-run test calls
    // Load four times on the same world.
    scene = {};
    engine::World& world = hw.world();
    world.screen().width = 1920;
    world.screen().height = 1080;
    world.RegisterScene({"Settings", 0, [this, order, togglesStartOn](engine::World& w) {
                           auto* canvas = w.CreateGameObject("Canvas")->AddComponent<engine::Canvas>();
                           canvas->gameObject()->AddComponent<engine::RectTransform>();
                           engine::Transform* root = &canvas->gameObject()->transform();
                           auto widget = [&](const char* name, Vector2 at, Vector2 size) {
                             engine::GameObject* go = w.CreateGameObject(name, root);
                             go->AddComponent<engine::RectTransform>()->Place({0, 0}, at, size, Vector2{0.5f, 0.5f});
                             go->AddComponent<engine::Image>();
                             return go;
                           };
                           auto source = [&](const char* name, std::string_view clip, bool loop) {
                             auto* s = w.CreateGameObject(name)->AddComponent<engine::AudioSource>();
                             s->SetClip(engine::Resources::LoadAudioClip(clip));
                             s->SetLoop(loop);
                             return s;
                           };
                           auto* soundToggle = widget("SoundToggle", {300, 800}, {200, 110})->AddComponent<engine::Toggle>();
                           auto* musicToggle = widget("MusicToggle", {300, 600}, {200, 110})->AddComponent<engine::Toggle>();
                           // Set before BindToggle runs and without a notification, so the scene's
                           // starting state is not taken for a player's tap and stored.
                           soundToggle->SetIsOnWithoutNotify(togglesStartOn);
                           musicToggle->SetIsOnWithoutNotify(togglesStartOn);
                           auto* slider = widget("VolumeSlider", {960, 600}, {800, 110})->AddComponent<engine::Slider>();
                           // Half way is a value no test expects later (they look for 1.0, 0.4 and
                           // about 0.25), so a Music that failed to set the slider at its start
                           // would be noticed.
                           slider->SetValueWithoutNotify(0.5f);
                           engine::GameObject* button = widget("PlayButton", {300, 400}, {200, 110});

                           // BindToggle is given only the switch, so SoundBtn has to be filled in
                           // before the call. The same holds for Music below.
                           auto makeSound = [&] {
                             scene.sound = w.CreateGameObject("SoundSwitch")->AddComponent<audio::Sound>();
                             scene.sound->SoundBtn = soundToggle;
                             scene.sound->source = source("Ambience", audio::sounds::EngineLoop, true);
                             audio::BindToggle(*scene.sound);
                           };
                           auto makeMusic = [&] {
                             scene.music = w.CreateGameObject("MusicSwitch")->AddComponent<audio::Music>();
                             scene.music->SoundBtn = musicToggle;
                             scene.music->Volume = slider;
                             scene.music->source = source("MenuMusic", audio::sounds::MenuMusic, true);
                             audio::BindToggle(*scene.music);
                           };
                           if (order == Order::SoundFirst) {
                             makeSound();
                             makeMusic();
                           } else {
                             makeMusic();
                             makeSound();
                           }
                           scene.click = button->AddComponent<audio::ClickSoundScript>();
                           scene.click->source = source("Click", audio::sounds::ButtonClick, false);
                           button->AddComponent<engine::Button>()->BindOperation(scene.click, "ClickSound");
                         }});
    ASSERT_TRUE(world.LoadSceneNow("Settings"));
    hw.Step();
  }

  // A widget that is not visible fails the test but does not end it, since a gtest ASSERT cannot
  // be used in a function that returns a value. The result is then a point off the screen, and the
  // empty optional is not read.
  Vector2 CentreOf(const std::string& name) {
    auto e = engine::UiSystem::Ensure(hw.world()).FindVisible(name);
    EXPECT_TRUE(e.has_value()) << name << " is not on screen";
    return e ? e->centre() : Vector2{-1, -1};
  }
  // Press and release fall in separate frames, so the interface sees a touch go down and then come
  // up. Each tap therefore costs two Steps.
  void TapAt(Vector2 p) {
    hw.input().TouchDown(0, p);
    hw.Step();
    hw.input().TouchUp(0, p);
    hw.Step();
  }
  void Tap(const std::string& name) { TapAt(CentreOf(name)); }
  /// Touches the slider at a fraction of its width.
  void SetSlider(float fraction) {
    auto e = engine::UiSystem::Ensure(hw.world()).FindVisible("VolumeSlider");
    ASSERT_TRUE(e.has_value());
    // Measured from the left edge: on a slider 800 wide, a fraction of 0.25 lands 200 in from the
    // left, at mid height.
    TapAt({e->screenRect.x + fraction * e->screenRect.width, e->centre().y});
  }
  bool Playing(engine::AudioSource* s) { return s && s->isPlaying(); }
  // Counts on every voice since the last ClearRecords, so a test that wants a fresh count has to
  // clear first.
  int PlaysOf(const std::string& clip) {
    int n = 0;
    for (const AudioRecord& r : hw.audio().records()) n += r.kind == AudioRecord::Kind::Play && r.clip == clip;
    return n;
  }

  engine::testing::HeadlessWorld hw;
  SettingsScene scene;
};

// A fresh install: whichever switch starts first, both are on, the volume is full and the
// music plays. (Sound's defaults also switch Music on; without that, Sound starting first left
// the music off.)
TEST_F(SwitchesTest, FirstRunDefaultsInEitherStartOrder) {
  for (Order order : {Order::SoundFirst, Order::MusicFirst}) {
    SCOPED_TRACE(order == Order::SoundFirst ? "Sound starts first" : "Music starts first");
    // Toggles that start off must end up on as well, which shows that the stored defaults decide
    // and not the scene's own state.
    for (bool startsOn : {true, false}) {
      // Makes each of the four passes a first run. Otherwise the "firstime" mark written by the
      // pass before would keep the defaults from being written again.
      prefs().DeleteAll();
      Load(order, startsOn);
      EXPECT_EQ(prefs().GetInt("Music"), 1);
      EXPECT_EQ(prefs().GetInt("Sound"), 1);
      EXPECT_FLOAT_EQ(prefs().GetFloat("Volume"), 1.0f);
      EXPECT_FLOAT_EQ(prefs().GetFloat("firstime"), 1.0f);
      EXPECT_TRUE(scene.sound->SoundBtn->isOn());
      EXPECT_TRUE(scene.music->SoundBtn->isOn());
      EXPECT_TRUE(Playing(scene.music->source.get())) << "the music plays on a fresh install";
      EXPECT_FLOAT_EQ(scene.music->source->volume(), 1.0f);
      EXPECT_FLOAT_EQ(scene.music->Volume->value(), 1.0f);
      EXPECT_FLOAT_EQ(scene.sound->source->volume(), 1.0f);
    }
  }
}

TEST_F(SwitchesTest, DefaultsAreWrittenOnceAndStoredStateWins) {
  // With this mark at 1 the defaults count as already written, so the three values below have to
  // survive the start.
  prefs().SetFloat("firstime", 1.0f);
  prefs().SetInt("Music", 0);
  prefs().SetInt("Sound", 1);
  prefs().SetFloat("Volume", 0.4f);
  Load(Order::SoundFirst);
  EXPECT_EQ(prefs().GetInt("Music"), 0) << "no defaults over a stored choice";
  // Sound reads "Music", which is 0, so its toggle goes off; Music reads "Sound", which is 1, so
  // it plays.
  EXPECT_FALSE(scene.sound->SoundBtn->isOn());
  EXPECT_FALSE(Playing(scene.sound->source.get()));
  EXPECT_TRUE(scene.music->SoundBtn->isOn());
  EXPECT_TRUE(Playing(scene.music->source.get()));
  EXPECT_FLOAT_EQ(scene.music->source->volume(), 0.4f);
  // The one stored volume reaches both sources, even the one that is switched off.
  EXPECT_FLOAT_EQ(scene.sound->source->volume(), 0.4f);
  EXPECT_FLOAT_EQ(scene.music->Volume->value(), 0.4f);
}

// A stored value other than 0 or 1 leaves each toggle as the scene set it; Music then plays
// or stops its source by that state.
TEST_F(SwitchesTest, OtherStoredValuesLeaveTheTogglesAsTheSceneSetThem) {
  struct Case {
    int stored;
    bool sceneOn;
  };
  // Each odd value is tried with both scene states. A switch that took 2 for on would pass with
  // the scene on and fail only with it off.
  for (Case c : {Case{2, true}, Case{2, false}, Case{-1, true}, Case{-1, false}}) {
    SCOPED_TRACE("stored " + std::to_string(c.stored) + (c.sceneOn ? ", scene on" : ", scene off"));
    prefs().DeleteAll();
    prefs().SetFloat("firstime", 1.0f);
    prefs().SetInt("Music", c.stored);
    prefs().SetInt("Sound", c.stored);
    Load(Order::MusicFirst, c.sceneOn);
    EXPECT_EQ(scene.sound->SoundBtn->isOn(), c.sceneOn);
    EXPECT_EQ(scene.music->SoundBtn->isOn(), c.sceneOn);
    EXPECT_EQ(Playing(scene.music->source.get()), c.sceneOn);
    EXPECT_EQ(prefs().GetInt("Music"), c.stored) << "nothing rewrites the odd value";
    EXPECT_EQ(prefs().GetInt("Sound"), c.stored);
  }
}

TEST_F(SwitchesTest, TappingTheTogglesSwitchesTheSourcesAndStoresCrossedKeys) {
  Load(Order::MusicFirst);
  Tap("MusicToggle");
  EXPECT_FALSE(scene.music->SoundBtn->isOn());
  EXPECT_FALSE(Playing(scene.music->source.get()));
  EXPECT_EQ(prefs().GetInt("Sound"), 0) << "Music keeps its switch under \"Sound\"";
  // Tapping one toggle must leave the other switch's key alone, so this still holds the first-run
  // default.
  EXPECT_EQ(prefs().GetInt("Music"), 1);

  Tap("SoundToggle");
  EXPECT_FALSE(Playing(scene.sound->source.get()));
  EXPECT_EQ(prefs().GetInt("Music"), 0) << "Sound keeps its switch under \"Music\"";

  Tap("MusicToggle");
  EXPECT_TRUE(Playing(scene.music->source.get()));
  EXPECT_EQ(prefs().GetInt("Sound"), 1);
}

TEST_F(SwitchesTest, ClickSoundFollowsTheSwitchOfSound) {
  Load(Order::MusicFirst);
  const std::string click(audio::sounds::ButtonClick);
  Tap("PlayButton");
  EXPECT_EQ(PlaysOf(click), 1);

  Tap("SoundToggle");  // off: "Music" = 0
  // Removes the click counted above, so that the 0 expected next covers only taps made with the
  // switch off.
  hw.audio().ClearRecords();
  Tap("PlayButton");
  Tap("PlayButton");
  EXPECT_EQ(PlaysOf(click), 0) << "silent while the switch is off";

  prefs().SetInt("Music", 2);
  Tap("PlayButton");
  EXPECT_EQ(PlaysOf(click), 0) << "only exactly 1 is on";

  // Only the store was changed to 2 and the toggle itself is still off, so this tap turns it on
  // and writes 1 over the odd value.
  Tap("SoundToggle");  // on again: "Music" = 1
  Tap("PlayButton");
  // Records were last cleared when the switch went off, so a count of 1 also confirms that the
  // three taps in between stayed silent.
  EXPECT_EQ(PlaysOf(click), 1);
}

TEST_F(SwitchesTest, TheSliderSetsTheMusicVolumeAndIsRememberedAcrossARestart) {
  Load(Order::MusicFirst);
  SetSlider(0.25f);
  // A touch need not land on exactly 0.25, so the value is only checked to be near it. The exact
  // comparisons further down use the value the slider really took.
  EXPECT_NEAR(scene.music->Volume->value(), 0.25f, 0.01f);
  // Gives Music a frame to pass the slider's new value on to its source before the volume is
  // compared.
  hw.Step();
  float chosen = scene.music->Volume->value();
  EXPECT_FLOAT_EQ(scene.music->source->volume(), chosen);
  EXPECT_FLOAT_EQ(hw.audio().Params(scene.music->source->voice()).volume, chosen) << "heard at that volume";

  // Music stores the volume every frame; the store does not write the file every frame, even
  // while the player keeps moving the slider.
  int writesBefore = prefs().writes();
  int framesBefore = hw.world().time().frameCount;
  double start = hw.world().time().realtimeSinceStartup;
  // Each pass runs three Steps, two for the tap and one more, which makes 360 in all.
  for (int i = 0; i < 120; ++i) {
    // The fraction runs from 0.25 up to 0.259 and starts over, so the volume to be stored keeps
    // changing during the whole loop.
    SetSlider(0.25f + 0.001f * static_cast<float>(i % 10));
    hw.Step();
  }
  const int writes = prefs().writes() - writesBefore;
  const int frames = hw.world().time().frameCount - framesBefore;
  const double seconds = hw.world().time().realtimeSinceStartup - start;
  EXPECT_GE(writes, 1);
  // The extra 1 allows for a write right at the start of the span: 6 seconds would give a limit of
  // 13.
  EXPECT_LE(writes, static_cast<int>(seconds / 0.5) + 1) << "at most twice a second";
  EXPECT_LT(writes * 10, frames) << "far fewer writes than frames";
  // The loop ended at 0.259, so the slider is touched at the first spot again to make the stored
  // volume equal to chosen.
  SetSlider(0.25f);
  hw.Step();

  // The scene is gone after this, and only what the preferences kept can bring the volume back.
  // Load then uses the other start order, so Sound starting first must not put the default volume
  // over the stored one.
  hw.Restart();
  Load(Order::SoundFirst);
  EXPECT_FLOAT_EQ(scene.music->Volume->value(), chosen);
  EXPECT_FLOAT_EQ(scene.music->source->volume(), chosen);
  EXPECT_FLOAT_EQ(scene.sound->source->volume(), chosen);
  EXPECT_TRUE(Playing(scene.music->source.get()));
}

}  // namespace
