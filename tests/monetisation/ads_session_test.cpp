// Ads that keep working for a whole session on the scripted network: an ad that expires unshown
// is replaced in every format, also in the lead-in of its show; the app-open chain starts again
// at the next foreground; service settings of the wrong type warn and take the default.
#include <functional>
#include <string>

#include "ads_fixture.h"

namespace {

using namespace adstest;

// Checks that each full-screen format recovers from expiry and from a spent retry chain, and that
// bad settings fall back to defaults. One table ties a format to its unit, its budget field and
// the call that shows it, so the expiry test runs the same steps for each. Expiry is triggered on
// the network, a step lets the service notice, and the request count then tells whether a
// replacement was asked for. Those replacements stay open until a fill is queued, which lets a
// test look at the state in between.
struct FormatRow {
  const char* name;
  std::string unit;
  int AdsManager::*budget;
  std::function<void(AdsManager&)> show;  // how the game asks for this format
};

// The three interstitial tiers share one show call, so a row reaches its own tier only when the
// other tiers have nothing ready.
const FormatRow kFormats[] = {
    {"high tier", kHigh, &AdsManager::interstitialReloadRequestsHigh, [](AdsManager& m) { m.ShowInterstitialAd(); }},
    {"medium tier", kMedium, &AdsManager::interstitialReloadRequestsMedium, [](AdsManager& m) { m.ShowInterstitialAd(); }},
    {"normal tier", kNormal, &AdsManager::interstitialReloadRequests, [](AdsManager& m) { m.ShowInterstitialAd(); }},
    {"rewarded", kRewarded, &AdsManager::rewardedReloadRequests, [](AdsManager& m) { m.ShowRewardedAd(nullptr); }},
    {"rewarded interstitial", kRewardedInterstitial, &AdsManager::rewardedInterstitialReloadRequests,
     [](AdsManager& m) { m.ShowRewardedInterstitialAd(); }},
    {"app-open", kAppOpen, &AdsManager::appOpenReloadRequests, [](AdsManager& m) { m.ShowAppOpenAd(); }},
};

using AdsSession = AdsTest;

// Each row expires one loaded ad, checks the clean-up and the new request, then shows the
// replacement to prove that the slot works again.
TEST(AdsSessionExpiry, AnExpiredAdIsDestroyedAndItsFormatLoadsAgainWithAFullBudget) {
  for (const FormatRow& row : kFormats) {
    SCOPED_TRACE(row.name);
    engine::testing::HeadlessWorld local;
    auto network = ads::SimulatedAdNetwork::Install(local.world(), ads::NetworkConfig::Scripted());
    AdsManager* m = CreateService(local);
    for (const auto& unit : kFullScreenUnits) network->QueueLoad(unit, ads::LoadOutcome::Fill());
    local.StepSeconds(11.0);
    ASSERT_EQ(network->RequestsFor(row.unit).size(), 1u);
    // Lowered by hand, since a successful start-up load leaves the budget full and a reset to ten
    // could not be seen.
    m->*row.budget = 3;  // as after some failed loads

    network->Expire(row.unit);
    local.Step();
    EXPECT_EQ(network->RequestsFor(row.unit).size(), 2u) << "loaded again at once";
    EXPECT_EQ(m->*row.budget, AdsManager::kBudget);
    ASSERT_EQ(network->destroys().size(), 1u);
    EXPECT_EQ(network->destroys()[0].unit, row.unit) << "the expired ad is destroyed";
    // The replacement request is still unanswered here. An empty slot with a load under way must
    // not ask again each frame.
    local.StepSeconds(5.0);
    EXPECT_EQ(network->RequestsFor(row.unit).size(), 2u) << "once, not every frame";

    // Every other format is spent or expired too, so only this one can answer the request.
    for (const auto& unit : kFullScreenUnits)
      if (unit != row.unit) network->Expire(unit);
    // Answers the request that has been waiting since the expiry, so no new one is needed.
    network->QueueLoad(row.unit, ads::LoadOutcome::Fill());
    local.StepSeconds(1.0);
    row.show(*m);
    // Covers the longest lead-in, the 1 s of the rewarded interstitial.
    local.StepSeconds(1.5);
    ASSERT_EQ(network->shows().size(), 1u);
    EXPECT_EQ(network->shows()[0].unit, row.unit);
    EXPECT_TRUE(network->failedShows().empty());
  }
}

// The ad is lost 0.2 s into a lead-in of 0.5 s, so the show has to be abandoned, the panel taken
// down and the slot refilled.
TEST_F(AdsSession, AnAdThatExpiresDuringItsLeadInIsReplaced) {
  StartUpFilled();
  ads->ShowRewardedAd({wallet, &Wallet::Pay});
  hw.StepSeconds(0.2);
  net->Expire(kRewarded);
  // The fallback goes too; otherwise it could answer the request in place of the video.
  net->Expire(kRewardedInterstitial);
  hw.StepSeconds(2.0);
  EXPECT_EQ(Shows(), 0) << "an expired ad is not shown";
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(Requests(kRewarded), 2) << "and not left in its slot";

  net->QueueLoad(kRewarded, ads::LoadOutcome::Fill());
  hw.Step(2);
  ads->ShowRewardedAd({wallet, &Wallet::Pay});
  hw.StepSeconds(0.6);
  ASSERT_TRUE(OnScreen(kRewarded));
  net->EarnReward();
  hw.Step();
  // Two requests handed over the same callback but only one ad was earned, so it pays once.
  EXPECT_EQ(wallet->paid, 1);
}

// An ad on screen can no longer be shown again, which must not be taken for expiry, or the service
// would load a second high ad while the first is up.
TEST_F(AdsSession, AShownAdIsNotMistakenForAnExpiredOne) {
  StartUpFilled();
  ads->ShowInterstitialAd();  // the high tier
  hw.StepSeconds(0.6);
  ASSERT_TRUE(OnScreen(kHigh));
  hw.StepSeconds(3.0);
  EXPECT_EQ(Requests(kHigh), 1) << "on screen, not expired";
  net->Close();
  hw.StepSeconds(3.0);
  EXPECT_EQ(Requests(kHigh), 1) << "a closed high tier stays spent; the normal tier reloads";
  // One load from start-up and one from the close, although the first normal ad had not been
  // shown.
  EXPECT_EQ(Requests(kNormal), 2);
}

// Both ways to a budget of 0 are covered: a single failure while offline, and eleven failures
// online, the first load and ten retries.
TEST(AdsSessionAppOpen, ASpentAppOpenChainStartsAgainAtTheNextForeground) {
  struct Row {
    const char* name;
    engine::NetworkReachability reachability;
    int failures;
  } rows[] = {
      {"one failure while offline", engine::NetworkReachability::NotReachable, 1},
      {"ten failed retries", engine::NetworkReachability::ReachableViaLocalAreaNetwork, 11},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine::testing::HeadlessWorld local;
    auto network = ads::SimulatedAdNetwork::Install(local.world(), ads::NetworkConfig::Scripted());
    AdsManager* m = CreateService(local);
    local.services().reachability = row.reachability;
    network->QueueLoad(kAppOpen, ads::LoadOutcome::Error(), row.failures);
    // Gives 13 s for the single failure and 53 s for eleven. The first load goes out within 9 s
    // and the ten retries take another 40 s.
    local.StepSeconds(9.0 + 4.0 * row.failures);
    ASSERT_EQ(static_cast<int>(network->RequestsFor(kAppOpen).size()), row.failures);
    EXPECT_EQ(m->appOpenReloadRequests, 0) << "the chain has run out";

    local.services().reachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    network->SetAppState(ads::AppState::Background);
    // Nothing is loaded yet, so this return only starts the chain again; the ad it brings is shown
    // at the next return.
    network->SetAppState(ads::AppState::Foreground);
    local.Step(2);
    EXPECT_EQ(static_cast<int>(network->RequestsFor(kAppOpen).size()), row.failures + 1);
    EXPECT_EQ(m->appOpenReloadRequests, AdsManager::kBudget);
    network->QueueLoad(kAppOpen, ads::LoadOutcome::Fill());
    local.Step();
    ASSERT_TRUE(m->IsAppOpenAvailable());
    network->SetAppState(ads::AppState::Foreground);  // the next return shows it
    local.Step(2);
    ASSERT_EQ(network->shows().size(), 1u);
    EXPECT_EQ(network->shows()[0].unit, kAppOpen);
  }
}

// Wrong types are not converted: the text 2048 does not become a number, nor 0 a false. For the
// memory limit, zero, negative and fractional numbers are refused as well.
TEST(AdsSessionSettings, ServiceSettingsOfTheWrongTypeWarnAndTakeTheDefault) {
  struct Row {
    const char* key;
    const char* shown;  // the value, as the trace shows it
    std::function<void(engine::Settings&, const char*)> set;
    std::function<bool(const AdsManager&)> isDefault;
  };
  // These helpers keep the C++ type of the value up to the call of Set, since the type is what the
  // test is about.
  auto number = [](double v) { return [v](engine::Settings& s, const char* k) { s.Set(k, v); }; };
  auto integer = [](int v) { return [v](engine::Settings& s, const char* k) { s.Set(k, v); }; };
  auto text = [](const char* v) { return [v](engine::Settings& s, const char* k) { s.Set(k, v); }; };
  auto memoryIsDefault = [](const AdsManager& m) { return m.memoryLimit == AdsManager::kDefaultMemoryLimit; };
  const Row rows[] = {
      {"adUnitRewarded", "42", integer(42), [](const AdsManager& m) { return m.rewardedAdID == "sim/rewarded"; }},
      {"adUnitAppOpen", "true", [](engine::Settings& s, const char* k) { s.Set(k, true); },
       [](const AdsManager& m) { return m.appOpenAdID == "sim/app-open"; }},
      {"adsRewarded", "\"yes\"", text("yes"), [](const AdsManager& m) { return m.rewardedAds; }},
      {"adsSmallBanner", "0", integer(0), [](const AdsManager& m) { return m.smallBanner; }},
      {"adsSmallBannerType", "1", integer(1),
       [](const AdsManager& m) { return m.selectSmallBannerType == AdsManager::SmallBannerType::SimpleBanner; }},
      {"adsMemoryLimit", "-5", integer(-5), memoryIsDefault},
      {"adsMemoryLimit", "0", integer(0), memoryIsDefault},
      {"adsMemoryLimit", "\"2048\"", text("2048"), memoryIsDefault},
      {"adsMemoryLimit", "512.5", number(512.5), memoryIsDefault},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " = " + row.shown);
    engine::testing::HeadlessWorld local;
    engine::World::BuildScope scope(local.world());
    auto* m = local.world().CreateGameObject("AdsManager")->AddComponent<AdsManager>();
    // As a scene could have set them, away from the defaults.
    m->rewardedAdID = m->appOpenAdID = "scene/unit";
    m->rewardedAds = m->smallBanner = false;
    m->selectSmallBannerType = AdsManager::SmallBannerType::AnchoredAdaptive;
    // Like the fields above, it starts away from the default, so a setting that was merely ignored
    // would leave 3 here and fail.
    m->memoryLimit = 3;
    row.set(local.world().settings(), row.key);
    // Drops anything logged while the object was built, so the count below belongs to the
    // configuration call alone.
    local.log().Clear();
    m->ConfigureFromSettings(local.world().settings());
    EXPECT_TRUE(row.isDefault(*m));
    // Exactly one, so the service keys that are not set here take their defaults without a
    // warning.
    EXPECT_EQ(local.log().Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(local.log().Contains(row.key, engine::LogLevel::Warning));
  }
}

}  // namespace
