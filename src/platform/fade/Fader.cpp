#include "platform/fade/Fader.h"

#include <algorithm>

#include "platform/engine/ui/UiKit.h"

namespace fade {

engine::Ref<Fader> Fader::Instance;

Fader& Fader::Main() {
  if (Fader* live = Instance.get()) return *live;
  engine::GameObject* object = engine::World::Current().CreateGameObject("ScreenFader");
  Fader* fader = object->AddComponent<Fader>();
  // Made outside a scene builder, AddComponent woke it at once; inside one, Awake comes later.
  Instance = fader;
  engine::DontDestroyOnLoad(object);
  return *fader;
}

void Fader::Awake() {
  if (Instance && Instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
  // The overlay: a canvas of its own above the game's, kept with the fader across loads, and
  // one full-screen image that takes no pointers (input is held back through the world's
  // blocker instead) and covers the notch too.
  engine::ui::Root root = engine::ui::CreateCanvas(world(), {.name = "ScreenFadeCanvas", .sortOrder = kSortOrder});
  root.full->SetParent(&transform(), false);
  overlay_ = engine::ui::CreateImage(*root.full, {.name = "ScreenFade", .stretch = 0.0f, .color = color});
  ShowCover();
}

Fader& Fader::FadeIn(float seconds) {
  steps_.push_back({Step::Kind::FadeIn, std::max(0.0f, seconds), {}});
  UpdateBlocker();
  return *this;
}

Fader& Fader::LoadScene(std::string sceneName) {
  steps_.push_back({Step::Kind::LoadScene, 0.0f, std::move(sceneName)});
  UpdateBlocker();
  return *this;
}

Fader& Fader::FadeOut(float seconds) {
  steps_.push_back({Step::Kind::FadeOut, std::max(0.0f, seconds), {}});
  UpdateBlocker();
  return *this;
}

void Fader::Update() {
  // Real time, so a paused game (time scale 0) still fades. One long frame (a slow scene
  // build) advances the fade by at most the engine's longest step, so the fade stays visible.
  const engine::TimeState& t = world().time();
  Advance(std::min(t.unscaledDeltaTime, t.maximumDeltaTime));
  UpdateBlocker();
  ShowCover();
}

void Fader::ShowCover() {
  engine::Image* image = overlay_.get();
  if (!image) return;
  image->color = {color.x, color.y, color.z, color.w * alpha_};
  // A clear screen draws nothing at all.
  image->gameObject()->SetActive(alpha_ > 0.0f);
}

void Fader::Advance(float dt) {
  while (!steps_.empty()) {
    Step& step = steps_.front();
    switch (step.kind) {
      case Step::Kind::FadeIn:
      case Step::Kind::FadeOut: {
        float target = step.kind == Step::Kind::FadeIn ? 1.0f : 0.0f;
        float rate = step.seconds > 0.0f ? 1.0f / step.seconds : 1e9f;
        float left = std::abs(target - alpha_) / rate;  // seconds to reach the target
        if (dt < left) {
          alpha_ += (target > alpha_ ? 1.0f : -1.0f) * dt * rate;
          return;
        }
        alpha_ = target;
        dt -= left;
        steps_.pop_front();
        break;
      }
      case Step::Kind::LoadScene: {
        int frame = world().time().frameCount;
        if (loadFrame_ < 0) {
          if (!engine::SceneManager::LoadScene(step.scene)) {
            // The engine logs the unknown scene; the queue goes on so the screen clears.
            steps_.pop_front();
            break;
          }
          loadFrame_ = frame;
          return;
        }
        if (frame == loadFrame_) return;  // the switch happens at the end of that frame
        loadFrame_ = -1;
        steps_.pop_front();
        dt = 0.0f;  // the new scene's first frame starts fully covered
        break;
      }
    }
  }
}

void Fader::UpdateBlocker() { world().SetInputBlocker(this, busy() || alpha_ > 0.0f); }

void Fader::OnDisable() { world().SetInputBlocker(this, false); }

void Fader::OnDestroy() { world().SetInputBlocker(this, false); }

}  // namespace fade
