/*
 * Puts three buttons on their own canvas, each bound by name to an operation of one UiCalling
 * component on the canvas object, so a press goes from the button through that component. The ad
 * service is ensured before the canvas is built.
 */
#include "scenes/AdDemo.h"

#include "scenes/Boot.h"

#include "monetisation/AdsManager.h"
#include "monetisation/UiCalling.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/UiKit.h"

namespace scenes {

void AddAdDemo(engine::World& world) {
  CreateAdService(world);  // started by the boot scene in a normal run

  namespace ui = engine::ui;
  ui::Root root = ui::CreateCanvas(world, {.name = "AdDemoCanvas", .sortOrder = 20});
  auto* calls = root.canvas->gameObject()->AddComponent<monetisation::UiCalling>();

  struct Entry {
    const char* name;
    const char* label;
    const char* operation;
    float y;
  } entries[] = {{"AdBannerButton", "Banner", "ShowBanner", 150},
                 {"AdInterstitialButton", "Interstitial", "ShowIntertestial", 0},
                 {"AdVideoButton", "Video", "ShowRewarded", -150}};
  for (const Entry& e : entries) {
    // Anchor and pivot both sit on the safe area's right edge, so x = -40 leaves a 40 unit margin;
    // rows 150 apart and 120 high leave gaps of 30.
    engine::Button* button = ui::CreateButton(*root.safeArea, {.name = e.name, .anchor = {1, 0.5f}, .pivot = engine::Vector2{1, 0.5f},
                                                               .position = {-40, e.y}, .size = {380, 120},
                                                               .color = {0.95f, 0.55f, 0.15f, 1}, .label = e.label,
                                                               .fontSize = 52});
    button->BindOperation(calls, e.operation);
  }
}

}  // namespace scenes
