#pragma once
/// The game's own sound files (assets/Sounds/*.ogg, made by tools/sounds/make_sounds.sh) and
/// how scene data puts them on a sound manager.
#include <span>
#include <string_view>

namespace audio {

class SoundManager;
}  // namespace audio
namespace engine {
class World;
}
namespace audio {

/// Resource paths, as engine::Resources::LoadAudioClip takes them.
namespace sounds {
inline constexpr std::string_view MenuMusic = "Sounds/menu_music";
inline constexpr std::string_view GamePlayMusic = "Sounds/gameplay_music";
inline constexpr std::string_view Splash = "Sounds/splash";
inline constexpr std::string_view LevelComplete = "Sounds/level_complete";
inline constexpr std::string_view LevelFailed = "Sounds/level_failed";
inline constexpr std::string_view ButtonClick = "Sounds/button_click";
inline constexpr std::string_view CountDown = "Sounds/countdown";
inline constexpr std::string_view VirtualPurchase = "Sounds/purchase_virtual";
inline constexpr std::string_view CurrencyPurchase = "Sounds/purchase_coins";
inline constexpr std::string_view EngineStart = "Sounds/engine_start";
inline constexpr std::string_view Horn = "Sounds/horn";
inline constexpr std::string_view Brake = "Sounds/brake";
inline constexpr std::string_view Acceleration = "Sounds/acceleration";
inline constexpr std::string_view Park = "Sounds/park";
inline constexpr std::string_view Hit = "Sounds/hit";
inline constexpr std::string_view Gear = "Sounds/gear";
/// Loops while the car drives; the car raises its pitch with speed.
inline constexpr std::string_view EngineLoop = "Sounds/engine_loop";
}  // namespace sounds

/// Every path above.
std::span<const std::string_view> AllGameSounds();

/// Loads the game's sounds into every clip field of `manager` (a missing file leaves its
/// field empty, with the loader's warning).
void LoadGameSounds(SoundManager& manager);

/// What a scene sets on its sound manager besides the clips.
struct SoundManagerSetup {
  float BgMainMenuVolume = 0.8f;
  float BgGamePlayVolume = 0.6f;
};

/// Builds the scene object "SoundManager": a music source (looping) and an effects source as
/// the children "Music" and "Effects", and the manager with the game's sounds. Returns the
/// manager; if another one is live already, this copy removes itself as any second copy does.
SoundManager* CreateGameSoundManager(engine::World& world, const SoundManagerSetup& setup = {});

}  // namespace audio
