// Lifecycle rules the game relies on: when Awake, OnEnable, Start, Update, OnDisable and
// OnDestroy run for objects created active or inactive, activated later, or destroyed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/testing/HeadlessWorld.h"

using namespace engine;

namespace {

// Probes write the hooks they receive as "id.Hook" into one shared log, and the tests build
// objects, step a headless world and compare that log with the expected order. The fixture points
// this at its own list in SetUp and resets it in TearDown, before the world is destroyed, so hooks
// run by that destruction are dropped. Other tests check references, hierarchy queries and
// rotations, which need the log little or not at all.
std::vector<std::string>* g_log = nullptr;

class Probe : public Component {
 public:
  explicit Probe(std::string name = "p") : id(std::move(name)) {}
  std::string id;
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  // Only the first update is logged, so the expected list does not grow with the number of frames:
  // the first case runs two and still expects one Update.
  void Update() override {
    if (!updated_) Note("Update");
    updated_ = true;
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* hook) {
    if (g_log) g_log->push_back(id + "." + hook);
  }
  bool updated_ = false;
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  void TearDown() override { g_log = nullptr; }
  std::vector<std::string> log;
  engine::testing::HeadlessWorld hw;
  World& world = hw.world();
};

struct Case {
  const char* name;
  std::function<void(World&)> act;  // what happens before and during the frames
  int frames;
  std::vector<std::string> expected;
};

TEST_F(LifecycleTest, OrderOfHooks) {
  const std::vector<Case> cases = {
      {"created active: Awake and OnEnable at once, Start before the first Update",
       [](World& w) { w.CreateGameObject("a")->AddComponent<Probe>(); }, 2,
       {"p.Awake", "p.OnEnable", "p.Start", "p.Update"}},
      {"created inactive: nothing until activated",
       [](World& w) {
         GameObject* g = w.CreateGameObject("a");
         // Deactivated before the component is added; the other way round, AddComponent would run
         // Awake and OnEnable at once.
         g->SetActive(false);
         g->AddComponent<Probe>();
       },
       3, {}},
      {"created inactive, then activated: Awake waits for the activation",
       [](World& w) {
         GameObject* g = w.CreateGameObject("a");
         g->SetActive(false);
         g->AddComponent<Probe>();
         g->SetActive(true);
       },
       1, {"p.Awake", "p.OnEnable", "p.Start", "p.Update"}},
      {"under an inactive parent: the child's Awake waits for the parent",
       [](World& w) {
         GameObject* parent = w.CreateGameObject("parent");
         parent->SetActive(false);
         w.CreateGameObject("child", &parent->transform())->AddComponent<Probe>();
         parent->SetActive(true);
       },
       1, {"p.Awake", "p.OnEnable", "p.Start", "p.Update"}},
      {"disabled component: Awake runs, OnEnable and Start do not",
       [](World& w) {
         // Awake is held back until the scope closes, which is after SetEnabled. Without the
         // scope, OnEnable would already have run by the time the component is disabled.
         World::BuildScope scope(w);
         w.CreateGameObject("a")->AddComponent<Probe>()->SetEnabled(false);
       },
       2, {"p.Awake"}},
      {"deactivate and reactivate: no second Awake or Start",
       [](World& w) {
         GameObject* g = w.CreateGameObject("a");
         g->AddComponent<Probe>();
         // Both switches happen before the first frame, so the second OnEnable is logged before
         // Start.
         g->SetActive(false);
         g->SetActive(true);
       },
       1, {"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnEnable", "p.Start", "p.Update"}},
      {"destroyed inactive object that never woke: no hooks at all",
       [](World& w) {
         GameObject* g = w.CreateGameObject("a");
         g->SetActive(false);
         g->AddComponent<Probe>();
         w.DestroyImmediate(g);
       },
       1, {}},
      {"destroy: OnDisable then OnDestroy at the end of the frame",
       [](World& w) {
         GameObject* g = w.CreateGameObject("a");
         g->AddComponent<Probe>();
         // Only marks the object, so it still gets Start and Update in the coming frame.
         w.Destroy(g);
       },
       1, {"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.OnDisable", "p.OnDestroy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what the clean-up of the case before wrote, such as its OnDisable and OnDestroy.
    log.clear();
    c.act(world);
    hw.Step(c.frames);
    EXPECT_EQ(log, c.expected);
    // Destroy is deferred, so the list of roots does not change under the loop. The step after it
    // removes them, and the next case starts without leftovers.
    for (const auto& root : world.activeScene().roots()) world.Destroy(root.get());
    hw.Step();
  }
}

TEST_F(LifecycleTest, BuildScopeLetsSceneDataSetFieldsBeforeAwake) {
  struct Reads : Component {
    std::string seen;
    std::string field = "unset";
    void Awake() override { seen = field; }
  };
  Reads* r;
  {
    World::BuildScope scope(world);
    r = world.CreateGameObject("a")->AddComponent<Reads>();
    r->field = "from scene data";
    // Still empty, not "unset", because Awake has not run yet. It runs when the scope closes and
    // then sees the value set above.
    EXPECT_EQ(r->seen, "");
  }
  EXPECT_EQ(r->seen, "from scene data");
}

TEST_F(LifecycleTest, StartRunsOnceEvenWhenToggled) {
  auto* p = world.CreateGameObject("a")->AddComponent<Probe>();
  hw.Step();
  p->SetEnabled(false);
  hw.Step();
  p->SetEnabled(true);
  hw.Step();
  EXPECT_EQ(std::count(log.begin(), log.end(), "p.Start"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "p.OnEnable"), 2);
}

// Awake and OnEnable run inside AddComponent even in the middle of an update, but Start and Update
// wait for the next frame.
TEST_F(LifecycleTest, ObjectsCreatedDuringUpdateStartNextFrame) {
  struct Spawner : Component {
    void Update() override {
      if (!done) gameObject()->world().CreateGameObject("spawned")->AddComponent<Probe>("s");
      done = true;
    }
    bool done = false;
  };
  world.CreateGameObject("spawner")->AddComponent<Spawner>();
  hw.Step();  // the spawner starts, updates and spawns in frame 1
  EXPECT_EQ(log, (std::vector<std::string>{"s.Awake", "s.OnEnable"}));
  hw.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"s.Awake", "s.OnEnable", "s.Start", "s.Update"}));
}

