// Rigid bodies, colliders, events and ray casts, stepped headless through the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

using namespace engine;

/// Writes down every physics event its object receives, by kind and the other object's name.
class EventLog final : public Component {
 public:
  // Kept in order of arrival, so comparing the whole vector checks kinds, order and number at
  // once, e.g. {"trigger+Mover", "trigger-Mover"}.
  std::vector<std::string> events;
  void OnTriggerEnter(Collider& other) override { events.push_back("trigger+" + other.gameObject()->name()); }
  void OnTriggerExit(Collider& other) override { events.push_back("trigger-" + other.gameObject()->name()); }
  void OnCollisionEnter(const Collision& c) override { events.push_back("hit+" + c.gameObject->name()); }
  void OnCollisionExit(const Collision& c) override { events.push_back("hit-" + c.gameObject->name()); }
  // Compares whole strings: "hit+Crate1" does not count "hit+Crate10".
  int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

/// Pushes its body every fixed step, as game code in FixedUpdate would.
class Pusher final : public Component {
 public:
  Vector3 acceleration{0, 0, 0};
  void FixedUpdate() override {
    // Acceleration mode leaves mass out, so a test can set 4 m/s² without knowing the crate's
    // mass. An object without a Rigidbody is left alone.
    if (auto* rb = gameObject()->GetComponent<Rigidbody>()) rb->AddForce(acceleration, ForceMode::Acceleration);
  }
};

// GoogleTest builds a new fixture for each test, so no bodies, events or step counts carry over
// from one test to the next.
class PhysicsTest : public ::testing::Test {
 protected:
  engine::testing::HeadlessWorld hw;
  // Bound from hw, so hw must stay declared above it: members are initialised in declaration
  // order.
  World& world = hw.world();

