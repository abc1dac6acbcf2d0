// The camera rigs that look at a car from all sides: the orbit camera (CameraMove), the
// drag-to-spin rig (InputController, AnimalCameraController, WheelRotator), MenuCamera and the
// rims close-up. Velocities, decay and the drag spin are per frame, as the rigs have always
// behaved, so their speed follows the frame rate.
#include <cmath>
#include <optional>

#include "garage/Garage.h"
#include "platform/engine/ui/Ui.h"

namespace garage {

namespace {

float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }  // sign(0) is +1

/// a moved towards b by fraction t, t clamped to 0..1.
float Towards(float a, float b, float t) { return engine::Mathf::Lerp(a, b, t); }

}  // namespace

// CameraMove -----------------------------------------------------------------------------------

void CameraMove::Awake() { camera = gameObject()->GetComponent<engine::Camera>(); }

void CameraMove::Start() {
  if (camera) cameraFieldOfView = camera->fieldOfView;
  xRotationAxis = rotationSpeed != 0.0f ? startRotation / rotationSpeed : 0.0f;
}

float CameraMove::ClampAngleBetweenMinAndMax(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return engine::Mathf::Clamp(angle, min, max);
}

void CameraMove::Update() {
  const float dt = engine::Time::deltaTime();
  // Pinch: only with exactly two fingers, both of them off the interface.
  if (engine::Input::touchCount() == 2) {
    const engine::Touch a = engine::Input::GetTouch(0), b = engine::Input::GetTouch(1);
    if (engine::EventSystem::PointerFreeForGame(world(), a.fingerId) &&
        engine::EventSystem::PointerFreeForGame(world(), b.fingerId)) {
      const float before = glm::length((a.position - a.deltaPosition) - (b.position - b.deltaPosition));
      const float now = glm::length(a.position - b.position);
      // The camera takes last frame's value: a pinch shows a frame late.
      if (camera) camera->fieldOfView = cameraFieldOfView;
      cameraFieldOfView = engine::Mathf::Clamp(cameraFieldOfView + (before - now) * zoomSensitivity, cameraZoomRangeFOV.x,
                                               cameraZoomRangeFOV.y);
    }
  }

  const float s = engine::Input::GetAxis("Mouse ScrollWheel");
  const float smoothing = dt * zoomSoothness;
  if (s > 0.0f) {
    if (zoomMode == ZoomMode::ZAxisDistance) {
      zAxisDistance = engine::Mathf::SmoothDamp(zAxisDistance, cameraZoomRangeZAxis.x, zoomVelocityZAxis, smoothing, dt);
      if (zAxisDistance <= cameraZoomRangeZAxis.x) zAxisDistance = cameraZoomRangeZAxis.x;
    } else if (zoomMode == ZoomMode::CameraFieldOfView) {
      cameraFieldOfView = engine::Mathf::SmoothDamp(cameraFieldOfView, cameraZoomRangeFOV.x, zoomVelocity, smoothing, dt);
      if (cameraFieldOfView <= cameraZoomRangeFOV.x) cameraFieldOfView = cameraZoomRangeFOV.x;
    }
  } else if (s < 0.0f) {
    if (zoomMode == ZoomMode::ZAxisDistance) {
      zAxisDistance = engine::Mathf::SmoothDamp(zAxisDistance, cameraZoomRangeZAxis.y, zoomVelocityZAxis, smoothing, dt);
      if (zAxisDistance >= cameraZoomRangeZAxis.y) zAxisDistance = cameraZoomRangeZAxis.y;
    } else if (zoomMode == ZoomMode::CameraFieldOfView) {
      cameraFieldOfView = engine::Mathf::SmoothDamp(cameraFieldOfView, cameraZoomRangeFOV.y, zoomVelocity, smoothing, dt);
      if (cameraFieldOfView >= cameraZoomRangeFOV.y) cameraFieldOfView = cameraZoomRangeFOV.y;
    }
  }
  if (s != 0.0f && camera) camera->fieldOfView = cameraFieldOfView;
}

