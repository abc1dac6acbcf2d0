#pragma once
/// Frame time. Scaled values stop while the time scale is 0; unscaled and real-time values go on.

namespace engine {

struct TimeState {
  double time = 0.0;                // scaled seconds since start
  double unscaledTime = 0.0;
  double fixedTime = 0.0;           // scaled time of the current or last fixed step
  double realtimeSinceStartup = 0.0;
  float deltaTime = 0.0f;           // scaled, clamped to maximumDeltaTime
  float unscaledDeltaTime = 0.0f;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  float timeScale = 1.0f;
  int frameCount = 0;
  bool inFixedStep = false;
};

/// Facade over the current world's time.
class Time {
 public:
  /// Inside FixedUpdate this is fixedDeltaTime.
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static float time();
  static float unscaledTime();
  static float realtimeSinceStartup();
  static float timeScale();
  /// Negative values are taken as 0.
  static void SetTimeScale(float scale);
  static int frameCount();
};

}  // namespace engine
