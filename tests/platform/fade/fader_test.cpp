// The screen fade as a level's "Next" button uses it: cover, switch scenes while covered,
// uncover; in real time, so a paused game (time scale 0) fades the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/Ui.h"
#include "platform/fade/Fader.h"

namespace {

using fade::Fader;

struct Frame {
  float alpha;
  std::string scene;
  bool inputBlocked;
  double realTime;
  float drawnCover;  // the alpha of the cover the player sees, 0 when none is drawn
};

struct FadeCase {
  const char* name;
  float fadeIn;
  float fadeOut;
  float timeScale;
};

void PrintTo(const FadeCase& c, std::ostream* os) { *os << c.name; }

class FaderSteps : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FaderSteps, CoversThenSwitchesWhileCoveredThenUncovers) {
  const FadeCase& c = GetParam();
  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  float alphaWhenBuilt = -1.0f;
  bool blockedWhenBuilt = false;
  world.RegisterScene({"Level", 0, [](engine::World& w) { w.CreateGameObject("Level"); }});
  world.RegisterScene({"Next", 1, [&](engine::World& w) {
                         alphaWhenBuilt = Fader::Instance->alpha();
                         blockedWhenBuilt = w.inputBlocked();
                         w.CreateGameObject("Next");
                       }});
  world.LoadSceneNow("Level");
  hw.Step();
  engine::Time::SetTimeScale(c.timeScale);
  double scaledStart = world.time().time;

  Fader& fader = Fader::Main().FadeIn(c.fadeIn).LoadScene("Next").FadeOut(c.fadeOut);
  engine::Ref<Fader> kept = &fader;
  std::vector<Frame> frames;
  double start = world.time().realtimeSinceStartup;
  for (int i = 0; i < 600 && (fader.busy() || frames.empty()); ++i) {
    hw.Step();
    ASSERT_TRUE(kept) << "the fader survives the scene load it performs";
    auto* ui = world.GetSystem<engine::UiSystem>();
    auto cover = ui ? ui->FindVisible("ScreenFade") : std::nullopt;
    frames.push_back({fader.alpha(), world.activeScene().name(), world.inputBlocked(),
                      world.time().realtimeSinceStartup - start, cover ? cover->color.w : 0.0f});
  }
  ASSERT_FALSE(fader.busy());

  // Steps in order: alpha rises to 1 in the old scene, the scene changes, alpha falls to 0.
  size_t switchAt = 0;
  while (switchAt < frames.size() && frames[switchAt].scene == "Level") ++switchAt;
  ASSERT_LT(switchAt, frames.size()) << "the scene never changed";
  for (size_t i = 1; i < switchAt; ++i) EXPECT_GE(frames[i].alpha, frames[i - 1].alpha);
  for (size_t i = switchAt; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].scene, "Next");
    if (i > switchAt) {
      EXPECT_LE(frames[i].alpha, frames[i - 1].alpha);
    }
  }
  EXPECT_FLOAT_EQ(alphaWhenBuilt, 1.0f) << "the new scene is built behind a covered screen";
  EXPECT_TRUE(blockedWhenBuilt);
  EXPECT_FLOAT_EQ(frames[switchAt].alpha, 1.0f);
  // What the player sees is the fade, in the new scene too (the fader's canvas came along).
  // The frame of the switch is left out: the old scene's unload empties what tests see of it.
  for (size_t i = 0; i < frames.size(); ++i) {
    if (i != switchAt) {
      EXPECT_FLOAT_EQ(frames[i].drawnCover, frames[i].alpha) << "frame " << i;
    }
  }
  EXPECT_FLOAT_EQ(frames.back().alpha, 0.0f);

  // Input is blocked from the first frame of the fade until the screen is clear again.
  for (size_t i = 0; i + 1 < frames.size(); ++i) EXPECT_TRUE(frames[i].inputBlocked) << "frame " << i;
  EXPECT_FALSE(frames.back().inputBlocked);

  // Durations in real seconds, to a frame or two (the load takes its own frame).
  const double frame = 1.0 / 60.0;
  double coveredAt = 0;
  for (const Frame& f : frames)
    if (f.alpha >= 1.0f) {
      coveredAt = f.realTime;
      break;
    }
  EXPECT_NEAR(coveredAt, std::max<double>(c.fadeIn, frame), frame + 1e-6);
  EXPECT_NEAR(frames.back().realTime - frames[switchAt].realTime, c.fadeOut + frame, 2 * frame + 1e-6);
  if (c.fadeIn > 0.1f) {
    const Frame& half = frames[static_cast<size_t>(c.fadeIn / 2 / frame) - 1];
    EXPECT_NEAR(half.alpha, 0.5f, 0.05f) << "the cover grows evenly";
  }
  if (c.timeScale == 0.0f) {
    EXPECT_DOUBLE_EQ(world.time().time, scaledStart) << "scaled time stood still throughout";
  }
}

