/*
 * Draws numbers from the current world's generator, so InitState fixes the sequence for later
 * draws in that world.
 */
#include "platform/engine/core/Random.h"

#include <random>

#include "platform/engine/core/World.h"

namespace engine {

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // The distribution includes both ends: Range(2, 5) draws 2, 3 or 4.
  std::uniform_int_distribution<int> d(min, maxExclusive - 1);
  return d(World::Current().rng());
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  std::uniform_real_distribution<float> d(min, std::nextafter(max, max + 1.0f));
  return std::min(d(World::Current().rng()), max);
}

float Random::value() { return Range(0.0f, 1.0f); }

void Random::InitState(uint64_t seed) { World::Current().rng().seed(seed); }

}  // namespace engine
