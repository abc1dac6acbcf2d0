// The small and medium-rectangle banners: wish flags, positions, sizes and failures, as the
// player sees them on the network's screen.
#include "ads_fixture.h"

using namespace adstest;

namespace {

/// Plays until the network is ready and the banner loads have been requested.
void StartBanners(engine::testing::HeadlessWorld& hw) { hw.Step(2); }

}  // namespace

// A show call made before the load is remembered and carried out when the ad arrives. Hiding
// before the load does not take that back, as the third row shows; hiding a loaded small banner
// does, as a later test checks.
TEST_F(AdsTest, SmallBannerWishedForBeforeItLoadsShowsWhenItLoads) {
  struct Row {
    const char* name;
    std::function<void(AdsManager&)> beforeLoad;
    bool visible;
    ads::BannerAnchor anchor = ads::BannerAnchor::Top;
  } rows[] = {
      {"no request", [](AdsManager&) {}, false},
      {"show", [](AdsManager& m) { m.ShowTopCenterBannerPlux(); }, true},
      {"show, then hide", [](AdsManager& m) { m.ShowTopCenterBannerPlux(); m.HideSmallBanner(); }, true},
      {"hide only", [](AdsManager& m) { m.HideSmallBanner(); }, false},
      {"show at the bottom", [](AdsManager& m) { m.ShowBottomCenterBanner(); }, true, ads::BannerAnchor::Bottom},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A world, network and service for each row, apart from the fixture's own, so no wish or
    // queued load passes from one row to the next.
    engine::testing::HeadlessWorld local;
    auto network = ads::SimulatedAdNetwork::Install(local.world(), ads::NetworkConfig::Scripted());
    auto* m = CreateService(local);
    StartBanners(local);
    row.beforeLoad(*m);
    // This step runs with no outcome queued, which proves that the wish alone puts nothing on
    // screen.
    local.Step();
    EXPECT_FALSE(network->screen().FindBanner(kTop)) << "nothing shows before the load";
    // The small banner has one ad unit wherever it stands, so the row at the bottom loads kTop
    // too.
    network->QueueLoad(kTop, ads::LoadOutcome::Fill());
    local.Step();
    auto banner = network->screen().FindBanner(kTop);
    // An ASSERT on both answers at once: a banner that should be there and is not, or the reverse,
    // ends the test.
    ASSERT_EQ(banner.has_value(), row.visible);
    if (banner) {
      EXPECT_EQ(banner->anchor, row.anchor) << "where it was last asked for, not where it was created";
      EXPECT_EQ(banner->widthDp, 320);
      EXPECT_EQ(banner->heightDp, 50);
    }
  }
}

TEST_F(AdsTest, ARectangleAskedForWhileItLoadsShowsWhereItWasAskedFor) {
  // The menu's wait asks for the bottom right; the view was created at the bottom left.
  Create();
  StartBanners(hw);
  ads->ShowBottomRightLargeBanner();
  hw.Step();
  EXPECT_FALSE(net->screen().FindBanner(kRect));
  net->QueueLoad(kRect, ads::LoadOutcome::Fill());
  hw.Step();
  auto rect = net->screen().FindBanner(kRect);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->anchor, ads::BannerAnchor::BottomRight);
  const ads::AdScreen screen = net->screen();
  // In pixels. On a 1280 wide screen at 2 px to the dp, the 300 dp rectangle is 600 px wide and
  // must start at 680, as 680 + 600 = 1280.
  EXPECT_NEAR(rect->rect.x + rect->rect.width, float(screen.width), 0.5f) << "drawn against the right edge";
}

