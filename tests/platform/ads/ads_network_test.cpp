// The simulated network's scripted mode: delivery at a fixed point, load queues, the logs, the
// rules of showing, initialisation and app-state changes.
#include "ads_network_fixture.h"

using namespace adstest;
using ads::LoadOutcome;

namespace {

/// Remembers the last frame whose Update ran.
class UpdateProbe : public engine::Component {
 public:
  // Keeps the number of the frame being updated, so code that runs at another point can tell
  // whether this frame's Update has already happened.
  void Update() override { lastUpdate = engine::Time::frameCount(); }
  int lastUpdate = 0;
};

}  // namespace

// Checks delivery from two sides: first a load whose outcome is queued before it is asked for,
// then events raised by Show and Close. In both, the results must be absent after the call and
// present after one Step.
TEST_F(NetworkTest, CallbacksArriveAtTheStartOfTheNextFrameNeverInsideTheCall) {
  Use(ads::NetworkConfig::Scripted());
  auto* probe = world.CreateGameObject("Probe")->AddComponent<UpdateProbe>();
  // One frame runs first, so that lastUpdate holds a real frame number by the time the callback
  // reads it.
  hw.Step();
  net->QueueLoad("unit/a", LoadOutcome::Fill());
  // No frame has the number -1, so finding it still there proves the callback has not run.
  int deliveredFrame = -1, updateBefore = -1;
  net->LoadInterstitial("unit/a", {}, [&](std::shared_ptr<ads::InterstitialAd>, std::optional<ads::AdError>) {
    deliveredFrame = engine::Time::frameCount();
    updateBefore = probe->lastUpdate;
  });
  EXPECT_EQ(deliveredFrame, -1) << "not inside the load call";
  // The frame that has just finished. If it is 1, the callback must see frameCount 2 while
  // lastUpdate is still 1, which places it between the start of frame 2 and that frame's Update.
  int frame = world.time().frameCount;
  hw.Step();
  EXPECT_EQ(deliveredFrame, frame + 1);
  EXPECT_EQ(updateBefore, frame) << "delivered before that frame's Update";

  // This time the load comes before its outcome: the request waits and takes the Fill queued after
  // it.
  auto ad = LoadInterstitial("unit/a");
  net->QueueLoad("unit/a", LoadOutcome::Fill());
  hw.Step();
  ASSERT_TRUE(ad->ad);
  int closed = 0, failed = 0;
  ad->ad->fullScreenClosed.Subscribe([&] { ++closed; });
  ad->ad->fullScreenFailed.Subscribe([&](const ads::AdError&) { ++failed; });
  ad->ad->Show();
  // The first show ends through Close and the second is refused, so each counter must reach
  // exactly 1.
  ad->ad->Show();  // a second show of the same object
  net->Close();
  EXPECT_EQ(failed + closed, 0) << "nothing runs inside Show or a command";
  hw.Step();
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(closed, 1);
}

