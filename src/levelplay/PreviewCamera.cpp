// The preview flight: glide towards the parking spot, fly into the car camera, hand over.
#include "levelplay/LevelPlay.h"

namespace levelplay {

PreviewCamera::PreviewCamera() {
  // ChangeToKovCamera schedules this operation by name, so the two strings must match.
  DefineOperation("OnKOVCameraCamera", [this] { OnKOVCameraCamera(); });
}

void PreviewCamera::Start() {
  // Keeps the spot to look at, since target itself later changes to the car's camera rig.
  lookTarget = target;
  StartCoroutine(StartRoutine());
}

// Four seconds of gliding, then the fly-in; with its 2-second Invoke the hand-over comes about six
// seconds after Start.
engine::Routine PreviewCamera::StartRoutine() {
  co_await engine::WaitForSeconds{2.0f};
  co_await engine::WaitForSeconds{2.0f};
  ChangeToKovCamera();
}

void PreviewCamera::FixedUpdate() {
  engine::Transform* goal = target.get();
  if (!goal) return;
  engine::Transform& t = transform();
  if (!changelook) {
    // Each fixed step covers a share of the distance left: at 0.05, 10 units become 9.5, then
    // 9.025.
    t.SetPosition(engine::Lerp(t.position(), goal->position() + offset, engine::Mathf::Clamp01(smoothSpeed)));
    if (engine::Transform* look = lookTarget.get()) {
      engine::Vector3 dir = look->position() - t.position();
      // A direction of almost no length gives no usable rotation, so the old one stays.
      if (glm::length(dir) > 1e-5f)
        t.SetRotation(engine::Slerp(t.rotation(), engine::LookRotation(dir, engine::Vec3::up),
                                    engine::Mathf::Clamp01(rotateSmoothSpeed)));
    }
    return;
  }
  t.SetPosition(engine::Lerp(t.position(), goal->position(), engine::Mathf::Clamp01(smoothSpeed)));
  t.SetRotation(engine::Slerp(t.rotation(), goal->rotation(), engine::Mathf::Clamp01(rotateSmoothSpeed)));
  // Narrows by 10 degrees a second: from 60 it reaches 45 in about 1.5 seconds.
  if (auto* cam = gameObject()->GetComponent<engine::Camera>(); cam && cam->fieldOfView > 45.0f)
    cam->fieldOfView -= 10.0f * engine::Time::fixedDeltaTime();
}

void PreviewCamera::ChangeToKovCamera() {
  smoothSpeed = 0.05f;
  rotateSmoothSpeed = 0.05f;
  changelook = true;
  if (engine::GameObject* rig = CarCamera.get()) target = &rig->transform();
  Invoke("OnKOVCameraCamera", 2.0f);
}

void PreviewCamera::OnKOVCameraCamera() {
  auto* own = gameObject()->GetComponent<engine::Camera>();
  if (own) own->depth = 0.0f;
  if (engine::GameObject* rig = CarCamera.get()) {
    // The car's camera sits two levels down, on the first child of the rig's first child. If a
    // step is missing, only its depth and far plane are left alone.
    engine::Transform* pivot = rig->transform().GetChild(0);
    engine::Transform* holder = pivot ? pivot->GetChild(0) : nullptr;
    if (auto* carCam = holder ? holder->gameObject()->GetComponent<engine::Camera>() : nullptr) {
      carCam->depth = 2.0f;
      carCam->farClipPlane = 150.0f;
    }
  }
  if (own) own->SetEnabled(false);
  if (engine::GameObject* canvas = KOVCanvas.get()) canvas->SetActive(true);
}

}  // namespace levelplay