void CameraMove::LateUpdate() {
  const float dt = engine::Time::deltaTime();
  if (autoRotate) xVelocity += rotationSensitivity * dt;
  engine::GameObject* pivot = target.get();
  if (!pivot) return;

  // A drag turns the view only when it began off the interface: tapping PLAY must not swing it.
  // The frame a finger lands, the pointer jumps to it: that jump is no drag.
  if (engine::Input::GetMouseButton(0) && !engine::Input::GetMouseButtonDown(0) &&
      engine::EventSystem::PrimaryPointerFreeForGame(world())) {
    xVelocity += engine::Input::GetAxis("Mouse X") * rotationSensitivity;
    yVelocity -= engine::Input::GetAxis("Mouse Y") * rotationSensitivity;
  }

  xRotationAxis += xVelocity;
  yRotationAxis += yVelocity;
  yRotationAxis = ClampAngleBetweenMinAndMax(yRotationAxis, rotationLimit.x, rotationLimit.y);

  // Euler(pitch, yaw, 0) applies roll, then pitch, then yaw.
  const engine::Quaternion rotation = engine::Euler(yRotationAxis, xRotationAxis * rotationSpeed, 0.0f);
  transform().SetPositionAndRotation(pivot->transform().position() + rotation * engine::Vector3(0, 0, -zAxisDistance),
                                     rotation);

  xVelocity = Towards(xVelocity, 0.0f, dt * rotationSmoothing);
  yVelocity = Towards(yVelocity, 0.0f, dt * rotationSmoothing);
}

// The drag rig ---------------------------------------------------------------------------------

engine::Vector2 InputController::Dir{0, 0};
engine::RaycastHit InputController::rayCastHit;

void InputController::OnEnable() {
  // The engine has no frame-rate target to raise: a window's frames follow --fps and vsync.
  Dir = {0, 0};
  H_Res = static_cast<float>(engine::Screen::width());
}

void InputController::Update() {
  if (!Enable_Input) return;
  if (E_inputType == InputTypes::Touch) Handle_MobileInput();
  else Handle_EditorInput();
  Dir.x = engine::Mathf::Clamp(Dir.x, -1.0f, 1.0f);
  Dir.y = engine::Mathf::Clamp(Dir.y, -1.0f, 1.0f);
  m_Dir = Dir;
}

void InputController::Handle_MobileInput() {
  if (engine::Input::touchCount() == 0) {
    onUi_ = false;
    On_PointerUp();
    return;
  }
  m_Touch = engine::Input::GetTouch(0);
  switch (m_Touch.phase) {
    case engine::TouchPhase::Began: On_PointerDown({m_Touch.position.x, m_Touch.position.y, 0}); break;
    case engine::TouchPhase::Moved: On_PointerDragging({m_Touch.position.x, m_Touch.position.y, 0}); break;
    default: On_PointerUp(); break;  // a resting finger counts as up: the constant spin resumes
  }
}

void InputController::Handle_EditorInput() {
  if (engine::Input::GetMouseButtonDown(0)) {
    const engine::Vector2 p = engine::Input::mousePosition();
    On_PointerDown({p.x, p.y, 0});
  } else if (engine::Input::GetMouseButton(0)) {
    const engine::Vector2 p = engine::Input::mousePosition();
    On_PointerDragging({p.x, p.y, 0});
  } else {
    onUi_ = false;
    On_PointerUp();
  }
}

void InputController::On_PointerDown(engine::Vector3 /*start_pos*/) {
  const engine::Vector2 p = engine::Input::mousePosition();
  Ini_Pos = {p.x, p.y, 0};
  onUi_ = !engine::EventSystem::PrimaryPointerFreeForGame(world());
  RayCast_Handler(Ini_Pos);
}

void InputController::On_PointerDragging(engine::Vector3 C_pos) {
  // A drag that began on a button belongs to the button.
  if (onUi_) {
    On_PointerUp();
    return;
  }
  const float dt = engine::Time::deltaTime();
  DeltaPos = {C_pos.x - Ini_Pos.x, C_pos.y - Ini_Pos.y};
  // A screen of no width (a window being made) gives no drag rather than a NaN.
  Delta_X = H_Res > 0.0f ? std::fabs(DeltaPos.x) / H_Res : 0.0f;
  Delta_Y = H_Res > 0.0f ? std::fabs(DeltaPos.y) / H_Res : 0.0f;
  Ini_Pos.x = Towards(Ini_Pos.x, C_pos.x, dt * Scenctivity);
  Ini_Pos.y = Towards(Ini_Pos.y, C_pos.y, dt * Scenctivity);
  Ini_Pos.z = 0;
  if (glm::length(DeltaPos) > Min_Input_Treshhold) {
    Dir = {Delta_X * Sign(DeltaPos.x), Delta_Y * Sign(DeltaPos.y)};
  } else {
    Dir.x = Towards(Dir.x, 0.0f, dt * DeScenctivity);
    Dir.y = Towards(Dir.y, 0.0f, dt * DeScenctivity);
  }
  if (WheelRotator* w = wheelRotator.get()) w->SetEnabled(false);
  if (AnimalCameraController* c = cam.get()) c->SetEnabled(true);
}

