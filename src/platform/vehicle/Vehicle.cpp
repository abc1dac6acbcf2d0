// The vehicle-physics package on the physics' raycast vehicle (see docs/physics.md for the tuning
// and the standstill hold).
#include "platform/vehicle/Vehicle.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/physics/Physics.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/ui/Ui.h"

namespace vehicle {

using engine::Mathf::Clamp;

namespace {
constexpr float kKmh = 3.6f;
}  // namespace

std::optional<std::string> CarSettings::Validate() const {
  struct Check {
    const char* name;
    float value;
    float min, max;
  };
  const Check checks[] = {
      {"mass", mass, 50.0f, 50000.0f},
      {"engineForce", engineForce, 0.0f, 1e6f},
      {"brakeForce", brakeForce, 0.0f, 1e6f},
      {"rollingResistance", rollingResistance, 0.0f, 1e5f},
      {"topSpeed", topSpeed, 1.0f, 400.0f},
      {"reverseTopSpeed", reverseTopSpeed, 1.0f, 400.0f},
      {"maxSteerAngle", maxSteerAngle, 1.0f, 60.0f},
      {"steerSpeed", steerSpeed, 1.0f, 2000.0f},
      {"suspensionRestLength", suspensionRestLength, 0.01f, 2.0f},
      {"suspensionTravel", suspensionTravel, 0.01f, 2.0f},
      {"suspensionStiffness", suspensionStiffness, 1.0f, 1000.0f},
      {"suspensionDamping", suspensionDamping, 0.0f, 100.0f},
      {"suspensionCompression", suspensionCompression, 0.0f, 100.0f},
      {"wheelRadius", wheelRadius, 0.05f, 2.0f},
      {"tyreGrip", tyreGrip, 0.05f, 20.0f},
      {"rollInfluence", rollInfluence, 0.0f, 1.0f},
      {"standstillSpeed", standstillSpeed, 0.0f, 10.0f},
      {"throttleRise", throttleRise, 0.0f, 10.0f},
      {"throttleRollingRise", throttleRollingRise, 0.0f, 30.0f},
      {"reverseForce", reverseForce, 0.0f, 1.0f},
      {"throttleStart", throttleStart, 0.0f, 1.0f},
      {"throttleFall", throttleFall, 0.0f, 10.0f},
  };
  for (const Check& c : checks)
    if (!std::isfinite(c.value) || c.value < c.min || c.value > c.max)
      return fmt::format("{} is {}, expected {} to {}", c.name, c.value, c.min, c.max);
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(centerOfMass[i]) || std::fabs(centerOfMass[i]) > 10.0f)
      return fmt::format("centerOfMass is out of range (each axis within ±10 m)");
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// CarController

struct CarController::Sim {
  engine::Ref<engine::Rigidbody> rigidbody;
  std::unique_ptr<engine::RaycastVehicle> vehicle;
};

CarController::CarController() = default;
CarController::~CarController() { DropSim(); }

void CarController::Move(float motor, float steer, bool handBrake) {
  // NaN from a broken input source must not reach the simulation.
  motor_ = std::isfinite(motor) ? Clamp(motor, -1.0f, 1.0f) : 0.0f;
  steer_ = std::isfinite(steer) ? Clamp(steer, -1.0f, 1.0f) : 0.0f;
  handBrake_ = handBrake;
}

engine::Rigidbody* CarController::rigidbody() const {
  if (sim_ && sim_->rigidbody) return sim_->rigidbody.get();
  return gameObject()->GetComponent<engine::Rigidbody>();
}

float CarController::speed() const {
  engine::Rigidbody* rb = rigidbody();
  return rb ? glm::length(rb->velocity()) * kKmh : 0.0f;
}

float CarController::forwardSpeed() const {
  engine::Rigidbody* rb = rigidbody();
  return rb ? glm::dot(rb->velocity(), forward()) * kKmh : 0.0f;
}

engine::Vector3 CarController::forward() const { return transform().forward(); }

int CarController::wheelsOnGround() const {
  if (!sim_ || !sim_->vehicle) return 0;
  int n = 0;
  for (int i = 0; i < sim_->vehicle->wheelCount(); ++i) n += sim_->vehicle->WheelOnGround(i) ? 1 : 0;
  return n;
}

void CarController::Awake() {
  if (auto problem = settings.Validate()) {
    engine::Log::Warningf("Car '{}': {}; using the default tuning", gameObject()->name(), *problem);
    settings = CarSettings{};
  }
}

void CarController::OnDisable() {
  DropSim();
  held_ = false;
  throttle_ = 0.0f;
}

void CarController::DropSim() { sim_.reset(); }

// Builds the raycast vehicle on the Rigidbody the first time it is needed, and again when the
// body was rebuilt under it.
bool CarController::EnsureSim() {
  if (sim_ && sim_->vehicle && sim_->vehicle->attached()) return true;
  DropSim();
  engine::Rigidbody* rb = gameObject()->GetComponent<engine::Rigidbody>();
  if (!rb || !rb->isActiveAndEnabled()) return false;
  rb->SetMass(settings.mass);
  rb->SetCenterOfMass(settings.centerOfMass);
  if (wheels.empty()) {
    engine::Log::Warningf("Car '{}' has no wheels", gameObject()->name());
    return false;
  }
  engine::RaycastVehicleTuning tuning;
  tuning.suspensionStiffness = settings.suspensionStiffness;
  tuning.suspensionCompression = settings.suspensionCompression;
  tuning.suspensionDamping = settings.suspensionDamping;
  tuning.suspensionTravel = settings.suspensionTravel;
  tuning.tyreGrip = settings.tyreGrip;
  tuning.maxSuspensionForce = settings.mass * 9.81f * 4.0f;
  // The body's origin is its centre of mass; wheel mounts are given in the car's frame.
  std::vector<engine::RaycastWheel> mounts;
  for (const Wheel& w : wheels)
    mounts.push_back({w.position - settings.centerOfMass, settings.suspensionRestLength, settings.wheelRadius, w.steered,
                      settings.rollInfluence});
  auto vehicle = engine::RaycastVehicle::Create(*rb, tuning, mounts);
  if (!vehicle) return false;
  sim_ = std::make_unique<Sim>();
  sim_->rigidbody = rb;
  sim_->vehicle = std::move(vehicle);
  return true;
}

void CarController::FixedUpdate() {
  if (!EnsureSim()) return;
  engine::RaycastVehicle& v = *sim_->vehicle;
  const float dt = engine::Time::fixedDeltaTime();
  const int n = v.wheelCount();
  const engine::Vector3 velocity = v.linearVelocity();

  // Steering follows the input at a limited rate, as a driver turns the wheel.
  float targetAngle = steer_ * settings.maxSteerAngle;
  steerAngle_ = engine::Mathf::MoveTowards(steerAngle_, targetAngle, settings.steerSpeed * dt);

  const float along = glm::dot(velocity, forward()) * kKmh;
  int powered = 0;
  for (const Wheel& w : wheels) powered += w.powered ? 1 : 0;

  float drive = 0.0f;  // N in total
  float brake = 0.0f;  // N in total
  const bool againstTravel = (motor_ > 0.0f && along < -1.0f) || (motor_ < 0.0f && along > 1.0f);
  if (handBrake_) {
    brake = settings.brakeForce;
  } else if (againstTravel) {
    brake = settings.brakeForce * std::fabs(motor_);
  } else if (motor_ != 0.0f) {
    // Full force up to near the top speed, fading to nothing just below it.
    float limit = motor_ > 0.0f ? settings.topSpeed : settings.reverseTopSpeed;
    float fade = Clamp((0.99f * limit - std::fabs(along)) / (0.08f * limit), 0.0f, 1.0f);
    drive = motor_ > 0.0f ? settings.engineForce * fade : -settings.engineForce * settings.reverseForce * fade;
  } else {
    brake = settings.rollingResistance;
  }

  // The drive builds up while the pedal stays down, from a gentle start at the touch to full
  // force, and dies away quickly once it is let go: a tap creeps, a held pedal pulls hard.
  // Pulling away it builds quickly; pressed again while rolling it builds slowly, so a player
  // pressing and lifting keeps walking pace instead of surging past it (a car pulling away is
  // already near full drive by the time it reaches walking pace).
  const float wanted = drive != 0.0f ? std::fabs(motor_) : 0.0f;
  const float sign = drive > 0.0f ? 1.0f : drive < 0.0f ? -1.0f : throttleSign_;
  if (sign != throttleSign_) throttle_ = 0.0f;
  throttleSign_ = sign;
  if (wanted > throttle_) {
    const float start = std::min(wanted, settings.throttleStart);
    const float rolling = Clamp((std::fabs(along) - 2.0f) / 3.0f, 0.0f, 1.0f);
    const float riseTime = settings.throttleRise + (settings.throttleRollingRise - settings.throttleRise) * rolling;
    const float rise = riseTime > 0.0f ? dt * (1.0f - settings.throttleStart) / riseTime : 1.0f;
    throttle_ = std::min(wanted, std::max(throttle_ + rise, start));
  } else {
    const float fall = settings.throttleFall > 0.0f ? dt / settings.throttleFall : 1.0f;
    throttle_ = std::max(wanted, throttle_ - fall);
  }
  drive *= throttle_;

  // Standstill hold: a raycast vehicle creeps and shivers at rest because the brake only
  // cancels the slope's pull after each step has moved the body. A slow, grounded car with no
  // throttle is put to sleep instead; a knock from another body wakes it (Bullet's islands),
  // and throttle releases it.
  bool slow = std::fabs(along) < settings.standstillSpeed && glm::length(velocity) * kKmh < settings.standstillSpeed &&
              glm::length(v.angularVelocity()) < 0.2f;
  bool wantHold = (motor_ == 0.0f || handBrake_) && slow && wheelsOnGround() == n;
  holdBlocked_ = std::max(0.0f, holdBlocked_ - dt);
  if (held_ && !v.Holding()) {
    held_ = false;  // something woke it: let it move for a moment
    holdBlocked_ = 0.5f;
    v.KeepAwake(false);
  }
  if (wantHold && holdBlocked_ <= 0.0f) {
    held_ = true;
    v.Hold();
  } else if (held_) {
    held_ = false;
    v.KeepAwake(true);
  } else {
    // A driven car must never doze off in Bullet's own sleep: throttle could not wake it.
    v.KeepAwake(false);
  }

  // The brake is the largest rolling impulse per wheel and step.
  const float brakeImpulse = brake / static_cast<float>(n) * dt;
  for (int i = 0; i < n; ++i) {
    const Wheel& w = wheels[static_cast<size_t>(i)];
    v.SetWheel(i, w.steered ? steerAngle_ * engine::Mathf::Deg2Rad : 0.0f,
               w.powered && powered > 0 ? drive / static_cast<float>(powered) : 0.0f, held_ ? 0.0f : brakeImpulse);
  }
}

void CarController::LateUpdate() { PlaceWheelMeshes(); }

void CarController::PlaceWheelMeshes() {
  if (!sim_ || !sim_->vehicle) return;
  engine::RaycastVehicle& v = *sim_->vehicle;
  const engine::Quaternion carRot = transform().rotation();
  for (int i = 0; i < v.wheelCount() && static_cast<size_t>(i) < wheels.size(); ++i) {
    engine::Transform* mesh = wheels[static_cast<size_t>(i)].mesh.get();
    if (!mesh) continue;
    const engine::RaycastWheelPose pose = v.WheelPose(i);
    engine::Quaternion r = carRot * engine::AngleAxis(pose.steering * engine::Mathf::Rad2Deg, engine::Vec3::up) *
                           engine::AngleAxis(pose.spin * engine::Mathf::Rad2Deg, engine::Vec3::right);
    mesh->SetPositionAndRotation(pose.centre, r);
  }
}

// ---------------------------------------------------------------------------------------------
// Horn and camera switcher

void Horn::HornOn() {
  engine::AudioSource* s = source.get();
  if (!s || s->isPlaying()) return;
  s->SetLoop(true);
  s->Play();
}

void Horn::HornOff() {
  if (engine::AudioSource* s = source.get(); s && s->isPlaying()) s->Stop();
}

void CameraSwitcher::NextCamera() {
  if (cameras.empty()) return;
  const int shown = ((current % static_cast<int>(cameras.size())) + static_cast<int>(cameras.size())) % static_cast<int>(cameras.size());
  if (engine::GameObject* g = cameras[static_cast<size_t>(shown)].get())
    for (engine::Transform* t = &g->transform(); t; t = t->parent())
      if (auto* rig = t->gameObject()->GetComponent<CarCamera>()) {
        if (rig->NextView()) return;
        break;
      }
  int n = static_cast<int>(cameras.size());
  current = ((current % n) + n + 1) % n;
  for (int i = 0; i < n; ++i)
    if (engine::GameObject* g = cameras[static_cast<size_t>(i)].get(); g && i != current) g->SetActive(false);
  if (engine::GameObject* g = cameras[static_cast<size_t>(current)].get()) g->SetActive(true);
}

// ---------------------------------------------------------------------------------------------
// Registry of the player's car

namespace {
class Registry final : public engine::System {
 public:
  std::vector<engine::Ref<CarController>> order;  // by last enable, newest at the back

