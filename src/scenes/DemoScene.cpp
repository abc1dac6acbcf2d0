/*
 * Builds a fixed showcase scene in code: environment, sun and camera first, then ground, props, a
 * parked car and optional extra crates, and finally the widget and ad canvases. Materials and
 * meshes are created once and handed to several shapes, so changing one changes each shape that
 * uses it. Composite props hang their parts on a parent transform and give positions relative to
 * it. The one thing animated here is the wheel on its stand, turned by DemoSpinner.
 */
#include "scenes/DemoScene.h"

#include <cstdint>

#include "platform/engine/Engine.h"
#include "platform/engine/render/Render.h"
#include "scenes/AdDemo.h"
#include "scenes/DemoWidgets.h"

namespace scenes {
namespace {

using engine::GameObject;
using engine::Material;
using engine::MaterialPtr;
using engine::Mesh;
using engine::MeshPtr;
using engine::MeshRenderer;
using engine::Vector3;
using engine::Vector4;

/// Turns its object steadily (the wheel on its stand).
class DemoSpinner : public engine::Component {
 public:
  Vector3 degreesPerSecond{0, 0, 0};
  // Scaling by the frame time keeps the speed the same at any frame rate: 90 degrees per second
  // makes a full turn in four seconds.
  void Update() override { transform().Rotate(degreesPerSecond * engine::Time::deltaTime()); }
};

/// Asphalt: grey with a fine, fixed grain (no random state, so every run looks the same).
engine::TexturePtr AsphaltTexture() {
  auto t = std::make_shared<engine::Texture>();
  t->name = "Asphalt";
  t->width = t->height = 64;
  // The lot's material scales this texture by 8 by 6, so it must wrap past its edges.
  t->repeat = true;
  t->rgba.resize(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Hashes the texel's coordinates. They are cast to unsigned before multiplying so that
      // overflow wraps in a defined way and gives the same grain everywhere.
      uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
      h = (h ^ (h >> 13)) * 1274126177u;
      // The top byte modulo 28 is 0..27, so the grain is -14..13 and the grey below lands in
      // 186..213, well inside a byte.
      int grain = static_cast<int>((h >> 24) % 28) - 14;
      uint8_t v = static_cast<uint8_t>(std::clamp(200 + grain, 0, 255));
      // Four bytes per texel, row by row: x = 1, y = 1 starts at (64 + 1) * 4 = 260.
      size_t i = static_cast<size_t>(y * 64 + x) * 4;
      t->rgba[i] = t->rgba[i + 1] = v;
      t->rgba[i + 2] = static_cast<uint8_t>(std::min(255, v + 6));
      t->rgba[i + 3] = 255;
    }
  }
  return t;
}

}  // namespace

