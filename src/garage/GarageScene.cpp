// The garage's scene data in the main-menu scene: the car list from the templates, the bright
// showroom behind the menu (floor, walls, turntable, a model of every car, the orbit camera
// and the rims close-up), the garage screen with its pickers and offers, the not-enough panel
// and the menu's GARAGE button. Canvas units as the menu's: 1920 x 1080 at 16:9, wider up to
// 21:9; touch targets at least 110 units, no text under 32.
// Index: car list · showroom · screen (lower bar, pickers, offers) · not-enough panel · wiring.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "frontend/Frontend.h"
#include "garage/Garage.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/core/Json.h"
#include "platform/engine/ui/UiKit.h"
#include "platform/vehicle/Vehicle.h"
#include "scenes/cars/CarTemplate.h"
#include "state/SaveData.h"

namespace garage {

namespace ui = engine::ui;
using engine::GameObject;
using engine::Material;
using engine::Mesh;
using engine::SpriteShape;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Car list -------------------------------------------------------------------------------------

namespace {

struct ParsedCar {
  GarageCar car;
  scenes::cars::CarTemplate data;
};

std::vector<ParsedCar> ReadCars(std::string_view carsPath) {
  std::vector<ParsedCar> cars;
  for (int i = 0;; ++i) {
    const std::string path = scenes::cars::CarPath(carsPath, i);
    // The list ends at the first number without a template (no warning for that one).
    if (std::error_code ec; !std::filesystem::exists(engine::Resources::PathOf(path), ec)) break;
    auto resource = engine::Resources::Load(path);
    if (!resource) break;
    engine::Result<scenes::cars::CarTemplate> parsed = scenes::cars::ParseCarTemplate(*resource->data, resource->file.string());
    if (!parsed) {
      engine::Log::Errorf("The garage stops before car {}: {}", i + 1, parsed.error());
      break;
    }
    GarageCar car;
    car.path = path;
    car.name = parsed->name;
    car.price = parsed->price;
    car.rimCount = static_cast<int>(parsed->rims.size());
    car.paintCount = static_cast<int>(parsed->paints.size());
    car.UnlcokedRims.assign(static_cast<size_t>(car.rimCount), false);
    if (!car.UnlcokedRims.empty()) car.UnlcokedRims[0] = true;  // the rims it comes on
    car.UnlockedPaints.assign(static_cast<size_t>(car.paintCount), false);
    cars.push_back({std::move(car), std::move(*parsed)});
  }
  return cars;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::vector<GarageCar> LoadGarageCars(std::string_view carsPath) {
  std::vector<GarageCar> out;
  for (ParsedCar& c : ReadCars(carsPath)) out.push_back(std::move(c.car));
  return out;
}

// The rims close-up ----------------------------------------------------------------------------

void RimCloseUp::LateUpdate() {
  GarageManager* garage = GarageManager::Instance.get();
  if (!garage || garage->currentCar < 0 || static_cast<size_t>(garage->currentCar) >= garage->Vehciles.size()) return;
  GameObject* car = garage->Vehciles[static_cast<size_t>(garage->currentCar)].Vehicles.get();
  if (!car) return;
  engine::Transform* wheel = car->transform().Find("WheelFL");
  if (!wheel) return;
  const Vector3 at = wheel->position();
  const engine::Quaternion carRotation = car->transform().rotation();
  transform().SetPosition(at + carRotation * offset);
  transform().LookAt(at + engine::Vec3::up * lookAbove);
  transform().SetPosition(transform().position() + transform().right() * wheelLeft);
}

namespace {

/// The hall's yaw, degrees: from the orbit's start (yaw 180) the camera sees the walls on the
/// diagonal and the car three quarters from the front.
constexpr float kHallYaw = -35.0f;

// Look: the menu's colours.
using namespace frontend::palette;
constexpr Vector4 kClear{0, 0, 0, 0};

/// Keeps the screen's words and swatches on the car on show: its name, whether it is the
/// chosen one, its paints' colours and its rims' names.
class GarageLabels : public engine::Component {
 public:
  engine::Ref<engine::Text> name, status;
  std::vector<engine::Ref<engine::Image>> swatches;
  engine::Ref<engine::Image> factorySwatch;
  std::vector<engine::Ref<engine::Text>> rimNames;
  void Update() override {
    GarageManager* g = GarageManager::Instance.get();
    if (!g || g->currentCar < 0 || static_cast<size_t>(g->currentCar) >= g->Vehciles.size()) return;
    GameObject* car = g->Vehciles[static_cast<size_t>(g->currentCar)].Vehicles.get();
    if (!car) return;
    const auto* looks = car->GetComponent<scenes::cars::CarAppearance>();
    if (looks && name) name->text = Upper(looks->displayName);
    if (status) {
      const auto& records = state::SaveData::Instance.CarsData;
      const bool owned = static_cast<size_t>(g->currentCar) < records.size() && records[static_cast<size_t>(g->currentCar)].unlocked;
      status->text = !owned ? "LOCKED" : g->currentCar == state::SaveData::Instance.CurrentCar ? "IN USE" : "OWNED";
    }
    if (!looks) return;
    for (size_t i = 0; i < swatches.size() && i < looks->paints.size(); ++i)
      if (engine::Image* s = swatches[i].get(); s && looks->paints[i]) s->color = looks->paints[i]->color;
    if (engine::Image* s = factorySwatch.get(); s && looks->factoryPaint) s->color = looks->factoryPaint->color;
    for (size_t i = 0; i < rimNames.size() && i < looks->rims.size(); ++i)
      if (engine::Text* t = rimNames[i].get()) t->text = Upper(looks->rims[i].name);
  }
};

/// On the point the main camera orbits: keeps it at the middle of the height of the car on
/// show, so a tall van and a low coupe both stand in the room each screen leaves them.
class CarPivot : public engine::Component {
 public:
  void Update() override {
    GarageManager* g = GarageManager::Instance.get();
    if (!g || g->currentCar < 0 || static_cast<size_t>(g->currentCar) >= g->Vehciles.size()) return;
    GameObject* car = g->Vehciles[static_cast<size_t>(g->currentCar)].Vehicles.get();
    if (!car || !car->activeInHierarchy() || (car == measured_ && measuredOnce_)) return;
    float low = 1e9f, high = -1e9f;
    for (engine::MeshRenderer* r : car->GetComponentsInChildren<engine::MeshRenderer>()) {
      if (!r->mesh || !r->enabled()) continue;
      const engine::Bounds b = r->bounds();
      low = std::min(low, b.min.y), high = std::max(high, b.max.y);
    }
    if (low > high) return;
    measured_ = car;
    measuredOnce_ = true;
    const Vector3 at = transform().position();
    transform().SetPosition({at.x, (low + high) * 0.5f, at.z});
  }

 private:
  GameObject* measured_ = nullptr;
  bool measuredOnce_ = false;
};

engine::Button* Bound(engine::Transform& parent, const ui::ButtonSettings& settings, engine::Component& target,
                      const char* operation) {
  engine::Button* b = ui::CreateButton(parent, settings);
  b->BindOperation(&target, operation);
  return b;
}

// Showroom -------------------------------------------------------------------------------------

/// The bright hall the cars stand in: a pale floor, blue walls with light strips, a dark
/// turntable, the sun through a skylight, soft fog. Returns the turntable's top.
engine::Transform& Showroom(engine::World& world, GameObject* root) {
  auto* look = root->AddComponent<engine::RenderSettings>();
  look->ambientSky = {0.86f, 0.89f, 0.94f};
  look->ambientGround = {0.62f, 0.62f, 0.64f};
  look->ambientIntensity = 0.75f;
  look->skyZenith = {0.78f, 0.86f, 0.96f};
  look->skyHorizon = {0.95f, 0.96f, 0.98f};
  look->skyGround = {0.95f, 0.96f, 0.98f};
  look->fogColor = {0.94f, 0.95f, 0.97f};
  look->fogStartDistance = 18.0f;
  look->fogEndDistance = 70.0f;

  // The hall turned so that the camera's first view finds the walls on the diagonal and the car
  // three quarters from the front.
  GameObject* turned = world.CreateGameObject("Hall", &root->transform());
  turned->transform().SetLocalEulerAngles({0, kHallYaw, 0});
  engine::Transform* hall = &turned->transform();

  GameObject* sun = world.CreateGameObject("Sun", hall);
  sun->transform().SetLocalEulerAngles({58, -35, 0});
  auto* light = sun->AddComponent<engine::Light>();
  light->intensity = 0.95f;
  light->shadowStrength = 0.45f;
  light->shadowDistance = 30.0f;

  auto floor = Material::Create("Showroom Floor", {0.80f, 0.82f, 0.85f, 1});
  // Blue walls, as the menu's sky was: white type reads on them.
  auto wall = Material::Create("Showroom Wall", {0.30f, 0.56f, 0.88f, 1});
  auto strip = Material::Create("Showroom Light", {1, 1, 1, 1});
  strip->emission = {0.9f, 0.9f, 0.9f};
  auto stand = Material::Create("Turntable", {0.22f, 0.24f, 0.28f, 1});
  auto rim = Material::Create("Turntable Ring", {0.98f, 0.60f, 0.12f, 1});
  rim->emission = {0.35f, 0.2f, 0.04f};
  auto lane = Material::Create("Showroom Line", {0.67f, 0.70f, 0.75f, 1});

  engine::CreateShape(world, "Floor", Mesh::Plane(80, 80, 4), floor, {0, 0, 0}, {0, 0, 0}, hall)->GetComponent<engine::MeshRenderer>()->castShadows = false;
  // Walls on four sides, each with upright light strips.
  constexpr float kRoom = 16.0f;
  for (int side = 0; side < 4; ++side) {
    const float yaw = side * 90.0f;
    GameObject* w = world.CreateGameObject("Wall", hall);
    w->transform().SetLocalEulerAngles({0, yaw, 0});
    engine::CreateShape(world, "Panel", Mesh::Box({2 * kRoom, 9, 0.4f}), wall, {0, 4.5f, kRoom}, {0, 0, 0}, &w->transform());
    for (int k = -3; k <= 3; ++k)
      engine::CreateShape(world, "Strip", Mesh::Box({0.5f, 6.5f, 0.1f}), strip, {k * 4.4f, 4.2f, kRoom - 0.25f}, {0, 0, 0},
                          &w->transform());
    engine::CreateShape(world, "Skirting", Mesh::Box({2 * kRoom, 0.3f, 0.2f}), stand, {0, 0.15f, kRoom - 0.25f}, {0, 0, 0},
                        &w->transform());
  }
  // Pale lines on the floor that lead to the stand.
  for (int k = -4; k <= 4; ++k)
    if (k != 0)
      engine::CreateShape(world, "Line", Mesh::Box({0.12f, 0.01f, 2 * kRoom}), lane, {k * 3.5f, 0.005f, 0}, {0, 0, 0}, hall);
  engine::CreateShape(world, "TurntableRing", Mesh::Cylinder(3.55f, 0.1f, 48), rim, {0, 0.05f, 0}, {0, 0, 0}, hall);
  engine::CreateShape(world, "Turntable", Mesh::Cylinder(3.4f, 0.16f, 48), stand, {0, 0.08f, 0}, {0, 0, 0}, hall);
  GameObject* top = world.CreateGameObject("Stand", hall);
  top->transform().SetLocalPosition({0, 0.16f, 0});
  return top->transform();
}

/// A model of each car on the stand, hidden: the garage shows one. Physics and driving off, so
/// the models stand where they are put and nothing takes them for the player's car.
std::vector<GameObject*> Models(engine::World& world, engine::Transform& stand, const std::vector<ParsedCar>& cars) {
  std::vector<GameObject*> models;
  stand.gameObject()->SetActive(false);  // built unseen: nothing wakes before it is switched off
  for (size_t i = 0; i < cars.size(); ++i) {
    GameObject* car = scenes::cars::BuildCar(world, cars[i].data, &stand);
    car->SetTag("Untagged");
    if (auto* controller = car->GetComponent<vehicle::CarController>()) {
      controller->playerControlled = false;
      controller->SetEnabled(false);
    }
    if (auto* rb = car->GetComponent<engine::Rigidbody>()) rb->SetKinematic(true);
    if (auto* sound = car->GetComponent<engine::AudioSource>()) sound->SetEnabled(false);
    // Wheels resting on the stand: the suspension hangs them at rest length below their mounts.
    const float lift = cars[i].data.wheelRadius - (cars[i].data.wheelMountHeight - cars[i].data.settings.suspensionRestLength);
    car->transform().SetLocalPosition({0, lift, 0});
    if (auto* look = car->GetComponent<levelplay::CarCustomization>()) look->id = static_cast<int>(i);
    car->SetActive(false);
    models.push_back(car);
  }
  stand.gameObject()->SetActive(true);
  return models;
}

// Screen ---------------------------------------------------------------------------------------

struct Picker {
  GameObject* panel;
  GameObject* offer;
};

/// The offer card's width, canvas units: the car is framed left of it.
constexpr float kOfferWidth = 560.0f;

/// A picker's offer: buy with coins or watch a video; it sits above the picker's right end, a
/// narrow card so the car keeps clear of it.
GameObject* Offer(engine::Transform& picker, const char* name, const char* title, GarageManager& garage,
                  const char* coinOp, const char* videoOp, const char* prefix) {
  engine::RectTransform* card = ui::CreatePanel(picker, {.name = name, .anchor = {1, 1}, .pivot = Vector2{1, 0},
                                                         .position = {0, 24}, .size = {kOfferWidth, 470}, .color = kCard});
  engine::Transform& c = card->transform();
  ui::CreateLabel(c, {.name = "OfferTitle", .anchor = {0, 1}, .pivot = Vector2{0, 1}, .position = {40, -45},
                      .size = {320, 80}, .text = title, .fontSize = 50, .color = {1.0f, 0.85f, 0.35f, 1},
                      .alignment = engine::TextAnchor::MiddleLeft, .wrap = false});
  engine::Ref<GameObject> self = card->gameObject();
  ui::CreateButton(c, {.name = "CloseOfferBtn", .anchor = {1, 1}, .pivot = Vector2{1, 1}, .position = {-25, -25},
                       .size = {110, 110}, .background = SpriteShape::Circle, .color = kGrey, .icon = SpriteShape::Cross,
                       .iconScale = 0.45f, .onClick = [self] {
                         if (self) self->SetActive(false);
                       }});
  Bound(c, {.name = std::string(prefix) + "CoinBtn", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0}, .position = {0, 185},
            .size = {kOfferWidth - 60, 130}, .color = kGreen, .label = "500 COINS", .fontSize = 48, .icon = SpriteShape::Coin,
            .iconColor = {1.0f, 0.85f, 0.25f, 1}},
        garage, coinOp);
  Bound(c, {.name = std::string(prefix) + "VideoBtn", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0}, .position = {0, 35},
            .size = {kOfferWidth - 60, 130}, .color = kOrange, .label = "WATCH VIDEO", .fontSize = 48, .icon = SpriteShape::ArrowRight},
        garage, videoOp);
  card->gameObject()->SetActive(false);
  return card->gameObject();
}

Picker PaintPicker(engine::Transform& screen, GarageManager& garage, GarageLabels& labels) {
  // Eight paints, then a little apart the factory paint (id 8): the way back to how the car came.
  constexpr float kWidth = 1740, kPad = 40, kSwatch = 150, kStep = 170, kFactoryWidth = 280;
  engine::RectTransform* card = ui::CreatePanel(screen, {.name = "PaintPanel", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0},
                                                         .position = {0, 30}, .size = {kWidth, 230}, .color = kCard});
  engine::Ref<GarageManager> ref = &garage;
  for (int i = 0; i <= kFactoryPaint; ++i) {
    const bool factory = i == kFactoryPaint;
    const float left = factory ? kPad + 8 * kStep + 20 : kPad + static_cast<float>(i) * kStep;
    const float width = factory ? kFactoryWidth : kSwatch;
    engine::Button* b = ui::CreateButton(card->transform(), {.name = factory ? "PaintFactory" : "Paint" + std::to_string(i + 1),
                                                             .position = {left + width / 2 - kWidth / 2, 0}, .size = {width, kSwatch},
                                                             .color = {1, 1, 1, 1},
                                                             .onClick = [ref, i] {
                                                               if (ref) ref->ClickPaint(i);
                                                             }});
    // Child 0: the lock, in a corner so the colour shows; the tap still previews the paint.
    // A white lock on a dark badge reads on every colour, black and white included.
    engine::Image* badge = ui::CreateImage(b->transform(), {.name = "Lock", .anchor = {1, 0}, .pivot = Vector2{1, 0}, .position = {-6, 6},
                                                            .size = {70, 70}, .shape = SpriteShape::Circle,
                                                            .color = {0.08f, 0.10f, 0.14f, 0.85f}});
    ui::CreateImage(badge->transform(), {.name = "LockIcon", .size = {44, 44}, .shape = SpriteShape::Lock, .color = {1, 1, 1, 1}});
    if (factory) {
      badge->gameObject()->SetActive(false);  // never for sale
      engine::Image* band = ui::CreateImage(b->transform(), {.name = "FactoryBand", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0},
                                                             .position = {0, 8}, .size = {width - 16, 56}, .shape = SpriteShape::RoundedRect,
                                                             .color = {0.08f, 0.10f, 0.14f, 0.8f}});
      ui::CreateLabel(band->transform(), {.name = "FactoryLabel", .size = {width - 24, 52}, .text = "FACTORY", .fontSize = 36,
                                          .wrap = false});
    }
    garage.PaintBtn.emplace_back(b->gameObject());
    if (factory) labels.factorySwatch = b->gameObject()->GetComponent<engine::Image>();
    else labels.swatches.emplace_back(b->gameObject()->GetComponent<engine::Image>());
  }
  GameObject* offer = Offer(card->transform(), "GetpaintPanel", "NEW PAINT", garage, "BuyPaintCoin", "BuyPaintVideo", "Paint");
  card->gameObject()->SetActive(false);
  return {card->gameObject(), offer};
}