void InputController::On_PointerUp() {
  const float dt = engine::Time::deltaTime();
  Dir.x = Towards(Dir.x, 0.0f, dt * DeScenctivity);
  Dir.y = Towards(Dir.y, 0.0f, dt * DeScenctivity);
  LeaveRaycastHitObj();
  if (WheelRotator* w = wheelRotator.get()) w->SetEnabled(true);
  if (AnimalCameraController* c = cam.get()) c->SetEnabled(false);
}

void InputController::LeaveRaycastHitObj() { raycatHit_Obj = {}; }

void InputController::RayCast_Handler(engine::Vector3 ScreenInteract_Pos) {
  engine::Camera* camera = mainCamera.get();
  if (!camera) {
    raycatHit_Obj = {};
    return;
  }
  const engine::Ray ray = camera->ScreenPointToRay({ScreenInteract_Pos.x, ScreenInteract_Pos.y});
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(world(), ray.origin, ray.direction, hit, Ray_length, LayerMask_Interactable) && hit.collider) {
    rayCastHit = hit;
    raycatHit_Obj = hit.collider->gameObject();
  } else {
    raycatHit_Obj = {};
  }
}

void AnimalCameraController::LateUpdate() {
  engine::GameObject* pivot = target.get();
  if (!pivot) return;
  transform().RotateAround(pivot->transform().position(), engine::Vec3::down, rotateSpeed * InputController::Dir.x);
}

void WheelRotator::Update() {
  engine::GameObject* pivot = Target.get();
  if (!pivot) return;
  transform().RotateAround(pivot->transform().position(), engine::Vec3::up, speed * engine::Time::deltaTime());
}

// ShowroomFraming ------------------------------------------------------------------------------

std::optional<engine::Vector2> ShowroomFraming::Wanted() const {
  const engine::Rect safe = engine::Screen::safeArea();
  const float width = static_cast<float>(engine::Screen::width()), screenHeight = static_cast<float>(engine::Screen::height());
  float right = safe.x + safe.width, y = height;
  for (const Shot& shot : shots) {
    if (!shot.whileShown || !shot.whileShown->activeInHierarchy()) continue;
    if (const engine::RectTransform* edge = shot.edge.get()) {
      if (edge->rect().width <= 0.0f) return std::nullopt;  // not laid out yet
      const engine::Rect r = edge->screenRect();
      const float pixelsPerUnit = r.width / edge->rect().width;
      right = r.x + r.width - shot.fromRight * pixelsPerUnit;
    }
    y = shot.height;
    break;
  }
  if (width <= 0.0f || screenHeight <= 0.0f) return engine::Vector2{0.5f, y};
  return engine::Vector2{(safe.x + right) * 0.5f / width, y};
}

void ShowroomFraming::LateUpdate() {
  const CameraMove* rig = orbit.get();
  const engine::Camera* camera = gameObject()->GetComponent<engine::Camera>();
  if (!rig || !rig->target || !camera) return;
  const std::optional<engine::Vector2> wanted = Wanted();
  if (!wanted && !placed_) return;
  // The first framing is at once; after that a change of screen glides.
  const float t = placed_ ? 1.0f - std::exp(-ease * engine::Time::unscaledDeltaTime()) : 1.0f;
  if (wanted) at_ += (*wanted - at_) * t;
  placed_ = true;

  // Where the orbit put the camera (recomputed, so the slide never piles up), then the slide:
  // at the orbit distance the picture spans 2 d tan(fov / 2) metres high.
  engine::Transform& self = transform();
  const float d = rig->zAxisDistance;
  const engine::Vector3 pivot = rig->target->transform().position();
  const float halfHeight = d * std::tan(engine::Mathf::Deg2Rad * camera->fieldOfView * 0.5f);
  const float halfWidth = halfHeight * camera->aspect();
  const engine::Vector3 base = pivot - self.forward() * d;
  self.SetPosition(base - self.right() * ((2.0f * at_.x - 1.0f) * halfWidth) - self.up() * ((2.0f * at_.y - 1.0f) * halfHeight));
}

// MenuCamera -----------------------------------------------------------------------------------

void MenuCamera::Start() {
  if (engine::SceneManager::GetActiveSceneName().find("Garage") != std::string::npos) gameObject()->SetActive(false);
}

}  // namespace garage
