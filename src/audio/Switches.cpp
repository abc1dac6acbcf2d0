/*
 * Keeps two toggles, a volume slider and a click sound in step with the preference store. Each
 * Start seeds the store on a first run, then pushes stored values out to its source and widgets.
 * Later toggle changes come back through onToggle, which plays or stops the source and saves the
 * switch.
 */
#include "audio/Switches.h"

namespace audio {
namespace {

using engine::PlayerPrefs;

constexpr const char* kFirstTime = "firstime";  // float
constexpr const char* kMusic = "Music";         // int: the switch of Sound
constexpr const char* kSound = "Sound";         // int: the switch of Music
constexpr const char* kVolume = "Volume";       // float

void ApplySwitch(engine::Toggle* toggle, int stored) {
  if (!toggle) return;
  if (stored == 1) toggle->SetIsOn(true);
  else if (stored == 0) toggle->SetIsOn(false);
  // Any other value leaves the toggle as the scene set it.
}

void PlayOrStop(engine::AudioSource* source, bool on) {
  if (!source) return;
  if (on) source->Play();
  else source->Stop();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Sound::Sound() {
  DefineOperation("btnCheck", [this] { btnCheck(); });
  DefineOperation("onToggle", [this] { onToggle(); });
}

void Sound::Start() {
  // The defaults are written only while the flag reads 0; Music tests the same flag, so whichever
  // starts second keeps the stored values.
  if (PlayerPrefs::GetFloat(kFirstTime) == 0.0f) {
    PlayerPrefs::SetInt(kMusic, 1);
    // Also switch Music on, so a fresh install has music whichever component starts first.
    PlayerPrefs::SetInt(kSound, 1);
    PlayerPrefs::SetFloat(kVolume, 1.0f);
    PlayerPrefs::SetFloat(kFirstTime, 1.0f);
  }
  if (source) source->SetVolume(PlayerPrefs::GetFloat(kVolume));
  btnCheck();
}

void Sound::btnCheck() { ApplySwitch(SoundBtn.get(), PlayerPrefs::GetInt(kMusic)); }

void Sound::onToggle() {
  if (!SoundBtn) return;
  bool on = SoundBtn->isOn();
  // With no source nothing plays, but the choice is still saved.
  PlayOrStop(source.get(), on);
  PlayerPrefs::SetInt(kMusic, on ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------

Music::Music() {
  DefineOperation("btnCheck", [this] { btnCheck(); });
  DefineOperation("onToggle", [this] { onToggle(); });
}

void Music::Start() {
  if (PlayerPrefs::GetFloat(kFirstTime) == 0.0f) {
    PlayerPrefs::SetInt(kSound, 1);
    PlayerPrefs::SetFloat(kVolume, 1.0f);
    PlayerPrefs::SetInt(kMusic, 1);
    PlayerPrefs::SetFloat(kFirstTime, 1.0f);
  }
  float volume = PlayerPrefs::GetFloat(kVolume);
  if (source) source->SetVolume(volume);
  // Has to precede Update, which saves the slider's position: a stored 0.3 would otherwise be
  // replaced by the scene's slider value.
  if (Volume) Volume->SetValue(volume);
  btnCheck();
  // Follows the toggle, not the stored int, so for a value other than 0 or 1 the scene's toggle
  // state decides.
  if (SoundBtn) PlayOrStop(source.get(), SoundBtn->isOn());
}

void Music::Update() {
  if (!source || !Volume) return;
  source->SetVolume(Volume->value());
  PlayerPrefs::SetFloat(kVolume, source->volume());
}

void Music::btnCheck() { ApplySwitch(SoundBtn.get(), PlayerPrefs::GetInt(kSound)); }

void Music::onToggle() {
  if (!SoundBtn) return;
  bool on = SoundBtn->isOn();
  PlayOrStop(source.get(), on);
  PlayerPrefs::SetInt(kSound, on ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------

ClickSoundScript::ClickSoundScript() { DefineOperation("ClickSound", [this] { ClickSound(); }); }

void ClickSoundScript::ClickSound() {
  if (PlayerPrefs::GetInt(kMusic) != 1 || !source) return;
  source->Play();
}

void BindToggle(Sound& sound) {
  if (!sound.SoundBtn) return;
  // The listener belongs to the toggle and may outlive the component, so it holds a Ref and checks
  // it on each change.
  engine::Ref<Sound> ref(&sound);
  sound.SoundBtn->onValueChanged.AddListener([ref](bool) {
    if (ref) ref->onToggle();
  });
}

void BindToggle(Music& music) {
  if (!music.SoundBtn) return;
  engine::Ref<Music> ref(&music);
  music.SoundBtn->onValueChanged.AddListener([ref](bool) {
    if (ref) ref->onToggle();
  });
}

}  // namespace audio
