// The test-drive lot. Index: ParkingBay · ControlSchemeSwitch · TestDriveHud · the lot · the
// driving interface · BuildTestDrive.
#include "scenes/TestDrive.h"

#include <fmt/format.h>

#include "audio/GameSounds.h"
#include "audio/SoundManager.h"
#include "driving/DrivingControls.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/physics/Physics.h"
#include "platform/vehicle/Vehicle.h"
#include "platform/engine/ui/UiKit.h"
#include "platform/vehicle/widgets/VehicleWidgets.h"
#include "scenes/cars/CarTemplate.h"
#include "scenes/levels/Ground.h"
#include "scenes/levels/LevelTemplate.h"
#include "state/SaveLoadManager.h"
#include "state/SaveData.h"

namespace scenes {

using engine::GameObject;
using engine::Material;
using engine::MaterialPtr;
using engine::Mesh;
using engine::MeshPtr;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// ---------------------------------------------------------------------------------------------
// ParkingBay

void ParkingBay::OnTriggerEnter(engine::Collider& other) {
  // Remembers the player's box collider for Update, which needs a centre and size to work out
  // corners. Colliders of other shapes are ignored, and a second box on the player would replace
  // the first.
  if (other.gameObject()->CompareTag("Player"))
    if (auto* box = dynamic_cast<engine::BoxCollider*>(&other)) car_ = box;
}

// A collider that is not a box casts to null, which cannot match a remembered car, so another part
// of the car leaving the trigger does not clear it. With nothing remembered the reset changes
// nothing.
void ParkingBay::OnTriggerExit(engine::Collider& other) {
  if (car_.get() == dynamic_cast<engine::BoxCollider*>(&other)) car_.reset();
}

// The trigger only reports that the car touches the bay's surroundings, so whether it is really
// parked is worked out afresh each frame from the remembered box.
void ParkingBay::Update() {
  bool inside = false;
  if (engine::BoxCollider* box = car_.get()) {
    // Every corner of the car's footprint must lie within the lines.
    const engine::Transform& carT = box->transform();
    // Corners go from the car's space to the world and then into the bay's space, so the limits
    // stay simple half sizes whichever way the car or the bay is turned.
    const engine::Transform& bayT = transform();
    inside = true;
    for (float sx : {-0.5f, 0.5f})
      for (float sz : {-0.5f, 0.5f}) {
        // The factors of plus and minus one half give the four corners at the height of the box's
        // centre; height plays no part in the test.
        Vector3 corner = box->center + Vector3(box->size.x * sx, 0.0f, box->size.z * sz);
        Vector3 local = bayT.InverseTransformPoint(carT.TransformPoint(corner));
        // The bay's size.y is its length along z. For an aligned car 2 wide in a bay 3 wide the
        // limit is 1.5: 0.4 off centre puts the far side at 1.4, still inside, while 0.6 off puts
        // it at 1.6 and fails. A corner exactly on the limit counts as inside.
        inside = inside && std::fabs(local.x) <= size.x * 0.5f && std::fabs(local.z) <= size.y * 0.5f;
      }
  }
  // Materials are touched only when the answer changes. The first_ flag forces one pass at the
  // start, so the marks get their colour even if the first answer equals the initial inside_.
  if (inside != inside_ || first_) {
    inside_ = inside;
    first_ = false;
    Show();
  }
}

void ParkingBay::Show() {
  for (const auto& m : marks)
    if (engine::MeshRenderer* r = m.get())
      if (engine::Material* mat = r->material()) {
        Vector4 c = inside_ ? litColour : idleColour;
        // The material's own alpha is kept, so the translucent fill stays translucent in both
        // states.
        mat->color = {c.x, c.y, c.z, mat->color.w};
        // The lit bay glows at 0.6 of its colour, so a channel of 0.5 emits 0.3; the idle bay
        // emits nothing.
        mat->emission = inside_ ? Vector3(c) * 0.6f : Vector3(0.0f);
      }
}

// ---------------------------------------------------------------------------------------------
// ControlSchemeSwitch

ControlSchemeSwitch::ControlSchemeSwitch() { DefineOperation("Switch", [this] { Switch(); }); }

// Brings the input flags, the visible controls and the icon into line with one scheme. It does not
// save, so it also serves to restore the stored choice when the scene is built.
void ControlSchemeSwitch::Apply(int controlType) {
  // Anything other than 0 counts as the turn buttons, so a stored 2 becomes 1 and type_ stays
  // within 0 and 1.
  type_ = controlType == 0 ? 0 : 1;
  if (driving::InputSystem* in = input.get()) {
    // The two flags are set as a pair so that exactly one way of steering is on.
    in->sWheelControl = type_ == 0;
    in->btnControl = type_ != 0;
    // A turn button held while the scheme changes would keep steering.
    in->TurnLeftPointerUp();
    in->TurnRightPointerUp();
  }
  if (GameObject* g = wheelControls.get()) g->SetActive(type_ == 0);
  if (GameObject* g = buttonControls.get()) g->SetActive(type_ != 0);
  // The icon shows the scheme a press switches to.
  if (engine::Image* i = icon.get()) i->sprite = type_ == 0 ? buttonIcon : wheelIcon;
}

// Apply runs first because it updates type_, which is then stored. The game is saved at each
// press, so the choice holds for the next scene that reads it.
void ControlSchemeSwitch::Switch() {
  Apply(type_ == 0 ? 1 : 0);
  state::SaveData::Instance.currentControlType = type_;
  state::SaveLoadManager::SaveGame();
}

// ---------------------------------------------------------------------------------------------
// TestDriveHud

void TestDriveHud::Update() {
  // The car is looked up each frame rather than kept, and with no active vehicle the display falls
  // back to 0.
  vehicle::CarController* car = vehicle::VehicleRegistry::ActivePlayerVehicle(world());
  // The speed is rounded to the nearest whole number, so 12.6 shows as 13.
  if (engine::Text* t = speed.get()) t->text = fmt::format("{} km/h", car ? static_cast<int>(std::lround(car->speed())) : 0);
  // This component sits on the input object and not on the banner, so it keeps running while the
  // banner is inactive and can switch it on again.
  if (GameObject* b = parkedBanner.get()) {
    bool parked = bay && bay->carInside();
    if (b->activeSelf() != parked) b->SetActive(parked);
  }
}

namespace {

// ---------------------------------------------------------------------------------------------
// The lot

GameObject* Wall(engine::World& world, const MaterialPtr& m, Vector3 centre, Vector3 size) {
  // The mesh and the collider share one size about the same centre, so what is seen is what is
  // hit. The centre's y must be half the height for the wall to stand on the ground: 0.5 for a
  // wall 1.0 high.
  GameObject* g = engine::CreateShape(world, "Wall", Mesh::Box(size), m, centre);
  g->AddComponent<engine::BoxCollider>()->size = size;
  return g;
}

// The root sits at ground level and carries the physics, while the visible parts are its children
// and move with it when the cone is knocked over.
GameObject* Cone(engine::World& world, const MaterialPtr& orange, const MaterialPtr& white, Vector3 at) {
  GameObject* g = world.CreateGameObject("Cone");
  g->transform().SetPosition(at);
  engine::CreateShape(world, "ConeBody", Mesh::Cone(0.24f, 0.7f, 16), orange, {0, 0.37f, 0}, {0, 0, 0}, &g->transform());
  engine::CreateShape(world, "ConeBase", Mesh::Box({0.5f, 0.04f, 0.5f}), orange, {0, 0.02f, 0}, {0, 0, 0}, &g->transform());
  engine::CreateShape(world, "ConeBand", Mesh::Cylinder(0.16f, 0.1f, 16), white, {0, 0.42f, 0}, {0, 0, 0}, &g->transform());
  // One capsule stands in for the three shapes. It is 0.72 high about a centre at 0.36, so its
  // lower end meets the ground at 0.
  auto* c = g->AddComponent<engine::CapsuleCollider>();
  c->radius = 0.22f;
  c->height = 0.72f;
  c->center = {0, 0.36f, 0};
  auto* rb = g->AddComponent<engine::Rigidbody>();
  rb->SetMass(3.0f);
  // The centre of mass is at 0.15, well below the capsule's middle at 0.36, which makes the cone
  // harder to tip.
  rb->SetCenterOfMass({0, 0.15f, 0});
  return g;
}

// Builds the scenery and returns the bay, which the banner, the labels and the arrow are later
// wired to.
ParkingBay* BuildLot(engine::World& world, const TestDriveLayout& lay) {
  GameObject* env = world.CreateGameObject("Environment");
  env->AddComponent<engine::RenderSettings>();
  GameObject* sun = world.CreateGameObject("Sun");
  // High enough that a car's shadow lies under it, a little ahead and to the right.
  sun->transform().SetEulerAngles({62, 30, 0});
  auto* light = sun->AddComponent<engine::Light>();
  light->intensity = 1.05f;
  light->shadowDistance = 36.0f;  // the lot ahead of the chase camera, at a texel of a few cm

  MaterialPtr asphalt = levels::AsphaltMaterial({0.36f, 0.38f, 0.42f, 1});
  MaterialPtr line = levels::LinePaintMaterial({0.95f, 0.95f, 0.92f, 1});
  MaterialPtr wall = Material::Create("Wall", {0.78f, 0.76f, 0.72f, 1});
  MaterialPtr stripe = Material::Create("Wall Stripe", {0.95f, 0.75f, 0.15f, 1});
  // The cones share these two materials, so a change to either shows on the whole set.
  MaterialPtr orange = Material::Create("Cone", {1.0f, 0.42f, 0.08f, 1});
  MaterialPtr white = Material::Create("Cone Band", {0.97f, 0.97f, 0.97f, 1});

  // The ground is one static slab; its top is at y = 0. Pavement and grass round the lot are
  // looks only; the kerbs at the walls' feet are solid, as in the levels.
  GameObject* ground = world.CreateGameObject("Ground");
  auto* slab = ground->AddComponent<engine::BoxCollider>();
  slab->size = {400, 1, 400};
  slab->center = {0, -0.5f, 0};
  // Flat layers lie at slightly different heights so that they do not flicker through each other:
  // the lot at 0.005, the bay fill at 0.013, the white lines up to 0.017 and the target bay's
  // lines up to 0.019.
  engine::CreateShape(world, "Lot", Mesh::Plane(lay.lotSize.x, lay.lotSize.y), asphalt, {0, 0.005f, 0});
  engine::Transform& surroundings = world.CreateGameObject("Surroundings")->transform();
  levels::BuildSurroundings(world, lay.lotSize, true, 0.4f, &surroundings);
  // Works on the parent that BuildSurroundings has just filled, so it has to come after it.
  levels::SolidKerbs(surroundings);

  const float hx = lay.lotSize.x * 0.5f, hz = lay.lotSize.y * 0.5f;
  // Each wall's centre is half its thickness outside the lot, which puts the inner face exactly on
  // the edge. The two end walls are 0.8 longer than the lot, 0.4 at either end, to close the
  // corners across the side walls.
  Wall(world, wall, {0, 0.5f, hz + 0.2f}, {lay.lotSize.x + 0.8f, 1.0f, 0.4f});
  Wall(world, wall, {0, 0.5f, -hz - 0.2f}, {lay.lotSize.x + 0.8f, 1.0f, 0.4f});
  Wall(world, wall, {hx + 0.2f, 0.5f, 0}, {0.4f, 1.0f, lay.lotSize.y});
  Wall(world, wall, {-hx - 0.2f, 0.5f, 0}, {0.4f, 1.0f, lay.lotSize.y});
  // At 0.42 wide the stripe stands 0.01 proud of each face of the 0.4 wall, which keeps the two
  // surfaces from coinciding.
  for (float x : {-hx - 0.2f, hx + 0.2f})
    engine::CreateShape(world, "Wall Stripe", Mesh::Box({0.42f, 0.14f, lay.lotSize.y}), stripe, {x, 0.9f, 0});
  // A low wall behind the row of bays.
  const float rowBack = lay.bayCentre.z + lay.baySize.y * 0.5f + 1.0f;
  // The near face stands one metre beyond the end of the bays; the extra 0.2 is half the wall's
  // thickness.
  Wall(world, wall, {lay.bayCentre.x, 0.4f, rowBack + 0.2f}, {16.0f, 0.8f, 0.4f});

  // The row of bays: white lines, with the target bay marked in yellow between them.
  MeshPtr side = Mesh::Box({0.12f, 0.01f, lay.baySize.y});
  // Six positions bound five bays. In bay widths from the centre they are -2.5, -1.5, -0.5, 0.5,
  // 1.5 and 2.5; with bays 3 wide, i = -1 gives -4.5 and i = 2 gives 4.5.
  for (int i = -2; i <= 3; ++i) {
    float x = lay.bayCentre.x + (static_cast<float>(i) - 0.5f) * lay.baySize.x;
    // These two are the positions at half a width either side of the centre, where the yellow
    // lines go.
    if (i == 0 || i == 1) continue;  // the target bay draws its own
    engine::CreateShape(world, "Bay Line", side, line, {x, 0.012f, lay.bayCentre.z});
  }

  GameObject* bayObject = world.CreateGameObject("ParkingBay");
  bayObject->transform().SetPosition(lay.bayCentre);
  auto* bay = bayObject->AddComponent<ParkingBay>();
  bay->size = lay.baySize;
  auto* trigger = bayObject->AddComponent<engine::BoxCollider>();
  trigger->isTrigger = true;
  // The trigger reaches half a metre past the bay on each side, so the car is already known before
  // it fits within the lines. ParkingBay tests against its own size, not against this box.
  trigger->size = {lay.baySize.x + 1.0f, 2.0f, lay.baySize.y + 1.0f};
  trigger->center = {0, 1.0f, 0};
  MaterialPtr bayMat = levels::LinePaintMaterial(bay->idleColour, true);
  MaterialPtr bayFill = Material::Create("Bay Fill", {bay->idleColour.x, bay->idleColour.y, bay->idleColour.z, 0.42f}, true);
  bayFill->unlit = true;
  const float bx = lay.baySize.x * 0.5f, bz = lay.baySize.y * 0.5f;
  engine::Transform* bt = &bayObject->transform();
  // The renderers are collected so that Show can recolour them. There is no mark on the negative z
  // side, which is the open mouth.
  bay->marks.emplace_back(engine::CreateShape(world, "BayLeft", Mesh::Box({0.16f, 0.01f, lay.baySize.y}), bayMat, {-bx, 0.014f, 0}, {}, bt)
                              ->GetComponent<engine::MeshRenderer>());
  bay->marks.emplace_back(engine::CreateShape(world, "BayRight", Mesh::Box({0.16f, 0.01f, lay.baySize.y}), bayMat, {bx, 0.014f, 0}, {}, bt)
                              ->GetComponent<engine::MeshRenderer>());
  // The extra 0.16 carries the end line to the outer edges of the two side lines, so the corners
  // are filled.
  bay->marks.emplace_back(engine::CreateShape(world, "BayEnd", Mesh::Box({lay.baySize.x + 0.16f, 0.01f, 0.16f}), bayMat, {0, 0.014f, bz}, {}, bt)
                              ->GetComponent<engine::MeshRenderer>());
  bay->marks.emplace_back(engine::CreateShape(world, "BayFill", Mesh::Plane(lay.baySize.x, lay.baySize.y), bayFill, {0, 0.013f, 0}, {}, bt)
                              ->GetComponent<engine::MeshRenderer>());
  // The callback holds a Ref and tests it, so it answers false once the bay is gone.
  engine::Ref<ParkingBay> bayRef = bay;
  levels::CreateBayMarker(world, bt, [bayRef] { return bayRef && bayRef->carInside(); });

  // Cones: a gate either side of the bay's mouth and a line along the left of the lot.
  const float mouth = lay.bayCentre.z - bz - 0.6f;
  // The gate follows the layout: each cone stands half a metre outside the bay's edge and 0.6 in
  // front of its mouth.
  Cone(world, orange, white, {lay.bayCentre.x - bx - 0.5f, 0, mouth});
  Cone(world, orange, white, {lay.bayCentre.x + bx + 0.5f, 0, mouth});
  // This row and the next use fixed positions, z from -12 to 8 in steps of 4 and then x at 6, 8
  // and 10, so they do not move with the layout. Check them when the lot or the bay changes.
  for (int i = 0; i < 6; ++i) Cone(world, orange, white, {-12.0f, 0, -12.0f + 4.0f * static_cast<float>(i)});
  for (int i = 0; i < 3; ++i) Cone(world, orange, white, {6.0f + 2.0f * static_cast<float>(i), 0, -4.0f});
  return bay;
}

// ---------------------------------------------------------------------------------------------
// The driving interface

struct Interface {
  // Plain pointers into the scene, not owned here. They let BuildTestDrive connect the interface
  // to components that it creates afterwards.
  GameObject* wheelControls = nullptr;
  GameObject* buttonControls = nullptr;
  engine::Image* schemeIcon = nullptr;
  engine::Button* schemeButton = nullptr;
  engine::Button* cameraButton = nullptr;
  engine::Text* speed = nullptr;
  levelplay::ParkedLabel* speedPlace = nullptr;
  GameObject* parked = nullptr;
  levelplay::BayPointer* pointer = nullptr;
};

// The input system and the horn must exist before this call, because the controls are bound to
// them here. The remaining connections are left to the caller through the returned pointers.
Interface BuildInterface(engine::World& world, driving::InputSystem& input, vehicle::Horn& horn) {
  namespace ui = engine::ui;
  using engine::SpriteShape;
  Interface out;
  ui::Root root = ui::CreateCanvas(world, {.name = "DrivingCanvas", .sortOrder = 10});
  engine::Transform& safe = *root.safeArea;

  // The wheel or turn buttons, the pedals, reverse and the horn, shared with the mode scenes.
  driving::DrivingControls controls = driving::CreateDrivingControls(safe, input);
  out.wheelControls = controls.wheelControls;
  out.buttonControls = controls.buttonControls;
  engine::Ref<vehicle::Horn> hornRef = &horn;
  // Press and release are handled separately instead of as a click, so the horn sounds for as long
  // as the button is held.
  controls.horn->onPointerDown.AddListener([hornRef] { if (hornRef) hornRef->HornOn(); });
  controls.horn->onPointerUp.AddListener([hornRef] { if (hornRef) hornRef->HornOff(); });

  // Top: scheme switch at the left, camera at the right, the speed between.
  out.schemeButton = ui::CreateButton(safe, {.name = "SchemeButton", .anchor = {0, 1}, .position = {50, -40},
                                             .size = {130, 130}, .background = SpriteShape::Circle,
                                             .color = ui::kPanelColor, .icon = SpriteShape::SteeringWheel,
                                             .pressedColor = driving::kPressedTint, .pressedScale = driving::kPressedScale});
  out.schemeIcon = ui::ButtonIcon(*out.schemeButton);
  out.cameraButton = ui::CreateButton(safe, {.name = "CameraButton", .anchor = {1, 1}, .position = {-50, -40},
                                             .size = {130, 130}, .background = SpriteShape::Circle,
                                             .color = ui::kPanelColor, .label = "VIEW", .fontSize = 130 * 0.27f,
                                             .pressedColor = driving::kPressedTint, .pressedScale = driving::kPressedScale});
  // The panel lets touches through, since it is for reading only.
  engine::RectTransform* speedPanel = ui::CreatePanel(safe, {.name = "SpeedPanel", .anchor = {0.5f, 1}, .position = {0, -30},
                                                             .size = {320, 100}, .blocksPointers = false});
  out.speed = ui::CreateLabel(speedPanel->transform(), {.name = "SpeedText", .stretch = 0.0f, .text = "0 km/h", .fontSize = 56});
  // Close to the bay the marker over it rises into the top middle: the speed moves up to the
  // scheme switch then, as the banner moves aside.
  auto* speedPlace = speedPanel->gameObject()->AddComponent<levelplay::ParkedLabel>();
  speedPlace->sideAnchor = {0, 1};
  speedPlace->sidePivot = {0, 1};
  // An x of 230 clears the scheme button, which is placed at 50 and is 130 wide.
  speedPlace->topViewPosition = {230, -30};
  out.speedPlace = speedPlace;

  engine::RectTransform* parked = ui::CreatePanel(safe, {.name = "ParkedBanner", .anchor = {0.5f, 1}, .position = {0, -150},
                                                         .size = {520, 110}, .color = {0.15f, 0.7f, 0.3f, 0.9f},
                                                         .blocksPointers = false});
  ui::CreateLabel(parked->transform(), {.name = "ParkedText", .stretch = 0.0f, .text = "PARKED!", .fontSize = 64});
  out.parked = parked->gameObject();
  out.parked->AddComponent<levelplay::ParkedLabel>();
  // Hidden until TestDriveHud finds the car inside the bay.
  out.parked->SetActive(false);

  // The arrow to the bay while its marker is out of sight, as in the levels; behind the controls.
  out.pointer = levelplay::CreateBayPointer(safe);
  out.pointer->transform().SetSiblingIndex(0);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void BuildTestDrive(engine::World& world) {
  // Loading comes first because the chosen car and the control scheme are both read from SaveData
  // further down.
  state::SaveLoadManager::LoadGame();
  const TestDriveLayout lay;
  ParkingBay* bay = BuildLot(world, lay);
  audio::CreateGameSoundManager(world);

  // The car the garage has chosen (car 1 when the save names one without a template).
  GameObject* car = cars::LoadCar("Cars/Car", state::SaveData::Instance.CurrentCar, lay.start,
                                  engine::Euler(0, lay.startYaw, 0));

  GameObject* getterObject = world.CreateGameObject("Getter");
  auto* getter = getterObject->AddComponent<driving::Getter>();
  getter->CurrentCar = car;

  // The follow rig: the chase view and, after VIEW, the top view for the last metres.
  GameObject* rig = vehicle::CreateCarCameraRig(world, "CarCamera");
  auto* follow = rig->GetComponent<vehicle::CarCamera>();
  follow->distance = 7.5f;
  follow->height = 4.2f;
  follow->orbit = false;  // dragging is for the wheel
  // Without a car the rig simply gets no target, and the rest of the scene is still built.
  if (car) follow->target = &car->transform();
  // The camera belongs on the rig's first grandchild, so this chain depends on how
  // CreateCarCameraRig nests its objects and must change with it.
  GameObject* followCamera = rig->transform().GetChild(0)->GetChild(0)->gameObject();
  followCamera->SetTag("MainCamera");
  auto* cam = followCamera->AddComponent<engine::Camera>();
  cam->fieldOfView = 55;
  cam->farClipPlane = 500;

  // The input object carries the horn and the camera switcher, as the input system expects.
  GameObject* inputObject = world.CreateGameObject("InputSystem");
  auto* hornSource = inputObject->AddComponent<engine::AudioSource>();
  hornSource->SetClip(engine::Resources::LoadAudioClip(audio::sounds::Horn));
  auto* horn = inputObject->AddComponent<vehicle::Horn>();
  horn->source = hornSource;
  auto* switcher = inputObject->AddComponent<vehicle::CameraSwitcher>();
  switcher->cameras = {followCamera};
  auto* input = inputObject->AddComponent<driving::InputSystem>();
  input->autoSwitch = true;

  // Comes after the input system and the horn are in place, and before the components below that
  // need its buttons, labels and panels.
  Interface ui = BuildInterface(world, *input, *horn);
  auto* scheme = inputObject->AddComponent<ControlSchemeSwitch>();
  scheme->input = input;
  scheme->wheelControls = ui.wheelControls;
  scheme->buttonControls = ui.buttonControls;
  scheme->icon = ui.schemeIcon;
  auto& uiSystem = engine::UiSystem::Ensure(world);
  scheme->wheelIcon = uiSystem.sprite(engine::SpriteShape::SteeringWheel);
  scheme->buttonIcon = uiSystem.sprite(engine::SpriteShape::TurnButtons);
  // Called once the references and both sprites are set. Apply skips references that are empty, so
  // an earlier call would leave the controls or the icon out of step with the saved scheme.
  scheme->Apply(state::SaveData::Instance.currentControlType);
  // The operation is found by name, so this string must match the one defined in
  // ControlSchemeSwitch's constructor.
  ui.schemeButton->BindOperation(scheme, "Switch");
  engine::Ref<vehicle::CameraSwitcher> switcherRef = switcher;
  ui.cameraButton->onClick.AddListener([switcherRef] { if (switcherRef) switcherRef->NextCamera(); });
  driving::BindViewKeys(*ui.cameraButton, *input);

  auto* hud = inputObject->AddComponent<TestDriveHud>();
  hud->speed = ui.speed;
  hud->parkedBanner = ui.parked;
  hud->bay = bay;
  // The banner and the speed panel step aside by the same rule, so both get the same camera and
  // marker. The marker is looked up by name under the bay, where BuildLot has already created it.
  for (levelplay::ParkedLabel* label : {ui.parked->GetComponent<levelplay::ParkedLabel>(), ui.speedPlace})
    if (label) {
      label->camera = follow;
      label->marker = bay->transform().Find("BayMarker");
    }
  ui.pointer->marker = bay->transform().Find("BayMarker");
  engine::Ref<ParkingBay> bayRef = bay;
  // The arrow asks the same question as the bay marker and the banner, so the three agree on when
  // the car is parked.
  ui.pointer->parked = [bayRef] { return bayRef && bayRef->carInside(); };
  ui.pointer->car = car;
}

}  // namespace scenes