  /// A static slab whose top face is at y = 0.
  GameObject* Ground() {
    GameObject* g = world.CreateGameObject("Ground");
    // The box is 1 high and centred on its object: a centre at -0.5 spans y from -1 to 0.
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->size = {200, 1, 200};
    return g;
  }
  // Without dynamic the object gets a collider but no Rigidbody, which makes it static, and mass
  // is ignored. Size is the full extent, so a box resting on Ground() has its centre at size.y /
  // 2.
  GameObject* Box(const std::string& name, Vector3 at, Vector3 size, bool dynamic, float mass = 1.0f) {
    World::BuildScope scope(world);
    GameObject* g = world.CreateGameObject(name);
    g->transform().SetPosition(at);
    g->AddComponent<BoxCollider>()->size = size;
    if (dynamic) g->AddComponent<Rigidbody>()->SetMass(mass);
    return g;
  }
  // Has no Rigidbody, so it stays where it is put and needs a partner with a body to report
  // anything. isTrigger is set inside the build scope; a change on a finished collider is followed
  // by Rebuild() instead, as the resting crates test does.
  GameObject* Trigger(const std::string& name, Vector3 at, Vector3 size) {
    World::BuildScope scope(world);
    GameObject* g = world.CreateGameObject(name);
    g->transform().SetPosition(at);
    auto* box = g->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = true;
    return g;
  }
};

// Expects the sum of the discrete steps, not g t²/2. After 50 steps of 0.02 s the fall is 9.81 *
// 0.0004 * 50 * 51 / 2 = 5.003 m, where the continuous formula gives 4.905 m; the 1 mm tolerance
// tells the two apart.
TEST_F(PhysicsTest, FreeFallFollowsTheFixedStepIntegration) {
  GameObject* ball = world.CreateGameObject("Ball");
  ball->transform().SetPosition({0, 100, 0});
  ball->AddComponent<SphereCollider>();
  auto* rb = ball->AddComponent<Rigidbody>();
  hw.StepSeconds(1.0);
  // One second at 0.02 s a step must give 50 steps; the formulas below use the count, so a wrong
  // one ends the test here.
  const int steps = static_cast<int>(Physics::stepCount(world));
  ASSERT_EQ(steps, 50);
  // Semi-implicit Euler: v_n = -g n h, y_n = y0 - g h² n(n+1)/2.
  const float h = 0.02f, g = 9.81f;
  EXPECT_NEAR(rb->velocity().y, -g * h * steps, 1e-3f);
  EXPECT_NEAR(ball->transform().position().y, 100.0f - g * h * h * steps * (steps + 1) / 2.0f, 1e-3f);
}

TEST_F(PhysicsTest, ShapesComeToRestOnTheGroundAtTheirSize) {
  Ground();
  struct Case {
    const char* name;
    float restY;  // centre height when resting
    std::function<void(GameObject*)> add;
  };
  // Resting height is half the shape's full height: 0.5 / 2 for the box, the radius for the
  // sphere, 2.0 / 2 for the capsule, whose height includes its round ends.
  const Case cases[] = {
      {"box", 0.25f, [](GameObject* g) { g->AddComponent<BoxCollider>()->size = {1, 0.5f, 1}; }},
      {"sphere", 0.3f, [](GameObject* g) { g->AddComponent<SphereCollider>()->radius = 0.3f; }},
      {"capsule", 1.0f,
       [](GameObject* g) {
         auto* c = g->AddComponent<CapsuleCollider>();
         c->radius = 0.4f;
         c->height = 2.0f;
       }},
      {"scaled box", 0.5f,
       [](GameObject* g) {
         // The object's scale multiplies the collider's size: 0.5 * 2 = 1 m high, so the centre
         // rests at 0.5. A collider that ignored scale would rest at 0.25.
         g->transform().SetLocalScale({2, 2, 2});
         g->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
       }},
  };
  std::vector<GameObject*> bodies;
  float x = -20;
  for (const Case& c : cases) {
    World::BuildScope scope(world);
    GameObject* g = world.CreateGameObject(c.name);
    // x grows before it is used, giving -15, -10, -5 and 0: far enough apart that the shapes never
    // meet and each result is its own.
    g->transform().SetPosition({x += 5, 3, 0});
    c.add(g);
    g->AddComponent<Rigidbody>();
    bodies.push_back(g);
  }
  // Long enough to drop from y = 3 and settle; the 2 cm tolerance below allows for the small
  // overlap or gap a contact solver leaves.
  hw.StepSeconds(4.0);
  for (size_t i = 0; i < bodies.size(); ++i)
    EXPECT_NEAR(bodies[i]->transform().position().y, cases[i].restY, 0.02f) << cases[i].name;
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
  Physics::SetGravity(world, {0, 0, 0});
  struct Case {
    ForceMode mode;
    float mass;
    float expected;  // m/s after one fixed step of pushing with 10
  };
  // Force and Acceleration act over the step, so they are multiplied by 0.02 s; Impulse and
  // VelocityChange act at once. Only Force and Impulse divide by mass: a push of 10 on 2 kg gives
  // 10 / 2 * 0.02 = 0.1 m/s, on 4 kg as an impulse 2.5 m/s. The repeated modes with a heavier body
  // show that mass has no part in them.
  const Case cases[] = {
      {ForceMode::Force, 2.0f, 10.0f / 2.0f * 0.02f},
      {ForceMode::Acceleration, 2.0f, 10.0f * 0.02f},
      {ForceMode::Acceleration, 50.0f, 10.0f * 0.02f},
      {ForceMode::Impulse, 4.0f, 10.0f / 4.0f},
      {ForceMode::VelocityChange, 4.0f, 10.0f},
      {ForceMode::VelocityChange, 40.0f, 10.0f},
  };
  std::vector<Rigidbody*> bodies;
  float x = 0;
  for (const Case& c : cases) {
    // Three metres between centres keeps the 1 m boxes from touching, so no contact alters a
    // velocity.
    GameObject* g = Box("b", {x += 3, 0, 0}, {1, 1, 1}, true, c.mass);
    bodies.push_back(g->GetComponent<Rigidbody>());
  }
  hw.Step();  // bodies exist; the first fixed step may not have run yet
  while (Physics::stepCount(world) == 0) hw.Step();
  // Applied once, between frames, and after the first fixed step has run: the push must wait for
  // the next step and then act in full.
  for (size_t i = 0; i < bodies.size(); ++i) bodies[i]->AddForce({10, 0, 0}, cases[i].mode);
  // Frames and fixed steps need not line up, so the loop runs frames until the count moves. The
  // expected speeds hold for a single step, hence the check that it moved by exactly one.
  uint64_t before = Physics::stepCount(world);
  while (Physics::stepCount(world) == before) hw.Step();
  ASSERT_EQ(Physics::stepCount(world), before + 1) << "one frame should carry one fixed step here";
  for (size_t i = 0; i < bodies.size(); ++i)
    EXPECT_NEAR(bodies[i]->velocity().x, cases[i].expected, 1e-4f) << "case " << i;
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
  Ground();
  GameObject* wall = Box("Plough", {-3, 0.5f, 0}, {0.5f, 1, 3}, true);
  wall->GetComponent<Rigidbody>()->SetKinematic(true);
  GameObject* crate = Box("Crate", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, true, 5.0f);
  hw.StepSeconds(0.5);
  EXPECT_NEAR(wall->transform().position().y, 0.5f, 1e-6f) << "gravity must not move a kinematic body";
  // 120 moves of 0.05 m take the plough from x = -3 to 3, its front face to 3.25. A crate pushed
  // ahead of it ends near 3.5 or beyond; one the plough passed through would still be near 0.
  for (int i = 0; i < 120; ++i) {
    wall->transform().Translate({0.05f, 0, 0}, Space::World);
    hw.Step();
  }
  EXPECT_GT(crate->transform().position().x, 2.0f) << "the moving kinematic body pushes the crate";
}

TEST_F(PhysicsTest, RestingBodyFallsAsleepAndWakesWhenPushed) {
  Ground();
  // Starts 5 cm above its resting height of 0.25, so it has to land and settle before it can
  // sleep.
  GameObject* crate = Box("Crate", {0, 0.3f, 0}, {0.5f, 0.5f, 0.5f}, true);
  auto* rb = crate->GetComponent<Rigidbody>();
  hw.StepSeconds(4.0);
  EXPECT_TRUE(rb->IsSleeping());
  rb->AddForce({0, 0, 5}, ForceMode::VelocityChange);
  // Asked before any step runs: the push itself must wake the body, since a sleeping one would not
  // be moved by the simulation.
  EXPECT_FALSE(rb->IsSleeping());
  hw.StepSeconds(0.2);
  // At 5 m/s it would go 1 m in 0.2 s; 0.3 m leaves room for friction.
  EXPECT_GT(crate->transform().position().z, 0.3f);
}

TEST_F(PhysicsTest, TimeScaleZeroStopsTheSimulation) {
  GameObject* ball = Box("Ball", {0, 10, 0}, {1, 1, 1}, true);
  hw.StepSeconds(0.5);
  Time::SetTimeScale(0.0f);
  // Taken after the scale is set to zero, so both the step count and the position must stay
  // exactly as they are now. The position is compared without tolerance, because no step may touch
  // it.
  const uint64_t steps = Physics::stepCount(world);
  const Vector3 at = ball->transform().position();
  hw.StepSeconds(2.0);
  EXPECT_EQ(Physics::stepCount(world), steps);
  EXPECT_EQ(ball->transform().position(), at);
  // Falling must go on from where it stopped once time runs again, which shows that the pause did
  // not put the body out of action.
  Time::SetTimeScale(1.0f);
  hw.StepSeconds(0.5);
  EXPECT_LT(ball->transform().position().y, at.y);
}

TEST_F(PhysicsTest, TeleportingADynamicBodyMovesItsSimulation) {
  Ground();
  GameObject* crate = Box("Crate", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f}, true);
  hw.StepSeconds(0.5);
  // Set from outside on a body that physics moves. If only the transform changed and the simulated
  // body stayed at the origin, the steps that follow would not keep the crate at x = 10.
  crate->transform().SetPosition({10, 0.25f, 10});
  hw.StepSeconds(0.5);
  EXPECT_NEAR(crate->transform().position().x, 10.0f, 0.01f);
  EXPECT_NEAR(crate->transform().position().y, 0.25f, 0.02f);
}

