// Building a level from its template. Index: shared meshes and materials · obstacles · the
// parking spot · volumes · BuildLevel · RegisterLevelKind.
#include <fmt/format.h>

#include <map>
#include <tuple>

#include "levelplay/LevelPlay.h"
#include "platform/engine/render/Render.h"
#include "scenes/levels/Ground.h"
#include "scenes/levels/LevelTemplate.h"
#include "scenes/props/Props.h"

namespace scenes::levels {
namespace {

using engine::GameObject;
using engine::Material;
using engine::MaterialPtr;
using engine::Mesh;
using engine::MeshPtr;
using engine::Transform;
using engine::Vector3;
using engine::Vector4;

// Shared meshes and materials -----------------------------------------------------------------

/// One mesh per decor shape and size, and one material per colour, for every level a world
/// builds (obstacles and props come from the prop kit, which shares its own the same way).
/// Renderers upload meshes per world, so the cache belongs to the world and starts again with
/// each new one.
class SharedShapes {
 public:
  static SharedShapes& For(engine::World& world) { return world.Holder<SharedShapes>(); }

  MeshPtr DecorMesh(DecorShape shape, Vector3 size) {
    auto key = std::make_tuple(100 + static_cast<int>(shape), Quantise(size.x), Quantise(size.y), Quantise(size.z));
    MeshPtr& mesh = meshes_[key];
    if (!mesh) {
      switch (shape) {
        case DecorShape::Cylinder: mesh = Mesh::Cylinder(size.x * 0.5f, size.y, 16); break;
        case DecorShape::Cone: mesh = Mesh::Cone(size.x * 0.5f, size.y, 16); break;
        case DecorShape::Plane: mesh = Mesh::Plane(size.x, size.z, 1); break;
        case DecorShape::Box: mesh = Mesh::Box(size); break;
      }
    }
    return mesh;
  }
  /// Worn road paint of colour `c` (lit, or as bright as it is when `unlit`), one per colour.
  MaterialPtr Marking(Vector4 c, bool unlit = false) {
    auto key = std::make_tuple(Quantise(c.x), Quantise(c.y), Quantise(c.z), Quantise(c.w), unlit, true);
    MaterialPtr& m = markings_[key];
    if (!m) m = LinePaintMaterial(c, unlit);
    return m;
  }
  MaterialPtr Colour(Vector4 c, bool unlit = false, bool transparent = false) {
    auto key = std::make_tuple(Quantise(c.x), Quantise(c.y), Quantise(c.z), Quantise(c.w), unlit, transparent);
    MaterialPtr& m = materials_[key];
    if (!m) {
      m = Material::Create(fmt::format("Level {:.2f} {:.2f} {:.2f}", c.x, c.y, c.z), c, transparent || c.w < 1.0f);
      m->unlit = unlit;
    }
    return m;
  }

