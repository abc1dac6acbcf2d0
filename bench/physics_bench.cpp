// One fixed physics step of a level-sized scene: one car driving in circles among obstacles,
// static (walls, kerbs) or movable (cones: dynamic bodies at rest). BM_PhysicsStep goes through
// our layer (the car's FixedUpdate, transform sync, the Bullet step, write-back, contact pairs
// and events); BM_RawBulletStep builds the same scene in Bullet alone and steps it with the same
// car inputs and the same wheel ray method (boxes cut exactly, the chassis skipped). Pairs named
// alike measure the same scene; their ratio is the layer's overhead.
#include <benchmark/benchmark.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine/physics/PhysicsInternal.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/vehicle/Vehicle.h"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;
const Vector3 kObstacleSize{0.6f, 1.0f, 0.6f};
constexpr float kObstacleMass = 3.0f;

// Obstacles on a ring of rows around the open middle where the car circles. A movable one
// stands a hair above the ground and is let settle (and fall asleep) before measuring.
Vector3 ObstaclePosition(int i) {
  const int perRow = 40;
  const float radius = 25.0f + 1.5f * static_cast<float>(i / perRow);
  const float a = 2.0f * Mathf::PI * static_cast<float>(i % perRow) / perRow;
  return {radius * std::cos(a), 0.5f, radius * std::sin(a)};
}

// Trigger spokes from near the middle out past the car's circle: the car crosses each one every
// lap, so contact pairs and enter/exit events are part of every measured step.
constexpr int kSpokes = 12;
constexpr float kSpokeInner = 2.0f, kSpokeOuter = 20.0f;
Vector3 SpokeCentre(int i) {
  const float a = 2.0f * Mathf::PI * static_cast<float>(i) / kSpokes;
  const float r = 0.5f * (kSpokeInner + kSpokeOuter);
  return {r * std::cos(a), 1.0f, r * std::sin(a)};
}
float SpokeYawDegrees(int i) { return 90.0f - 360.0f * static_cast<float>(i) / kSpokes; }  // long side radial
const Vector3 kSpokeSize{0.4f, 2.0f, kSpokeOuter - kSpokeInner};

class EventCounter : public Component {
 public:
  void OnTriggerEnter(Collider&) override { ++events; }
  void OnTriggerExit(Collider&) override { ++events; }
  int events = 0;
};

// Steady circling: the same inputs in both benchmarks.
constexpr float kMotor = 0.6f;
constexpr float kSteer = 0.5f;