// Each row spoils a loaded ad in one way, then Show must report exactly that row's code and leave
// the log of shows unchanged.
TEST_F(NetworkTest, AnAdShowsOnceAndOnlyWhileItCan) {
  struct Row {
    const char* name;
    // Receives the network and both ads, so a row can act on the ad under test, on its unit or on
    // the other ad.
    std::function<void(ads::SimulatedAdNetwork&, ads::InterstitialAd& ad, ads::InterstitialAd& other)> before;
    ads::AdErrorCode expected;
  } rows[] = {
      {"shown before",
       [](ads::SimulatedAdNetwork& n, ads::InterstitialAd& ad, ads::InterstitialAd&) {
         ad.Show();
         // Closing takes the ad off the screen, so the refusal comes from its having been shown
         // and not from an ad still showing.
         n.Close();
       },
       ads::AdErrorCode::AlreadyShown},
      {"destroyed", [](ads::SimulatedAdNetwork&, ads::InterstitialAd& ad, ads::InterstitialAd&) { ad.Destroy(); },
       ads::AdErrorCode::Destroyed},
      {"expired", [](ads::SimulatedAdNetwork& n, ads::InterstitialAd&, ads::InterstitialAd&) { n.Expire("unit/a"); },
       ads::AdErrorCode::Expired},
      {"another ad on screen",
       [](ads::SimulatedAdNetwork&, ads::InterstitialAd&, ads::InterstitialAd& other) { other.Show(); },
       ads::AdErrorCode::AnotherAdShowing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh world and network for each row: an ad left on screen or a logged failure would
    // otherwise carry over, and the count of one failed show would not hold.
    engine::testing::HeadlessWorld local;
    auto network = ads::SimulatedAdNetwork::Install(local.world(), ads::NetworkConfig::Scripted());
    std::shared_ptr<ads::InterstitialAd> ad, other;
    network->QueueLoad("unit/a", LoadOutcome::Fill());
    network->QueueLoad("unit/b", LoadOutcome::Fill());
    network->LoadInterstitial("unit/a", {}, [&](auto a, auto) { ad = a; });
    network->LoadInterstitial("unit/b", {}, [&](auto a, auto) { other = a; });
    local.Step();
    ASSERT_TRUE(ad && other);
    EXPECT_TRUE(ad->CanShow());
    std::vector<ads::AdErrorCode> errors;
    // Subscribed before the row's preparation runs, so an unexpected error raised by that step
    // would also land in the list and break the comparison.
    ad->fullScreenFailed.Subscribe([&](const ads::AdError& e) { errors.push_back(e.code); });
    row.before(*network, *ad, *other);
    local.Step();
    // With another ad on screen this ad is itself still unused, so the test leaves open what
    // CanShow answers then.
    if (row.expected != ads::AdErrorCode::AnotherAdShowing) {
      EXPECT_FALSE(ad->CanShow());
    }
    // Counted after the preparation, because two rows have already made a successful show by now:
    // the count is 1 for them and 0 for the destroyed and expired rows.
    size_t showsBefore = network->shows().size();
    ad->Show();
    local.Step();
    EXPECT_EQ(errors, std::vector<ads::AdErrorCode>{row.expected});
    EXPECT_EQ(network->shows().size(), showsBefore) << "a failed show is not a show";
    EXPECT_EQ(network->failedShows().size(), 1u);
  }
}

TEST_F(NetworkTest, ScriptedLoadsWaitForTheirOutcomesAndEveryRequestIsLogged) {
  Use(ads::NetworkConfig::Scripted());
  // Half speed pulls the two clocks apart: the 2 seconds stepped next are only 1 second of scaled
  // time.
  engine::Time::SetTimeScale(0.5f);
  hw.StepSeconds(2.0);
  auto first = LoadInterstitial("unit/a", "parking");
  hw.StepSeconds(1.0);
  EXPECT_FALSE(first->arrived);
  EXPECT_EQ(net->WaitingLoads("unit/a"), 1);

  // The waiting request takes the Fill at once, though its callback comes with the next Step.
  // NoFill and Error stay queued for the next two loads of this unit, in that order.
  net->QueueLoads("unit/a", {LoadOutcome::Fill(), LoadOutcome::NoFill(), LoadOutcome::Error()});
  EXPECT_EQ(net->WaitingLoads("unit/a"), 0);
  hw.Step();
  ASSERT_TRUE(first->ad);
  EXPECT_FALSE(first->error);
  auto second = LoadInterstitial("unit/a");
  auto third = LoadInterstitial("unit/a");
  // Changed after second and third were asked for, so third's Error still counts as an online
  // failure and comes back as Internal.
  hw.services().reachability = engine::NetworkReachability::NotReachable;
  auto offline = LoadRewarded("unit/r");
  // The same outcome that gives third Internal gives NetworkError here, because this request was
  // made offline.
  net->QueueLoad("unit/r", LoadOutcome::Error());
  auto anon = LoadInterstitial("");
  std::shared_ptr<ads::AppOpenAd> app;
  // A queued Fill is honoured offline too: reachability alters the code of an Error outcome, not
  // whether a load can succeed.
  net->QueueLoad("unit/o", LoadOutcome::Fill());
  net->LoadAppOpen("unit/o", ads::ScreenOrientation::LandscapeLeft, {}, [&](auto a, auto) { app = a; });
  hw.Step();
  ASSERT_TRUE(second->error && third->error && offline->error && anon->error);
  EXPECT_FALSE(second->ad);
  EXPECT_EQ(second->error->code, ads::AdErrorCode::NoFill);
  EXPECT_EQ(third->error->code, ads::AdErrorCode::Internal) << "still online when it was asked";
  EXPECT_EQ(offline->error->code, ads::AdErrorCode::NetworkError);
  EXPECT_EQ(anon->error->code, ads::AdErrorCode::InvalidRequest);
  ASSERT_TRUE(app);

  // Entries stand in the order of asking, whatever the result: first, second, third, offline,
  // anon, app.
  const auto& log = net->requests();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].unit, "unit/a");
  EXPECT_EQ(log[0].format, ads::AdFormat::Interstitial);
  EXPECT_EQ(log[0].keyword, "parking");
  EXPECT_EQ(log[1].keyword, "");
  // The log holds the time of asking, about 2 s, and not the delivery more than a second later.
  // The tolerance is one frame of 1/60 s plus rounding.
  EXPECT_NEAR(log[0].realTime, 2.0, 1.0 / 60 + 1e-6);
  EXPECT_NEAR(log[0].scaledTime, 1.0, 1.0 / 60 + 1e-6) << "scaled time runs at half speed";
  EXPECT_EQ(log[3].format, ads::AdFormat::Rewarded);
  EXPECT_EQ(log[5].orientation, ads::ScreenOrientation::LandscapeLeft);
  EXPECT_FALSE(log[0].orientation.has_value());

  first->ad->Show();
  first->ad->Destroy();
  first->ad->Destroy();  // once is enough
  ASSERT_EQ(net->shows().size(), 1u);
  ASSERT_EQ(net->destroys().size(), 1u);
  EXPECT_EQ(net->shows()[0].unit, "unit/a");
  // Matching ids tie the destroy to the ad that was shown; the unit could not, since three loads
  // shared it.
  EXPECT_EQ(net->destroys()[0].id, net->shows()[0].id);
}

