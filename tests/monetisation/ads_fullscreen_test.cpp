// Interstitial tiers, retry budgets and chains, the loading panel, and the app-open ad.
#include "ads_fixture.h"

using namespace adstest;

namespace {

// Drives the ad service through its full-screen formats and checks request counts, budgets, shows
// and the loading panel. Outcomes are queued per unit, time is stepped past the start-up loads,
// and only then is a show requested; a load with no queued outcome simply stays open. The
// table-driven tests build a fresh world, network and service for each row, so counts and budgets
// start anew. Timing checks allow a frame or two because the clocks move in whole steps. Budgets
// are reached through a member pointer, so one loop can serve six different units.
constexpr double kFrame = 1.0 / 60.0;
using Budget = int monetisation::AdsManager::*;

}  // namespace

// The high and medium tiers get one fill each and are not requested again, so the first three
// shows walk down the tiers. The fourth can only be a normal ad that a close has reloaded.
TEST_F(AdsTest, WaterfallShowsHighThenMediumThenNormalAndReloadsTheNormalTierAfterAnyClose) {
  StartUpFilled();
  ASSERT_TRUE(ads->IsInterstitialAvailable());
  // These serve the reloads after the first three closes. The fourth close also sends a request,
  // which stays open; only its count matters.
  net->QueueLoad(kNormal, ads::LoadOutcome::Fill(), 3);

  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    // Read anew in each round, so the check after the close sees just the one request that this
    // round added.
    int normalLoads = Requests(kNormal);
    ads->ShowInterstitialAd();
    // The panel leads an interstitial by 0.5 s, so 0.6 s is enough for the ad to be on screen.
    hw.StepSeconds(0.6);
    shown.push_back(LastShown());
    ASSERT_TRUE(net->Close());
    hw.Step();
    EXPECT_EQ(Requests(kNormal), normalLoads + 1) << "a close of any tier loads the normal tier at once";
    hw.StepSeconds(1.0);  // the panel's last second
  }
  EXPECT_EQ(shown, (std::vector<std::string>{kHigh, kMedium, kNormal, kNormal}));
  EXPECT_EQ(Requests(kHigh), 1);
  EXPECT_EQ(Requests(kMedium), 1);
}

// Eleven errors are needed to empty a budget of ten: the first load fails, each of the ten retries
// spends one, and the last failure finds nothing left to spend.
TEST(AdsFullScreen, FailedLoadsSpendTheBudgetWithRetriesFourSecondsApart) {
  struct Row {
    std::string unit;
    Budget budget;
  } rows[] = {
      {kHigh, &AdsManager::interstitialReloadRequestsHigh},
      {kMedium, &AdsManager::interstitialReloadRequestsMedium},
      {kNormal, &AdsManager::interstitialReloadRequests},
      {kRewarded, &AdsManager::rewardedReloadRequests},
      {kRewardedInterstitial, &AdsManager::rewardedInterstitialReloadRequests},
      {kAppOpen, &AdsManager::appOpenReloadRequests},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.unit);
    engine::testing::HeadlessWorld local;
    auto network = ads::SimulatedAdNetwork::Install(local.world(), ads::NetworkConfig::Scripted());
    auto* m = CreateService(local);
    network->QueueLoad(row.unit, ads::LoadOutcome::Error(), 11);

    std::vector<int> budgets;
    int last = m->*row.budget;
    // Ten retries at 4 s take 40 s. With 12 s allowed for the first load that makes 52 s, and the
    // limit of 56 s leaves one more interval in which a wrong extra retry would show.
    double end = 12.0 + 11 * 4.0;
    while (local.world().time().time < end) {
      local.Step();
      // Sampled every frame and recorded only on change, so a budget that skipped a value or
      // refilled itself would break the expected list.
      if (m->*row.budget != last) budgets.push_back(last = m->*row.budget);
    }
    EXPECT_EQ(budgets, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

    auto requests = network->RequestsFor(row.unit);
    ASSERT_EQ(requests.size(), 11u) << "the first load and ten retries, then the chain stops";
    // Both ends of a gap fall on frame boundaries, hence the tolerance of two frames. The gaps are
    // measured in scaled time.
    for (size_t i = 1; i < requests.size(); ++i)
      EXPECT_NEAR(requests[i].scaledTime - requests[i - 1].scaledTime, 4.0, 2 * kFrame) << "retry " << i;

    // More than two further retry intervals, to prove that the chain has ended and is not just
    // late.
    local.StepSeconds(10.0);
    EXPECT_EQ(network->RequestsFor(row.unit).size(), 11u);
  }
}

