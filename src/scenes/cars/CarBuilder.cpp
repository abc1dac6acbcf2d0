// Building a car from its template, and finding the template of a garage car.
#include <fmt/format.h>

#include <cmath>
#include <map>

#include "levelplay/LevelPlay.h"
#include "scenes/cars/CarTemplate.h"

#include "platform/engine/core/Json.h"

namespace scenes::cars {
namespace {

using engine::GameObject;
using engine::Material;
using engine::MaterialPtr;
using engine::Mesh;
using engine::MeshPtr;
using engine::Vector3;
using engine::Vector4;

MeshPtr PartMesh(const CarPart& p) {
  // Rounded and round parts get a coarse twin, as the shell and wheels do: it casts their shadow.
  auto twinned = [](const MeshPtr& near, MeshPtr far) {
    MeshPtr mesh = Mesh::Unique(*near);
    mesh->far = std::move(far);
    mesh->farDistance = shape::kCarTwinDistance;
    return mesh;
  };
  switch (p.shape) {
    case PartShape::RoundedBox: return twinned(Mesh::RoundedBox(p.size, p.radius, 3), Mesh::RoundedBox(p.size, p.radius, 1));
    case PartShape::Cylinder:
      return twinned(Mesh::Cylinder(p.size.x * 0.5f, p.size.y, 18), Mesh::Cylinder(p.size.x * 0.5f, p.size.y, 6));
    case PartShape::Cone: return twinned(Mesh::Cone(p.size.x * 0.5f, p.size.y, 18), Mesh::Cone(p.size.x * 0.5f, p.size.y, 6));
    case PartShape::Box: break;
  }
  return Mesh::Box(p.size);
}

MaterialPtr Lamp(const char* name, Vector4 colour, float glow) {
  MaterialPtr m = Material::Create(name, colour);
  m->emission = Vector3(colour) * glow;
  return m;
}

// With a shell, a lamp moves along the car until it sits in the body's face, a centimetre proud:
// set into the nose and tail rather than floating before them. Lamps that overlap (a brake lamp
// round a tail lamp) move together, so the template's order of which covers which holds.
float LampShift(const CarTemplate& t, const CarLamp& lamp, const std::vector<const std::vector<CarLamp>*>& end, bool front) {
  if (!t.body) return 0;
  const float dir = front ? 1.0f : -1.0f;
  float shift = 0;
  bool first = true;
  auto overlaps = [&](const CarLamp& m) {
    return std::abs(m.position.x - lamp.position.x) < 0.5f * (m.size.x + lamp.size.x) &&
           std::abs(m.position.y - lamp.position.y) < 0.5f * (m.size.y + lamp.size.y);
  };
  for (const auto* group : end)
    for (const CarLamp& m : *group) {
      if (!overlaps(m)) continue;
      // Half the lens must sit in the face; its outer edge may wrap round the body's corner.
      float face = shape::FitToShell(*t.body, m.position.x, m.position.y, {m.size.x * 0.25f, m.size.y * 0.25f}, front);
      float want = face + dir * 0.01f - (m.position.z + dir * 0.5f * m.size.z);
      if (first || want * dir < shift * dir) shift = want;
      first = false;
    }
  return shift;
}

void Lamps(engine::World& world, const CarTemplate& t, const std::vector<CarLamp>& lamps, const char* name,
           const MaterialPtr& material, engine::Transform* parent, bool active, std::vector<engine::Ref<GameObject>>* list) {
  const std::vector<const std::vector<CarLamp>*> front{&t.headLights},
      back{&t.tailLights, &t.brakeLights, &t.reverseLights};
  // Rounded, so a lit lamp reads as a lens rather than a square.
  MeshPtr mesh = Mesh::RoundedBox({1, 1, 1}, 0.3f, 2);
  for (const CarLamp& l : lamps) {
    const bool atFront = l.position.z > 0;
    const float shift = LampShift(t, l, atFront ? front : back, atFront);
    GameObject* g = engine::CreateShape(world, name, mesh, {material}, l.position + Vector3(0, 0, shift), {0, 0, 0}, parent);
    g->transform().SetLocalScale(l.size);
    g->GetComponent<engine::MeshRenderer>()->castShadows = false;
    g->SetActive(active);
    if (list) list->emplace_back(g);
  }
}

}  // namespace

GameObject* BuildCar(engine::World& world, const CarTemplate& t, engine::Transform* parent) {
  engine::World::BuildScope scope(world);
  GameObject* car = world.CreateGameObject(t.name, parent);
  car->SetTag("Player");
  engine::Transform* root = &car->transform();

  // The root is the body physics sees: its collider carries the tag the triggers look for.
  auto* box = car->AddComponent<engine::BoxCollider>();
  box->size = t.colliderSize;
  box->center = t.colliderCenter;
  auto* rb = car->AddComponent<engine::Rigidbody>();
  rb->SetMass(t.settings.mass);
  rb->SetCenterOfMass(t.settings.centerOfMass);
  auto* controller = car->AddComponent<vehicle::CarController>();
  controller->settings = t.settings;
  auto* appearance = car->AddComponent<CarAppearance>();
  appearance->displayName = t.name;
  appearance->price = t.price;

  auto* engineSound = car->AddComponent<engine::AudioSource>();
  engineSound->SetClip(engine::Resources::LoadAudioClip(t.engineSound));
  engineSound->SetLoop(true);
  engineSound->SetVolume(0.6f);
  engineSound->SetPitch(0.5f);
  engineSound->playOnAwake = true;
  controller->engineSound = engineSound;

  // Materials: the factory paint, the eight paints, and the template's named colours.
  appearance->factoryPaint = Material::Create(t.name + " Paint", t.factoryPaint);
  shape::ClearCoat(*appearance->factoryPaint);
  for (size_t i = 0; i < t.paints.size(); ++i) {
    appearance->paints.push_back(Material::Create(fmt::format("{} Paint {}", t.name, i), t.paints[i]));
    shape::ClearCoat(*appearance->paints.back());
  }
  std::map<std::string, MaterialPtr, std::less<>> named;
  named["paint"] = appearance->factoryPaint;
  for (const auto& [name, colour] : t.materials) named[name] = Material::Create(t.name + " " + name, colour, colour.w < 1.0f);

  if (t.body) {
    // The shell: paint first (the slot the appearance components switch), then glass and roof.
    auto colour = [&](const char* name, const MaterialPtr& otherwise) {
      auto it = named.find(name);
      return it != named.end() ? it->second : otherwise;
    };
    MaterialPtr glass = colour("glass", nullptr);
    if (!glass) glass = Material::Create(t.name + " glass", {0.15f, 0.19f, 0.25f, 1});
    shape::Glass(*glass);
    if (auto roof = colour("roof", nullptr)) shape::ClearCoat(*roof);
    appearance->CarBody = engine::CreateShape(world, t.bodyPart, shape::LoftBody(*t.body, t.name),
                                              {appearance->factoryPaint, glass, colour("roof", appearance->factoryPaint)},
                                              {0, 0, 0}, {0, 0, 0}, root);
  }
  for (const CarPart& p : t.parts) {
    GameObject* g = engine::CreateShape(world, p.name, PartMesh(p), {named.at(p.material)}, p.position, p.rotation, root);
    if (p.name == t.bodyPart) appearance->CarBody = g;
  }

  // Wheels: an anchor per corner that the controller moves; under it the default tire and one
  // wheel per rim set, of which the appearance components show one.
  MeshPtr wheelMesh = shape::Tyre(t.wheelRadius, t.wheelWidth);
  MaterialPtr tire = Material::Create(t.name + " Tire", t.tireColor);
  shape::Rubber(*tire);
  if (t.body && !t.body->arches.empty()) {
    GameObject* wells = engine::CreateShape(world, "WheelWells", shape::WheelWells(*t.body, t.track, t.wheelWidth, t.name),
                                            {tire}, {0, 0, 0}, {0, 0, 0}, root);
    wells->GetComponent<engine::MeshRenderer>()->castShadows = false;  // under the body's own shadow
  }
  MaterialPtr hub = Material::Create(t.name + " Hub", t.hubColor);
  shape::Metal(*hub);
  std::vector<MaterialPtr> rimMaterials;
  for (const RimSetTemplate& r : t.rims) {
    rimMaterials.push_back(Material::Create(t.name + " Rim " + r.name, r.color));
    shape::Metal(*rimMaterials.back());
  }
  appearance->rims.resize(t.rims.size());
  for (size_t i = 0; i < t.rims.size(); ++i) appearance->rims[i].name = t.rims[i].name;

  const float x = t.track * 0.5f, z = t.wheelBase * 0.5f, y = t.wheelMountHeight, cz = t.wheelCenterZ;
  const bool frontDriven = t.drive != CarTemplate::Drive::Rear, rearDriven = t.drive != CarTemplate::Drive::Front;
  const struct {
    const char* name;
    Vector3 at;
    bool front;
    engine::Ref<GameObject> CarAppearance::RimSet::*slot;
  } corners[] = {{"WheelFL", {-x, y, cz + z}, true, &CarAppearance::RimSet::FLeft},
                 {"WheelFR", {x, y, cz + z}, true, &CarAppearance::RimSet::FRight},
                 {"WheelRL", {-x, y, cz - z}, false, &CarAppearance::RimSet::RLeft},
                 {"WheelRR", {x, y, cz - z}, false, &CarAppearance::RimSet::RRight}};
  for (const auto& c : corners) {
    GameObject* anchor = world.CreateGameObject(c.name, root);
    // At rest the suspension hangs the wheel below its mount.
    anchor->transform().SetLocalPosition(c.at - Vector3(0, t.settings.suspensionRestLength, 0));
    controller->wheels.push_back({c.at, c.front, c.front ? frontDriven : rearDriven, &anchor->transform()});
    const Vector3 flip{0, 0, 0};  // the wheel mesh has a hub on both faces
    appearance->DefaultTire.emplace_back(
        engine::CreateShape(world, "Tire", wheelMesh, {tire, hub}, {0, 0, 0}, flip, &anchor->transform()));
    for (size_t i = 0; i < t.rims.size(); ++i) {
      const shape::RimDesign* design = shape::FindRimDesign(t.rims[i].design);
      MeshPtr mesh = design ? shape::RimWheel(t.wheelRadius, t.wheelWidth, *design) : wheelMesh;
      GameObject* rim = engine::CreateShape(world, "Rim " + t.rims[i].name, mesh, {tire, rimMaterials[i]}, {0, 0, 0}, flip,
                                            &anchor->transform());
      rim->SetActive(false);
      appearance->rims[i].*(c.slot) = rim;
    }
  }

  // Lamps: head and tail lamps always lit; brake and reverse lamps switched by the driving.
  Lamps(world, t, t.headLights, "HeadLight", Lamp("Head Lamp", {1.0f, 0.98f, 0.85f, 1}, 0.7f), root, true, nullptr);
  Lamps(world, t, t.tailLights, "TailLight", Lamp("Tail Lamp", {0.55f, 0.05f, 0.05f, 1}, 0.3f), root, true, nullptr);
  Lamps(world, t, t.brakeLights, "BrakeLight", Lamp("Brake Lamp", {1.0f, 0.12f, 0.1f, 1}, 1.2f), root, false,
        &controller->brakeLights);
  Lamps(world, t, t.reverseLights, "ReverseLight", Lamp("Reverse Lamp", {1.0f, 1.0f, 1.0f, 1}, 1.0f), root, false,
        &controller->reverseLights);
  // The appearance component that applies the saved paint and rims on the car's first frame;
  // whoever spawns the car sets its `id` (the garage index).
  auto* custom = car->AddComponent<levelplay::CarCustomization>();
  custom->CarBody = appearance->CarBody;
  custom->DefaultPaint = appearance->factoryPaint;
  for (const MaterialPtr& m : appearance->paints) custom->paint.push_back({m});
  // What else wears the paint: the shell's roof (its own colour only with the factory paint)
  // and every part made in "paint", the mirrors.
  if (t.body && appearance->CarBody)
    if (auto* shell = appearance->CarBody->GetComponent<engine::MeshRenderer>(); shell && shell->sharedMaterials().size() > static_cast<size_t>(shape::kShellRoof))
      custom->paintedSlots.push_back({appearance->CarBody, shape::kShellRoof, shell->sharedMaterials()[static_cast<size_t>(shape::kShellRoof)]});
  for (const CarPart& p : t.parts)
    if (p.material == "paint" && p.name != t.bodyPart)
      if (engine::Transform* part = root->Find(p.name)) custom->paintedSlots.push_back({part->gameObject(), 0, appearance->factoryPaint});
  custom->DefaultTire = appearance->DefaultTire;
  for (const CarAppearance::RimSet& r : appearance->rims) {
    levelplay::Rims set;
    set.FRight = r.FRight;
    set.FLeft = r.FLeft;
    set.RRight = r.RRight;
    set.RLeft = r.RLeft;
    custom->rims.push_back(set);
  }
  return car;
}

void RegisterCarKind() {
  engine::Resources::RegisterKind(std::string(kCarKind), [](const engine::Resource& r, engine::Transform* parent) -> GameObject* {
    engine::Result<CarTemplate> parsed = ParseCarTemplate(*r.data, r.file.string());
    if (!parsed) {
      // A shipped template that does not read is a broken asset, not a car to do without.
      engine::World::Current().FailAsset(parsed.error());
      return nullptr;
    }
    return BuildCar(engine::World::Current(), *parsed, parent);
  });
}

std::string CarPath(std::string_view carsPath, int carIndex) {
  return fmt::format("{}{}", carsPath, static_cast<int64_t>(carIndex) + 1);
}

GameObject* LoadCar(std::string_view carsPath, int carIndex, const engine::Vector3& position,
                    const engine::Quaternion& rotation) {
  std::string path = CarPath(carsPath, carIndex);
  auto resource = engine::Resources::Load(path);
  if (!resource && carIndex != 0) {
    // An edited save may name any car: drive the first one rather than nothing.
    engine::Log::Warningf("No car template at \"{}\" for car {}; using car 1", path, carIndex);
    path = CarPath(carsPath, 0);
    resource = engine::Resources::Load(path);
  }
  if (!resource) return nullptr;
  // A template that is there but does not build has stopped the game (World::FailAsset).
  return engine::Instantiate(*resource, position, rotation);
}

}  // namespace scenes::cars