Picker RimsPicker(engine::Transform& screen, GarageManager& garage, GarageLabels& labels, int rims) {
  engine::RectTransform* card = ui::CreatePanel(screen, {.name = "RimsPanel", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0},
                                                         .position = {0, 30}, .size = {1300, 230}, .color = kCard});
  engine::Ref<GarageManager> ref = &garage;
  for (int i = 0; i < rims; ++i) {
    engine::Button* b = ui::CreateButton(card->transform(), {.name = "Rim" + std::to_string(i + 1),
                                                             .position = {(i - (rims - 1) / 2.0f) * 400.0f, 0},
                                                             .size = {370, 160}, .color = kBlue, .label = "RIM",
                                                             .fontSize = 52,
                                                             .onClick = [ref, i] {
                                                               if (ref) ref->ClickRims(i + 1);
                                                             }});
    // Child 0 the name, child 1 the lock.
    ui::CreateImage(b->transform(), {.name = "Lock", .anchor = {1, 0.5f}, .pivot = Vector2{1, 0.5f}, .position = {-16, 0},
                                     .size = {60, 60}, .shape = SpriteShape::Lock, .color = {1, 1, 1, 0.9f}});
    garage.RimsBtn.emplace_back(b->gameObject());
    labels.rimNames.emplace_back(ui::ButtonLabel(*b));
  }
  GameObject* offer = Offer(card->transform(), "GetRimsPanel", "NEW RIMS", garage, "BuyRimCoin", "BuyRimsVideo", "Rim");
  card->gameObject()->SetActive(false);
  return {card->gameObject(), offer};
}