// --- Events -----------------------------------------------------------------------------------

TEST_F(PhysicsTest, BodyPassingThroughATriggerEntersOnceAndExitsOnce) {
  Physics::SetGravity(world, {0, 0, 0});
  GameObject* zone = Trigger("Zone", {0, 0, 0}, {4, 4, 4});
  auto* zoneLog = zone->AddComponent<EventLog>();
  auto* zoneLog2 = zone->AddComponent<EventLog>();
  GameObject* mover = Box("Mover", {0, 0, -6}, {1, 1, 1}, true);
  auto* moverLog = mover->AddComponent<EventLog>();
  // The zone spans z from -2 to 2 and the mover is 1 m deep, so they overlap while its centre is
  // between -2.5 and 2.5. At 3 m/s from -6 it enters after about 1.2 s and leaves after about 2.8
  // s: at 1.5 s it is inside at -1.5, at 4.5 s well out at 7.5.
  mover->GetComponent<Rigidbody>()->SetVelocity({0, 0, 3});
  hw.StepSeconds(1.5);  // inside for a while
  EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"trigger+Mover"}));
  hw.StepSeconds(3.0);  // through and out
  const std::vector<std::string> expected{"trigger+Mover", "trigger-Mover"};
  EXPECT_EQ(zoneLog->events, expected);
  EXPECT_EQ(zoneLog2->events, expected) << "every component on the object hears it";
  EXPECT_EQ(moverLog->events, (std::vector<std::string>{"trigger+Zone", "trigger-Zone"}));
  EXPECT_GT(mover->transform().position().z, 4.0f) << "a trigger does not stop anything";
}

