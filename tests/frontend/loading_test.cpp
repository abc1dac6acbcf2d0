// The splash and loading components, and the minimal menu, each in a small registry of scenes.
#include <gtest/gtest.h>

#include "frontend/Frontend.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiKit.h"

namespace {

using engine::SceneManager;

// 0.45 / 0.9 gives half a bar and 0.9 a full one; 1.0 would give 1.11 and -0.1 a negative fill, so
// both are clamped to the ends.
TEST(Loading, ProgressIsTheOperationsOverNineTenthsClamped) {
  const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {0.45f, 0.5f}, {0.9f, 1.0f}, {1.0f, 1.0f}, {-0.1f, 0.0f}};
  for (auto [op, bar] : cases) EXPECT_FLOAT_EQ(frontend::BarProgress(op), bar) << op;
}

/// A world with three scenes: "Start" (built by `start`), index 1 "One" and index 2 "Two", plus
/// "MainMenu"; each records the frame it was built in.
struct Chain {
  engine::testing::HeadlessWorld hw;
  std::map<std::string, uint64_t> builtAt;
  // `start` runs inside this constructor, through LoadSceneNow, so whatever it captures must be
  // declared before the Chain. The other builders keep `this`, so a Chain has to stay where it was
  // made and not be copied.
  explicit Chain(std::function<void(engine::World&)> start) {
    auto mark = [this](std::string name) {
      return [this, name](engine::World& w) { builtAt[name] = w.time().frameCount; };
    };
    hw.world().RegisterScene({"Start", 0, std::move(start), {}});
    hw.world().RegisterScene({"One", 1, mark("One"), {}});
    hw.world().RegisterScene({"Two", 2, mark("Two"), {"Cars/Car1"}});
    hw.world().RegisterScene({"MainMenu", 5, mark("MainMenu"), {}});
    hw.world().LoadSceneNow("Start");
  }
  std::string Scene() const { return SceneManager::GetActiveSceneName(); }
};

// Checks at 0.3 s and 0.4 s, on either side of 0.333 s, the later one leaving a few frames for the
// switch.
TEST(Splash, WaitsAThirdOfASecondThenLoadsBuildIndexOne) {
  Chain c([](engine::World& w) { w.CreateGameObject("Splash")->AddComponent<frontend::SplashScreen>(); });
  c.hw.StepSeconds(0.3);
  EXPECT_EQ(c.Scene(), "Start");
  c.hw.StepSeconds(0.1);
  EXPECT_EQ(c.Scene(), "One");
}

// MainMenu sits at build index 5 while index 1 is "One", so loading the next index instead of the
// menu would fail here.
TEST(Splash, TheManagerWaitsItsDurationThenLoadsTheMainMenu) {
  for (float wait : {2.0f, 0.0f}) {
    SCOPED_TRACE(wait);
    Chain c([wait](engine::World& w) {
      w.CreateGameObject("Splash")->AddComponent<frontend::SplashScreenManager>()->waitDuration = wait;
    });
    if (wait > 0) {
      c.hw.StepSeconds(wait - 0.05);
      EXPECT_EQ(c.Scene(), "Start");
      c.hw.StepSeconds(0.1);
    } else {
      c.hw.Step(2);  // the first frame starts the wait, the next one loads
    }
    EXPECT_EQ(c.Scene(), "MainMenu");
  }
}

TEST(Loading, TheBarFollowsTheLoadFromTheFirstFrameAndLogsIt) {
  engine::Ref<engine::Image> bar;
  Chain c([&bar](engine::World& w) {
    engine::ui::Root root = engine::ui::CreateCanvas(w, {});
    // Starts half full, so the 0 after the first frame can only come from the component.
    bar = engine::ui::CreateImage(*root.full, {.type = engine::Image::Type::Filled, .fillAmount = 0.5f});
    w.CreateGameObject("Loading")->AddComponent<frontend::Loading>()->slider = bar;
  });
  c.hw.Step();
  ASSERT_TRUE(bar);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.0f) << "the first frame shows the load's start";
  EXPECT_TRUE(c.hw.log().Contains("0", engine::LogLevel::Info));
  float last = 0;
  // The frame limit turns a load that never finishes into a failed check below instead of an
  // endless loop.
  while (c.Scene() == "Start" && c.hw.world().time().frameCount < 300) {
    c.hw.Step();
    // The image belongs to the scene being left, so the Ref turns false in the step that switches.
    // Until then the fill may stand still but never drop.
    if (bar) {
      EXPECT_GE(bar->fillAmount(), last);
      last = bar->fillAmount();
    }
  }
  EXPECT_EQ(c.Scene(), "Two");
}

TEST(Loading, TheManagerLoadsItsSceneByNameWithoutLogging) {
  engine::Ref<frontend::LoadingScreenManager> manager;
  Chain c([&manager](engine::World& w) {
    engine::ui::Root root = engine::ui::CreateCanvas(w, {});
    auto* m = w.CreateGameObject("Loading")->AddComponent<frontend::LoadingScreenManager>();
    m->NextScene = "One";
    m->LoadingBarFiller = engine::ui::CreateImage(*root.full, {.type = engine::Image::Type::Filled});
    manager = m;
  });
  // Drops what building the scenes may have logged, so the count at the end covers only the frames
  // of the load.
  c.hw.log().Clear();
  c.hw.Step();
  ASSERT_TRUE(manager);
  // Compared with the manager's own progress rather than a fixed number, so the check does not
  // depend on how far the load gets in one frame.
  EXPECT_FLOAT_EQ(manager->LoadingBarFiller->fillAmount(), manager->progress);
  for (int i = 0; i < 120 && c.Scene() == "Start"; ++i) c.hw.Step();
  EXPECT_EQ(c.Scene(), "One");
  EXPECT_EQ(c.hw.log().Count(engine::LogLevel::Info), 0) << c.hw.log().lines().size();
}

// The loading object starts inactive and is checked before any frame runs, so LoadLevel itself
// must show it. It is not touched after the step, since it went with the old scene.
TEST(MainMenu, LoadLevelShowsTheLoadingObjectThenLoadsTheScene) {
  engine::Ref<frontend::MainMenu> menu;
  engine::Ref<engine::GameObject> loading;
  Chain c([&](engine::World& w) {
    loading = w.CreateGameObject("Loading");
    loading->SetActive(false);
    auto* m = w.CreateGameObject("Menu")->AddComponent<frontend::MainMenu>();
    m->Loading = loading;
    menu = m;
  });
  c.hw.Step();
  menu->LoadLevel("One");
  EXPECT_TRUE(loading->activeSelf());
  c.hw.Step();
  EXPECT_EQ(c.Scene(), "One");
}

}  // namespace
