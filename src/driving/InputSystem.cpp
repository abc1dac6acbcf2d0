#include <algorithm>

#include "audio/SoundManager.h"
#include "driving/Driving.h"

namespace driving {

using engine::Mathf::Clamp;

InputSystem::InputSystem() {
  // The on-screen controls bind these by name.
  DefineOperation("Throttle", [this] { Throttle(); });
  DefineOperation("ThrottleRelease", [this] { ThrottleRelease(); });
  DefineOperation("SteerRelease", [this] { SteerRelease(); });
  DefineOperation("BrakeOn", [this] { Brake(true); });
  DefineOperation("BrakeOff", [this] { Brake(false); });
  DefineOperation("ToggleReversing", [this] { ToggleReversing(); });
  DefineOperation("TurnLeftPointerDown", [this] { TurnLeftPointerDown(); });
  DefineOperation("TurnRightPointerDown", [this] { TurnRightPointerDown(); });
  DefineOperation("TurnLeftPointerUp", [this] { TurnLeftPointerUp(); });
  DefineOperation("TurnRightPointerUp", [this] { TurnRightPointerUp(); });
}

void InputSystem::Throttle() { motorInput = reversing ? -1.0f : 1.0f; }

void InputSystem::ThrottleRelease() {
  if (controllType == InputType::Mobile) motorInput = 0.0f;
}

void InputSystem::Steer(bool state) { steerInput = state ? 1.0f : -1.0f; }

void InputSystem::SteerRelease() {}

void InputSystem::Brake(bool state) {
  handBrake = state;
  if (vehicle::CarController* c = controller.get()) SetLights(c->brakeLights, state);
}

void InputSystem::ToggleReversing() {
  reversing = !reversing;
  ShowReverse(reversing);
  // Before the start-up has found the car there is no gear to change: no lights, no sound.
  vehicle::CarController* c = controller.get();
  if (!c) return;
  SetLights(c->reverseLights, reversing);
  audio::PlaySFXIfSoundOn(audio::SoundType::gear);
}

void InputSystem::TurnLeftPointerDown() {
  left = true;
  right = false;
}

void InputSystem::TurnRightPointerDown() {
  right = true;
  left = false;
}

void InputSystem::TurnLeftPointerUp() { left = false; }
void InputSystem::TurnRightPointerUp() { right = false; }

void InputSystem::SetLights(const std::vector<engine::Ref<engine::GameObject>>& lights, bool on) {
  for (const auto& light : lights)
    if (engine::GameObject* g = light.get()) g->SetActive(on);
}

void InputSystem::ShowReverse(bool on) {
  if (engine::GameObject* off = reverseOffSprite.get()) off->SetActive(!on);
  if (engine::GameObject* onSprite = reverseOnSprite.get()) onSprite->SetActive(on);
}

void InputSystem::Start() { StartCoroutine(StartUp()); }

engine::Routine InputSystem::StartUp() {
  if (autoSwitch) controllType = InputType::Mobile;
  hornComponent = gameObject()->GetComponent<vehicle::Horn>();
  camManager = gameObject()->GetComponent<vehicle::CameraSwitcher>();
  co_await engine::WaitForEndOfFrame{};
  // The first car controller of the scene is the player's: parked cars carry none.
  controller = world().FindObjectOfType<vehicle::CarController>();
}

void InputSystem::Update() {
  vehicle::CarController* car = controller.get();
  if (!car) return;
  const float dt = engine::Time::deltaTime();
  engine::InputState& in = world().input();
  // Keyboard, arrow keys and a controller's stick steer in both on-screen schemes too.
  const float axis = in.GetAxis("Horizontal");

  if (sWheelControl && !btnControl) {
    float wheel = steeringWheel ? steeringWheel->GetClampedValue() : 0.0f;
    steerInput = Clamp(wheel + axis, -1.0f, 1.0f);
    car->Move(motorInput, steerInput, handBrake);
  }

  if (controllType == InputType::Keyboard) {
    const float vertical = in.GetAxis("Vertical");
    motorInput = vertical > 0.0f ? (reversing ? -1.0f : 1.0f) : 0.0f;
    handBrake = in.GetKey(engine::KeyCode::Space) || vertical < 0.0f;
    if (in.GetKeyDown(engine::KeyCode::R)) {
      reversing = !reversing;
      if (reverseImage) ShowReverse(reversing);
    }
    if (in.GetKey(engine::KeyCode::H))
      if (vehicle::Horn* h = hornComponent.get()) h->HornOn();
    if (in.GetKeyUp(engine::KeyCode::H) || in.GetKeyUp(engine::KeyCode::Space))
      if (vehicle::Horn* h = hornComponent.get()) h->HornOff();
    if (in.GetKeyDown(engine::KeyCode::C))
      if (vehicle::CameraSwitcher* s = camManager.get()) s->NextCamera();
  }

  const float pushFrom = reverseHeld;
  reverseHeld = reversing && motorInput == -1.0f ? reverseHeld + dt : 0.0f;
  if (reversing && motorInput == -1.0f) {
    Getter* getter = Getter::instance.get();
    engine::GameObject* current = getter ? getter->CurrentCar.get() : nullptr;
    engine::Rigidbody* rb = current ? current->GetComponent<engine::Rigidbody>() : nullptr;
    if (rb) {
      // The push stops at the car's own reverse limit (the driven car's when the spawned one
      // has no controller of its own).
      const vehicle::CarController* own = current->GetComponent<vehicle::CarController>();
      const float limit = (own ? own : car)->settings.reverseTopSpeed / 3.6f;
      const engine::Vector3 back = -current->transform().forward();
      const float room = limit - glm::dot(rb->velocity(), back);
      // The push builds up over kReversePushRise from the press, so reverse starts as gently as
      // forward does: this frame gets the push integrated over its own stretch of the build-up,
      // which keeps the drive the same at any frame rate.
      auto pushed = [](float held) {
        return held < kReversePushRise ? 0.5f * held * held / kReversePushRise : held - 0.5f * kReversePushRise;
      };
      const float change = std::min(kReversePush * (pushed(reverseHeld) - pushed(pushFrom)), room);
      if (change > 0.0f) rb->AddForce(back * change, engine::ForceMode::VelocityChange);
    }
  }

  if (right && steerInput < 1.0f) steerInput += kTurnRate * dt;
  if (left && steerInput > -1.0f) steerInput -= kTurnRate * dt;
  if (!right && !left) steerInput = axis;

  if (btnControl && !sWheelControl) car->Move(motorInput, steerInput, handBrake);

  if (engine::AudioSource* engineSound = car->engineSound.get()) {
    float pitch = engineSound->pitch();
    if (motorInput == 1.0f || motorInput == -1.0f) {
      if (pitch < kTopPitch) pitch = std::min(pitch + 4.0f * dt, kTopPitch);
    } else if (pitch > kIdlePitch) {
      pitch = std::max(pitch - 4.0f * dt, kIdlePitch);
    }
    // A source whose pitch was set outside the range elsewhere is brought back into it.
    engineSound->SetPitch(Clamp(pitch, kIdlePitch, kTopPitch));
  }
}

}  // namespace driving