// The pillar stands wholly inside the zone, but neither object has a Rigidbody, and a trigger
// event needs one on at least one side.
TEST_F(PhysicsTest, StaticBodiesDoNotTriggerEachOther) {
  GameObject* zone = Trigger("Zone", {0, 0, 0}, {4, 4, 4});
  auto* log = zone->AddComponent<EventLog>();
  Box("Pillar", {0, 0, 0}, {1, 1, 1}, false);
  hw.StepSeconds(0.5);
  EXPECT_TRUE(log->events.empty());
}

TEST_F(PhysicsTest, ScrapingAlongAWallBeginsOneCollisionPerNewContact) {
  Ground();
  // The wall's near face is at x = 0.75, so the crate, 0.25 from centre to side, touches it at
  // 0.5. It starts at 0.4, clear of the wall by 0.1 m, and the wall runs from z = -20 to 20.
  GameObject* wall = Box("Wall", {1.0f, 1, 0}, {0.5f, 2, 40}, false);
  auto* wallLog = wall->AddComponent<EventLog>();
  GameObject* crate = Box("Crate", {0.4f, 0.3f, -10}, {0.5f, 0.5f, 0.5f}, true, 2.0f);
  auto* crateLog = crate->AddComponent<EventLog>();
  auto* push = crate->AddComponent<Pusher>();
  auto* rb = crate->GetComponent<Rigidbody>();
  // The pusher's acceleration is still zero here, so the crate lands on the ground before the
  // scrape starts.
  hw.StepSeconds(0.5);
  push->acceleration = {4, 0, 8};  // into the wall and along it
  // Even without friction 8 m/s² carries it about 16 m in 2 s, from z = -10 to about 6, so it is
  // still beside the wall and has no reason to lose the contact.
  hw.StepSeconds(2.0);
  EXPECT_EQ(wallLog->Count("hit+Crate"), 1) << "one long scrape is one contact";
  EXPECT_EQ(wallLog->Count("hit-Crate"), 0);
  push->acceleration = {-20, 0, 0};  // pull away
  hw.StepSeconds(0.3);
  EXPECT_EQ(wallLog->Count("hit-Crate"), 1);
  push->acceleration = {20, 0, 0};  // and back again
  // Without friction the crate is 0.9 m away and leaving at 6 m/s. It takes 0.3 s to stop, now 1.8
  // m off, and about 0.42 s to return, so one second is enough to touch again.
  hw.StepSeconds(1.0);
  EXPECT_EQ(wallLog->Count("hit+Crate"), 2);
  EXPECT_EQ(crateLog->Count("hit+Wall"), 2);
  EXPECT_EQ(crateLog->Count("hit+Ground"), 1) << "sliding on the ground never ended";
  EXPECT_NEAR(rb->position().x, 0.5f, 0.01f) << "pressed against the wall again";
}

