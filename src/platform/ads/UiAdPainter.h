#pragma once
/// Draws the simulated network's screen with the engine's UI: an overlay canvas (sort order
/// 2000, kept across scene loads) holding the banners at their anchors and the full-screen ad
/// with its countdown and close button. The network reads the close button's taps itself,
/// since the UI routes no pointer while a full-screen ad blocks input.
#include <map>

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/engine/ui/Ui.h"

namespace ads {

class UiAdPainter final : public AdPainter {
 public:
  static constexpr int kSortOrder = 2000;

  void Paint(engine::World& world, const AdScreen& screen) override;

 private:
  engine::GameObject* Root(engine::World& world);
  engine::GameObject* Child(engine::GameObject* parent, const char* name);
  void PaintBanner(engine::World& world, engine::GameObject* root, const BannerOnScreen& banner, float scale);
  void PaintFullScreen(engine::World& world, engine::GameObject* root, const FullScreenOnScreen& ad, float scale);

  engine::Ref<engine::GameObject> root_;
  engine::Ref<engine::GameObject> fullScreen_;
  std::map<int, engine::Ref<engine::GameObject>> banners_;
};

}  // namespace ads
