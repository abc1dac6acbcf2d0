#include "audio/SoundManager.h"

#include "state/SaveData.h"

namespace audio {

engine::Ref<SoundManager> SoundManager::Instance;

SoundManager::SoundManager() {
  // Scene bindings (buttons, delayed calls) may reach these by name.
  DefineOperation("PauseMusic", [this] { PauseMusic(); });
  DefineOperation("UnPauseMusic", [this] { UnPauseMusic(); });
  DefineOperation("StopMusic", [this] { StopMusic(); });
}

void SoundManager::Awake() {
  if (Instance && Instance.get() != this) {
    // Deactivate first so none of the copy's sources starts playing before the deferred
    // destroy at the end of the frame takes the object away.
    gameObject()->SetActive(false);
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
  SoumdManagerAvailable = true;
  engine::DontDestroyOnLoad(gameObject());
}

std::shared_ptr<const engine::AudioClip> SoundManager::EffectClip(SoundType type) const {
  switch (type) {
    case SoundType::GameSplash: return GameSplash;
    case SoundType::LevelComplete: return LevelComplete;
    case SoundType::LevelFailed: return LevelFailed;
    case SoundType::ButtonPressed: return ButtonPress;
    case SoundType::CountDown: return CountDown;
    case SoundType::VirtualItemPurchased: return VirtualItemPurchase;
    case SoundType::CurrencyItemPurchase: return CurrencyItemPurchase;
    case SoundType::EngineStart: return EngineStartSound;
    case SoundType::Horn: return HornSound;
    case SoundType::Break: return BreakSound;
    case SoundType::Accerlation: return AccerlationSound;
    case SoundType::park: return ParkSound;
    case SoundType::hit: return HitSound;
    case SoundType::gear: return GearSound;
    case SoundType::MenuMusic:
    case SoundType::GamePlayMusic: return nullptr;
  }
  return nullptr;  // an int outside the enum
}

void SoundManager::PlaySingleSFX(SoundType audioType) {
  engine::AudioSource* sfx = SfxAudioSource.get();
  if (!sfx) return;
  if (IsEffect(audioType)) sfx->SetClip(EffectClip(audioType));
  // Playing cuts off what the channel played, even when there is no clip to play instead.
  if (!sfx->clip()) sfx->Stop();
  sfx->Play();
}

void SoundManager::PlayMusicLoop(SoundType soundtype) {
  engine::AudioSource* bg = BgAudioSource.get();
  if (!bg) return;
  if (soundtype == SoundType::GamePlayMusic) {
    bg->Stop();
    bg->SetClip(GamePlayMusic);
    bg->SetVolume(BgGamePlayVolume);
    bg->Play();
  } else if (soundtype == SoundType::MenuMusic) {
    bg->Stop();
    bg->SetClip(MainMenuMusic);
    bg->SetVolume(BgMainMenuVolume);
    bg->Play();
  }
}

void SoundManager::PauseMusic() {
  if (BgAudioSource) BgAudioSource->Pause();
}

void SoundManager::UnPauseMusic() {
  if (BgAudioSource) BgAudioSource->UnPause();
}

void SoundManager::StopMusic() {
  if (BgAudioSource) BgAudioSource->Stop();
}

void SoundManager::ChangeBgVolume(float value) {
  if (BgAudioSource) BgAudioSource->SetVolume(value);
}

void SoundManager::ChangeSfxVideo(float value) {
  if (SfxAudioSource) SfxAudioSource->SetVolume(value);
}

void PlaySFXIfSoundOn(SoundType type) {
  if (state::SaveData::Instance.sound != 1) return;
  if (SoundManager* manager = SoundManager::Instance.get()) manager->PlaySingleSFX(type);
}

}  // namespace audio
