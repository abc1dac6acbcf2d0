#pragma once
/// SoundManager: the game's one player of music and effects, on two audio sources (music and
/// effects). The first one created publishes itself in `Instance` and is kept across scene
/// loads; a copy that a later scene brings removes itself at once.
#include <memory>

#include "audio/SoundType.h"
#include "platform/engine/Engine.h"

namespace audio {

class SoundManager : public engine::Component {
 public:
  SoundManager();

  // Scene data sets these; game code goes through the operations below.
  engine::Ref<engine::AudioSource> BgAudioSource;   // music channel (set to loop in the scene)
  engine::Ref<engine::AudioSource> SfxAudioSource;  // effects channel
  std::shared_ptr<const engine::AudioClip> MainMenuMusic;
  std::shared_ptr<const engine::AudioClip> GamePlayMusic;
  std::shared_ptr<const engine::AudioClip> GameSplash;
  std::shared_ptr<const engine::AudioClip> LevelComplete;
  std::shared_ptr<const engine::AudioClip> LevelFailed;
  std::shared_ptr<const engine::AudioClip> ButtonPress;
  std::shared_ptr<const engine::AudioClip> CountDown;
  std::shared_ptr<const engine::AudioClip> CurrencyItemPurchase;
  std::shared_ptr<const engine::AudioClip> VirtualItemPurchase;
  std::shared_ptr<const engine::AudioClip> EngineStartSound;
  std::shared_ptr<const engine::AudioClip> HornSound;
  std::shared_ptr<const engine::AudioClip> BreakSound;
  std::shared_ptr<const engine::AudioClip> AccerlationSound;
  std::shared_ptr<const engine::AudioClip> ParkSound;
  std::shared_ptr<const engine::AudioClip> HitSound;
  std::shared_ptr<const engine::AudioClip> GearSound;
  float BgMainMenuVolume = 1.0f;  // music volume when the menu track starts
  float BgGamePlayVolume = 1.0f;  // music volume when the gameplay track starts

  /// The live sound manager; empty before the first one is created.
  static engine::Ref<SoundManager> Instance;
  /// True once this instance has become `Instance`.
  bool SoumdManagerAvailable = false;

  /// Plays one effect on the effects channel from its start, cutting off the one before. Music
  /// values and ints outside the enum replay the channel's last clip.
  void PlaySingleSFX(SoundType audioType);
  /// Starts the menu or gameplay track from its beginning at its configured volume, even when
  /// it is already playing; any other value does nothing.
  void PlayMusicLoop(SoundType soundtype);
  void PauseMusic();
  /// Resumes the music where PauseMusic left it.
  void UnPauseMusic();
  void StopMusic();
  /// Music channel volume, 0..1.
  void ChangeBgVolume(float value);
  /// Effects channel volume, 0..1.
  void ChangeSfxVideo(float value);

  /// The clip an effect value plays, or nullptr for music values and ints outside the enum.
  std::shared_ptr<const engine::AudioClip> EffectClip(SoundType type) const;

  void Awake() override;
};

/// The requests for `hit`, `park`, `gear` and `Horn` are made only while the save record's
/// sound setting is exactly 1: this makes such a request on `SoundManager::Instance`.
void PlaySFXIfSoundOn(SoundType type);

}  // namespace audio
