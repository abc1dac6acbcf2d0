// The ad service's cost per frame: delivery, countdown and drawing on the simulated network,
// idle, with two banners up, and with a full-screen ad counting down over them.
#include <benchmark/benchmark.h>

#include "monetisation/AdsManager.h"
#include "monetisation/LoadingPanel.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/Ui.h"

namespace {

void BM_AdsFrame(benchmark::State& state) {
  const int scene = static_cast<int>(state.range(0));  // 0 idle, 1 banners, 2 banners and an interstitial
  engine::testing::HeadlessWorld hw;
  auto& world = hw.world();
  auto& s = world.settings();
  s.Set("adNetworkFillRate", 1.0);
  s.Set("adNetworkLoadErrorRate", 0.0);
  s.Set("adNetworkInterstitialSeconds", 1e9);  // keeps counting down for the whole run
  hw.services().memoryMB = 4096;
  monetisation::AdsManager* ads = nullptr;
  {
    engine::World::BuildScope scope(world);
    ads = world.CreateGameObject("AdsManager")->AddComponent<monetisation::AdsManager>();
    ads->ConfigureFromSettings(s);
    ads->loadingPanel = monetisation::CreateLoadingPanel(world);
  }
  hw.StepSeconds(12.0);
  if (scene >= 1) {
    ads->ShowTopCenterBannerPlux();
    ads->ShowBottomRightLargeBanner();
  }
  if (scene >= 2) ads->ShowInterstitialAd();
  hw.StepSeconds(2.0);
  for (auto _ : state) world.Tick();
  auto* net = dynamic_cast<ads::SimulatedAdNetwork*>(ads::Ads::Sdk().get());
  state.counters["banners"] = static_cast<double>(net->screen().banners.size());
  state.counters["fullScreen"] = net->screen().fullScreen ? 1 : 0;
  if (auto* ui = world.GetSystem<engine::UiSystem>()) {
    state.counters["draw_calls"] = static_cast<double>(engine::UiDrawCalls(ui->drawList()));
    state.counters["triangles"] = static_cast<double>(ui->drawList().indices.size() / 3);
  }
}
BENCHMARK(BM_AdsFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
