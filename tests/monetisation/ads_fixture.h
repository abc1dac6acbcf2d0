#pragma once
// The ad service on the scripted network, set up as the first scene sets it up.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monetisation/AdsManager.h"
#include "monetisation/UiCalling.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace adstest {

using monetisation::AdsManager;

inline const std::string kAppOpen = "test/app-open";
inline const std::string kTop = "test/top-banner";
inline const std::string kRect = "test/rectangle";
inline const std::string kNormal = "test/interstitial";
inline const std::string kMedium = "test/interstitial-medium";
inline const std::string kHigh = "test/interstitial-high";
inline const std::string kRewarded = "test/rewarded";
inline const std::string kRewardedInterstitial = "test/rewarded-interstitial";

inline const std::vector<std::string> kFullScreenUnits = {kHigh, kMedium, kNormal, kRewarded, kRewardedInterstitial,
                                                          kAppOpen};

/// What a reward or interstitial callback pays into, as a garage or a level would.
class Wallet : public engine::Component {
 public:
  void Pay() { ++paid; }
  int paid = 0;
};

/// The ad service as the first scene builds it: every switch on, every unit set, a loading panel
/// elsewhere in the scene, and 4096 MB of memory against a limit of 1024.
inline monetisation::AdsManager* CreateService(engine::testing::HeadlessWorld& hw, engine::GameObject** panelOut = nullptr,
                                               const std::function<void(monetisation::AdsManager&)>& configure = {}) {
  engine::World& world = hw.world();
  engine::World::BuildScope scope(world);
  engine::GameObject* panel = world.CreateGameObject("LoadingPanel");
  panel->SetActive(false);
  auto* m = world.CreateGameObject("AdsManager")->AddComponent<monetisation::AdsManager>();
  m->appOpenAdID = kAppOpen;
  m->topCenterBannerID = kTop;
  m->mediumRectangleBannerID = kRect;
  m->interstitialAdID = kNormal;
  m->interstitialMediumAdId = kMedium;
  m->interstitialHighAdId = kHigh;
  m->rewardedAdID = kRewarded;
  m->rewardedInterstitialAdID = kRewardedInterstitial;
  m->rewardedAds = m->appOpen = m->smallBanner = m->rectangleBanner = true;
  m->memoryLimit = 1024;
  m->loadingPanel = panel;
  hw.services().memoryMB = 4096;
  if (configure) configure(*m);
  if (panelOut) *panelOut = panel;
  return m;
}

class AdsTest : public ::testing::Test {
 protected:


  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  std::shared_ptr<ads::SimulatedAdNetwork> net =
      ads::SimulatedAdNetwork::Install(world, ads::NetworkConfig::Scripted());
  analytics::RecordingAnalytics& analyticsRecord = analytics::Analytics::Record();
  AdsManager* ads = nullptr;
  engine::GameObject* panel = nullptr;
  Wallet* wallet = world.CreateGameObject("Wallet")->AddComponent<Wallet>();

  /// Every switch on and 4096 MB against a limit of 1024; `configure` changes that first.
  AdsManager* Create(const std::function<void(AdsManager&)>& configure = {}) {
    ads = CreateService(hw, &panel, configure);
    return ads;
  }

  /// Creates the service (unless done), fills every full-screen unit once and plays until the
  /// start-up loads have all been delivered.
  void StartUpFilled() {
    if (!ads) Create();
    for (const auto& unit : kFullScreenUnits) net->QueueLoad(unit, ads::LoadOutcome::Fill());
    hw.StepSeconds(11.0);
  }

  int Requests(const std::string& unit) const { return static_cast<int>(net->RequestsFor(unit).size()); }
  int Shows() const { return static_cast<int>(net->shows().size()); }
  std::string LastShown() const { return net->shows().empty() ? "" : net->shows().back().unit; }
  bool OnScreen(const std::string& unit) const {
    auto s = net->screen();
    return s.fullScreen && s.fullScreen->unit == unit;
  }
  double Now() const { return world.time().realtimeSinceStartup; }
  /// Plays frame by frame until `done` holds or `seconds` have passed; true when it held.
  bool StepUntil(const std::function<bool()>& done, double seconds = 30.0) {
    double end = Now() + seconds;
    while (!done()) {
      if (Now() >= end) return false;
      hw.Step();
    }
    return true;
  }
};

}  // namespace adstest
