// The simulated network as the game ships it: fill rate, latency and failures in real time,
// full-screen ads with a countdown and a close button, rewards only for a finished countdown,
// and banners drawn at their anchors, as the player sees them.
#include "ads_network_fixture.h"

using namespace adstest;

namespace {

// Chance is taken out here: loads fill and don't fail, and with no latency they arrive on the next
// step. Tests change single fields from this base.
ads::NetworkConfig Game(double latency = 0.0) {
  ads::NetworkConfig c;
  c.fillRate = 1.0;
  c.loadErrorRate = 0.0;
  c.latencySeconds = latency;
  c.initSeconds = 0.5;
  c.interstitialSeconds = 3.0;
  c.rewardedSeconds = 4.0;
  return c;
}

engine::Vector2 Centre(const engine::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

/// A game button under the overlay, to see whether taps get through.
struct GameButton {
  engine::Button* button = nullptr;
  int clicks = 0;
};

// The listener keeps a raw pointer to the returned object, which is why it lives on the heap and
// its address stays put. The caller must hold it for as long as the button can be clicked.
std::unique_ptr<GameButton> MakeGameButton(engine::World& world) {
  auto g = std::make_unique<GameButton>();
  auto* canvas = world.CreateGameObject("Menu")->AddComponent<engine::Canvas>();
  canvas->gameObject()->AddComponent<engine::RectTransform>();
  engine::GameObject* go = world.CreateGameObject("Play", &canvas->gameObject()->transform());
  go->AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {400, 200});
  go->AddComponent<engine::Image>();
  g->button = go->AddComponent<engine::Button>();
  GameButton* raw = g.get();
  g->button->onClick.AddListener([raw] { ++raw->clicks; });
  return g;
}

}  // namespace

