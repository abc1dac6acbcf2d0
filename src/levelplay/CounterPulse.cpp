// The hits-left counter's pulse.
#include <algorithm>
#include <cmath>

#include "levelplay/LevelPlay.h"

namespace levelplay {

float CounterPulse::currentScale() const {
  // A negative t_ means no pulse is running.
  if (t_ < 0.0f || duration <= 0.0f) return 1.0f;
  // Up and back in one smooth arch.
  const float k = std::sin(engine::Mathf::Clamp01(t_ / duration) * 3.14159265f);
  return 1.0f + (peakScale - 1.0f) * k;
}

void CounterPulse::Start() {
  if (engine::Text* text = counter.get()) {
    // The text present at the start counts as seen, so it sets off no pulse.
    seen_ = text->text;
    baseColor_ = text->color;
  }
}

void CounterPulse::Update() {
  engine::Text* text = counter.get();
  if (!text) return;
  if (text->text != seen_) {
    seen_ = text->text;
    t_ = 0.0f;
  }
  if (t_ < 0.0f) return;
  t_ += engine::Time::unscaledDeltaTime();
  // At -1 currentScale() gives 1, so this last pass restores scale and colour before later frames
  // return early.
  if (t_ >= duration) t_ = -1.0f;
  const float s = currentScale();
  transform().SetLocalScale({s, s, 1.0f});
  // Peak 1.2 with s 1.1 gives 0.5; the floor prevents division by zero at peak 1.
  const float k = (s - 1.0f) / std::max(peakScale - 1.0f, 1e-3f);
  text->color = baseColor_ + (flashColor - baseColor_) * k;
}

}  // namespace levelplay
