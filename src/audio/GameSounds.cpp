/*
 * Supplies the game's sound paths as one list and assembles the object that plays them.
 * CreateGameSoundManager builds the hierarchy inside a build scope, wires two channels into the
 * manager, has LoadGameSounds fill the clips, then copies the volumes. All of this has to be in
 * place before Awake, which publishes the manager or discards it as a duplicate.
 */
#include "audio/GameSounds.h"

#include <array>

#include "audio/SoundManager.h"

namespace audio {

std::span<const std::string_view> AllGameSounds() {
  // Static storage keeps the array alive for the returned span, which only points at it.
  static constexpr std::array kAll = {
      sounds::MenuMusic, sounds::GamePlayMusic, sounds::Splash,        sounds::LevelComplete,
      sounds::LevelFailed, sounds::ButtonClick, sounds::CountDown,     sounds::VirtualPurchase,
      sounds::CurrencyPurchase, sounds::EngineStart, sounds::Horn,     sounds::Brake,
      sounds::Acceleration, sounds::Park,       sounds::Hit,           sounds::Gear,
      sounds::EngineLoop,
  };
  return kAll;
}

void LoadGameSounds(SoundManager& m) {
  using engine::Resources;
  // Sixteen of the seventeen listed paths get a field; EngineLoop has none here.
  m.MainMenuMusic = Resources::LoadAudioClip(sounds::MenuMusic);
  m.GamePlayMusic = Resources::LoadAudioClip(sounds::GamePlayMusic);
  m.GameSplash = Resources::LoadAudioClip(sounds::Splash);
  m.LevelComplete = Resources::LoadAudioClip(sounds::LevelComplete);
  m.LevelFailed = Resources::LoadAudioClip(sounds::LevelFailed);
  m.ButtonPress = Resources::LoadAudioClip(sounds::ButtonClick);
  m.CountDown = Resources::LoadAudioClip(sounds::CountDown);
  m.CurrencyItemPurchase = Resources::LoadAudioClip(sounds::CurrencyPurchase);
  m.VirtualItemPurchase = Resources::LoadAudioClip(sounds::VirtualPurchase);
  m.EngineStartSound = Resources::LoadAudioClip(sounds::EngineStart);
  m.HornSound = Resources::LoadAudioClip(sounds::Horn);
  m.BreakSound = Resources::LoadAudioClip(sounds::Brake);
  m.AccerlationSound = Resources::LoadAudioClip(sounds::Acceleration);
  m.ParkSound = Resources::LoadAudioClip(sounds::Park);
  m.HitSound = Resources::LoadAudioClip(sounds::Hit);
  m.GearSound = Resources::LoadAudioClip(sounds::Gear);
}

SoundManager* CreateGameSoundManager(engine::World& world, const SoundManagerSetup& setup) {
  // Fields are set before Awake runs, as scene data would set them.
  engine::World::BuildScope scope(world);
  engine::GameObject* root = world.CreateGameObject("SoundManager");
  // The manager wakes before its sources: a second copy is switched off before they could
  // start playing.
  auto* manager = root->AddComponent<SoundManager>();
  auto* music = world.CreateGameObject("Music", &root->transform())->AddComponent<engine::AudioSource>();
  // PlayMusicLoop never sets looping itself, so without this a track would end after one pass.
  music->SetLoop(true);
  auto* effects = world.CreateGameObject("Effects", &root->transform())->AddComponent<engine::AudioSource>();
  manager->BgAudioSource = music;
  manager->SfxAudioSource = effects;
  LoadGameSounds(*manager);
  // Applied when PlayMusicLoop starts a track: with the default setup the menu music plays at 0.8,
  // not the component's own 1.0.
  manager->BgMainMenuVolume = setup.BgMainMenuVolume;
  manager->BgGamePlayVolume = setup.BgGamePlayVolume;
  return manager;
}

}  // namespace audio
