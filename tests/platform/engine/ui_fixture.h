#pragma once
// A headless world with one canvas and the verbs UI tests need: make widgets, set the screen,
// touch and tap as a player would, read what is drawn.
#include <gtest/gtest.h>

#include <optional>

#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/Ui.h"

namespace engine::testing {

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    SetScreen(1920, 1080);
    canvas = world().CreateGameObject("Canvas")->AddComponent<Canvas>();
    canvas->gameObject()->AddComponent<RectTransform>();
  }

  World& world() { return hw.world(); }
  UiSystem& ui() { return UiSystem::Ensure(world()); }
  Transform* root() { return &canvas->gameObject()->transform(); }

  void SetScreen(int w, int h, std::optional<Rect> safe = std::nullopt) {
    ScreenState& s = world().screen();
    s.width = w;
    s.height = h;
    s.safeAreaSet = safe.has_value();
    s.safeArea = safe.value_or(Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
  }

  /// An object with a RectTransform placed at `anchor` (pivot there too).
  RectTransform* Rect_(const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size, Transform* parent = nullptr) {
    GameObject* go = world().CreateGameObject(name, parent ? parent : root());
    auto* rt = go->AddComponent<RectTransform>();
    rt->Place(anchor, pos, size);
    return rt;
  }
  Image* MakeImage(const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size, Transform* parent = nullptr) {
    return Rect_(name, anchor, pos, size, parent)->gameObject()->AddComponent<Image>();
  }

  /// A button that counts what reaches it.
  struct Counted {
    Button* button = nullptr;
    int downs = 0, ups = 0, clicks = 0;
  };
  std::unique_ptr<Counted> MakeButton(const std::string& name, Vector2 centre, Vector2 size = {200, 110},
                                      Transform* parent = nullptr) {
    auto c = std::make_unique<Counted>();
    Image* img = MakeImage(name, {0, 0}, centre, size, parent);
    img->gameObject()->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
    c->button = img->gameObject()->AddComponent<Button>();
    Counted* raw = c.get();
    c->button->onPointerDown.AddListener([raw] { ++raw->downs; });
    c->button->onPointerUp.AddListener([raw] { ++raw->ups; });
    c->button->onClick.AddListener([raw] { ++raw->clicks; });
    return c;
  }

  void Tap(Vector2 p, int finger = 0) {
    hw.input().TouchDown(finger, p);
    hw.Step();
    hw.input().TouchUp(finger, p);
    hw.Step();
  }

  HeadlessWorld hw;
  Canvas* canvas = nullptr;
};

/// Area covered by the triangles of a draw list, in pixels.
inline float DrawnArea(const UiDrawList& list, size_t firstCommand = 0) {
  float area = 0;
  for (size_t c = firstCommand; c < list.commands.size(); ++c) {
    const UiDrawCommand& cmd = list.commands[c];
    for (uint32_t i = cmd.firstIndex; i < cmd.firstIndex + cmd.indexCount; i += 3) {
      const UiVertex& a = list.vertices[list.indices[i]];
      const UiVertex& b = list.vertices[list.indices[i + 1]];
      const UiVertex& d = list.vertices[list.indices[i + 2]];
      area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
    }
  }
  return area;
}

}  // namespace engine::testing
