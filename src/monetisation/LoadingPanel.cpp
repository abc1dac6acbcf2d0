#include "monetisation/LoadingPanel.h"

#include "platform/engine/ui/Ui.h"

namespace monetisation {

engine::GameObject* CreateLoadingPanel(engine::World& world) {
  engine::GameObject* panel = world.CreateGameObject("LoadingPanel");
  panel->AddComponent<engine::Canvas>()->sortOrder = kLoadingPanelSortOrder;
  panel->AddComponent<engine::RectTransform>();
  // The shade takes the pointers, so the game's buttons under it cannot be pressed meanwhile.
  auto* shade = world.CreateGameObject("LoadingShade", &panel->transform());
  shade->AddComponent<engine::RectTransform>()->Stretch();
  shade->AddComponent<engine::Image>()->color = {0.05f, 0.06f, 0.09f, 0.85f};
  auto* label = world.CreateGameObject("LoadingText", &shade->transform());
  label->AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {900, 120});
  auto* text = label->AddComponent<engine::Text>();
  text->text = "Loading...";
  text->fontSize = 64;
  text->color = {1, 1, 1, 1};
  panel->SetActive(false);
  return panel;
}

}  // namespace monetisation
