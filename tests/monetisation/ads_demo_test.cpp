// The demo scene's ad buttons played as a player would on a 1280x720 window.
#include <gtest/gtest.h>

#include "monetisation/AdsManager.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiTesting.h"
#include "scenes/AdDemo.h"
#include "scenes/DemoWidgets.h"

namespace {

using engine::testing::FindWidget;
using engine::testing::Tap;

TEST(AdDemo, ButtonsBringUpABannerAnInterstitialAndAVideo) {
  engine::testing::HeadlessWorld hw;
  auto& s = hw.world().settings();
  // With these rates every load fills and no load or show fails, so chance plays no part in the
  // test.
  s.Set("adNetworkFillRate", 1.0);
  s.Set("adNetworkLoadErrorRate", 0.0);
  s.Set("adNetworkShowErrorRate", 0.0);
  hw.services().memoryMB = 4096;
  {
    // The scope ends with this block, so the scene is fully built before the first step.
    engine::World::BuildScope scope(hw.world());
    scenes::AddDemoWidgets(hw.world());
    scenes::AddAdDemo(hw.world());
  }
  hw.StepSeconds(12.0);
  for (const char* button : {"AdBannerButton", "AdInterstitialButton", "AdVideoButton"}) {
    auto b = FindWidget(hw, button);
    ASSERT_TRUE(b) << button;
    // The height is set for a 1080 high layout: 110 * 720 / 1080 is about 73.3 px here, less one
    // for rounding.
    EXPECT_GE(b->screenRect.height, 110 * 720 / 1080.0f - 1) << "a thumb-sized target";
  }

  ASSERT_TRUE(Tap(hw, "AdBannerButton"));
  auto banner = FindWidget(hw, "AdBanner");
  ASSERT_TRUE(banner);
  // 320 dp on the phone the settings name (a 720 px short side).
  EXPECT_NEAR(banner->screenRect.width, 320.0f * 720.0f / float(s.GetNumber("adNetworkShortSideDp", 360.0)), 1.0f);

  ASSERT_TRUE(Tap(hw, "AdInterstitialButton"));
  EXPECT_TRUE(FindWidget(hw, "LoadingText"));
  // The loading text comes first; the ad must have replaced it within this time.
  hw.StepSeconds(0.6);
  ASSERT_TRUE(FindWidget(hw, "AdFullScreen"));
  EXPECT_FALSE(Tap(hw, "AdCloseButton")) << "no close button during the countdown";
  hw.StepSeconds(5.0);
  ASSERT_TRUE(Tap(hw, "AdCloseButton"));
  EXPECT_FALSE(FindWidget(hw, "AdFullScreen"));

  ASSERT_TRUE(Tap(hw, "AdVideoButton"));
  hw.StepSeconds(0.6);
  ASSERT_TRUE(FindWidget(hw, "AdFullScreen"));
  auto* ui = hw.world().GetSystem<engine::UiSystem>();
  // Unlike the interstitial, the video has its close button while the countdown still runs.
  EXPECT_TRUE(ui->FindVisibleText("Reward in"));
  EXPECT_TRUE(FindWidget(hw, "AdCloseButton")) << "a video may be left at any time";
}

}  // namespace