  static Registry& Of(engine::World& world) {
    if (Registry* r = world.GetSystem<Registry>()) return *r;
    return *world.AddSystem(std::make_unique<Registry>());
  }
};
}  // namespace

void CarController::OnEnable() {
  Registry& r = Registry::Of(world());
  std::erase_if(r.order, [this](const engine::Ref<CarController>& c) { return !c || c.get() == this; });
  r.order.emplace_back(this);
}

CarController* VehicleRegistry::ActivePlayerVehicle(engine::World& world) {
  Registry* r = world.GetSystem<Registry>();
  if (!r) return nullptr;
  for (auto it = r->order.rbegin(); it != r->order.rend(); ++it)
    if (CarController* c = it->get(); c && c->isActiveAndEnabled() && c->playerControlled) return c;
  return nullptr;
}

CarController* VehicleRegistry::ActivePlayerVehicle() { return ActivePlayerVehicle(engine::World::Current()); }

// ---------------------------------------------------------------------------------------------
// Car-following camera

bool CarCamera::NextView() {
  view_ = view_ == View::Chase ? View::Top : View::Chase;
  return view_ != View::Chase;
}

float CarCamera::TopHeight() const {
  // The car's length over the share of the screen it should fill gives the ground the screen
  // spans from top to bottom; the field of view turns that into a height.
  float length = 4.2f;
  if (engine::Transform* car = target.get())
    if (auto* box = car->gameObject()->GetComponent<engine::BoxCollider>()) length = box->size.z;
  float fov = 55.0f;
  if (transform().childCount() > 0 && transform().GetChild(0)->childCount() > 0)
    if (auto* cam = transform().GetChild(0)->GetChild(0)->gameObject()->GetComponent<engine::Camera>()) fov = cam->fieldOfView;
  const float span = length / (Clamp(topCarShare, 0.02f, 1.0f) * Clamp(topZoom, topZoomMin, topZoomMax));
  return span * 0.5f / std::tan(fov * 0.5f * engine::Mathf::Deg2Rad);
}

void CarCamera::Zoom() {
  engine::InputState& in = world().input();
  float factor = std::exp(in.mouseScrollDelta().y * 0.15f);
  // A pinch: two fingers on the game (not on a pedal or the wheel) moving apart zoom in.
  const engine::Touch* fingers[2] = {nullptr, nullptr};
  int n = 0;
  for (const engine::Touch& t : in.touches())
    if (n < 2 && t.phase != engine::TouchPhase::Began && engine::EventSystem::PointerFreeForGame(world(), t.fingerId))
      fingers[n++] = &t;
  if (n == 2) {
    const float now = glm::length(fingers[0]->position - fingers[1]->position);
    const float before = glm::length((fingers[0]->position - fingers[0]->deltaPosition) -
                                     (fingers[1]->position - fingers[1]->deltaPosition));
    if (now > 1.0f && before > 1.0f) factor *= now / before;
  }
  topZoom = Clamp(topZoom * factor, topZoomMin, topZoomMax);
}

void CarCamera::LateUpdate() {
  engine::Transform* car = target.get();
  if (!car) return;
  const float dt = engine::Time::deltaTime();
  const engine::Vector3 carForward = car->forward();
  const float carYaw = std::atan2(carForward.x, carForward.z) * engine::Mathf::Rad2Deg;
  if (following_ != car) {
    // A new car: start where the settings say, without a swoop from the old place.
    following_ = car;
    distance_ = distance;
    height_ = height;
    followYaw_ = carYaw;
    orbitYaw_ = orbitPitch_ = swing_ = 0.0f;
    reversing_ = false;
    topBlend_ = view_ == View::Top ? 1.0f : 0.0f;
  }
  const float blend = blendTime > 0.0f ? 1.0f - std::exp(-dt * 3.0f / blendTime) : 1.0f;
  distance_ += (distance - distance_) * blend;
  height_ += (height - height_) * blend;
  followYaw_ = engine::Mathf::LerpAngle(followYaw_, carYaw, 1.0f - std::exp(-dt * followRate));
  topBlend_ += ((view_ == View::Top ? 1.0f : 0.0f) - topBlend_) * blend;

  // Reversing: rolling backwards, or reverse drive asked for at a standstill. The gap between
  // `reverseFrom` backwards and forwards keeps a stop from flicking the view.
  if (auto* controller = car->gameObject()->GetComponent<CarController>()) {
    const float v = controller->forwardSpeed();
    if (v < -reverseFrom || (std::fabs(v) < reverseFrom && controller->motorInput() < -0.1f)) reversing_ = true;
    else if (v > reverseFrom || controller->motorInput() > 0.1f) reversing_ = false;
  }
  swing_ += ((reversing_ ? reverseSwing : 0.0f) - swing_) * (1.0f - std::exp(-dt * followRate * 0.6f));

  engine::InputState& in = world().input();
  // A drag the UI or an ad took (one that began on a button, or closed an ad) is not the
  // camera's. The frame a pointer comes down its delta is the leap from where the last one
  // was, not a drag.
  if (view_ == View::Top) {
    Zoom();
  } else if (orbit && in.GetMouseButton(0) && !in.GetMouseButtonDown(0) && dt > 0.0f &&
             engine::EventSystem::PrimaryPointerFreeForGame(world())) {
    engine::Vector2 d = in.mouseDelta();
    orbitYaw_ += d.x * orbitSpeed;
    orbitPitch_ = Clamp(orbitPitch_ - d.y * orbitSpeed, -25.0f, 50.0f);
  } else if (!orbit) {
    orbitYaw_ += engine::Mathf::DeltaAngle(orbitYaw_, 0.0f) * blend;
    orbitPitch_ += (0.0f - orbitPitch_) * blend;
  }

  const engine::Vector3 look = car->position() + engine::Vec3::up * lookHeight;
  const engine::Quaternion around = engine::Euler(orbitPitch_, followYaw_ + swing_ + orbitYaw_, 0.0f);
  const engine::Vector3 chasePos = car->position() + around * engine::Vector3(0.0f, height_, -distance_);
  engine::Vector3 toLook = look - chasePos;
  const engine::Quaternion chaseRot = glm::length(toLook) > 1e-4f ? engine::LookRotation(toLook) : transform().rotation();
  if (topBlend_ < 1e-3f) {
    transform().SetPositionAndRotation(chasePos, chaseRot);
    return;
  }
  // The top view: straight down on the car, its front up the screen.
  const engine::Vector3 topPos = car->position() + engine::Vec3::up * TopHeight();
  const engine::Quaternion yaw = engine::Euler(0.0f, followYaw_, 0.0f);
  const engine::Quaternion topRot = engine::LookRotation(engine::Vec3::down, yaw * engine::Vec3::forward);
  transform().SetPositionAndRotation(engine::Lerp(chasePos, topPos, topBlend_), engine::Slerp(chaseRot, topRot, topBlend_));
}

// ---------------------------------------------------------------------------------------------
// Builders

engine::GameObject* CreateCar(engine::World& world, const CarLayout& layout) {
  engine::World::BuildScope scope(world);
  engine::GameObject* car = world.CreateGameObject(layout.name);
  car->SetTag(layout.tag);
  car->transform().SetPositionAndRotation(layout.position, engine::Euler(0.0f, layout.yaw, 0.0f));
  auto* box = car->AddComponent<engine::BoxCollider>();
  box->size = layout.bodySize;
  box->center = engine::Vector3(0.0f, layout.bodyLift, 0.0f);
  auto* rb = car->AddComponent<engine::Rigidbody>();
  rb->SetMass(layout.settings.mass);
  auto* controller = car->AddComponent<CarController>();
  controller->settings = layout.settings;
  const float x = layout.track * 0.5f, z = layout.wheelBase * 0.5f, y = layout.wheelMountHeight;
  const struct {
    const char* name;
    engine::Vector3 at;
    bool front;
  } corners[] = {{"WheelFL", {-x, y, z}, true}, {"WheelFR", {x, y, z}, true},
                 {"WheelRL", {-x, y, -z}, false}, {"WheelRR", {x, y, -z}, false}};
  for (const auto& c : corners) {
    engine::GameObject* mesh = world.CreateGameObject(c.name, &car->transform());
    mesh->transform().SetLocalPosition(c.at);
    controller->wheels.push_back({c.at, c.front, c.front, &mesh->transform()});
  }
  return car;
}

engine::GameObject* CreateCarCameraRig(engine::World& world, const std::string& name) {
  engine::World::BuildScope scope(world);
  engine::GameObject* rig = world.CreateGameObject(name);
  engine::GameObject* pivot = world.CreateGameObject("Pivot", &rig->transform());
  world.CreateGameObject("Camera", &pivot->transform());
  rig->AddComponent<CarCamera>();
  return rig;
}

}  // namespace vehicle