TEST_F(AdsTest, SuccessfulLoadRestoresTheBudget) {
  Create();
  // A no-fill counts like an error: three failures take the budget from 10 to 7, and the fill puts
  // it back to 10 in one step.
  net->QueueLoads(kNormal, {ads::LoadOutcome::Error(), ads::LoadOutcome::NoFill(), ads::LoadOutcome::Error(),
                            ads::LoadOutcome::Fill()});
  std::vector<int> budgets;
  int last = ads->interstitialReloadRequests;
  while (world.time().time < 20.0) {
    hw.Step();
    if (ads->interstitialReloadRequests != last) budgets.push_back(last = ads->interstitialReloadRequests);
  }
  EXPECT_EQ(budgets, (std::vector<int>{9, 8, 7, 10}));
  EXPECT_TRUE(ads->IsInterstitialAvailable());
}

TEST_F(AdsTest, ShowRequestRestartsSpentInterstitialChainsNormalAtOnceMediumAfterTwoHighAfterFour) {
  Create();
  for (const auto& unit : {kHigh, kMedium, kNormal}) net->QueueLoad(unit, ads::LoadOutcome::Error(), 11);
  hw.StepSeconds(12.0 + 11 * 4.0);
  ASSERT_EQ(ads->interstitialReloadRequests, 0);
  ASSERT_EQ(ads->interstitialReloadRequestsMedium, 0);
  ASSERT_EQ(ads->interstitialReloadRequestsHigh, 0);
  // Queued only now that the chains have stopped, so these fills are left for the requests that
  // the show call starts.
  for (const auto& unit : {kHigh, kMedium, kNormal}) net->QueueLoad(unit, ads::LoadOutcome::Fill());

  double asked = world.time().time;
  ads->ShowInterstitialAd();
  // All three budgets are full as soon as the call returns, although the medium and high requests
  // go out only 2 and 4 seconds later.
  EXPECT_EQ(ads->interstitialReloadRequests, AdsManager::kBudget);
  EXPECT_EQ(ads->interstitialReloadRequestsMedium, AdsManager::kBudget);
  EXPECT_EQ(ads->interstitialReloadRequestsHigh, AdsManager::kBudget);
  // Long enough for the high tier's request at 4 s and its fill.
  hw.StepSeconds(5.0);
  EXPECT_EQ(Shows(), 0) << "nothing was ready, so nothing is shown";

  struct Row {
    std::string unit;
    double after;
  } rows[] = {{kNormal, 0.0}, {kMedium, 2.0}, {kHigh, 4.0}};
  for (const Row& row : rows) {
    auto requests = net->RequestsFor(row.unit);
    // Eleven failed requests and the one that restarted the chain.
    ASSERT_EQ(requests.size(), 12u) << row.unit;
    EXPECT_NEAR(requests.back().scaledTime - asked, row.after, kFrame + 1e-6) << row.unit;
  }
  EXPECT_TRUE(ads->IsInterstitialAvailable());
  EXPECT_EQ(ads->interstitialReloadRequests, AdsManager::kBudget) << "a success keeps the budget full";
}