// Crates asleep on the ground keep their one contact each while others around them go, come,
// turn into triggers or get knocked: Bullet's list of contacts is reordered under them, bodies
// are freed and made again, and each change is told once to the crates it concerns.
TEST_F(PhysicsTest, RestingCratesKeepTheirContactsWhileOthersComeAndGo) {
  GameObject* ground = Ground();
  auto* groundLog = ground->AddComponent<EventLog>();
  std::vector<GameObject*> crates;
  std::vector<EventLog*> logs;
  for (int i = 0; i < 12; ++i) {
    // Centres run from x = -11 to 11 in steps of 2, so the 0.5 m crates never touch each other.
    // They start 1 cm above their resting height, which makes each landing a single new contact.
    crates.push_back(Box("Crate" + std::to_string(i), {2.0f * static_cast<float>(i) - 11.0f, 0.26f, 0},
                         {0.5f, 0.5f, 0.5f}, true));
    logs.push_back(crates.back()->AddComponent<EventLog>());
  }
  hw.StepSeconds(4.0);
  const std::vector<std::string> once{"hit+Ground"};
  for (size_t i = 0; i < crates.size(); ++i) {
    // Stops the test if a crate bounced or is still awake: what follows is about contacts that are
    // already settled and asleep.
    ASSERT_EQ(logs[i]->events, once) << i;
    ASSERT_TRUE(crates[i]->GetComponent<Rigidbody>()->IsSleeping()) << i;
  }

  // The logs of crates 2 and 7 go with their objects, so logs[2] and logs[7] must not be read from
  // here on.
  world.Destroy(crates[2]);
  world.Destroy(crates[7]);
  hw.StepSeconds(0.5);
  // Placed 4 m in front of the row, between crates 5 and 6, so that it meets only the ground.
  GameObject* late = Box("Late", {0, 0.26f, 4}, {0.5f, 0.5f, 0.5f}, true);
  auto* lateLog = late->AddComponent<EventLog>();
  auto* turned = crates[9]->GetComponent<BoxCollider>();
  turned->isTrigger = true;
  // The collider already exists in the simulation, so the new flag is followed by a rebuild. The
  // solid contact with the ground then has to end with one exit.
  turned->Rebuild();
  // Crate 5 slides along z at x = -1, its side at -0.75, and Late's side is at -0.25: the two pass
  // without touching, so the ground stays its one contact.
  crates[5]->GetComponent<Rigidbody>()->AddForce({0, 0, 3}, ForceMode::VelocityChange);
  hw.StepSeconds(3.0);

  EXPECT_EQ(lateLog->events, once) << "the new crate lands once";
  EXPECT_EQ(logs[9]->Count("hit-Ground"), 1) << "the crate turned trigger leaves the ground's contact";
  EXPECT_EQ(logs[5]->events, once) << "a knocked crate slides on: still the same contact";
  EXPECT_GT(crates[5]->transform().position().z, 0.3f);
  // The untouched crates. 2 and 7 are destroyed, 5 and 9 are checked above.
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 8u, 10u, 11u}) EXPECT_EQ(logs[i]->events, once) << i;
  EXPECT_EQ(groundLog->Count("hit+Late"), 1);
  EXPECT_EQ(groundLog->Count("hit-Crate9"), 1);
  EXPECT_EQ(groundLog->Count("hit+Crate5"), 1);
  EXPECT_EQ(groundLog->Count("hit-Crate0") + groundLog->Count("hit-Crate11"), 0);

  // A crate swapped for another in one frame, where the new one's memory is likely the old's.
  for (int round = 0; round < 3; ++round) {
    // Copied before the crate is destroyed, since its transform goes with it.
    const Vector3 at = crates[0]->transform().position();
    world.DestroyImmediate(crates[0]);
    // Made in the same place before any step runs. If contacts were told apart only by address,
    // the new crate could be taken for the old one and its landing would go unreported.
    crates[0] = Box("Swap" + std::to_string(round), at, {0.5f, 0.5f, 0.5f}, true);
    logs[0] = crates[0]->AddComponent<EventLog>();
    hw.StepSeconds(0.5);
    EXPECT_EQ(logs[0]->events, once) << "round " << round;
    EXPECT_EQ(groundLog->Count("hit+Swap" + std::to_string(round)), 1) << "round " << round;
  }
}

TEST_F(PhysicsTest, CollisionTellsTheOtherSideContactsAndNormals) {
  Ground();
  GameObject* crate = Box("Crate", {0, 2, 0}, {1, 1, 1}, true);
  struct Probe final : Component {
    // Holds copies, because the hits are read after the stepping and not inside the callback.
    std::vector<Collision> hits;
    void OnCollisionEnter(const Collision& c) override { hits.push_back(c); }
  };
  auto* probe = crate->AddComponent<Probe>();
  // The crate's underside falls 1.5 m, which takes about 0.55 s, and it lands at about 5.4 m/s.
  hw.StepSeconds(1.0);
  ASSERT_EQ(probe->hits.size(), 1u);
  const Collision& c = probe->hits[0];
  EXPECT_EQ(c.gameObject->name(), "Ground");
  // The ground has a collider but no Rigidbody, so the body of the other side is null and a
  // callback has to check before using it.
  EXPECT_EQ(c.rigidbody, nullptr);
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-3f) << "normal points away from the ground";
  EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.05f);
  // Velocity of the other side minus one's own: 0 - (-5.4) = +5.4, so upwards is positive for a
  // crate falling on still ground.
  EXPECT_GT(c.relativeVelocity.y, 3.0f) << "the ground comes up at the falling crate";
}