 private:
  static int Quantise(float v) { return static_cast<int>(std::lround(v * 1000.0f)); }
  std::map<std::tuple<int, int, int, int>, MeshPtr> meshes_;
  std::map<std::tuple<int, int, int, int, bool, bool>, MaterialPtr> materials_;
  std::map<std::tuple<int, int, int, int, bool, bool>, MaterialPtr> markings_;
};

/// A trigger volume box in level space.
GameObject* Volume(engine::World& world, std::string name, Vector3 center, Vector3 size, Transform* parent) {
  GameObject* g = world.CreateGameObject(std::move(name), parent);
  g->transform().SetLocalPosition(center);
  auto* box = g->AddComponent<engine::BoxCollider>();
  box->size = size;
  box->isTrigger = true;
  return g;
}

// Obstacles -------------------------------------------------------------------------------------

/// The obstacle's solid body at its local pose under `parent`: the prop kit's look, collider, hit
/// counting and, when dynamic, a rigid body. Its origin is the middle of its box.
GameObject* PlaceObstacle(engine::World& world, const Obstacle& o, Vector3 localPosition, Vector3 localEuler,
                          Transform* parent, const std::string& name, uint32_t seed) {
  const Vector3 s = o.size;
  GameObject* g = props::CreateProp(world, name, o.kind, s, o.color, seed, localPosition, localEuler, parent);
  auto* box = g->AddComponent<engine::BoxCollider>();
  box->size = o.kind == ObstacleKind::Cone ? Vector3(s.x * 0.8f, s.y, s.z * 0.8f) : s;
  if (o.dynamic) {
    auto* body = g->AddComponent<engine::Rigidbody>();
    body->SetMass(o.mass);
  }
  // A kerb is the edge of the way, not something the player hit.
  if (o.onHit && o.kind != ObstacleKind::Kerb) g->AddComponent<levelplay::OnHit>();
  return g;
}

Vector3 BaseToCentre(const Obstacle& o) { return o.pose.position + Vector3(0, o.size.y * 0.5f, 0); }

// The parking spot --------------------------------------------------------------------------------

/// Parent at the end point; child 0 the bay (lines and the trigger), child 1 the parked effect
/// (off until the car parks), child 2 the sign, child 3 the marker floating over the bay, which
/// turns green when the parked effect comes on.
GameObject* ParkingSpot(engine::World& world, SharedShapes& shapes, const LevelTemplate& t, Transform* root) {
  GameObject* spot = world.CreateGameObject("ParkingSpot", root);
  spot->transform().SetLocalPosition(t.endPoint.position);
  spot->transform().SetLocalEulerAngles({0, t.endPoint.yaw, 0});
  const float w = t.baySize.x, l = t.baySize.y, line = 0.15f;

  GameObject* bay = world.CreateGameObject("Bay", &spot->transform());
  MaterialPtr yellow = shapes.Marking({1.0f, 0.82f, 0.12f, 1}, true);
  MeshPtr side = shapes.DecorMesh(DecorShape::Box, {line, 0.02f, l});
  MeshPtr end = shapes.DecorMesh(DecorShape::Box, {w, 0.02f, line});
  engine::CreateShape(world, "LineLeft", side, yellow, {-w * 0.5f, 0.012f, 0}, {0, 0, 0}, &bay->transform());
  engine::CreateShape(world, "LineRight", side, yellow, {w * 0.5f, 0.012f, 0}, {0, 0, 0}, &bay->transform());
  engine::CreateShape(world, "LineBack", end, yellow, {0, 0.012f, l * 0.5f}, {0, 0, 0}, &bay->transform());
  engine::CreateShape(world, "Fill", shapes.DecorMesh(DecorShape::Plane, {w, 0, l}),
                      shapes.Colour({1.0f, 0.85f, 0.2f, 0.45f}, true, true), {0, 0.008f, 0}, {0, 0, 0}, &bay->transform());
  auto* trigger = bay->AddComponent<engine::BoxCollider>();
  trigger->isTrigger = true;
  trigger->size = t.parkingTrigger;
  trigger->center = {0, t.parkingTrigger.y * 0.5f, 0};
  bay->AddComponent<levelplay::LevelPassedTrigger>();
  bay->AddComponent<levelplay::ParkingTriggerCheck>();

  GameObject* parked = engine::CreateShape(world, "ParkedEffect", shapes.DecorMesh(DecorShape::Plane, {w, 0, l}),
                                           shapes.Colour({0.2f, 1.0f, 0.4f, 0.55f}, true, true), {0, 0.02f, 0}, {0, 0, 0},
                                           &spot->transform());
  parked->SetActive(false);

  GameObject* sign = world.CreateGameObject("Sign", &spot->transform());
  sign->transform().SetLocalPosition({w * 0.5f + 0.6f, 0, l * 0.5f});
  engine::CreateShape(world, "Post", shapes.DecorMesh(DecorShape::Cylinder, {0.1f, 2.4f, 0.1f}),
                      shapes.Colour({0.55f, 0.56f, 0.58f, 1}), {0, 1.2f, 0}, {0, 0, 0}, &sign->transform());
  engine::CreateShape(world, "Board", shapes.DecorMesh(DecorShape::Box, {0.9f, 0.9f, 0.06f}),
                      shapes.Colour({0.10f, 0.35f, 0.85f, 1}, true), {0, 2.6f, 0}, {0, 0, 0}, &sign->transform());
  // A "P" made of two bars and a bowl-ish block, white on the blue board, facing the way in.
  MaterialPtr white = shapes.Colour({1, 1, 1, 1}, true);
  engine::CreateShape(world, "P1", shapes.DecorMesh(DecorShape::Box, {0.12f, 0.62f, 0.02f}), white, {-0.16f, 2.6f, -0.04f},
                      {0, 0, 0}, &sign->transform());
  engine::CreateShape(world, "P2", shapes.DecorMesh(DecorShape::Box, {0.34f, 0.3f, 0.02f}), white, {0.02f, 2.76f, -0.04f},
                      {0, 0, 0}, &sign->transform());

  engine::Ref<GameObject> effect = parked;
  CreateBayMarker(world, &spot->transform(), [effect] { return effect && effect->activeSelf(); });
  return spot;
}

}  // namespace

// BuildLevel ----------------------------------------------------------------------------------

GameObject* BuildLevel(engine::World& world, const LevelTemplate& t, Transform* parent) {
  engine::World::BuildScope scope(world);
  SharedShapes& shapes = SharedShapes::For(world);
  GameObject* level = world.CreateGameObject(t.name, parent);
  Transform* root = &level->transform();
  auto* data = level->AddComponent<levelplay::LevelData>();
  data->hitAllowance = t.hitAllowance.value_or(-1);

  // Ground and bounds.
  GameObject* ground = engine::CreateShape(world, "Ground", Mesh::Plane(t.groundSize.x, t.groundSize.y, 4),
                                           AsphaltMaterial(t.groundColor), {0, 0, 0}, {0, 0, 0}, root);
  ground->GetComponent<engine::MeshRenderer>()->castShadows = false;
  auto* floor = ground->AddComponent<engine::BoxCollider>();
  floor->size = {t.groundSize.x, 1.0f, t.groundSize.y};
  floor->center = {0, -0.5f, 0};
  const float boundsThickness = 0.4f;
  BuildSurroundings(world, t.groundSize, t.boundsHeight > 0.0f, boundsThickness, root);
  SolidKerbs(*root);
  if (t.boundsHeight > 0.0f) {
    const float hx = t.groundSize.x * 0.5f, hz = t.groundSize.y * 0.5f, th = boundsThickness;
    Obstacle wall;
    wall.kind = ObstacleKind::Wall;
    wall.color = t.boundsColor;
    const struct {
      Vector3 at;
      Vector3 size;
    } sides[] = {{{0, 0, hz + th * 0.5f}, {t.groundSize.x + 2 * th, t.boundsHeight, th}},
                 {{0, 0, -hz - th * 0.5f}, {t.groundSize.x + 2 * th, t.boundsHeight, th}},
                 {{hx + th * 0.5f, 0, 0}, {th, t.boundsHeight, t.groundSize.y}},
                 {{-hx - th * 0.5f, 0, 0}, {th, t.boundsHeight, t.groundSize.y}}};
    for (const auto& side : sides) {
      wall.size = side.size;
      wall.pose.position = side.at;
      PlaceObstacle(world, wall, BaseToCentre(wall), {0, 0, 0}, root, "Bound", 0);
    }
  }

  GameObject* start = world.CreateGameObject("StartPoint", root);
  start->transform().SetLocalPosition(t.startPoint.position);
  start->transform().SetLocalEulerAngles({0, t.startPoint.yaw, 0});
  data->startPoint = start;
  data->endPoint = ParkingSpot(world, shapes, t, root);

  GameObject* obstacles = world.CreateGameObject("Obstacles", root);
  for (size_t i = 0; i < t.obstacles.size(); ++i) {
    const Obstacle& o = t.obstacles[i];
    // Parked cars take four seeds in turn: four looks (model and paint) per level keep a row
    // of them varied in a handful of draws.
    const size_t seed = o.kind == ObstacleKind::ParkedCar ? i % 4 : i;
    PlaceObstacle(world, o, BaseToCentre(o), {0, o.pose.yaw, 0}, &obstacles->transform(),
                  fmt::format("{} {}", kObstacleKindNames[static_cast<int>(o.kind)], i), props::PropSeed(t.name, seed));
  }

  // Animated obstacles: a pivot at the pose, the animated arm under it and the part on the arm
  // with a kinematic body, so it pushes and blocks what it meets.
  for (size_t i = 0; i < t.animated.size(); ++i) {
    const AnimatedObstacle& a = t.animated[i];
    GameObject* pivot = world.CreateGameObject(fmt::format("Animated {}", i), root);
    pivot->transform().SetLocalPosition(a.body.pose.position);
    pivot->transform().SetLocalEulerAngles({0, a.body.pose.yaw, 0});
    // A barrier arm (version 1 called it "barrier") turns on a post beside the way.
    const bool boom = a.body.kind == ObstacleKind::Barrier || a.body.kind == ObstacleKind::BoomBarrier;
    if (boom)
      props::CreateProp(world, "Post", ObstacleKind::Bollard, {0.3f, 1.1f, 0.3f}, Vector4(0.85f, 0.15f, 0.12f, 1), 0,
                        {0, 0.2f - 0.55f, 0}, {0, 0, 0}, &pivot->transform());
    GameObject* arm = world.CreateGameObject("Arm", &pivot->transform());
    const engine::AnimationKey first = a.states.front().clip.Sample(0.0f);
    arm->transform().SetLocalPosition(first.position);
    arm->transform().SetLocalEulerAngles(first.rotation);
    // The part reaches out from the pivot along +X, so turning about Z raises and lowers it.
    // The arm carries the animator; the part under it carries the mesh, the kinematic body, the
    // collider and the hit counting, so a hit's red blink lands on what the player sees.
    const Vector3 size = a.body.size;
    GameObject* part = props::CreateProp(world, "Part", boom ? ObstacleKind::BoomBarrier : a.body.kind, size, a.body.color,
                                         props::PropSeed(t.name, 10000 + i), {size.x * 0.5f, 0, 0}, {0, 0, 0},
                                         &arm->transform());
    auto* kinematic = part->AddComponent<engine::Rigidbody>();
    kinematic->SetKinematic(true);
    part->AddComponent<engine::BoxCollider>()->size = size;
    if (a.body.onHit) part->AddComponent<levelplay::OnHit>();
    auto* animator = arm->AddComponent<engine::Animator>();
    animator->states = a.states;
    animator->transitions = a.transitions;
    animator->speed = a.speed;
    animator->SetEnabled(a.enabled);
    data->objects.emplace_back(animator);
    if (a.body.stopOnCollision) part->AddComponent<levelplay::StopOnColision>()->anim = animator;
    if (a.trigger) {
      GameObject* v = Volume(world, fmt::format("Approach {}", i), a.trigger->first, a.trigger->second, root);
      v->AddComponent<levelplay::ActivePoleBarrier>()->poleBarriers.emplace_back(arm);
    }
  }

  for (size_t i = 0; i < t.transparent.size(); ++i) {
    const SeeThrough& s = t.transparent[i];
    GameObject* roof = engine::CreateShape(world, fmt::format("SeeThrough {}", i), shapes.DecorMesh(DecorShape::Box, s.size),
                                           shapes.Colour(s.color, false, true), s.position, {0, 0, 0}, root);
    GameObject* v = Volume(world, fmt::format("SeeThroughVolume {}", i), s.volumeCenter, s.volumeSize, root);
    v->AddComponent<levelplay::Transparent>()->Container = roof->GetComponent<engine::MeshRenderer>();
  }
  for (size_t i = 0; i < t.cameraZones.size(); ++i)
    Volume(world, fmt::format("CameraZone {}", i), t.cameraZones[i].center, t.cameraZones[i].size, root)
        ->AddComponent<levelplay::ChangeCameraZoom>();
  for (size_t i = 0; i < t.decor.size(); ++i) {
    const Decor& d = t.decor[i];
    if (d.kind) {
      // A prop that only dresses the level: no collider, so it stands off the drivable way.
      GameObject* g = props::CreateProp(world, fmt::format("Decor {}", i), *d.kind, d.size,
                                        d.colorGiven ? std::optional<Vector4>(d.color) : std::nullopt,
                                        props::PropSeed(t.name, 20000 + i), d.position + Vector3(0, d.size.y * 0.5f, 0),
                                        {0, d.yaw, 0}, root);
      // Buildings on the horizon are far outside the shadow the camera sees; the thin shadows of
      // lamp posts and fences outside the walls are not worth their draws.
      if (*d.kind == ObstacleKind::Building || *d.kind == ObstacleKind::LampPost || *d.kind == ObstacleKind::Fence)
        g->GetComponent<engine::MeshRenderer>()->castShadows = false;
      continue;
    }
    Vector3 at = d.position + Vector3(0, d.shape == DecorShape::Plane ? 0.01f : d.size.y * 0.5f, 0);
    // Flat decor is road paint: worn, and lit and shadowed with the ground it lies on.
    MaterialPtr m = d.shape == DecorShape::Plane ? shapes.Marking(d.color) : shapes.Colour(d.color);
    GameObject* g = engine::CreateShape(world, fmt::format("Decor {}", i), shapes.DecorMesh(d.shape, d.size), m, at,
                                        {0, d.yaw, 0}, root);
    if (d.shape == DecorShape::Plane) g->GetComponent<engine::MeshRenderer>()->castShadows = false;
  }

  // Stored inactive: the set-up activates it once the car stands on the start point.
  level->SetActive(false);
  return level;
}

void SolidKerbs(Transform& parent) {
  for (int i = 0; i < parent.childCount(); ++i) {
    GameObject* g = parent.GetChild(i)->gameObject();
    if (g->name() != "Kerb" || g->GetComponent<engine::Collider>()) continue;
    const auto* r = g->GetComponent<engine::MeshRenderer>();
    if (!r || !r->mesh) continue;
    const engine::Bounds b = r->mesh->bounds();
    auto* box = g->AddComponent<engine::BoxCollider>();
    box->size = b.size();
    box->center = b.center();
  }
}

void RegisterLevelKind() {
  engine::Resources::RegisterKind(std::string(kLevelKind), [](const engine::Resource& r, Transform* parent) -> GameObject* {
    auto parsed = ParseLevelTemplate(*r.data, r.file.string());
    if (!parsed) {
      // A shipped level that does not read is a broken asset: the run ends on its one line.
      engine::World::Current().FailAsset(parsed.error());
      return nullptr;
    }
    return BuildLevel(engine::World::Current(), *parsed, parent);
  });
}

}  // namespace scenes::levels
