#pragma once
/// Every sound the game asks the sound manager for, stored as int. Values 1 and 2 are the two
/// music tracks; every other value from 0 to 15 is an effect. Names are kept as the game's
/// data spells them (`Break`, `Accerlation`, `park`, `hit`, `gear`).
namespace audio {

enum class SoundType : int {
  GameSplash = 0,
  MenuMusic = 1,
  GamePlayMusic = 2,
  LevelComplete = 3,
  LevelFailed = 4,
  ButtonPressed = 5,
  CountDown = 6,
  VirtualItemPurchased = 7,
  CurrencyItemPurchase = 8,
  EngineStart = 9,
  Horn = 10,
  Break = 11,
  Accerlation = 12,
  park = 13,
  hit = 14,
  gear = 15,
};

/// True for the values that name an effect (0 and 3 to 15); false for music and for ints
/// outside the enum.
constexpr bool IsEffect(SoundType type) {
  int v = static_cast<int>(type);
  return v == 0 || (v >= 3 && v <= 15);
}

}  // namespace audio
