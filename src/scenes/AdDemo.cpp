#include "scenes/AdDemo.h"

#include "scenes/Boot.h"

#include "monetisation/AdsManager.h"
#include "monetisation/UiCalling.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Ui.h"

namespace scenes {

void AddAdDemo(engine::World& world) {
  CreateAdService(world);  // started by the boot scene in a normal run

  auto& ui = engine::UiSystem::Ensure(world);
  auto* canvasObject = world.CreateGameObject("AdDemoCanvas");
  canvasObject->AddComponent<engine::RectTransform>();
  canvasObject->AddComponent<engine::Canvas>()->sortOrder = 20;
  auto* calls = canvasObject->AddComponent<monetisation::UiCalling>();
  auto* safe = world.CreateGameObject("AdDemoSafeArea", &canvasObject->transform())->AddComponent<engine::RectTransform>();
  safe->Stretch();
  safe->insetToSafeArea = true;

  struct Entry {
    const char* name;
    const char* label;
    const char* operation;
    float y;
  } entries[] = {{"AdBannerButton", "Banner", "ShowBanner", 150},
                 {"AdInterstitialButton", "Interstitial", "ShowIntertestial", 0},
                 {"AdVideoButton", "Video", "ShowRewarded", -150}};
  for (const Entry& e : entries) {
    auto* rt = world.CreateGameObject(e.name, &safe->gameObject()->transform())->AddComponent<engine::RectTransform>();
    rt->Place({1, 0.5f}, {-40, e.y}, {380, 120}, engine::Vector2{1, 0.5f});
    auto* image = rt->gameObject()->AddComponent<engine::Image>();
    image->sprite = ui.sprite(engine::SpriteShape::RoundedRect);
    image->type = engine::Image::Type::Sliced;
    image->color = {0.95f, 0.55f, 0.15f, 1};
    auto* labelRect = world.CreateGameObject("Label", &rt->gameObject()->transform())->AddComponent<engine::RectTransform>();
    labelRect->Stretch();
    auto* text = labelRect->gameObject()->AddComponent<engine::Text>();
    text->text = e.label;
    text->fontSize = 52;
    rt->gameObject()->AddComponent<engine::Button>()->BindOperation(calls, e.operation);
  }
}

}  // namespace scenes
