#pragma once
/// Draws the simulated network's screen with the UI kit: an overlay canvas (sort order 2000,
/// kept across scene loads) holding the banners at their anchors and the full-screen ad with
/// its countdown and close button. Each banner and the full-screen ad are built once, the first
/// time they show; a frame only moves them and sets their texts. The network reads the close
/// button's taps itself, since the UI routes no pointer while a full-screen ad blocks input.
#include <map>

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/engine/ui/Ui.h"

namespace ads {

class UiAdPainter final : public AdPainter {
 public:
  static constexpr int kSortOrder = 2000;

  void Paint(engine::World& world, const AdScreen& screen) override;

 private:
  /// What a frame changes of one banner.
  struct BannerView {
    engine::Ref<engine::RectTransform> face;
    engine::Ref<engine::RectTransform> badge;
    engine::Ref<engine::Text> badgeText;
    engine::Ref<engine::Text> text;
  };
  /// What a frame changes of the full-screen ad.
  struct FullScreenView {
    engine::Ref<engine::RectTransform> cover;
    engine::Ref<engine::Text> title;
    engine::Ref<engine::Text> countdown;
    engine::Ref<engine::Image> progress;
    engine::Ref<engine::Text> hint;
    engine::Ref<engine::RectTransform> close;
    engine::Ref<engine::RectTransform> cross;
  };

  engine::Transform* Root(engine::World& world);
  BannerView* Banner(engine::Transform& root, int id);
  FullScreenView* FullScreen(engine::Transform& root);
  void PaintBanner(BannerView& view, const BannerOnScreen& banner, float scale);
  void PaintFullScreen(FullScreenView& view, const FullScreenOnScreen& ad, float scale);

  engine::Ref<engine::Canvas> canvas_;
  FullScreenView fullScreen_;
  std::map<int, BannerView> banners_;
};

}  // namespace ads