TEST_F(AdsTest, ShowRequestsRestartSpentRewardedChains) {
  Create();
  net->QueueLoad(kRewarded, ads::LoadOutcome::Error(), 11);
  net->QueueLoad(kRewardedInterstitial, ads::LoadOutcome::Error(), 11);
  hw.StepSeconds(12.0 + 11 * 4.0);
  ASSERT_EQ(ads->rewardedReloadRequests, 0);
  ASSERT_EQ(ads->rewardedInterstitialReloadRequests, 0);

  ads->ShowRewardedAd({wallet, &Wallet::Pay});  // restarts both: video, then its fallback
  // Nothing has been stepped since the call, so both requests went out inside it. No outcome is
  // queued for them, which leaves the refilled budgets untouched.
  EXPECT_EQ(Requests(kRewarded), 12);
  EXPECT_EQ(Requests(kRewardedInterstitial), 12);
  EXPECT_EQ(ads->rewardedReloadRequests, AdsManager::kBudget);
  EXPECT_EQ(ads->rewardedInterstitialReloadRequests, AdsManager::kBudget);
}

TEST(AdsFullScreen, OfflineFailureStopsTheChainUntilAShowRequestRestartsIt) {
  struct Row {
    engine::NetworkReachability reachability;
    bool retried;
  } rows[] = {
      {engine::NetworkReachability::NotReachable, false},
      {engine::NetworkReachability::ReachableViaCarrierDataNetwork, true},
      {engine::NetworkReachability::ReachableViaLocalAreaNetwork, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.reachability));
    engine::testing::HeadlessWorld local;
    auto network = ads::SimulatedAdNetwork::Install(local.world(), ads::NetworkConfig::Scripted());
    auto* m = CreateService(local);
    // Set before time moves, so the first load already fails under this reachability. A carrier
    // connection counts as online just like a local network.
    local.services().reachability = row.reachability;
    EXPECT_EQ(m->InternetConnected(), row.retried);
    network->QueueLoad(kNormal, ads::LoadOutcome::Error());
    local.StepSeconds(7.0);  // the normal tier's first load failed
    ASSERT_EQ(network->RequestsFor(kNormal).size(), 1u);
    local.StepSeconds(5.0);
    EXPECT_EQ(network->RequestsFor(kNormal).size(), row.retried ? 2u : 1u);
    // An offline failure drops the whole budget to 0 at once, where an online one spends a single
    // retry and leaves 9.
    EXPECT_EQ(m->interstitialReloadRequests, row.retried ? 9 : 0);

    if (!row.retried) {
      // Back online, the next show request starts the chain again.
      local.services().reachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
      network->QueueLoad(kNormal, ads::LoadOutcome::Fill());
      m->ShowInterstitialAd();
      // The restarted request leaves within the call; its fill needs the step that follows.
      EXPECT_EQ(network->RequestsFor(kNormal).size(), 2u);
      local.Step();
      EXPECT_TRUE(m->IsInterstitialAvailable());
    }
  }
}