/// The modal that says the coins do not suffice, over the whole menu.
GameObject* NotEnoughPanel(engine::World& world) {
  ui::Root root = ui::CreateCanvas(world, {.name = "GarageModalCanvas", .sortOrder = 15});
  engine::RectTransform* shade = ui::CreatePanel(*root.full, {.name = "NotEnoughCoinPanel", .stretch = 0.0f, .rounded = false,
                                                              .color = {0.03f, 0.05f, 0.09f, 0.72f}});
  engine::RectTransform* inset = ui::CreatePanel(shade->transform(), {.name = "Safe", .stretch = 0.0f, .rounded = false,
                                                                      .color = kClear, .blocksPointers = false});
  inset->insetToSafeArea = true;
  engine::RectTransform* card = ui::CreatePanel(inset->transform(), {.name = "Card", .position = {0, -40}, .size = {1080, 560},
                                                                     .color = kCard});
  engine::Transform& c = card->transform();
  ui::CreateLabel(c, {.name = "NotEnoughTitle", .anchor = {0.5f, 1}, .position = {0, -90}, .size = {900, 100},
                      .text = "NOT ENOUGH COINS", .fontSize = 72, .color = {1.0f, 0.85f, 0.35f, 1}});
  ui::CreateLabel(c, {.name = "NotEnoughText", .position = {0, 20}, .size = {900, 150},
                      .text = "Park more cars, or tap + by your coins for a video, to earn more.", .fontSize = 44});
  engine::Ref<GameObject> self = shade->gameObject();
  ui::CreateButton(c, {.name = "NotEnoughOkBtn", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0}, .position = {0, 50},
                       .size = {420, 140}, .color = kGreen, .label = "OK", .fontSize = 64, .onClick = [self] {
                         if (self) self->SetActive(false);
                       }});
  shade->gameObject()->SetActive(false);
  return shade->gameObject();
}

}  // namespace

