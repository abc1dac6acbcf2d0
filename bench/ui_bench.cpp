// A frame of UI: layout, pointer routing and the draw list for a screen of labelled buttons.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/Ui.h"

namespace {

// The widget tree is built once, before the timed loop, so the figure covers world ticks over a
// standing screen and leaves out creating the objects.
void BM_UiFrame(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  auto& world = hw.world();
  auto& ui = engine::UiSystem::Ensure(world);
  auto* canvas = world.CreateGameObject("Canvas")->AddComponent<engine::Canvas>();
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    auto* rt = world.CreateGameObject("Button", &canvas->gameObject()->transform())->AddComponent<engine::RectTransform>();
    // Sixteen buttons to a row at a pitch of 120, which leaves 10 between neighbours of 110: i =
    // 17 gives column 1, row 1, so an offset of {120, 120}.
    rt->Place({0, 0}, {static_cast<float>(i % 16) * 120.0f, static_cast<float>(i / 16) * 120.0f}, {110, 110});
    auto* img = rt->gameObject()->AddComponent<engine::Image>();
    img->sprite = ui.sprite(engine::SpriteShape::RoundedRect);
    img->type = engine::Image::Type::Sliced;
    rt->gameObject()->AddComponent<engine::Button>();
    auto* label = world.CreateGameObject("Label", &rt->transform())->AddComponent<engine::RectTransform>();
    label->Stretch();
    label->gameObject()->AddComponent<engine::Text>()->text = fmt::format("Level {}", i + 1);
  }
  // No release follows, so the touch stays down through every timed frame.
  hw.input().TouchDown(0, {55, 55});  // one finger held on a button
  hw.Step(2);
  for (auto _ : state) world.Tick();
  // Three indices make a triangle; these counters describe the last frame's draw list, not a sum
  // over the iterations.
  state.counters["triangles"] = static_cast<double>(ui.drawList().indices.size() / 3);
  state.counters["commands"] = static_cast<double>(ui.drawList().commands.size());
  state.counters["draw_calls"] = static_cast<double>(engine::UiDrawCalls(ui.drawList()));
}
BENCHMARK(BM_UiFrame)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
