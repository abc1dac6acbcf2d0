// The ad service's start-up: network initialisation, the delayed load schedule, the memory gate,
// analytics, and surviving scene loads.
#include "ads_fixture.h"

using namespace adstest;

namespace {
// Slack for the timing checks: work that falls due between two frames is done on the next one, so
// it can come up to this much late.
constexpr double kFrame = 1.0 / 60.0;
}

// The banner request time serves as zero of the schedule, so the offsets below don't depend on how
// many frames the initialisation took. Twelve seconds cover the last offset, 10 s, with room for
// the start.
TEST_F(AdsTest, StartUpLoadsFollowTheScheduleOnceTheNetworkIsReady) {
  Create();
  hw.StepSeconds(12.0);

  auto top = net->RequestsFor(kTop);
  auto rect = net->RequestsFor(kRect);
  ASSERT_EQ(top.size(), 1u);
  ASSERT_EQ(rect.size(), 1u);
  double ready = top[0].scaledTime;  // banners load the moment the network is ready
  EXPECT_DOUBLE_EQ(rect[0].scaledTime, ready);
  EXPECT_LE(ready, 2 * kFrame + 1e-6) << "the network reports ready at the first delivery";

  struct Row {
    std::string unit;
    // Seconds after the network is ready; rewarded and app-open share the 8 second mark.
    double after;
  } rows[] = {{kHigh, 2}, {kMedium, 4}, {kNormal, 6}, {kRewarded, 8}, {kRewardedInterstitial, 10}, {kAppOpen, 8}};
  for (const Row& row : rows) {
    auto requests = net->RequestsFor(row.unit);
    ASSERT_EQ(requests.size(), 1u) << row.unit;
    // The request must fall between the delay and one frame past it, for kHigh from 2 s to about
    // 2.017 s. The 1e-6 only absorbs rounding.
    EXPECT_GE(requests[0].scaledTime - ready, row.after - 1e-6) << row.unit;
    EXPECT_LT(requests[0].scaledTime - ready, row.after + kFrame + 1e-6) << row.unit;
  }
}

// The clock is read after the first step, so the second is counted from that frame and not from
// the creation of the service.
TEST_F(AdsTest, AnalyticsStartOneSecondAfterTheFirstFrame) {
  Create();
  hw.Step();  // the first frame
  double first = world.time().time;
  ASSERT_TRUE(StepUntil([&] { return analyticsRecord.initializeCalls > 0; }, 3.0));
  EXPECT_EQ(analyticsRecord.initializeCalls, 1);
  EXPECT_GE(world.time().time - first, 1.0 - 1e-6);
  EXPECT_LT(world.time().time - first, 1.0 + kFrame + 1e-6);
}