// Wiring ---------------------------------------------------------------------------------------

void BuildGarage(engine::World& world) {
  auto* menu = world.FindObjectOfType<frontend::MainMenuManager>(true);
  std::vector<ParsedCar> cars = ReadCars("Cars/Car");

  // The showroom, behind the menu from its first frame.
  GameObject* showroom = world.CreateGameObject("Showroom");
  engine::Transform& stand = Showroom(world, showroom);
  std::vector<GameObject*> models = Models(world, stand, cars);
  // The camera looks at the middle of the shown car's height, above the turntable's axis.
  GameObject* pivot = world.CreateGameObject("CarPivot", &showroom->transform());
  pivot->transform().SetLocalPosition({0, 0.9f, 0});
  pivot->AddComponent<CarPivot>();

  GameObject* mainCam = world.CreateGameObject("MainCam", &showroom->transform());
  mainCam->SetTag("MainCamera");
  auto* eye = mainCam->AddComponent<engine::Camera>();
  eye->fieldOfView = 40.0f;
  eye->farClipPlane = 120.0f;
  // The camera walks round the car by itself and a drag swings it round; the car stands still
  // on the turntable, so one drag turns one thing. Turn rates are the rig's own.
  auto* orbit = mainCam->AddComponent<CameraMove>();
  orbit->target = pivot;
  orbit->zAxisDistance = 9.5f;
  orbit->zoomMode = ZoomMode::ZAxisDistance;
  orbit->cameraZoomRangeZAxis = {6.0f, 12.0f};
  orbit->cameraZoomRangeFOV = {25.0f, 50.0f};
  // Low enough to see the car's face, high enough to keep the turntable in view.
  orbit->rotationLimit = {5.0f, 25.0f};
  // After the orbit: puts the car where each screen's controls leave room (set up below).
  auto* framing = mainCam->AddComponent<ShowroomFraming>();
  framing->orbit = orbit;
  framing->height = 0.5f;  // the garage's own screen: between the heading and the bottom bar
  // Gone in a scene of the garage's own: the menu's camera only belongs behind the menu.
  mainCam->AddComponent<MenuCamera>();

  GameObject* rimCam = world.CreateGameObject("RimCam", &showroom->transform());
  auto* close = rimCam->AddComponent<engine::Camera>();
  close->fieldOfView = 30.0f;
  close->farClipPlane = 120.0f;
  rimCam->AddComponent<RimCloseUp>();
  rimCam->SetActive(false);

  auto* garage = showroom->AddComponent<GarageManager>();
  auto* labels = showroom->AddComponent<GarageLabels>();
  garage->MainCam = mainCam;
  garage->RimCam = rimCam;
  for (size_t i = 0; i < cars.size(); ++i) {
    VehicleData v;
    v.Vehicles = models[i];
    v.UnlcokedRims = cars[i].car.UnlcokedRims;
    v.UnlockedPaints = cars[i].car.UnlockedPaints;
    v.price = cars[i].car.price;
    garage->Vehciles.push_back(std::move(v));
  }
  if (!menu || !menu->MainMenuPanel) return;  // the showroom alone: no menu to put the screen in
  garage->genericMenuList = menu->genericMenuList;

  // The screen: over the showroom, under the menu's top bar and its screens.
  engine::Transform* safe = menu->MainMenuPanel->transform().parent();
  engine::RectTransform* screenRect = ui::CreatePanel(*safe, {.name = "Garage", .stretch = 0.0f, .color = kClear,
                                                              .blocksPointers = false});
  engine::Transform& screen = screenRect->transform();
  // The car's name and whether it is owned, on a card so they read over the light strips.
  engine::RectTransform* info = ui::CreatePanel(screen, {.name = "CarInfo", .anchor = {0, 1}, .pivot = Vector2{0, 1},
                                                         .position = {40, -200}, .size = {520, 170}, .color = {0.08f, 0.10f, 0.16f, 0.7f},
                                                         .blocksPointers = false});
  labels->name = ui::CreateLabel(info->transform(), {.name = "CarName", .anchor = {0, 1}, .pivot = Vector2{0, 1}, .position = {30, -15},
                                                     .size = {470, 90}, .text = "CAR", .fontSize = 68,
                                                     .alignment = engine::TextAnchor::MiddleLeft, .wrap = false});
  labels->status = ui::CreateLabel(info->transform(), {.name = "CarStatus", .anchor = {0, 0}, .pivot = Vector2{0, 0}, .position = {30, 15},
                                                       .size = {470, 60}, .text = "OWNED", .fontSize = 44, .color = {1.0f, 0.9f, 0.4f, 1},
                                                       .alignment = engine::TextAnchor::MiddleLeft, .wrap = false});

  // The bottom bar and the arrows: hidden while a picker is open.
  engine::RectTransform* bar = ui::CreatePanel(screen, {.name = "LowerBar", .stretch = 0.0f, .color = kClear, .blocksPointers = false});
  engine::Transform& b = bar->transform();
  garage->LowerBar = bar->gameObject();
  Bound(b, {.name = "PreBtn", .anchor = {0, 0.5f}, .pivot = Vector2{0, 0.5f}, .position = {40, -20}, .size = {150, 150},
            .background = SpriteShape::Circle, .color = kGrey, .icon = SpriteShape::ArrowLeft},
        *garage, "Pre");
  Bound(b, {.name = "NextBtn", .anchor = {1, 0.5f}, .pivot = Vector2{1, 0.5f}, .position = {-40, -20}, .size = {150, 150},
            .background = SpriteShape::Circle, .color = kGrey, .icon = SpriteShape::ArrowRight},
        *garage, "Next");
  Bound(b, {.name = "PaintsBtn", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0}, .position = {-600, 40}, .size = {400, 150},
            .color = kBlue, .label = "PAINT", .fontSize = 56},
        *garage, "OpenPaintPanel");
  Bound(b, {.name = "RimsOpenBtn", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0}, .position = {-160, 40}, .size = {400, 150},
            .color = kBlue, .label = "RIMS", .fontSize = 56},
        *garage, "OpenRimsPanel");
  garage->SelectBtn = Bound(b, {.name = "SelectBtn", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0}, .position = {440, 40},
                                .size = {680, 150}, .color = kGreen, .label = "SELECT", .fontSize = 64},
                            *garage, "SelectCar")
                          ->gameObject();
  garage->BuyBtn = Bound(b, {.name = "BuyBtn", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0}, .position = {440, 40},
                             .size = {680, 150}, .color = kOrange, .label = "UNLOCK 0 COINS", .fontSize = 52},
                         *garage, "BuyCar")
                       ->gameObject();

  const int rimButtons = cars.empty() ? 0 : static_cast<int>(std::max_element(cars.begin(), cars.end(), [](const ParsedCar& l, const ParsedCar& r) {
                                                           return l.car.rimCount < r.car.rimCount;
                                                         })->car.rimCount);
  Picker paints = PaintPicker(screen, *garage, *labels);
  Picker rims = RimsPicker(screen, *garage, *labels, rimButtons);
  garage->PaintPanel = paints.panel;
  garage->GetpaintPanel = paints.offer;
  garage->RimsPanel = rims.panel;
  garage->GetRimsPanel = rims.offer;
  // Closing a picker brings the bar back and undoes its previews.
  // The car keeps left of the offer while the paints are up, and left of the home's buttons on
  // the home; the garage's own screen frames it in the middle.
  framing->shots.push_back({.whileShown = paints.panel, .edge = paints.panel->GetComponent<engine::RectTransform>(),
                            .fromRight = kOfferWidth + 50.0f, .height = 0.51f});
  auto* paintReset = paints.panel->AddComponent<PanelEnable>();
  paintReset->panel = bar->gameObject();
  paintReset->paintReset = true;
  auto* rimReset = rims.panel->AddComponent<PanelEnable>();
  rimReset->panel = bar->gameObject();
  rimReset->RimReset = true;
  // The pickers' cars fill the room above them (the close-up the whole screen): the name card
  // would only cover them.
  rims.panel->AddComponent<PanelEnable>()->panel = info->gameObject();
  paints.panel->AddComponent<PanelEnable>()->panel = info->gameObject();
  // The garage hides the home while it is open; leaving it returns to the chosen car.
  auto* home = screenRect->gameObject()->AddComponent<PanelEnable>();
  home->panel = menu->MainMenuPanel;
  home->paintReset = true;
  home->RimReset = true;
  screenRect->gameObject()->SetActive(false);
  menu->GardgePanel = screenRect->gameObject();

  menu->NotEnoughCoinPanel = NotEnoughPanel(world);

  // The menu's way in, second in the home's column under PLAY.
  Bound(menu->MainMenuPanel->transform(), {.name = "GarageBtn", .anchor = {1, 0.5f}, .pivot = Vector2{1, 0.5f},
                                           .position = {-frontend::kHomeColumnMargin, 31}, .size = {frontend::kHomeColumnWidth, 150},
                                           .color = kOrange, .label = "GARAGE", .fontSize = 64},
        *menu, "OpenGarage");
  // On the home the car stands left of that column, below the title.
  engine::Transform* play = menu->MainMenuPanel->transform().Find("PlayBtn");
  framing->shots.push_back({.whileShown = menu->MainMenuPanel,
                            .edge = play ? play->gameObject()->GetComponent<engine::RectTransform>() : nullptr,
                            .fromRight = frontend::kHomeColumnWidth, .height = 0.38f});
}

}  // namespace garage