// Rewarded interstitials have a lead-in of 1 s and the other formats here 0.5 s; the panel stays
// for 1 s after the show in each case. With the time scale at 0 the scaled clock stands still, so
// these waits must run on real time.
TEST(AdsFullScreen, PanelFramesEveryFullScreenFormatInRealTimeAlsoAtTimeScaleZero) {
  struct Row {
    const char* name;
    std::function<void(AdsManager&)> request;
    std::string unit;
    double leadIn;
  } rows[] = {
      {"interstitial", [](AdsManager& m) { m.ShowInterstitialAd(); }, kHigh, 0.5},
      {"rewarded", [](AdsManager& m) { m.ShowRewardedAd(nullptr); }, kRewarded, 0.5},
      {"rewarded interstitial", [](AdsManager& m) { m.ShowRewardedInterstitialAd(); }, kRewardedInterstitial, 1.0},
      {"rewarded, no hand-off", [](AdsManager& m) { m.ShowRewardedAdcustome(); }, kRewarded, 0.5},
      {"rewarded interstitial, no hand-off", [](AdsManager& m) { m.ShowRewardedInterstitialAdCustome(); },
       kRewardedInterstitial, 1.0},
  };
  for (float scale : {1.0f, 0.0f}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (scale == 0.0f ? ", paused" : ""));
      engine::testing::HeadlessWorld local;
      auto network = ads::SimulatedAdNetwork::Install(local.world(), ads::NetworkConfig::Scripted());
      engine::GameObject* loading = nullptr;
      auto* m = CreateService(local, &loading);
      for (const auto& unit : kFullScreenUnits) network->QueueLoad(unit, ads::LoadOutcome::Fill());
      local.StepSeconds(11.0);
      // Changed only after the start-up loads, because load retries are spaced in scaled time and
      // a paused world could hold them back.
      engine::Time::SetTimeScale(scale);

      double asked = local.world().time().realtimeSinceStartup;
      row.request(*m);
      EXPECT_TRUE(loading->activeSelf());
      // A value of -1 means not seen yet. If the event does not happen it stays -1 and fails the
      // comparison below.
      double shownAt = -1, panelOffAt = -1;
      // The longest case ends 2 s after the request, so 3 s covers every row.
      while (local.world().time().realtimeSinceStartup < asked + 3.0) {
        local.Step();
        double t = local.world().time().realtimeSinceStartup - asked;
        if (shownAt < 0 && !network->shows().empty()) shownAt = t;
        if (panelOffAt < 0 && !loading->activeSelf()) panelOffAt = t;
      }
      ASSERT_EQ(network->shows().size(), 1u);
      EXPECT_EQ(network->shows()[0].unit, row.unit);
      EXPECT_NEAR(shownAt, row.leadIn, kFrame + 1e-6);
      EXPECT_NEAR(panelOffAt, row.leadIn + 1.0, kFrame + 1e-6) << "the panel leaves in real time";
    }
  }
}

TEST_F(AdsTest, ShowRequestsWhileAnAdIsComingUpOrOnScreenAreIgnored) {
  StartUpFilled();
  ads->ShowInterstitialAd();
  ads->ShowInterstitialAd();  // during the lead-in
  ads->ShowRewardedAd({wallet, &Wallet::Pay});
  hw.StepSeconds(0.6);
  ASSERT_EQ(Shows(), 1);
  EXPECT_TRUE(OnScreen(kHigh));
  hw.StepSeconds(2.0);  // the panel is gone, the ad is still up
  ads->ShowInterstitialAd();
  ads->ShowAppOpenAd();
  // A return to the foreground would normally bring up the loaded app-open ad, so it has to
  // respect the ad on screen as well.
  net->SetAppState(ads::AppState::Foreground);
  hw.StepSeconds(1.0);
  EXPECT_EQ(Shows(), 1) << "one full-screen ad at a time";
  EXPECT_TRUE(ads->IsAppOpenAvailable()) << "the app-open ad waits for its turn";

  net->Close();
  hw.Step();
  ads->ShowInterstitialAd();
  hw.StepSeconds(0.6);
  EXPECT_EQ(Shows(), 2);
  EXPECT_EQ(LastShown(), kMedium);
  EXPECT_TRUE(net->failedShows().empty()) << "no ad object was shown twice";
  EXPECT_EQ(wallet->paid, 0) << "the ignored rewarded request pays nothing";
}

TEST_F(AdsTest, AdThatStopsBeingReadyDuringTheLeadInIsNotShown) {
  StartUpFilled();
  ads->ShowInterstitialAd();
  // Expiry falls inside the 0.5 s lead-in, so readiness must be checked again when the lead-in
  // ends. The replacement load has no outcome queued, which is why the next request reaches the
  // medium tier.
  net->Expire(kHigh);
  hw.StepSeconds(2.0);
  EXPECT_EQ(Shows(), 0);
  EXPECT_TRUE(net->failedShows().empty()) << "the expired ad was not even tried";
  EXPECT_FALSE(panel->activeSelf());
  ads->ShowInterstitialAd();  // the next tier
  hw.StepSeconds(0.6);
  EXPECT_EQ(LastShown(), kMedium);
}

