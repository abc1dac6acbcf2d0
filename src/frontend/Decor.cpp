// Decorative motion and visual helpers: the count-up, the spinner, the scrolling texture, the
// parking sign, the self-replacing object and the animation-event forwarder.
#include <fmt/format.h>

#include <algorithm>

#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"

namespace frontend {

// SmoothCount ------------------------------------------------------------------------------------

void SmoothCount::StartSmoothCount(float t, float value, float d) {
  gameObject()->SetActive(true);
  desiredCount = value;
  StartCoroutine(Count(t, d));
}

engine::Routine SmoothCount::Count(float t, float d) {
  co_await engine::WaitForSeconds{d};
  auto* text = gameObject()->GetComponent<engine::Text>();
  // Read when the count begins, as the counting always has: a later call's target wins.
  const float target = desiredCount;
  if (target <= 0.0f) co_return;
  if (t <= 0.0f) {
    // No duration: the value at once, rather than a step of infinity.
    if (text) text->text = fmt::format("{:.0f}", target);
    co_return;
  }
  const float step = target / (t * 30.0f);
  float c = 0.0f;
  while (c < target) {
    c += step;
    // The float steps fall a hair short or long of the target: the last one lands on it.
    if (c > target || target - c < step * 1e-3f) c = target;
    if (text) text->text = fmt::format("{:.0f}", c);
    co_await engine::NextFrame{};
  }
}

// Rotator ----------------------------------------------------------------------------------------

void Rotator::Start() { target = &transform(); }

void Rotator::Update() {
  if (target) target->Rotate(dir * speed * engine::Time::deltaTime());
}

// Parallax ---------------------------------------------------------------------------------------

void Parallax::Start() { begun_ = world().time().time; }

void Parallax::Update() {
  offset.x = start + static_cast<float>(world().time().time - begun_) * speed;
  offset.y = 0.0f;
  if (auto* renderer = gameObject()->GetComponent<engine::MeshRenderer>())
    if (engine::Material* m = renderer->material()) m->mainTextureOffset = offset;
}

// ChangedSprite ----------------------------------------------------------------------------------

void ChangedSprite::Update() {
  auto* image = gameObject()->GetComponent<engine::Image>();
  if (!TEST) {
    if (image) image->sprite = noParked;
    return;
  }
  if (image) image->sprite = parked;
  if (!oneTime) {
    if (levelplay::GameHandler* handler = levelplay::GameHandler::Instance.get()) handler->ParkingAnimationPlay();
    oneTime = true;
  }
}

// ReplaceItself ----------------------------------------------------------------------------------

ReplaceItself::ReplaceItself() {
  DefineOperation("replace", [this] { replace(); });
}

engine::GameObject* ReplaceItself::replace() {
  if (!obj) {
    engine::Log::Warningf("\"{}\" has no template to replace itself with", gameObject()->name());
    return nullptr;
  }
  const engine::Transform& t = transform();
  engine::GameObject* copy = engine::Instantiate(*obj, t.position() + posOffset, t.rotation(), t.parent());
  // At once, not at the end of the frame: nothing may see both. Nothing of this is touched after.
  engine::DestroyImmediate(gameObject());
  return copy;
}

// AnimationEventHandler --------------------------------------------------------------------------

AnimationEventHandler::AnimationEventHandler() {
  DefineOperation("Action", [this] { Action(); });
}

void AnimationEventHandler::Action() {
  // A copy: a call may change the list (or remove this object).
  const std::vector<engine::OperationBinding> calls = Event;
  for (const engine::OperationBinding& call : calls) {
    if (!call.target) continue;
    if (!call.target->CallOperation(call.name))
      engine::Log::Warningf("Animation event: no operation \"{}\" to call", call.name);
  }
}

}  // namespace frontend