TEST_F(NetworkTest, CommandsOnTheShownAdReachItsHandlersInTheOrderGiven) {
  Use(ads::NetworkConfig::Scripted());
  EXPECT_FALSE(net->Close()) << "no ad shown yet";
  net->QueueLoad("unit/r", LoadOutcome::Fill());
  auto r = LoadRewarded("unit/r");
  hw.Step();
  ASSERT_TRUE(r->ad);
  std::vector<std::string> seen;
  r->ad->paid.Subscribe([&](const ads::AdValue& v) { seen.push_back("paid " + std::to_string(v.valueMicros)); });
  r->ad->impressionRecorded.Subscribe([&] { seen.push_back("impression"); });
  r->ad->clicked.Subscribe([&] { seen.push_back("clicked"); });
  r->ad->fullScreenOpened.Subscribe([&] { seen.push_back("opened"); });
  r->ad->fullScreenClosed.Subscribe([&] { seen.push_back("closed"); });
  // The reward handler is passed to Show, while the other five events are subscribed on the ad
  // beforehand.
  r->ad->Show([&](const ads::Reward&) { seen.push_back("reward"); });
  hw.Step();
  EXPECT_TRUE(seen.empty()) << "the scripted network does nothing by itself";
  EXPECT_TRUE(world.inputBlocked()) << "the ad covers the screen";
  // All six commands are given within one frame and delivered by a single Step, so the order seen
  // comes from the queue and not from separate frames.
  net->Opened();
  net->Impression();
  net->Paid({250, "EUR"});
  net->Click();
  net->Close();
  net->EarnReward();  // a reward may follow the close
  hw.Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"opened", "impression", "paid 250", "clicked", "closed", "reward"}));
  EXPECT_FALSE(world.inputBlocked());
  EXPECT_FALSE(net->screen().fullScreen);
}

// Covers the three ways initialisation can go; a withheld one is afterwards completed by hand.
TEST_F(NetworkTest, InitialisationCompletesIsWithheldOrFails) {
  struct Row {
    ads::NetworkConfig::Init init;
    bool throws;
    bool readyAfterSteps;
  } rows[] = {{ads::NetworkConfig::Init::Complete, false, true},
              {ads::NetworkConfig::Init::Withhold, false, false},
              {ads::NetworkConfig::Init::Fail, true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.init));
    engine::testing::HeadlessWorld local;
    auto network = ads::SimulatedAdNetwork::Install(local.world(), ads::NetworkConfig::Scripted(row.init));
    int calls = 0;
    // Wrapped in a lambda so that the same call can run plainly or inside EXPECT_THROW.
    auto start = [&] { network->Initialize([&](const ads::InitStatus&) { ++calls; }); };
    if (row.throws) {
      EXPECT_THROW(start(), ads::AdSdkError);
    } else {
      start();
    }
    // Holds for every row: even a successful initialisation does not call back inside Initialize.
    EXPECT_EQ(calls, 0);
    // Long enough to show that a withheld initialisation is really held back and not merely slow.
    local.StepSeconds(5.0);
    EXPECT_EQ(calls, row.readyAfterSteps ? 1 : 0);
    EXPECT_EQ(network->initialized(), row.readyAfterSteps);
    if (row.init == ads::NetworkConfig::Init::Withhold) {
      network->CompleteInitialization();
      EXPECT_EQ(calls, 0);
      local.Step();
      EXPECT_EQ(calls, 1);
    }
  }
}