// Each row builds its own world and network, so the fixture's net stays unused. The offline row
// has a fill rate of 1 and no error rate, which shows that reachability alone stops a load.
TEST_F(NetworkTest, LoadsAnswerAfterTheirLatencyInRealTimeAtTheConfiguredRate) {
  struct Row {
    const char* name;
    double fillRate;
    double loadErrorRate;
    engine::NetworkReachability reachability;
    std::optional<ads::AdErrorCode> error;
  } rows[] = {
      {"always fills", 1.0, 0.0, engine::NetworkReachability::ReachableViaLocalAreaNetwork, std::nullopt},
      {"never fills", 0.0, 0.0, engine::NetworkReachability::ReachableViaCarrierDataNetwork, ads::AdErrorCode::NoFill},
      {"always fails", 1.0, 1.0, engine::NetworkReachability::ReachableViaLocalAreaNetwork, ads::AdErrorCode::Internal},
      {"offline", 1.0, 0.0, engine::NetworkReachability::NotReachable, ads::AdErrorCode::NetworkError},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine::testing::HeadlessWorld local;
    ads::NetworkConfig c = Game(2.0);
    c.fillRate = row.fillRate;
    c.loadErrorRate = row.loadErrorRate;
    auto network = ads::SimulatedAdNetwork::Install(local.world(), c);
    local.services().reachability = row.reachability;
    engine::Time::SetTimeScale(0.0f);  // the game is paused: the network keeps real time
    local.Step();
    double asked = local.world().time().realtimeSinceStartup;
    bool arrived = false;
    double at = 0;
    std::optional<ads::AdError> error;
    std::shared_ptr<ads::InterstitialAd> ad;
    network->LoadInterstitial("unit/a", {}, [&](auto a, auto e) {
      arrived = true;
      ad = a;
      error = e;
      at = local.world().time().realtimeSinceStartup;
    });
    local.StepSeconds(3.0);
    ASSERT_TRUE(arrived);
    // Two seconds of latency, and at most one frame more until the answer is delivered.
    EXPECT_NEAR(at - asked, 2.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(error.has_value(), row.error.has_value());
    // Codes are compared only when both sides have one; a mismatch in presence is already reported
    // by the check above.
    if (error && row.error) {
      EXPECT_EQ(error->code, *row.error);
    }
    EXPECT_EQ(ad != nullptr, !row.error.has_value());
  }
}

// The expected count is 400 x 0.3 = 120, with a standard deviation of about 9. The bounds lie 40
// to either side, more than four deviations, so chance alone hardly ever fails this.
TEST_F(NetworkTest, FillRateIsKeptOverManyLoads) {
  ads::NetworkConfig c = Game();
  c.fillRate = 0.3;
  Use(c);
  int filled = 0;
  for (int i = 0; i < 400; ++i)
    net->LoadInterstitial("unit/a", {}, [&](auto ad, auto) { filled += ad != nullptr; });
  // One step is enough, because without latency the 400 answers are due together.
  hw.Step();
  EXPECT_GT(filled, 80);
  EXPECT_LT(filled, 160);
}

// Follows one ad from load to close with the game paused. Until the 3 s countdown ends, the ad
// must swallow taps and offer no close button; afterwards one tap closes it and gives input back
// to the game.
TEST_F(NetworkTest, InterstitialCountsDownThenClosesOnATapOfItsCloseButton) {
  Use(Game());
  auto game = MakeGameButton(world);
  auto r = LoadInterstitial("unit/a");
  hw.Step();
  ASSERT_TRUE(r->ad);
  std::vector<std::string> events;
  // Subscribed before Show, so that the opening events can't be missed.
  r->ad->fullScreenOpened.Subscribe([&] { events.push_back("opened"); });
  r->ad->impressionRecorded.Subscribe([&] { events.push_back("impression"); });
  r->ad->paid.Subscribe([&](const ads::AdValue&) { events.push_back("paid"); });
  r->ad->fullScreenClosed.Subscribe([&] { events.push_back("closed"); });
  // With the time scale at zero, a countdown running on game time would never end.
  engine::Time::SetTimeScale(0.0f);
  r->ad->Show();
  hw.Step(2);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid"}));
  ASSERT_TRUE(Drawn("AdFullScreen"));
  EXPECT_TRUE(ui().FindVisibleText("Close in 3 s"));
  EXPECT_FALSE(Drawn("AdCloseButton"));
  auto cover = ui().FindVisible("AdFullScreen")->screenRect;
  EXPECT_FLOAT_EQ(cover.width, 1280.0f);
  EXPECT_FLOAT_EQ(cover.height, 720.0f);

  // Aimed at the middle of the window, where the game button is placed. This tap and the next take
  // four frames together, so the countdown is still far from over.
  Tap({640, 360});  // on the game's button, under the ad
  EXPECT_EQ(game->clicks, 0);
  // The network reports where the close button will be before it is drawn, which lets the test tap
  // that spot too early.
  auto closeRect = net->screen().fullScreen->closeButton;
  Tap(Centre(closeRect));  // too early: nothing to tap yet
  EXPECT_TRUE(net->screen().fullScreen);

  hw.StepSeconds(3.0);
  ASSERT_TRUE(Drawn("AdCloseButton"));
  // The drawn button has to match the reported rectangle within a pixel, or taps aimed at the
  // report would miss it.
  auto drawnClose = ui().FindVisible("AdCloseButton")->screenRect;
  EXPECT_NEAR(drawnClose.x, closeRect.x, 1.0);
  EXPECT_NEAR(drawnClose.y, closeRect.y, 1.0);
  EXPECT_GE(drawnClose.width, 80.0f) << "a thumb-sized target";
  Tap(Centre(drawnClose));
  hw.Step();
  EXPECT_EQ(events.back(), "closed");
  EXPECT_FALSE(net->screen().fullScreen);
  EXPECT_FALSE(Drawn("AdFullScreen"));
  EXPECT_FALSE(world.inputBlocked());
  // The same spot as the blocked tap, so the single click counted must come from this one.
  Tap({640, 360});
  EXPECT_EQ(game->clicks, 1) << "the game's buttons work again";
}

// The countdown is 4 s: leaving after 3.9 s earns nothing, after 4.2 s one reward. The 9 s row
// shows that waiting on doesn't earn a second.
TEST_F(NetworkTest, RewardedAdPaysOnlyWhenItsCountdownHasRunOut) {
  struct Row {
    double closeAfter;
    int rewards;
  } rows[] = {{1.0, 0}, {3.9, 0}, {4.2, 1}, {9.0, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.closeAfter);
    engine::testing::HeadlessWorld local;
    auto network = ads::SimulatedAdNetwork::Install(local.world(), Game());
    std::shared_ptr<ads::RewardedAd> ad;
    network->LoadRewarded("unit/r", {}, [&](auto a, auto) { ad = a; });
    local.Step();
    ASSERT_TRUE(ad);
    int rewards = 0;
    ad->Show([&](const ads::Reward&) { ++rewards; });
    local.Step();
    EXPECT_TRUE(network->screen().fullScreen->canClose) << "a rewarded ad may be left at any time";
    EXPECT_TRUE(engine::UiSystem::Ensure(local.world()).FindVisibleText("Reward in 4 s"));
    // One frame has already passed since Show, so it is taken off and the key goes down at
    // closeAfter.
    local.StepSeconds(row.closeAfter - 1.0 / 60);
    local.input().KeyDown(engine::KeyCode::Escape);  // the back button
    local.Step();
    local.input().KeyUp(engine::KeyCode::Escape);
    // Gives a late reward the time to turn up: in the 3.9 s row this runs to about 4.9 s, past the
    // countdown, and the count must still be 0.
    local.StepSeconds(1.0);
    EXPECT_FALSE(network->screen().fullScreen);
    EXPECT_EQ(rewards, row.rewards);
  }
}

// A standard banner of 320 x 50 dp becomes 640 x 100 px. Centred, its x is (1280 - 640) / 2 = 320,
// and at the top its y is 720 - 100 = 620, since y grows upwards. The rectangle of 300 x 250 dp
// becomes 600 x 500 px, so at the right its x is 1280 - 600 = 680.
TEST_F(NetworkTest, BannersSitAtTheirAnchorWithTheirSize) {
  struct Row {
    ads::BannerSize size;
    ads::BannerAnchor anchor;
    engine::Rect expected;  // pixels on a 1280 x 720 window (2 px a dp), bottom-left origin
  } rows[] = {
      {ads::BannerSize::Standard(), ads::BannerAnchor::Top, {320, 620, 640, 100}},
      {ads::BannerSize::Standard(), ads::BannerAnchor::Bottom, {320, 0, 640, 100}},
      {ads::BannerSize::Standard(), ads::BannerAnchor::TopLeft, {0, 620, 640, 100}},
      {ads::BannerSize::Standard(), ads::BannerAnchor::TopRight, {640, 620, 640, 100}},
      {ads::BannerSize::MediumRectangle(), ads::BannerAnchor::BottomLeft, {0, 0, 600, 500}},
      {ads::BannerSize::MediumRectangle(), ads::BannerAnchor::BottomRight, {680, 0, 600, 500}},
      {ads::BannerSize::FullWidthAdaptive(), ads::BannerAnchor::Top, {0, 612, 1280, 108}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ads::AnchorName(row.anchor));
    engine::testing::HeadlessWorld local;
    auto network = ads::SimulatedAdNetwork::Install(local.world(), Game());
    auto banner = network->CreateBanner("unit/b", row.size, row.anchor);
    banner->Load({"parking"});
    EXPECT_TRUE(network->screen().banners.empty()) << "empty until filled";
    local.Step(2);
    // Kept in a local because got refers into it for the rest of the loop body.
    auto screen = network->screen();
    ASSERT_EQ(screen.banners.size(), 1u);
    const engine::Rect& got = screen.banners[0].rect;
    EXPECT_FLOAT_EQ(got.x, row.expected.x);
    EXPECT_FLOAT_EQ(got.y, row.expected.y);
    EXPECT_FLOAT_EQ(got.width, row.expected.width);
    EXPECT_FLOAT_EQ(got.height, row.expected.height);
    auto drawn = engine::UiSystem::Ensure(local.world()).FindVisible("AdBanner");
    ASSERT_TRUE(drawn);
    // Ties the reported rectangle to what is really drawn, with a pixel of tolerance for layout
    // rounding.
    EXPECT_NEAR(drawn->screenRect.x, got.x, 1.0);
    EXPECT_NEAR(drawn->screenRect.y, got.y, 1.0);
    EXPECT_NEAR(drawn->screenRect.width, got.width, 1.0);
    EXPECT_NEAR(drawn->screenRect.height, got.height, 1.0);
  }
}

// Takes one banner through its life: placed, moved, hidden, shown and destroyed. The safe area
// reaches from x = 60 to 1220 and up to y = 700, and anchors count from those edges instead of the
// window's.
TEST_F(NetworkTest, BannersKeepInsideTheSafeAreaAndHideMoveAndGoAsTold) {
  Use(Game());
  world.screen().safeAreaSet = true;
  world.screen().safeArea = {60, 0, 1160, 700};  // a notch on each side, a bar on top
  auto banner = net->CreateBanner("unit/b", ads::BannerSize::Standard(), ads::BannerAnchor::TopLeft);
  int loaded = 0;
  banner->loaded.Subscribe([&] { ++loaded; });
  banner->Load({});
  hw.Step(2);
  ASSERT_EQ(loaded, 1);
  EXPECT_FLOAT_EQ(net->screen().banners.at(0).rect.x, 60.0f);
  // The safe top less the banner height: 700 - 100.
  EXPECT_FLOAT_EQ(net->screen().banners.at(0).rect.y, 600.0f);

  banner->SetPosition(ads::BannerAnchor::BottomRight);
  // The safe right edge less the banner width, 580. The report follows the move at once, with no
  // step in between.
  EXPECT_FLOAT_EQ(net->screen().banners.at(0).rect.x, 1220.0f - 640.0f);
  banner->Hide();
  hw.Step();
  EXPECT_TRUE(net->screen().banners.empty());
  EXPECT_FALSE(Drawn("AdBanner"));
  banner->Show();
  hw.Step();
  EXPECT_TRUE(Drawn("AdBanner"));
  banner->Destroy();
  hw.Step();
  EXPECT_FALSE(Drawn("AdBanner"));
  ASSERT_EQ(net->destroys().size(), 1u);
  EXPECT_EQ(net->destroys()[0].format, ads::AdFormat::Banner);
  // Calling a destroyed view must be harmless; the loaded count stays at the 1 from the first
  // load.
  banner->Load({});
  hw.Step(2);
  EXPECT_EQ(loaded, 1) << "a destroyed view loads nothing";
}

// The ad is checked at about 4.5 s and 5.5 s, on either side of its 5 s life. The test still holds
// the pointer after expiry, so CanShow has to be asked before showing; a non-null ad is not
// enough.
TEST_F(NetworkTest, LoadedAdExpiresAfterItsShelfLife) {
  ads::NetworkConfig c = Game();
  c.expirySeconds = 5.0;
  Use(c);
  auto r = LoadInterstitial("unit/a");
  hw.Step();
  ASSERT_TRUE(r->ad);
  hw.StepSeconds(4.5);
  EXPECT_TRUE(r->ad->CanShow());
  hw.StepSeconds(1.0);
  EXPECT_FALSE(r->ad->CanShow());
}