TEST_F(AdsTest, LoadedBannersMoveShowAndHideAsAsked) {
  Create();
  StartBanners(hw);
  net->QueueLoad(kTop, ads::LoadOutcome::Fill());
  net->QueueLoad(kRect, ads::LoadOutcome::Fill());
  hw.Step();
  // Both are loaded, but nobody has asked for them yet, so neither may show.
  ASSERT_EQ(net->screen().banners.size(), 0u);

  // The first six rows move the small banner and the last four the rectangle, each row starting
  // from where the one before left it. No step is run between the call and the check, so a loaded
  // banner must move at once.
  struct Row {
    std::function<void(AdsManager&)> call;
    std::string unit;
    ads::BannerAnchor anchor;
  } rows[] = {
      {[](AdsManager& m) { m.ShowTopCenterBannerPlux(); }, kTop, ads::BannerAnchor::Top},
      {[](AdsManager& m) { m.ShowTopRightBanner(); }, kTop, ads::BannerAnchor::TopRight},
      {[](AdsManager& m) { m.ShowTopLeftBanner(); }, kTop, ads::BannerAnchor::TopLeft},
      {[](AdsManager& m) { m.ShowBottomCenterBanner(); }, kTop, ads::BannerAnchor::Bottom},
      {[](AdsManager& m) { m.ShowBottomLeftBanner(); }, kTop, ads::BannerAnchor::BottomLeft},
      {[](AdsManager& m) { m.ShowBottomRightBanner(); }, kTop, ads::BannerAnchor::BottomRight},
      {[](AdsManager& m) { m.ShowBottomRightLargeBanner(); }, kRect, ads::BannerAnchor::BottomRight},
      {[](AdsManager& m) { m.ShowBottomLeftLargeBanner(); }, kRect, ads::BannerAnchor::BottomLeft},
      {[](AdsManager& m) { m.ShowTopRightLargeBanner(); }, kRect, ads::BannerAnchor::TopRight},
      {[](AdsManager& m) { m.ShowTopLeftLargeBanner(); }, kRect, ads::BannerAnchor::TopLeft},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(ads::AnchorName(row.anchor));
    row.call(*ads);
    auto banner = net->screen().FindBanner(row.unit);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->anchor, row.anchor);
  }
  auto rect = net->screen().FindBanner(kRect);
  EXPECT_EQ(rect->widthDp, 300);
  EXPECT_EQ(rect->heightDp, 250);

  // Both are on screen at this point, left there by the last row for each unit.
  ads->HideSmallBanner();
  ads->HideLargeBannerPlux();
  EXPECT_TRUE(net->screen().banners.empty());

  // Hiding the large banner keeps its wish flag: a new load shows it again.
  net->QueueLoad(kRect, ads::LoadOutcome::Fill());
  net->QueueLoad(kTop, ads::LoadOutcome::Fill());
  // The fills are queued first, then these calls ask for the new loads that use them up in the
  // next step. Nothing is asked to show, so what appears depends only on the wishes that are left.
  ads->LoadMediumBannerAdPlux();
  ads->LoadTopCenterBannerAdPlux();
  hw.Step();
  EXPECT_TRUE(net->screen().FindBanner(kRect));
  EXPECT_FALSE(net->screen().FindBanner(kTop)) << "hiding the small banner cleared its wish";
}

// One request for each unit, the one made at the start, must still be the only one ten seconds
// later. Asking for the banners to show must not set off another.
TEST_F(AdsTest, FailedBannerLoadIsNotRetriedAndLeavesNothingOnScreen) {
  Create();
  StartBanners(hw);
  net->QueueLoad(kTop, ads::LoadOutcome::NoFill());
  net->QueueLoad(kRect, ads::LoadOutcome::Error());
  hw.Step();
  ads->ShowTopCenterBannerPlux();
  ads->ShowBottomRightLargeBanner();
  hw.StepSeconds(10.0);
  EXPECT_TRUE(net->screen().banners.empty());
  EXPECT_EQ(Requests(kTop), 1);
  EXPECT_EQ(Requests(kRect), 1);
}

TEST_F(AdsTest, BannerSwitchesAndTheAdaptiveSize) {
  // The switches are set through Create, before the first step, so they hold by the time the
  // banners would be requested.
  Create([](AdsManager& m) {
    m.rectangleBanner = false;
    m.selectSmallBannerType = AdsManager::SmallBannerType::AnchoredAdaptive;
  });
  StartBanners(hw);
  net->QueueLoad(kTop, ads::LoadOutcome::Fill());
  ads->ShowTopCenterBannerPlux();
  ads->ShowBottomRightLargeBanner();
  hw.Step();
  // Stays at zero although the rectangle was asked for just above.
  EXPECT_EQ(Requests(kRect), 0) << "switched off: no medium rectangle ever";
  auto top = net->screen().FindBanner(kTop);
  ASSERT_TRUE(top);
  // The screen has 2 px to the dp, so 1280 px across is 1280 / 2 = 640 dp. The next line checks
  // the same width in pixels.
  EXPECT_EQ(top->widthDp, 640) << "the full width of a 1280 x 720 screen";
  EXPECT_FLOAT_EQ(top->rect.width, 1280.0f);
  EXPECT_EQ(net->screen().banners.size(), 1u);
}

// Needs a start with loads filled, so that all eight units have made a request.
TEST_F(AdsTest, RequestKeywordOnlyOnBannersAndInterstitialTiers) {
  StartUpFilled();
  struct Row {
    std::string unit;
    bool keyword;
  } rows[] = {{kTop, true},       {kRect, true},      {kHigh, true},  {kMedium, true},
              {kNormal, true},    {kRewarded, false}, {kRewardedInterstitial, false}, {kAppOpen, false}};
  for (const Row& row : rows) {
    auto requests = net->RequestsFor(row.unit);
    // With no requests the loop below would check nothing and pass.
    ASSERT_FALSE(requests.empty()) << row.unit;
    for (const auto& r : requests) {
      // The units without the keyword must send an empty one, not merely a different one.
      EXPECT_EQ(r.keyword, row.keyword ? AdsManager::kRequestKeyword : "") << row.unit;
      // Only the app open ad states an orientation; for the others it must be left unset.
      EXPECT_EQ(r.orientation.has_value(), row.unit == kAppOpen) << row.unit;
    }
  }
}