TEST_F(PhysicsTest, DeactivatedOrDestroyedObjectInATriggerGetsNoFurtherEvents) {
  Physics::SetGravity(world, {0, 0, 0});
  GameObject* zone = Trigger("Zone", {0, 0, 0}, {4, 4, 4});
  auto* zoneLog = zone->AddComponent<EventLog>();
  GameObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
  // B spans x from -2 to -1 and A from -0.5 to 0.5: both lie inside the zone from the start and do
  // not touch each other. Neither has to move to be reported.
  GameObject* b = Box("B", {-1.5f, 0, 0}, {1, 1, 1}, true);
  auto* aLog = a->AddComponent<EventLog>();
  hw.StepSeconds(0.2);
  ASSERT_EQ(zoneLog->Count("trigger+A"), 1);
  ASSERT_EQ(zoneLog->Count("trigger+B"), 1);

  // Two ways of vanishing from inside a trigger, by deactivation and by destruction. Neither sends
  // an exit to the zone, so game code that counts who is inside must allow for that.
  a->SetActive(false);
  world.Destroy(b);
  hw.StepSeconds(0.5);
  // If the inactive body were still simulated, 20 m/s for 0.5 s would take it 10 m away and out of
  // the zone, and an exit would show up in the log.
  a->GetComponent<Rigidbody>()->SetVelocity({0, 0, 20});
  hw.StepSeconds(0.5);
  EXPECT_EQ(zoneLog->events, (std::vector<std::string>{"trigger+A", "trigger+B"}));
  EXPECT_EQ(aLog->events, (std::vector<std::string>{"trigger+Zone"}));

  // Coming back inside is a new entry.
  a->transform().SetPosition({0, 0, 0});
  // Cleared before it is activated; at 20 m/s it would cover 4 m in the next 0.2 s and leave the
  // zone again.
  a->GetComponent<Rigidbody>()->SetVelocity({0, 0, 0});
  a->SetActive(true);
  hw.StepSeconds(0.2);
  EXPECT_EQ(zoneLog->Count("trigger+A"), 2);
}

TEST_F(PhysicsTest, CallbackThatDestroysTheOtherSideEndsThatDelivery) {
  Physics::SetGravity(world, {0, 0, 0});
  GameObject* zone = Trigger("Zone", {0, 0, 0}, {4, 4, 4});
  struct Eater final : Component {
    // Destroys the other object at once, in the middle of the delivery, so the Collider reference
    // must not be used after this call.
    void OnTriggerEnter(Collider& other) override { world().DestroyImmediate(other.gameObject()); }
  };
  zone->AddComponent<Eater>();
  // Added after Eater on the same object, so it would be next to hear of the snack. Its empty log
  // shows that delivery stops once the other side is gone, instead of passing on a dead collider.
  auto* later = zone->AddComponent<EventLog>();
  Box("Snack", {0, 0, 0}, {1, 1, 1}, true);
  hw.StepSeconds(0.5);
  EXPECT_TRUE(later->events.empty());
  EXPECT_EQ(world.Find("Snack"), nullptr);
}

TEST_F(PhysicsTest, ColliderOnAChildIsPartOfTheParentBodyAndTellsBoth) {
  Ground();
  GameObject* cart = nullptr;
  BoxCollider* box = nullptr;
  EventLog *cartLog = nullptr, *bumperLog = nullptr;
  {
    World::BuildScope scope(world);
    cart = world.CreateGameObject("Cart");
    cart->transform().SetPosition({0, 2, 0});
    cart->AddComponent<Rigidbody>();
    cartLog = cart->AddComponent<EventLog>();
    GameObject* bumper = world.CreateGameObject("Bumper", &cart->transform());
    // The box is centred 0.5 below the cart and is 0.2 high, so its underside is 0.5 + 0.1 = 0.6
    // below the cart's origin. That is the height at which the cart comes to rest.
    bumper->transform().SetLocalPosition({0, -0.5f, 0});
    box = bumper->AddComponent<BoxCollider>();
    box->size = {1, 0.2f, 1};
    bumperLog = bumper->AddComponent<EventLog>();
  }
  hw.StepSeconds(2.0);
  // The bumper has no Rigidbody of its own, so its collider belongs to the nearest one above it,
  // the cart's. The landing is then told both to the cart and to the child that holds the
  // collider.
  EXPECT_EQ(box->attachedRigidbody(), cart->GetComponent<Rigidbody>());
  EXPECT_NEAR(cart->transform().position().y, 0.6f, 0.02f) << "rests on the child's box";
  EXPECT_EQ(cartLog->Count("hit+Ground"), 1);
  EXPECT_EQ(bumperLog->Count("hit+Ground"), 1);
}