// Engine input events and SetAppState feed the same event, and both kinds of change must arrive in
// the order they were made.
TEST_F(NetworkTest, AppStateFollowsTheEngineFocusAndInjectedChanges) {
  Use(ads::NetworkConfig::Scripted());
  std::vector<ads::AppState> seen;
  auto id = net->appStateChanged().Subscribe([&](ads::AppState s) { seen.push_back(s); });
  hw.Step();
  EXPECT_TRUE(seen.empty()) << "no change yet";
  hw.input().Push({engine::InputEvent::Type::Background});
  hw.Step();
  hw.input().Push({engine::InputEvent::Type::Foreground});
  hw.Step();
  net->SetAppState(ads::AppState::Background);
  EXPECT_EQ(seen.size(), 2u) << "injected changes wait for the next frame";
  hw.Step();
  EXPECT_EQ(seen, (std::vector<ads::AppState>{ads::AppState::Background, ads::AppState::Foreground,
                                              ads::AppState::Background}));
  net->appStateChanged().Unsubscribe(id);
  // A real change, from Background to Foreground, so the count staying at 3 shows that the
  // unsubscribed handler is no longer called.
  net->SetAppState(ads::AppState::Foreground);
  hw.Step();
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(NetworkTest, SettingsConfigureTheGameModeAndBadValuesKeepTheirDefaults) {
  auto& s = world.settings();
  s.Set("adNetworkFillRate", 0.25);
  s.Set("adNetworkLatencySeconds", 0.2);
  // An integer is accepted for a setting that is read as a double.
  s.Set("adNetworkRewardedSeconds", 7);
  s.Set("adNetworkInit", "withhold");
  s.Set("adNetworkLoadErrorRate", 1.5);      // out of range
  s.Set("adNetworkInterstitialSeconds", -1);  // out of range
  s.Set("adNetworkShowErrorRate", "often");  // wrong type
  // Rejected values are compared with a default-built config, so the test still holds when a
  // default changes.
  ads::NetworkConfig defaults;
  ads::NetworkConfig c = ads::NetworkConfig::FromSettings(s);
  EXPECT_FALSE(c.scripted);
  EXPECT_DOUBLE_EQ(c.fillRate, 0.25);
  EXPECT_DOUBLE_EQ(c.latencySeconds, 0.2);
  EXPECT_DOUBLE_EQ(c.rewardedSeconds, 7.0);
  EXPECT_EQ(c.init, ads::NetworkConfig::Init::Withhold);
  EXPECT_DOUBLE_EQ(c.loadErrorRate, defaults.loadErrorRate);
  EXPECT_DOUBLE_EQ(c.interstitialSeconds, defaults.interstitialSeconds);
  EXPECT_DOUBLE_EQ(c.showErrorRate, defaults.showErrorRate);
  // Falling back silently is not enough: each rejected key must be named in a warning.
  for (const char* key : {"adNetworkLoadErrorRate", "adNetworkInterstitialSeconds", "adNetworkShowErrorRate"})
    EXPECT_TRUE(hw.log().Contains(key, engine::LogLevel::Warning)) << key;
}

TEST_F(NetworkTest, ShippedSettingsFileConfiguresTheGameNetwork) {
  // The shipped assets/settings.json is read by every world.
  ASSERT_TRUE(world.settings().Has("adNetworkFillRate"));
  ads::NetworkConfig c = ads::NetworkConfig::FromSettings(world.settings());
  EXPECT_GT(c.fillRate, 0.0);
  // The keys share this prefix, so a warning about any one of them would be found.
  EXPECT_FALSE(hw.log().Contains("adNetwork", engine::LogLevel::Warning));
  // No network is installed by hand in this test, which leaves that to Sdk.
  auto sdk = ads::Ads::Sdk();  // the first call in a world installs the game's network
  auto* simulated = dynamic_cast<ads::SimulatedAdNetwork*>(sdk.get());
  ASSERT_NE(simulated, nullptr);
  EXPECT_FALSE(simulated->config().scripted);
  EXPECT_EQ(ads::Ads::Sdk(), sdk) << "one network per world";
}