// Arguments of both benchmarks: whether the obstacles are movable, and how many there are. With
// repetitions the fastest one is reported too: on a shared, loaded machine it is the figure
// least disturbed by other work, so the pairs are best compared by it.
void Forms(benchmark::internal::Benchmark* b) {
  b->ArgNames({"movable", "obstacles"})->Args({0, 200})->Args({1, 200})->Args({0, 3200})->Unit(benchmark::kMicrosecond);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// Steps until settled: the car built and circling, movable obstacles come to rest.
constexpr double kSettleSeconds = 4.0;

void BM_PhysicsStep(benchmark::State& state) {
  const bool movable = state.range(0) != 0;
  const int obstacles = static_cast<int>(state.range(1));
  testing::HeadlessWorld hw;
  World& world = hw.world();
  {
    World::BuildScope scope(world);
    GameObject* ground = world.CreateGameObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
    GameObject* level = world.CreateGameObject("Level");
    for (int i = 0; i < obstacles; ++i) {
      GameObject* cone = world.CreateGameObject("Obstacle", &level->transform());
      cone->transform().SetLocalPosition(ObstaclePosition(i));
      cone->AddComponent<BoxCollider>()->size = kObstacleSize;
      if (movable) cone->AddComponent<Rigidbody>()->SetMass(kObstacleMass);
    }
    for (int i = 0; i < kSpokes; ++i) {
      GameObject* spoke = world.CreateGameObject("Spoke", &level->transform());
      spoke->transform().SetLocalPosition(SpokeCentre(i));
      spoke->transform().SetLocalEulerAngles({0, SpokeYawDegrees(i), 0});
      auto* box = spoke->AddComponent<BoxCollider>();
      box->size = kSpokeSize;
      box->isTrigger = true;
      spoke->AddComponent<EventCounter>();
    }
  }
  vehicle::CarLayout layout;
  layout.position = {0, 0.3f, 0};
  auto* car = vehicle::CreateCar(world, layout)->GetComponent<vehicle::CarController>();
  car->Move(kMotor, kSteer, false);
  hw.StepSeconds(kSettleSeconds);
  auto& physics = physics_detail::PhysicsWorld::Of(world);
  auto counters = world.FindObjectsOfType<EventCounter>();
  auto eventsSoFar = [&] {
    int n = 0;
    for (auto* c : counters) n += c->events;
    return n;
  };
  const int before = eventsSoFar();
  world.time().inFixedStep = true;
  for (auto _ : state) {
    car->FixedUpdate();
    physics.OnFixedStep(world, kStep);
  }
  world.time().inFixedStep = false;
  state.counters["speed_kmh"] = car->speed();
  state.counters["events_per_1000_steps"] =
      1000.0 * (eventsSoFar() - before) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_PhysicsStep)->Apply(Forms);

// The wheels' rays as our layer casts them: the chassis skipped, boxes cut exactly and other
// shapes left to Bullet (there are none here but the spokes, which wheels do not see).
class ExactBoxRaycaster final : public btVehicleRaycaster {
 public:
  ExactBoxRaycaster(btDynamicsWorld& world, const btCollisionObject& chassis) : world_(world), chassis_(chassis) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Callback final : btCollisionWorld::ClosestRayResultCallback {
      using ClosestRayResultCallback::ClosestRayResultCallback;
      const btCollisionObject* skip = nullptr;
      mutable std::vector<const btCollisionObject*> boxes;
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj == skip || (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
        if (obj->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
            !physics_detail::RayStartsInBox(*obj, m_rayFromWorld)) {
          boxes.push_back(obj);
          return false;
        }
        return ClosestRayResultCallback::needsCollision(proxy);
      }
    } cb(from, to);
    cb.skip = &chassis_;
    world_.rayTest(from, to, cb);
    for (const btCollisionObject* box : cb.boxes)
      if (physics_detail::CutBox(*box, from, to, cb.m_closestHitFraction, cb.m_hitNormalWorld)) {
        cb.m_collisionObject = box;
        cb.m_hitPointWorld.setInterpolate3(from, to, cb.m_closestHitFraction);
      }
    if (!cb.hasHit()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return const_cast<btRigidBody*>(btRigidBody::upcast(cb.m_collisionObject));
  }

 private:
  btDynamicsWorld& world_;
  const btCollisionObject& chassis_;
};

void BM_RawBulletStep(benchmark::State& state) {
  const bool movable = state.range(0) != 0;
  const int obstacles = static_cast<int>(state.range(1));
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics(&dispatcher, &broadphase, &solver, &config);
  dynamics.setGravity(btVector3(0, -9.81f, 0));
  dynamics.setForceUpdateAllAabbs(false);

  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  auto addStatic = [&](btCollisionShape* shape, const btVector3& at) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
    info.m_startWorldTransform.setOrigin(at);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    bodies.back()->setFriction(0.6f);
    dynamics.addRigidBody(bodies.back().get(), physics_detail::kStatic, physics_detail::kDynamic);
  };
  shapes.push_back(std::make_unique<btBoxShape>(btVector3(200, 0.5f, 200)));
  addStatic(shapes.back().get(), btVector3(0, -0.5f, 0));
  shapes.push_back(std::make_unique<btBoxShape>(physics_detail::ToBt(kObstacleSize * 0.5f)));
  btVector3 obstacleInertia;
  shapes.back()->calculateLocalInertia(kObstacleMass, obstacleInertia);
  for (int i = 0; i < obstacles; ++i) {
    if (!movable) {
      addStatic(shapes.back().get(), physics_detail::ToBt(ObstaclePosition(i)));
      continue;
    }
    btRigidBody::btRigidBodyConstructionInfo info(kObstacleMass, nullptr, shapes.back().get(), obstacleInertia);
    info.m_startWorldTransform.setOrigin(physics_detail::ToBt(ObstaclePosition(i)));
    bodies.push_back(std::make_unique<btRigidBody>(info));
    bodies.back()->setFriction(0.6f);
    dynamics.addRigidBody(bodies.back().get(), physics_detail::kDynamic, ~0);
  }
  // The same trigger spokes: objects without contact response, whose pairs Bullet finds too.
  shapes.push_back(std::make_unique<btBoxShape>(physics_detail::ToBt(kSpokeSize * 0.5f)));
  std::vector<std::unique_ptr<btCollisionObject>> spokes;
  for (int i = 0; i < kSpokes; ++i) {
    auto spoke = std::make_unique<btCollisionObject>();
    spoke->setCollisionShape(shapes.back().get());
    btTransform t = btTransform::getIdentity();
    t.setOrigin(physics_detail::ToBt(SpokeCentre(i)));
    t.setRotation(btQuaternion(btVector3(0, 1, 0), SpokeYawDegrees(i) * Mathf::Deg2Rad));
    spoke->setWorldTransform(t);
    spoke->setCollisionFlags(spoke->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    dynamics.addCollisionObject(spoke.get(), physics_detail::kTrigger, physics_detail::kDynamic);
    spokes.push_back(std::move(spoke));
  }

  // The same car: box body on a compound, centre of mass lowered, four raycast wheels.
  const vehicle::CarSettings s;
  const vehicle::CarLayout layout;
  auto box = std::make_unique<btBoxShape>(physics_detail::ToBt(layout.bodySize * 0.5f));
  btCompoundShape compound;
  btTransform local = btTransform::getIdentity();
  local.setOrigin(btVector3(0, layout.bodyLift, 0) - physics_detail::ToBt(s.centerOfMass));
  compound.addChildShape(local, box.get());
  btVector3 inertia;
  compound.calculateLocalInertia(s.mass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(s.mass, nullptr, &compound, inertia);
  info.m_startWorldTransform.setOrigin(btVector3(0, 0.3f, 0) + physics_detail::ToBt(s.centerOfMass));
  btRigidBody chassis(info);
  chassis.setFriction(0.6f);
  chassis.setActivationState(DISABLE_DEACTIVATION);
  dynamics.addRigidBody(&chassis, physics_detail::kDynamic, ~0);
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = s.suspensionStiffness;
  tuning.m_suspensionCompression = s.suspensionCompression;
  tuning.m_suspensionDamping = s.suspensionDamping;
  tuning.m_maxSuspensionTravelCm = s.suspensionTravel * 100.0f;
  tuning.m_frictionSlip = s.tyreGrip;
  tuning.m_maxSuspensionForce = s.mass * 9.81f * 4.0f;
  ExactBoxRaycaster raycaster(dynamics, chassis);
  btRaycastVehicle car(tuning, &chassis, &raycaster);
  car.setCoordinateSystem(0, 1, 2);
  const float x = layout.track * 0.5f, z = layout.wheelBase * 0.5f, y = layout.wheelMountHeight;
  const btVector3 mounts[] = {{-x, y, z}, {x, y, z}, {-x, y, -z}, {x, y, -z}};
  for (int i = 0; i < 4; ++i) {
    btWheelInfo& w = car.addWheel(mounts[i] - physics_detail::ToBt(s.centerOfMass), btVector3(0, -1, 0),
                                  btVector3(-1, 0, 0), s.suspensionRestLength, s.wheelRadius, tuning, i < 2);
    w.m_rollInfluence = s.rollInfluence;
  }
  dynamics.addAction(&car);
  auto drive = [&] {
    for (int i = 0; i < 2; ++i) {
      car.setSteeringValue(kSteer * s.maxSteerAngle * Mathf::Deg2Rad, i);
      car.applyEngineForce(kMotor * s.engineForce / 2.0f, i);
    }
    dynamics.stepSimulation(kStep, 0);
  };
  for (int i = 0; i < static_cast<int>(kSettleSeconds / kStep); ++i) drive();
  for (auto _ : state) drive();
  state.counters["speed_kmh"] = chassis.getLinearVelocity().length() * 3.6f;
  dynamics.removeAction(&car);
  dynamics.removeRigidBody(&chassis);
  for (auto& b : bodies) dynamics.removeRigidBody(b.get());
  for (auto& o : spokes) dynamics.removeCollisionObject(o.get());
}
BENCHMARK(BM_RawBulletStep)->Apply(Forms);

}  // namespace