TEST_F(PhysicsTest, MeshColliderHoldsABodyUp) {
  GameObject* ball = nullptr;
  {
    World::BuildScope scope(world);
    GameObject* floor = world.CreateGameObject("Floor");
    auto* mesh = floor->AddComponent<MeshCollider>();
    mesh->vertices = {{-10, 1, -10}, {10, 1, -10}, {10, 1, 10}, {-10, 1, 10}};
    // Both triangles are wound so that their normals point up: for 0, 2, 1 the cross product of
    // (20, 0, 20) and (20, 0, 0) is (0, 400, 0). The floor lies at y = 1, so a ball of radius 0.5
    // rests at 1.5.
    mesh->triangles = {0, 2, 1, 0, 3, 2};
    ball = world.CreateGameObject("Ball");
    ball->transform().SetPosition({0, 4, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    ball->AddComponent<Rigidbody>();
  }
  hw.StepSeconds(3.0);
  EXPECT_NEAR(ball->transform().position().y, 1.5f, 0.03f);
}

// --- Ray casts --------------------------------------------------------------------------------

TEST_F(PhysicsTest, RayCastsHonourDistanceLayerMaskAndTriggers) {
  // Along +Z from the origin: a trigger at 2, a box on layer 8 at 5, one on layer 9 at 10, one
  // on the ignore-raycast layer at 3.
  Trigger("Zone", {0, 0, 2}, {1, 1, 0.5f});
  Box("Eight", {0, 0, 5}, {1, 1, 1}, false)->SetLayer(8);
  Box("Nine", {0, 0, 10}, {1, 1, 1}, false)->SetLayer(9);
  Box("Hidden", {0, 0, 3}, {1, 1, 1}, false)->SetLayer(Layers::IgnoreRaycast);
  hw.Step();
  struct Case {
    float maxDistance;
    int mask;
    bool triggers;
    const char* expected;  // nullptr: no hit
    float distance;
  };
  // Distances are to the near face: 5 - 0.5 = 4.5, 10 - 0.5 = 9.5, 3 - 0.5 = 2.5, and 2 - 0.25 =
  // 1.75 for the thin trigger. The 4 m ray stops short of Eight. AllLayers takes in the
  // ignore-raycast layer, which the default mask leaves out, and Zone is passed over unless
  // triggers are asked for.
  const Case cases[] = {
      {100, Layers::DefaultRaycastLayers, false, "Eight", 4.5f},
      {100, Layers::Mask(9), false, "Nine", 9.5f},
      {100, Layers::Mask(8) | Layers::Mask(9), false, "Eight", 4.5f},
      {4.0f, Layers::DefaultRaycastLayers, false, nullptr, 0},
      {100, Layers::DefaultRaycastLayers, true, "Zone", 1.75f},
      {100, Layers::AllLayers, false, "Hidden", 2.5f},
      {100, Layers::Mask(5), false, nullptr, 0},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    // The direction has length 2 on purpose: distances must still come out in metres, not in
    // multiples of the vector, which would give 2.25 for Eight.
    bool got = Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, c.maxDistance, c.mask, c.triggers);
    if (!c.expected) {
      EXPECT_FALSE(got) << "mask " << c.mask << " max " << c.maxDistance;
      // After a miss the hit is not looked at.
      continue;
    }
    ASSERT_TRUE(got) << c.expected;
    EXPECT_EQ(hit.collider->gameObject()->name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.expected;
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  }
}

// Wheels stand on ray casts: a ground slab must give the exact height and an upright normal
// wherever the ray lands, however large the slab (level grounds are hundreds of metres).
TEST_F(PhysicsTest, RayCastsOnLargeSlabsAreExact) {
  struct Case {
    float size;
    float tilt;  // degrees about X
  };
  for (const Case& c : {Case{20, 0}, Case{400, 0}, Case{2000, 0}, Case{400, 5}}) {
    SCOPED_TRACE(::testing::Message() << c.size << " m, " << c.tilt << " deg");
    // A world for each case, so that the slab of an earlier case cannot be hit.
    engine::testing::HeadlessWorld local;
    World& w = local.world();
    const Quaternion tilt = Euler(-c.tilt, 0, 0);
    GameObject* g = w.CreateGameObject("Ground");
    // The centre is moved half a thickness down along the slab's own normal, not straight down, so
    // the top face passes through the origin at any tilt.
    g->transform().SetPositionAndRotation(tilt * Vector3(0, -0.5f, 0), tilt);
    g->AddComponent<BoxCollider>()->size = {c.size, 1, c.size};
    local.Step();
    const Vector3 up = tilt * Vector3(0, 1, 0);
    // Stays inside the slab: 8 m of a half size of 10 for the smallest, 150 m for the others.
    const float reach = std::min(0.4f * c.size, 150.0f);
    for (int i = 0; i < 400; ++i) {
      // Points spread over the slab, a wheel's height above it.
      const Vector3 o(reach * std::sin(i * 0.37f), 0.0f, reach * std::cos(i * 0.23f));
      // The top is the plane through the origin with normal up, so the height s below or above o
      // solves dot(up, o) + s * up.y = 0. On a level slab that is 0.
      const float surface = -glm::dot(up, o) / up.y;  // the slab's top below o
      // Starts 0.300 to 0.349 m above the surface, always within the ray's 0.5 m. The ray is
      // vertical, so the expected distance is just the difference in height, tilted or not.
      const Vector3 from(o.x, surface + 0.3f + 0.001f * static_cast<float>(i % 50), o.z);
      RaycastHit hit;
      ASSERT_TRUE(Physics::Raycast(from, {0, -1, 0}, hit, 0.5f)) << "ray " << i;
      EXPECT_NEAR(hit.distance, from.y - surface, 2e-4f) << "ray " << i;
      EXPECT_LT(glm::length(hit.normal - up), 1e-5f) << "ray " << i;
    }
  }
}

TEST_F(PhysicsTest, RayCastSeesAMovedStaticAndReportsTheBody) {
  GameObject* post = Box("Post", {0, 0, 5}, {1, 1, 1}, false);
  // Behind the origin, so the first ray, which goes towards +Z, cannot meet it.
  GameObject* crate = Box("Crate", {0, 0, -5}, {1, 1, 1}, true);
  hw.Step();
  // No step runs between this move and the cast. The query must see the new place itself: 3 - 0.5
  // = 2.5, not the 4.5 of the old one.
  post->transform().SetPosition({0, 0, 3});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100));
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f) << "the static moved before the query";
  ASSERT_TRUE(Physics::Raycast({0, 10, -5}, {0, -1, 0}, hit, 100));
  EXPECT_EQ(hit.rigidbody, crate->GetComponent<Rigidbody>());

  // Statics under a level root move with it, also between steps.
  GameObject* level = world.CreateGameObject("Level");
  GameObject* kerb = Box("Kerb", {20, 0, 5}, {1, 1, 1}, false);
  // Parented after it was built; the level is still at the origin, so the kerb stays at z = 5.
  kerb->transform().SetParent(&level->transform());
  hw.Step();
  ASSERT_TRUE(Physics::Raycast({20, 10, 5}, {0, -1, 0}, hit, 100));
  level->transform().SetPosition({0, 0, 30});
  // The old place must be empty as well: a kerb left behind there would be an invisible obstacle.
  EXPECT_FALSE(Physics::Raycast({20, 10, 5}, {0, -1, 0}, hit, 100));
  ASSERT_TRUE(Physics::Raycast({20, 10, 35}, {0, -1, 0}, hit, 100));
  EXPECT_EQ(hit.collider->gameObject(), kerb);
  hw.Step();
  // The same move again, now with a step before and after it, so that an update made by a query
  // and one made by a step are both covered: 5 + 60 = 65.
  level->transform().SetPosition({0, 0, 60});
  hw.Step();
  EXPECT_TRUE(Physics::Raycast({20, 10, 65}, {0, -1, 0}, hit, 100));
}

}  // namespace
