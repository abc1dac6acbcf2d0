// The reward hand-off: which callback runs, when, and how often.
#include "ads_fixture.h"

using namespace adstest;

namespace {

// Plays rewarded ads to different endings and counts how often the handed-over callback runs. A
// request stores the callback, the reward report runs it, and closing or failing to show does not.
// If nothing is ready the callback stays pending, and a later request may pay it, leave it alone
// or replace it, depending on which method is called. Each network report is followed by at least
// one step before the result is read, so that the service can deliver it.
enum class Command { EarnReward, Close, FailToShow };

}  // namespace

// The order of reward and close must not matter, and a second reward report must not pay again.
// The paused row shows that delivery does not depend on scaled time.
TEST(AdsReward, CallbackRunsOnceOnTheRewardAndNeverWithoutIt) {
  struct Row {
    const char* name;
    std::vector<Command> commands;
    int paid;
    bool paused = false;
  } rows[] = {
      {"reward, then close", {Command::EarnReward, Command::Close}, 1},
      {"close, then reward", {Command::Close, Command::EarnReward}, 1},
      {"reward reported twice", {Command::EarnReward, Command::EarnReward, Command::Close}, 1},
      {"closed before the reward", {Command::Close}, 0},
      {"failed to show", {Command::FailToShow}, 0},
      {"while the game is paused", {Command::EarnReward, Command::Close}, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine::testing::HeadlessWorld hw;
    auto net = ads::SimulatedAdNetwork::Install(hw.world(), ads::NetworkConfig::Scripted());
    auto* ads = CreateService(hw);
    auto* wallet = hw.world().CreateGameObject("Garage")->AddComponent<Wallet>();
    for (const auto& unit : kFullScreenUnits) net->QueueLoad(unit, ads::LoadOutcome::Fill());
    hw.StepSeconds(11.0);
    if (row.paused) engine::Time::SetTimeScale(0.0f);

    ads->ShowRewardedAd({wallet, &Wallet::Pay});
    hw.StepSeconds(0.6);
    ASSERT_EQ(net->shows().size(), 1u);
    for (Command c : row.commands) {
      switch (c) {
        case Command::EarnReward: net->EarnReward(); break;
        case Command::Close: net->Close(); break;
        case Command::FailToShow: net->FailToShow(); break;
      }
      hw.Step();
    }
    // Extra time after the last report, so a late or repeated payment would still be counted.
    hw.StepSeconds(2.0);
    EXPECT_EQ(wallet->paid, row.paid);
  }
}

TEST_F(AdsTest, RewardedRequestFallsBackToTheRewardedInterstitialWhichPaysTheSameCallback) {
  Create();
  net->QueueLoad(kRewardedInterstitial, ads::LoadOutcome::Fill());
  hw.StepSeconds(11.0);  // the rewarded video's load is still waiting
  // True with only the rewarded interstitial loaded, so availability covers the fallback too.
  ASSERT_TRUE(ads->IsRewardedAvailable());

  ads->ShowRewardedAd({wallet, &Wallet::Pay});
  // The fallback keeps its own lead-in of 1 s, so the 0.6 s used for a video would be too short.
  hw.StepSeconds(1.1);
  ASSERT_EQ(Shows(), 1);
  EXPECT_EQ(LastShown(), kRewardedInterstitial);
  net->EarnReward();
  hw.Step();
  EXPECT_EQ(wallet->paid, 1);
}

TEST_F(AdsTest, RewardForAComponentDestroyedWhileTheAdWasUpIsDropped) {
  StartUpFilled();
  // A local counter outlives the wallet, so a wrongly run callback can still be detected.
  int ran = 0;
  ads->ShowRewardedAd(monetisation::AdCallback(wallet, [&ran] { ++ran; }));
  hw.StepSeconds(0.6);
  ASSERT_EQ(LastShown(), kRewarded);
  engine::Destroy(wallet->gameObject());  // the player left the scene behind the ad
  hw.Step();
  net->EarnReward();
  net->Close();
  hw.StepSeconds(1.0);
  EXPECT_EQ(ran, 0);
}

TEST_F(AdsTest, SecondVideoSoonAfterALateRewardIsPaidToo) {
  StartUpFilled();
  // Serves the reload after the first close; without it the second request would have no video to
  // show.
  net->QueueLoad(kRewarded, ads::LoadOutcome::Fill());
  ads->ShowRewardedAd({wallet, &Wallet::Pay});
  hw.StepSeconds(0.6);
  net->Close();
  hw.StepSeconds(1.0);  // closed, reloaded, panel gone
  net->EarnReward();    // the network reports the reward late
  hw.Step();
  ASSERT_EQ(wallet->paid, 1);

  // The late reward has just been paid, and protection against double payment must not swallow the
  // reward of this new ad.
  ads->ShowRewardedAd({wallet, &Wallet::Pay});  // well within half a second of that reward
  hw.StepSeconds(0.6);
  ASSERT_EQ(Shows(), 2);
  net->EarnReward();
  hw.Step();
  EXPECT_EQ(wallet->paid, 2);
}

TEST_F(AdsTest, RequestsWithoutHandOffLeaveOrReplaceThePendingCallbackAsTheButtonsSay) {
  Create();
  hw.StepSeconds(11.0);  // nothing filled yet
  ads->ShowRewardedAd({wallet, &Wallet::Pay});
  hw.StepSeconds(1.0);
  ASSERT_EQ(Shows(), 0);  // the callback stays pending

  net->QueueLoad(kRewarded, ads::LoadOutcome::Fill());  // the waiting video load fills
  hw.Step();
  // Shows the video but does not touch the pending callback: its reward pays nothing, and the
  // callback survives for the request further down.
  ads->ShowRewardedAdcustome();
  hw.StepSeconds(0.6);
  ASSERT_EQ(LastShown(), kRewarded);
  net->EarnReward();
  net->Close();
  hw.StepSeconds(2.0);
  EXPECT_EQ(wallet->paid, 0) << "no hand-off";

  net->QueueLoad(kRewardedInterstitial, ads::LoadOutcome::Fill());
  hw.Step();
  ads->ShowRewardedInterstitialAd();  // pays the callback still pending
  hw.StepSeconds(1.1);
  ASSERT_EQ(LastShown(), kRewardedInterstitial);
  net->EarnReward();
  net->Close();
  hw.StepSeconds(2.0);
  EXPECT_EQ(wallet->paid, 1);
}

TEST_F(AdsTest, RewardedButtonReplacesAPendingCallbackWithNone) {
  Create();
  auto* buttons = world.CreateGameObject("Buttons")->AddComponent<monetisation::UiCalling>();
  hw.StepSeconds(11.0);
  ads->ShowRewardedAd({wallet, &Wallet::Pay});  // nothing ready: pending
  net->QueueLoad(kRewarded, ads::LoadOutcome::Fill());
  hw.Step();
  // Unlike the request without hand-off, the button clears what was pending, so the earlier
  // callback is lost even though this video earns its reward.
  buttons->ShowRewarded();
  hw.StepSeconds(0.6);
  ASSERT_EQ(LastShown(), kRewarded);
  net->EarnReward();
  hw.Step();
  EXPECT_EQ(wallet->paid, 0) << "the earlier reward is not paid";
}