TEST_F(LifecycleTest, RefIsEmptyOnlyAfterTheDeferredDestroy) {
  GameObject* g = world.CreateGameObject("a");
  Probe* p = g->AddComponent<Probe>();
  Ref<GameObject> object(g);
  Ref<Probe> component(p);
  Ref<Transform> transform(&g->transform());
  // Destroying the object also ends its component and its transform, so all three references empty
  // in the same step.
  world.Destroy(g);
  EXPECT_TRUE(object);  // still there until the frame ends
  hw.Step();
  EXPECT_FALSE(object);
  EXPECT_FALSE(component);
  EXPECT_FALSE(transform);
  EXPECT_EQ(object.get(), nullptr);

  // A newer object in the same slot is not reached through the old handle.
  for (int i = 0; i < 8; ++i) world.CreateGameObject("newer");
  // Eight objects are made so that one is likely to take the freed slot. The handle must tell it
  // from the old one, or it would lead to a stranger.
  EXPECT_FALSE(object);
}

TEST_F(LifecycleTest, DestroyComponentKeepsTheObject) {
  GameObject* g = world.CreateGameObject("a");
  Probe* p = g->AddComponent<Probe>();
  Ref<Probe> ref(p);
  hw.Step();
  world.Destroy(p);
  hw.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(g->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(log.back(), "p.OnDestroy");
}

TEST_F(LifecycleTest, HierarchyQueriesAndReparenting) {
  GameObject* root = world.CreateGameObject("root");
  GameObject* a = world.CreateGameObject("a", &root->transform());
  GameObject* b = world.CreateGameObject("b", &root->transform());
  GameObject* c = world.CreateGameObject("c", &b->transform());
  c->SetTag("Player");
  c->AddComponent<Probe>();
  EXPECT_EQ(root->transform().GetChild(0), &a->transform());
  EXPECT_EQ(root->transform().GetChild(1)->GetChild(0), &c->transform());
  // An index past the last child gives null, not an error.
  EXPECT_EQ(root->transform().GetChild(2), nullptr);
  EXPECT_EQ(root->transform().Find("b/c"), &c->transform());
  EXPECT_EQ(world.FindWithTag("Player"), c);
  EXPECT_EQ(root->GetComponentInChildren<Probe>(), c->GetComponent<Probe>());
  EXPECT_EQ(world.FindObjectOfType<Probe>(), c->GetComponent<Probe>());

  root->transform().SetPosition({10, 0, 0});
  b->transform().SetLocalPosition({0, 0, 5});
  // The world position adds up along the chain: 10 along x from root and 5 along z from b.
  EXPECT_NEAR(c->transform().position().x, 10.0f, 1e-5f);
  EXPECT_NEAR(c->transform().position().z, 5.0f, 1e-5f);
  c->transform().SetParent(&a->transform());  // world position stays
  // The new parent sits at local zero, so c's local z has to go from 0 to 5 to keep its place.
  EXPECT_NEAR(c->transform().position().z, 5.0f, 1e-5f);
  EXPECT_EQ(a->transform().childCount(), 1);
  EXPECT_EQ(b->transform().childCount(), 0);

  b->SetActive(false);
  c->transform().SetParent(&b->transform());
  EXPECT_FALSE(c->activeInHierarchy());
  // Moving under an inactive parent disables the component at once, without a step.
  EXPECT_EQ(log.back(), "p.OnDisable");
  EXPECT_EQ(world.FindWithTag("Player"), nullptr);  // inactive objects are not found
  c->SetName("renamed");
  // Find goes by the current name and reaches inactive children, unlike the search by tag above.
  EXPECT_EQ(b->transform().Find("renamed"), &c->transform());
}

TEST_F(LifecycleTest, EulerTurnsForwardTowardsRight) {
  Vector3 f = Euler(0, 90, 0) * Vec3::forward;
  EXPECT_NEAR(f.x, 1.0f, 1e-5f);
  EXPECT_NEAR(f.z, 0.0f, 1e-5f);
  // 200 must come back as 200 and not as -160, which is the same turn.
  Vector3 e = EulerAngles(Euler(10, 200, 30));
  EXPECT_NEAR(e.x, 10.0f, 1e-3f);
  EXPECT_NEAR(e.y, 200.0f, 1e-3f);
  EXPECT_NEAR(e.z, 30.0f, 1e-3f);
}

}  // namespace
