#pragma once
/// The ad service's loading panel as the first scene builds it: its own canvas over the game's
/// interface (under the ads themselves), a shade that takes every pointer, and a label.
#include "platform/engine/Engine.h"

namespace monetisation {

/// Sort order of the panel's canvas: over the game's canvases and the screen fade (1000), under
/// the network's full-screen ads (2000).
inline constexpr int kLoadingPanelSortOrder = 1500;

/// Makes the panel, inactive, as a root object of the current scene; give it to
/// AdsManager::loadingPanel, which keeps it under the service.
engine::GameObject* CreateLoadingPanel(engine::World& world);

}  // namespace monetisation