INSTANTIATE_TEST_SUITE_P(Fades, FaderSteps,
                         ::testing::Values(FadeCase{"NextLevel", 0.25f, 0.5f, 1.0f},
                                           FadeCase{"FromPausePanel", 0.5f, 0.5f, 0.0f},
                                           FadeCase{"Instant", 0.0f, 0.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<FadeCase>& p) { return std::string(p.param.name); });

TEST(Fader, AnUnknownSceneStillClearsTheScreen) {
  engine::testing::HeadlessWorld hw;
  hw.world().RegisterScene({"Level", 0, [](engine::World& w) { w.CreateGameObject("Level"); }});
  hw.world().LoadSceneNow("Level");
  Fader& fader = Fader::Main().FadeIn(0.2f).LoadScene("Nowhere").FadeOut(0.2f);
  hw.StepSeconds(1.0);
  EXPECT_FALSE(fader.busy());
  EXPECT_FLOAT_EQ(fader.alpha(), 0.0f);
  EXPECT_FALSE(hw.world().inputBlocked());
  EXPECT_EQ(hw.world().activeScene().name(), "Level");
  EXPECT_TRUE(hw.log().Contains("Nowhere", engine::LogLevel::Error));
}

TEST(Fader, ThereIsOneFaderAndItsQueueRunsInOrder) {
  engine::testing::HeadlessWorld hw;
  hw.world().RegisterScene({"A", 0, [](engine::World& w) { w.CreateGameObject("A"); }});
  hw.world().RegisterScene({"B", 1, [](engine::World& w) { w.CreateGameObject("B"); }});
  hw.world().LoadSceneNow("A");
  // A second request while the first runs joins the same queue.
  Fader::Main().FadeIn(0.1f).LoadScene("B").FadeOut(0.1f);
  Fader::Main().FadeIn(0.1f).LoadScene("A").FadeOut(0.1f);
  EXPECT_EQ(hw.world().FindObjectsOfType<Fader>().size(), 1u);
  std::vector<std::string> scenes;
  for (int i = 0; i < 120; ++i) {
    hw.Step();
    if (scenes.empty() || scenes.back() != hw.world().activeScene().name())
      scenes.push_back(hw.world().activeScene().name());
  }
  EXPECT_EQ(scenes, (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_FALSE(Fader::Main().busy());
}

TEST(Fader, TheCoverIsDrawnAboveEverythingAndHoldsBackTapsWhileItCovers) {
  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  world.screen().width = 1920;
  world.screen().height = 1080;
  auto* canvas = world.CreateGameObject("Menu")->AddComponent<engine::Canvas>();
  canvas->sortOrder = 500;  // a high one of the game's own
  canvas->gameObject()->AddComponent<engine::RectTransform>();
  engine::GameObject* go = world.CreateGameObject("Play", &canvas->gameObject()->transform());
  go->AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {300, 150});
  go->AddComponent<engine::Image>();
  int clicks = 0;
  go->AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
  auto& ui = engine::UiSystem::Ensure(world);
  auto tap = [&] {
    engine::Vector2 at{960, 540};
    hw.input().TouchDown(0, at);
    hw.Step();
    hw.input().TouchUp(0, at);
    hw.Step();
  };
  hw.Step();
  EXPECT_FALSE(ui.FindVisible("ScreenFade").has_value()) << "nothing drawn while clear";
  tap();
  EXPECT_EQ(clicks, 1);

  Fader& fader = Fader::Main().FadeIn(0.5f);
  hw.StepSeconds(0.25);
  ASSERT_FALSE(ui.visible().empty());
  const engine::UiElement& top = ui.visible().back();
  EXPECT_EQ(top.name, "ScreenFade") << "drawn last, over every canvas";
  EXPECT_EQ(top.sortOrder, Fader::kSortOrder);
  EXPECT_NEAR(top.color.w, fader.alpha(), 1e-6);
  EXPECT_NEAR(top.color.w, 0.5f, 0.05f);
  EXPECT_FLOAT_EQ(top.screenRect.width, 1920.0f);
  EXPECT_FLOAT_EQ(top.screenRect.height, 1080.0f);
  tap();
  EXPECT_EQ(clicks, 1) << "held back while the screen is being covered";

  fader.FadeOut(0.25f);
  hw.StepSeconds(1.0);
  EXPECT_FALSE(ui.FindVisible("ScreenFade").has_value());
  tap();
  EXPECT_EQ(clicks, 2) << "the clear cover takes no taps";
}

}  // namespace