TEST_F(AdsTest, FailedShowReloadsAtOnceAndKeepsThePendingInterstitialCallback) {
  StartUpFilled();
  // One fill for the reload after the failed show, one for the reload after the high tier closes.
  net->QueueLoad(kNormal, ads::LoadOutcome::Fill(), 2);
  ads->ShowInterstitialAd({wallet, &Wallet::Pay});  // the normal tier only
  hw.StepSeconds(0.6);
  ASSERT_EQ(LastShown(), kNormal);
  net->FailToShow();
  hw.Step();
  EXPECT_EQ(Requests(kNormal), 2);
  EXPECT_EQ(wallet->paid, 0);
  EXPECT_FALSE(OnScreen(kNormal));

  hw.StepSeconds(1.5);
  ads->ShowInterstitialAd();  // the high tier, whose close pays the pending callback
  hw.StepSeconds(0.6);
  ASSERT_EQ(LastShown(), kHigh);
  net->Close();
  hw.Step();
  EXPECT_EQ(wallet->paid, 1);
  // No ad is up by now. The callback was used up by the first close, so the wallet must stay at 1.
  net->Close();  // a repeated report
  hw.Step();
  EXPECT_EQ(wallet->paid, 1);
}

TEST_F(AdsTest, InterstitialCallbackWaitsWhenTheNormalTierIsNotReadyAndIsDroppedWithItsComponent) {
  Create();
  net->QueueLoad(kHigh, ads::LoadOutcome::Fill());
  hw.StepSeconds(11.0);  // the medium and normal tiers wait for outcomes that never come
  // Counted outside the wallet, because the wallet is destroyed before the callback could run.
  int ran = 0;
  ads->ShowInterstitialAd(monetisation::AdCallback(wallet, [&ran] { ++ran; }));
  hw.StepSeconds(2.0);
  EXPECT_EQ(Shows(), 0) << "the callback form shows the normal tier only";

  engine::Destroy(wallet->gameObject());  // the scene that asked is gone
  hw.Step();
  ads->ShowInterstitialAd();
  hw.StepSeconds(0.6);
  ASSERT_EQ(LastShown(), kHigh);
  net->Close();
  hw.Step();
  EXPECT_EQ(ran, 0) << "the pending callback is dropped, not run for a destroyed component";
  // One request from start-up, still unanswered, and one caused by closing the high tier.
  EXPECT_EQ(Requests(kNormal), 2);
}

TEST_F(AdsTest, AppOpenAdShowsAtOnceWhenTheAppComesBackToTheForeground) {
  Create();
  hw.StepSeconds(9.0);  // the app-open load waits for an outcome
  net->SetAppState(ads::AppState::Foreground);
  hw.Step();
  EXPECT_EQ(Shows(), 0) << "nothing loaded, nothing shown";

  // The first fill answers the load already waiting, the second the reload after the close.
  net->QueueLoad(kAppOpen, ads::LoadOutcome::Fill(), 2);
  hw.Step();
  ASSERT_TRUE(ads->IsAppOpenAvailable());
  auto app = net->RequestsFor(kAppOpen).back();
  EXPECT_EQ(app.orientation, ads::ScreenOrientation::LandscapeLeft);

  net->SetAppState(ads::AppState::Background);
  hw.Step();
  EXPECT_EQ(Shows(), 0);
  // The player switches away and back: the engine's focus events reach the network.
  hw.input().Push({engine::InputEvent::Type::Background});
  hw.Step();
  EXPECT_EQ(Shows(), 0);
  hw.input().Push({engine::InputEvent::Type::Foreground});
  hw.Step();
  ASSERT_EQ(Shows(), 1);
  EXPECT_TRUE(OnScreen(kAppOpen));
  EXPECT_FALSE(panel->activeSelf()) << "no loading panel for the app-open ad";

  net->Close();
  hw.Step();
  EXPECT_EQ(Requests(kAppOpen), 2) << "reloaded after the close";
  hw.Step();
  // Foreground is reported again with no background in between, and that is enough to show the
  // reloaded ad.
  net->SetAppState(ads::AppState::Foreground);
  hw.Step();
  EXPECT_EQ(Shows(), 2);
}