// A row holds the inputs, then the expected loads. Interstitials and rewarded ads load only with a
// positive limit that the memory strictly exceeds: 4096 against 1024 passes, 4096 against 4096
// doesn't, and a limit of 0 never does. App-open ads follow their own switch and ignore the gate.
TEST(AdsStartUp, MemoryGateAndSwitchesDecideWhatLoadsAtStartUp) {
  struct Row {
    const char* name;
    int memoryLimit;
    int memoryMB;
    bool rewardedAds;
    bool appOpen;
    bool interstitials;  // expected start-up loads
    bool rewarded;
    bool appOpenLoaded;
  } rows[] = {
      {"more memory than the limit", 1024, 4096, true, true, true, true, true},
      {"no limit given", 0, 4096, true, true, false, false, true},
      {"memory equal to the limit", 4096, 4096, true, true, false, false, true},
      {"less memory than the limit", 8192, 4096, true, true, false, false, true},
      {"rewarded switch off", 1024, 4096, false, true, true, false, true},
      {"app-open switch off", 1024, 4096, true, false, true, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine::testing::HeadlessWorld hw;
    auto network = ads::SimulatedAdNetwork::Install(hw.world(), ads::NetworkConfig::Scripted());
    auto* m = CreateService(hw, nullptr, [&](monetisation::AdsManager& s) {
      s.rewardedAds = row.rewardedAds;
      s.appOpen = row.appOpen;
      s.memoryLimit = row.memoryLimit;
    });
    // Set before the first frame runs. The value is 4096 in all rows, so the limit alone moves the
    // gate.
    hw.services().memoryMB = row.memoryMB;
    hw.StepSeconds(12.0);
    auto count = [&](const std::string& unit) { return network->RequestsFor(unit).size(); };
    EXPECT_EQ(count(kHigh), row.interstitials ? 1u : 0u);
    EXPECT_EQ(count(kMedium), row.interstitials ? 1u : 0u);
    EXPECT_EQ(count(kNormal), row.interstitials ? 1u : 0u);
    EXPECT_EQ(count(kRewarded), row.rewarded ? 1u : 0u);
    EXPECT_EQ(count(kRewardedInterstitial), row.rewarded ? 1u : 0u);
    EXPECT_EQ(count(kAppOpen), row.appOpenLoaded ? 1u : 0u);
    EXPECT_EQ(count(kTop), 1u) << "banners are not gated by memory";
    EXPECT_EQ(count(kRect), 1u);

    // Rows without interstitials expect no rewarded ads either, so both show calls must leave the
    // request count unchanged. App-open and banner requests are already part of it.
    if (!row.interstitials) {
      // Every budget is still full, so show requests restart nothing: these formats never load.
      size_t before = network->requests().size();
      m->ShowInterstitialAd();
      m->ShowRewardedAd(nullptr);
      hw.StepSeconds(6.0);
      EXPECT_EQ(network->requests().size(), before);
      EXPECT_TRUE(network->shows().empty());
    }
  }
}

// The two cases sit in blocks of their own, so the first world is gone before the second is built.
TEST(AdsStartUp, NetworkThatWithholdsOrFailsItsStart) {
  {
    SCOPED_TRACE("withheld: nothing loads until the network reports ready");
    engine::testing::HeadlessWorld hw;
    auto network =
        ads::SimulatedAdNetwork::Install(hw.world(), ads::NetworkConfig::Scripted(ads::NetworkConfig::Init::Withhold));
    // Taken once the world exists, since the recorder belongs to a world, and before the service
    // is created, so that no initialise call is missed.
    auto& record = analytics::Analytics::Record();
    CreateService(hw);
    hw.StepSeconds(12.0);
    EXPECT_TRUE(network->requests().empty());
    EXPECT_EQ(record.initializeCalls, 1) << "analytics do not wait for the ad network";
    // Readiness comes 12 s late, when delays counted from creation would long have run out. The
    // high unit must still wait its 2 s from here.
    network->CompleteInitialization();
    hw.Step(2);
    ASSERT_EQ(network->RequestsFor(kTop).size(), 1u);
    double ready = network->RequestsFor(kTop)[0].scaledTime;
    EXPECT_NEAR(ready, 12.0, 3 * kFrame);
    // Enough for the 2 s unit, but short of the 4 s one.
    hw.StepSeconds(2.5);
    ASSERT_EQ(network->RequestsFor(kHigh).size(), 1u);
    EXPECT_NEAR(network->RequestsFor(kHigh)[0].scaledTime - ready, 2.0, kFrame + 1e-6);
  }
  {
    SCOPED_TRACE("failing: the game goes on without ads");
    engine::testing::HeadlessWorld hw;
    auto network =
        ads::SimulatedAdNetwork::Install(hw.world(), ads::NetworkConfig::Scripted(ads::NetworkConfig::Init::Fail));
    auto& record = analytics::Analytics::Record();
    auto* m = CreateService(hw);
    hw.StepSeconds(12.0);
    // By now the start-up delays have all passed, so neither they nor the show calls may lead to a
    // request.
    m->ShowInterstitialAd();
    m->ShowRewardedAd(nullptr);
    m->ShowTopCenterBannerPlux();
    hw.StepSeconds(3.0);
    EXPECT_TRUE(network->requests().empty());
    EXPECT_TRUE(network->shows().empty());
    EXPECT_EQ(record.initializeCalls, 1);
  }
}

TEST_F(AdsTest, ServiceAndItsPanelSurviveSceneLoads) {
  world.RegisterScene({"Next", 1, [](engine::World& w) { w.CreateGameObject("NextSceneObject"); }, {}});
  // The scene data put the panel elsewhere in the first scene; the service keeps it under itself.
  Create();
  hw.Step();
  EXPECT_TRUE(panel->transform().IsChildOf(&ads->transform()));
  // Held as a Ref because the scene load is expected to destroy the object; the Ref then tests
  // false, where a raw pointer would dangle.
  engine::Ref<engine::GameObject> walletObject = wallet->gameObject();

  world.LoadScene("Next");
  hw.Step(2);
  EXPECT_EQ(AdsManager::Instance.get(), ads);
  EXPECT_TRUE(engine::Ref<engine::GameObject>(panel)) << "the panel lives as long as the service";
  EXPECT_FALSE(walletObject) << "objects of the first scene are gone";
  EXPECT_TRUE(world.IsKeptAcrossLoads(ads->gameObject()));
}

// The subscription count goes from 1 to 0 with the service. A handler left behind would be called
// on a destroyed object by the state change at the end.
TEST_F(AdsTest, DestroyedServiceLetsGoOfTheAppStateNotifier) {
  Create();
  hw.Step();
  EXPECT_EQ(net->appStateChanged().size(), 1u);
  engine::Destroy(ads->gameObject());
  hw.Step();
  EXPECT_FALSE(AdsManager::Instance);
  EXPECT_EQ(net->appStateChanged().size(), 0u);
  net->SetAppState(ads::AppState::Foreground);
  hw.Step(2);  // nothing left to call
}

// The first half takes the settings as shipped and checks only that identifiers are present and
// that the high interstitial unit differs from the normal one. The second half overrides three
// settings and configures the same object again, so values from the first pass must be replaced.
TEST_F(AdsTest, ShippedSettingsGiveTheServiceItsUnitsAndSwitches) {
  engine::World::BuildScope scope(world);
  auto* m = world.CreateGameObject("AdsManager")->AddComponent<AdsManager>();
  m->ConfigureFromSettings(world.settings());
  EXPECT_FALSE(m->interstitialHighAdId.empty());
  EXPECT_NE(m->interstitialHighAdId, m->interstitialAdID);
  EXPECT_FALSE(m->rewardedInterstitialAdID.empty());
  EXPECT_TRUE(m->smallBanner);
  EXPECT_GT(m->memoryLimit, 0);

  world.settings().Set("adsSmallBannerType", "AnchoredAdaptive");
  world.settings().Set("adsAppOpen", false);
  world.settings().Set("adsMemoryLimit", -5);
  m->ConfigureFromSettings(world.settings());
  EXPECT_EQ(m->selectSmallBannerType, AdsManager::SmallBannerType::AnchoredAdaptive);
  EXPECT_FALSE(m->appOpen);
  EXPECT_EQ(m->memoryLimit, AdsManager::kDefaultMemoryLimit) << "a negative limit would turn off the start-up loads";
}
