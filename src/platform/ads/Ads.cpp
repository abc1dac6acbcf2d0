#include "platform/ads/Ads.h"

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/engine/Engine.h"

namespace ads {

const char* FormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::RewardedInterstitial: return "rewarded interstitial";
    case AdFormat::AppOpen: return "app-open";
  }
  return "?";
}

const char* AnchorName(BannerAnchor anchor) {
  switch (anchor) {
    case BannerAnchor::Top: return "top";
    case BannerAnchor::Bottom: return "bottom";
    case BannerAnchor::TopLeft: return "top-left";
    case BannerAnchor::TopRight: return "top-right";
    case BannerAnchor::BottomLeft: return "bottom-left";
    case BannerAnchor::BottomRight: return "bottom-right";
  }
  return "?";
}

namespace {

/// Joins the SDK to the frame: delivery after input, drawing after LateUpdate. It also draws
/// right after delivering, so what delivery changed is on screen this frame even when the UI
/// system runs its LateUpdate before this one.
class AdFrameHook final : public engine::System {
 public:
  explicit AdFrameHook(std::shared_ptr<AdSdk> sdk) : sdk(std::move(sdk)) {}
  void OnFrameBegin(engine::World& world) override {
    if (auto keep = sdk) {
      keep->DeliverDue(world);
      keep->Present(world);
    }
  }
  void OnLateUpdate(engine::World& world) override {
    if (auto keep = sdk) keep->Present(world);
  }
  std::shared_ptr<AdSdk> sdk;
};

}  // namespace

// The SDK lives in its world's frame hook, so it ends with that world and a new world (the next
// test, a restart) starts with a network of its own.
std::shared_ptr<AdSdk> Ads::Sdk() {
  engine::World& world = engine::World::Current();
  auto* hook = world.GetSystem<AdFrameHook>();
  if (!hook || !hook->sdk) {
    SimulatedAdNetwork::Install(world, NetworkConfig::FromSettings(world.settings()));
    hook = world.GetSystem<AdFrameHook>();
  }
  return hook->sdk;
}

void Ads::Install(engine::World& world, std::shared_ptr<AdSdk> sdk) {
  if (auto* hook = world.GetSystem<AdFrameHook>())
    hook->sdk = std::move(sdk);
  else
    world.AddSystem(std::make_unique<AdFrameHook>(std::move(sdk)));
}

}  // namespace ads
