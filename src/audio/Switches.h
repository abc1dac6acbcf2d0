#pragma once
/// The menu's sound switches: `Sound` (a toggle for one source), `Music` (a toggle and a
/// volume slider for one source) and `ClickSoundScript` (a click that follows the switch of
/// `Sound`). They keep their state in the preference store under keys crossed with respect to
/// their names, and are bound to widgets by scene data:
///
///   key         type   meaning
///   "Music"     int    switch of Sound (1 on, 0 off); ClickSoundScript follows it
///   "Sound"     int    switch of Music (1 on, 0 off)
///   "Volume"    float  volume 0..1 of both sources; Music stores it every frame
///   "firstime"  float  1 once the first-run defaults are written
///
/// They are independent of the save record's sound and music settings.
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Ui.h"

namespace audio {

/// An on/off toggle for one audio source.
class Sound : public engine::Component {
 public:
  Sound();

  engine::Ref<engine::Toggle> SoundBtn;
  engine::Ref<engine::AudioSource> source;

  /// Sets the toggle on when "Music" is 1, off when it is 0, and leaves it for any other value.
  void btnCheck();
  /// The toggle's change handler: on plays the source and stores 1 under "Music", off stops
  /// it and stores 0.
  void onToggle();

  void Start() override;
};

/// An on/off toggle and a volume slider for one audio source.
class Music : public engine::Component {
 public:
  Music();

  engine::Ref<engine::Toggle> SoundBtn;
  engine::Ref<engine::AudioSource> source;
  engine::Ref<engine::Slider> Volume;  // 0..1

  /// Sets the toggle from "Sound" as Sound::btnCheck does from "Music".
  void btnCheck();
  /// On plays the source and stores 1 under "Sound", off stops it and stores 0.
  void onToggle();

  void Start() override;
  /// The source follows the slider, and the volume is stored (the store writes to disk at
  /// most a few times a second, so this costs nothing per frame).
  void Update() override;
};

/// Plays its source from the start when a button calls it, if the switch of Sound is on.
class ClickSoundScript : public engine::Component {
 public:
  ClickSoundScript();

  engine::Ref<engine::AudioSource> source;

  void ClickSound();
};

/// Binds a toggle's value change to the component's onToggle, as the scene data does.
void BindToggle(Sound& sound);
void BindToggle(Music& music);

}  // namespace audio