void BuildDemoScene(engine::World& world, const DemoOptions& options) {
  // Look: sun from the front left, soft shadows, a bright sky fading into a light haze.
  GameObject* env = world.CreateGameObject("Environment");
  env->AddComponent<engine::RenderSettings>();
  GameObject* sun = world.CreateGameObject("Sun");
  sun->transform().SetEulerAngles({52, 35, 0});
  auto* light = sun->AddComponent<engine::Light>();
  light->intensity = 1.05f;

  GameObject* cam = world.CreateGameObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition({0, 7.5f, -13});
  cam->transform().LookAt({0, 0.6f, 2.5f});
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->fieldOfView = 55;
  // The grass reaches 500 from the origin, so its far edge straight ahead, 513 from the camera,
  // stays inside the clip distance.
  camera->farClipPlane = 600;

  // Ground: grass around an asphalt lot with white bay lines.
  MaterialPtr grass = Material::Create("Grass", {0.42f, 0.66f, 0.32f, 1});
  MaterialPtr asphalt = Material::Create("Asphalt", {0.42f, 0.44f, 0.48f, 1});
  asphalt->mainTexture = AsphaltTexture();
  asphalt->mainTextureScale = {8, 6};
  MaterialPtr paint = Material::Create("Line Paint", {0.96f, 0.96f, 0.92f, 1});
  MaterialPtr spot = Material::Create("Parking Spot", {1.0f, 0.80f, 0.15f, 1});
  engine::CreateShape(world, "Grass", Mesh::Plane(1000, 1000), {grass}, {0, 0, 0});
  // Raised 0.01 above the grass, because two surfaces at the same height would flicker.
  engine::CreateShape(world, "Lot", Mesh::Plane(30, 24), {asphalt}, {0, 0.01f, 4});
  MeshPtr line = Mesh::Box({0.14f, 0.02f, 4.5f});
  for (int i = -5; i <= 5; ++i) engine::CreateShape(world, "Bay Line", line, {paint}, {static_cast<float>(i) * 2.6f, 0.02f, 11.5f});
  MeshPtr edge = Mesh::Box({0.14f, 0.02f, 2.6f});
  // Turned 90 degrees, the 2.6 long strip spans x = 0 to 2.6 and closes one end of the bay between
  // two white lines. It sits 0.005 higher than they do, so the overlapping corners do not flicker.
  engine::CreateShape(world, "Spot Mark", edge, {spot}, {1.3f, 0.025f, 9.3f}, {0, 90, 0});
  engine::CreateShape(world, "Spot Mark", edge, {spot}, {1.3f, 0.025f, 13.7f}, {0, 90, 0});

  // Crates and the see-through box in the middle of the view.
  MaterialPtr red = Material::Create("Crate Red", {0.92f, 0.22f, 0.20f, 1});
  MaterialPtr orange = Material::Create("Crate Orange", {1.0f, 0.56f, 0.16f, 1});
  MaterialPtr teal = Material::Create("Crate Teal", {0.14f, 0.70f, 0.74f, 1});
  MaterialPtr yellow = Material::Create("Crate Yellow", {1.0f, 0.84f, 0.22f, 1});
  MaterialPtr glass = Material::Create("Glass", {0.55f, 0.80f, 1.0f, 0.35f}, true);
  MeshPtr crate = Mesh::RoundedBox({1.2f, 1.2f, 1.2f}, 0.08f, 2);
  engine::CreateShape(world, "Crate", crate, {red}, {0, 0.6f, 2.5f}, {0, 20, 0});
  engine::CreateShape(world, "Crate", crate, {orange}, {-2.2f, 0.6f, 4.5f}, {0, -12, 0});
  // Stacked on the orange crate: that one is centred at 0.6, and a crate height of 1.2 more gives
  // 1.8.
  engine::CreateShape(world, "Crate", crate, {teal}, {-2.0f, 1.8f, 4.6f}, {0, 8, 0});
  engine::CreateShape(world, "Crate", crate, {yellow}, {2.6f, 0.6f, 5.5f}, {0, 35, 0});
  engine::CreateShape(world, "See-through Box", Mesh::Box({2.2f, 2.2f, 2.2f}), {glass}, {-4.6f, 1.1f, 1.0f}, {0, 15, 0});

  // Cones, a pillar, a parked car and a wheel turning on its stand.
  MaterialPtr cone = Material::Create("Cone", {1.0f, 0.45f, 0.10f, 1});
  MeshPtr coneMesh = Mesh::Cone(0.28f, 0.75f, 18);
  for (int i = 0; i < 5; ++i)
    engine::CreateShape(world, "Cone", coneMesh, {cone}, {5.5f - static_cast<float>(i) * 1.1f, 0.375f, -0.5f + static_cast<float>(i) * 0.15f});
  MaterialPtr concrete = Material::Create("Concrete", {0.80f, 0.80f, 0.78f, 1});
  engine::CreateShape(world, "Pillar", Mesh::Cylinder(0.45f, 4.0f, 20), {concrete}, {-7.5f, 2.0f, 8.0f});

  MaterialPtr body = Material::Create("Car Paint", {0.18f, 0.42f, 0.95f, 1});
  MaterialPtr window = Material::Create("Car Glass", {0.16f, 0.20f, 0.26f, 1});
  MaterialPtr tyre = Material::Create("Tyre", {0.13f, 0.13f, 0.14f, 1});
  MaterialPtr rim = Material::Create("Rim", {0.82f, 0.84f, 0.88f, 1});
  MaterialPtr lamp = Material::Create("Head Lamp", {1, 1, 0.9f, 1});
  lamp->emission = {0.6f, 0.6f, 0.5f};
  GameObject* car = world.CreateGameObject("Parked Car");
  // The car's origin is at ground level, so part heights below are measured from the ground; the
  // wheels' centres sit at their radius, 0.36. The half turn points the car's local +Z, where the
  // head lamps are, towards the camera.
  car->transform().SetPosition({5.0f, 0, 11.3f});
  car->transform().SetEulerAngles({0, 180, 0});
  engine::Transform* ct = &car->transform();
  engine::CreateShape(world, "Body", Mesh::RoundedBox({1.8f, 0.62f, 4.1f}, 0.18f, 3), {body}, {0, 0.62f, 0}, {0, 0, 0}, ct);
  engine::CreateShape(world, "Cabin", Mesh::RoundedBox({1.5f, 0.52f, 2.1f}, 0.16f, 3), {window}, {0, 1.15f, -0.25f}, {0, 0, 0}, ct);
  MeshPtr wheel = Mesh::Wheel(0.36f, 0.26f, 22);
  for (float x : {-0.86f, 0.86f})
    for (float z : {-1.32f, 1.32f}) engine::CreateShape(world, "Wheel", wheel, {tyre, rim}, {x, 0.36f, z}, {0, 0, 0}, ct);
  MeshPtr lampMesh = Mesh::Box({0.36f, 0.12f, 0.05f});
  // The body ends at z = 2.05 and a lamp is 0.05 deep, so centring it at 2.06 leaves 0.035 showing
  // in front.
  for (float x : {-0.6f, 0.6f}) engine::CreateShape(world, "Head Lamp", lampMesh, {lamp}, {x, 0.72f, 2.06f}, {0, 0, 0}, ct);

  GameObject* stand = engine::CreateShape(world, "Wheel Stand", Mesh::Box({0.5f, 0.5f, 0.5f}), {concrete}, {7.2f, 0.25f, 3.0f});
  // The position is relative to the stand's centre at 0.25, which puts the hub at 1.15 and the
  // rim's lowest point at 0.65, clear of the stand's top at 0.5.
  GameObject* shown = engine::CreateShape(world, "Show Wheel", Mesh::Wheel(0.5f, 0.3f, 24), {tyre, rim}, {0, 0.9f, 0}, {0, 60, 0},
                            &stand->transform());
  shown->AddComponent<DemoSpinner>()->degreesPerSecond = {90, 0, 0};

  // More crates on request, in four colours so they batch into few draws.
  const MaterialPtr palette[] = {red, orange, teal, yellow};
  MeshPtr small = Mesh::Box({0.4f, 0.4f, 0.4f});
  const int columns = 40;
  for (int i = 0; i < options.extraBoxes; ++i) {
    int cx = i % columns, cz = i / columns;
    // A layer holds 40 * 25 = 1000 crates, and there are eight layers. Crate 1042 is in column 2,
    // row 26 % 25 = 1, layer 1, so y = 0.65. From crate 8000 on the positions repeat.
    float y = 0.2f + 0.45f * static_cast<float>((i / (columns * 25)) % 8);
    // Forty columns divide evenly by four colours, so each column keeps a single colour.
    engine::CreateShape(world, "Extra Crate", small, {palette[i % 4]},
          {-13.0f + static_cast<float>(cx) * 0.66f, y, -6.0f + static_cast<float>(cz % 25) * 0.9f},
          {0, static_cast<float>((i * 37) % 90), 0});
  }

  AddDemoWidgets(world);
  // Also creates the ad service if none is running, so this scene works without the boot scene
  // before it.
  AddAdDemo(world);
}

}  // namespace scenes
