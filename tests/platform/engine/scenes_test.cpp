// Scene switching, asynchronous loads, objects kept across loads, and resources.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/engine/core/Json.h"
#include "platform/engine/testing/HeadlessWorld.h"

using namespace engine;

namespace {

struct Marker : Component {};

struct ScenesTest : ::testing::Test {
  ScenesTest() {
    world.RegisterScene({"First", 0, [](World& w) { w.CreateGameObject("first-object")->AddComponent<Marker>(); }, {}});
    world.RegisterScene({"Second", 1, [](World& w) { w.CreateGameObject("second-object"); }, {}});
    world.LoadSceneNow("First");
  }
  engine::testing::HeadlessWorld hw;
  World& world = hw.world();
};

TEST_F(ScenesTest, LoadSceneSwitchesAtTheEndOfTheFrame) {
  struct Loader : Component {
    void Update() override {
      if (!asked) SceneManager::LoadScene("Second");
      asked = true;
      sceneDuringFrame = SceneManager::GetActiveSceneName();
    }
    bool asked = false;
    std::string sceneDuringFrame;
  };
  Ref<Marker> marker(world.FindObjectOfType<Marker>());
  auto* loader = world.CreateGameObject("loader")->AddComponent<Loader>();
  Ref<Loader> loaderRef(loader);
  hw.Step(2);  // Start in frame 1, Update asks in frame 1 too
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "Second");
  EXPECT_EQ(SceneManager::GetActiveSceneBuildIndex(), 1);
  EXPECT_FALSE(marker);  // the old scene's objects are gone...
  EXPECT_FALSE(loaderRef);
  EXPECT_NE(world.Find("second-object"), nullptr);  // ...and the new scene's are built
  EXPECT_FALSE(SceneManager::LoadScene("Missing"));
  EXPECT_TRUE(hw.log().Contains("Missing", LogLevel::Error));
}

TEST_F(ScenesTest, ObjectsKeptAcrossLoadsSurvive) {
  GameObject* keeper = world.CreateGameObject("keeper");
  GameObject* child = world.CreateGameObject("child", &keeper->transform());
  DontDestroyOnLoad(child);  // a child keeps its whole root, with a warning
  EXPECT_TRUE(hw.log().Contains("root", LogLevel::Warning));
  Ref<GameObject> keptRef(keeper);
  SceneManager::LoadScene(1);
  hw.Step();
  SceneManager::LoadScene("First");
  hw.Step();
  EXPECT_TRUE(keptRef);
  EXPECT_TRUE(world.IsKeptAcrossLoads(child));
  EXPECT_EQ(world.Find("child"), child);
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "First");
}

// Unloading tears a scene down root by root from the back (so it grows with the number of roots;
// bench_engine's BM_SceneUnload measures it); the callbacks still see creation order, a root
// that a callback destroys or makes meanwhile is handled, and siblings stay in order.
TEST_F(ScenesTest, UnloadDestroysRootsInCreationOrderIncludingOnesMadeMeanwhile) {
  static std::vector<std::string> order;
  order.clear();
  struct Noter : Component {
    void OnDestroy() override {
      order.push_back(gameObject()->name());
      World& w = World::Current();
      if (gameObject()->name() == "b") w.DestroyImmediate(w.Find("d"));   // a later root, at once
      if (gameObject()->name() == "c") w.CreateGameObject("late")->AddComponent<Noter>();
    }
  };
  hw.Step();
  for (const char* name : {"a", "b", "c", "d", "e"}) world.CreateGameObject(name)->AddComponent<Noter>();
  world.DestroyImmediate(world.Find("a"));  // one from the front of the list, outside an unload
  ASSERT_EQ(order, (std::vector<std::string>{"a"}));
  std::vector<std::string> roots;
  for (const auto& r : world.activeScene().roots()) roots.push_back(r->name());
  EXPECT_EQ(roots, (std::vector<std::string>{"first-object", "b", "c", "d", "e"}));
  world.LoadSceneNow("Second");
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "d", "c", "late", "e"}));
  EXPECT_EQ(world.activeScene().roots().size(), 1u);
  EXPECT_EQ(world.Find("late"), nullptr);
}

TEST_F(ScenesTest, AsyncLoadReportsProgressOverSeveralFramesThenDone) {
  auto op = SceneManager::LoadSceneAsync("Second");
  ASSERT_TRUE(op);
  std::vector<float> seen{op->progress};
  bool doneSeen = false;
  for (int i = 0; i < 10 && !doneSeen; ++i) {
    hw.Step();
    seen.push_back(op->progress);
    doneSeen = op->isDone;
    if (!doneSeen) {
      EXPECT_EQ(SceneManager::GetActiveSceneName(), "First");
    }
  }
  EXPECT_TRUE(doneSeen);
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "Second");
  ASSERT_GE(seen.size(), 4u);
  EXPECT_FLOAT_EQ(seen.front(), 0.0f);
  EXPECT_FLOAT_EQ(seen.back(), 1.0f);
  EXPECT_FLOAT_EQ(seen[seen.size() - 2], 0.9f);
  for (size_t i = 1; i + 1 < seen.size(); ++i) {
    EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_LE(seen[i], 0.9f);
  }
  EXPECT_EQ(SceneManager::LoadSceneAsync("Missing"), nullptr);
}

TEST(Resources, LoadsByPathCachesAndRefusesEscapes) {
  engine::testing::TempDir assets;
  std::filesystem::create_directories(assets.path() / "Cars");
  std::ofstream(assets.path() / "Cars" / "Car2.json") << R"({"kind": "thing", "version": 1, "name": "two"})";
  std::ofstream(assets.path() / "broken.json") << "{ nope";
  engine::testing::CopyShippedSettings(assets.path());
  engine::testing::TempDir data;
  World::Config config;
  config.dataDir = data.path();
  config.assetsDir = assets.path();
  engine::testing::LogCapture log;
  World world(std::move(config));

  auto car = Resources::Load("Cars/Car2");
  ASSERT_TRUE(car);
  EXPECT_EQ(car->kind, "thing");
  EXPECT_EQ((*car->data)["name"], "two");
  EXPECT_EQ(Resources::Load("Cars/Car2"), car);  // cached
  EXPECT_EQ(Resources::Load("Cars/Car9"), nullptr);
  EXPECT_TRUE(world.assetFailure().empty());
  EXPECT_EQ(Resources::Load("broken"), nullptr);
  EXPECT_TRUE(log.Contains("broken.json: not valid JSON", LogLevel::Error));
  // A file that is there but does not read is a broken asset: the run ends on it.
  EXPECT_NE(world.assetFailure().find("broken.json: not valid JSON"), std::string::npos);
  EXPECT_TRUE(world.quitRequested());
  for (const char* bad : {"../secret", "/etc/passwd", "Cars/../../x", ""}) EXPECT_EQ(Resources::Load(bad), nullptr) << bad;

  Resources::RegisterKind("thing", [](const Resource& r, Transform* parent) {
    return World::Current().CreateGameObject((*r.data)["name"].get<std::string>(), parent);
  });
  GameObject* made = Instantiate(*car, Vector3{1, 2, 3}, IdentityRotation());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name(), "two");
  EXPECT_EQ(made->transform().position(), (Vector3{1, 2, 3}));
}

}  // namespace
