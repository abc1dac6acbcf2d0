// Interface buttons bound by operation name, and the cross-promotion link.
#include "ads_fixture.h"

using namespace adstest;

// The buttons find their action by a string, so the names here must match the bound ones letter
// for letter, unusual spelling included.
TEST_F(AdsTest, EachAdButtonBringsUpItsFormat) {
  Create();
  auto* buttons = world.CreateGameObject("Buttons")->AddComponent<monetisation::UiCalling>();
  for (const auto& unit : kFullScreenUnits) net->QueueLoad(unit, ads::LoadOutcome::Fill(), 2);
  net->QueueLoad(kTop, ads::LoadOutcome::Fill());
  net->QueueLoad(kRect, ads::LoadOutcome::Fill());
  // Past the longest start-up delay, 10 s for the rewarded interstitial, so the loads have been
  // made before the first button is pressed.
  hw.StepSeconds(11.0);

  ASSERT_TRUE(buttons->CallOperation("ShowBanner"));
  ASSERT_TRUE(buttons->CallOperation("ShowNativeBanner"));
  ASSERT_TRUE(net->screen().FindBanner(kTop));
  EXPECT_EQ(net->screen().FindBanner(kRect).value().anchor, ads::BannerAnchor::BottomLeft);

  struct Row {
    const char* operation;
    std::string unit;
  } rows[] = {{"ShowIntertestial", kHigh},
              {"ShowRewarded", kRewarded},
              {"ShowRewardedInterstitial", kRewardedInterstitial},
              {"ShowAppOpen", kAppOpen}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    ASSERT_TRUE(buttons->CallOperation(row.operation));
    hw.StepSeconds(1.1);
    EXPECT_TRUE(OnScreen(row.unit));
    // Closed before the next row, so that one ad can't stand in the way of another.
    net->Close();
    hw.StepSeconds(1.0);
  }
}

// Two situations in turn: no service exists, then a service runs but no fill was queued for it. A
// true result from CallOperation means the name was handled, not that an ad appeared.
TEST_F(AdsTest, AdButtonsBeforeAnythingLoadedOrWithoutTheServiceShowNothing) {
  auto* buttons = world.CreateGameObject("Buttons")->AddComponent<monetisation::UiCalling>();
  const char* operations[] = {"ShowBanner",  "ShowIntertestial", "ShowRewardedInterstitial",
                              "ShowNativeBanner", "ShowRewarded", "ShowAppOpen"};
  for (const char* op : operations) EXPECT_TRUE(buttons->CallOperation(op)) << op;  // no service at all
  hw.Step();

  Create();
  hw.StepSeconds(11.0);
  for (const char* op : operations) buttons->CallOperation(op);
  hw.StepSeconds(3.0);
  EXPECT_EQ(Shows(), 0);
  EXPECT_TRUE(net->screen().banners.empty());
  EXPECT_FALSE(panel->activeSelf());
}

TEST(AdsCrossPromotion, GiftOpensTheConfiguredStorePage) {
  struct Row {
    const char* setting;
    std::string opened;
  } rows[] = {{nullptr, monetisation::InHouseAd::kDefaultLink},
              {"https://store.example.com/app/rally", "https://store.example.com/app/rally"}};
  for (const Row& row : rows) {
    engine::testing::HeadlessWorld hw;
    // A null row leaves the setting untouched, which is how the default link gets tested.
    if (row.setting) hw.world().settings().Set("crossPromoUrl", row.setting);
    auto* gift = hw.world().CreateGameObject("Gift")->AddComponent<monetisation::InHouseAd>();
    ASSERT_TRUE(gift->CallOperation("OpenCrossPromoGift"));
    // Comparing the whole list also proves that the page was opened exactly once.
    EXPECT_EQ(hw.services().openedUrls, std::vector<std::string>{row.opened});
  }
}
