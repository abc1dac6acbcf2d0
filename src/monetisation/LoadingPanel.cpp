#include "monetisation/LoadingPanel.h"

#include "platform/engine/ui/UiKit.h"

namespace monetisation {

engine::GameObject* CreateLoadingPanel(engine::World& world) {
  namespace ui = engine::ui;
  ui::Root root = ui::CreateCanvas(world, {.name = "LoadingPanel", .sortOrder = kLoadingPanelSortOrder});
  // The shade covers the notch too and takes the pointers, so the game's buttons under it
  // cannot be pressed meanwhile.
  engine::RectTransform* shade = ui::CreatePanel(*root.full, {.name = "LoadingShade", .stretch = 0.0f, .rounded = false,
                                                              .color = {0.05f, 0.06f, 0.09f, 0.85f}});
  ui::CreateLabel(shade->transform(), {.name = "LoadingText", .size = {900, 120}, .text = "Loading...", .fontSize = 64});
  root.canvas->gameObject()->SetActive(false);
  return root.canvas->gameObject();
}

}  // namespace monetisation
