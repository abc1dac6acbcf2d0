#pragma once
/// Seedable random numbers (the game's --seed).
#include <cstdint>

namespace engine {

class Random {
 public:
  /// Uniform integer in [min, maxExclusive); min when the range is empty.
  static int Range(int min, int maxExclusive);
  /// Uniform float in [min, max].
  static float Range(float min, float max);
  /// Uniform float in [0, 1].
  static float value();
  static void InitState(uint64_t seed);
};

}  // namespace engine
