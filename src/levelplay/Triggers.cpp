// Components on the level's volumes and obstacles: the parking spot, hit counting, barriers,
// frozen animations, see-through roofs, camera zoom zones and the plain markers.
#include "audio/SoundManager.h"
#include "levelplay/LevelPlay.h"
#include "platform/vehicle/Vehicle.h"
#include "state/SaveData.h"

namespace levelplay {

using audio::SoundType;

engine::Ref<ParkingTriggerCheck> ParkingTriggerCheck::instance;

namespace {

// Takes null, so callers can pass a collider's object on without a test.
bool IsCar(const engine::GameObject* g) { return g && g->CompareTag("Player"); }

vehicle::CarCamera* FollowCamera() {
  GameHandler* handler = GameHandler::Instance.get();
  if (!handler || !handler->MainCamera) return nullptr;
  return handler->MainCamera->GetComponent<vehicle::CarCamera>();
}

}  // namespace

// LevelPassedTrigger --------------------------------------------------------------------------

LevelPassedTrigger::LevelPassedTrigger() { DefineOperation("LoadNewLevel", [this] { LoadNewLevel(); }); }

// Driving into the trigger also stops the car; touching a solid collider passes the level but
// leaves its motion alone.
void LevelPassedTrigger::OnTriggerEnter(engine::Collider& other) {
  if (IsCar(other.gameObject())) Passed(true);
}

void LevelPassedTrigger::OnCollisionEnter(const engine::Collision& collision) {
  if (IsCar(collision.gameObject)) Passed(false);
}

// Both kinds of contact end here. The canvas goes off, the effect goes on and the stored count
// rises by one; LevelComplete follows a second later.
void LevelPassedTrigger::Passed(bool stopCar) {
  GameHandler* handler = GameHandler::Instance.get();
  if (!handler) return;
  // The spot completes once, and a failed level stays failed.
  if (handler->parked() || handler->failed) return;
  // Marked before the rest, so further contacts stop at the check above and OnHit ignores touches
  // from now on.
  handler->MarkParked();
  if (engine::GameObject* canvas = handler->Canvas.get()) canvas->SetActive(false);
  // The effect is looked up by position, as the second child of this object's parent, so the order
  // of those children matters.
  engine::Transform* parent = transform().parent();
  if (engine::Transform* effect = parent ? parent->GetChild(1) : nullptr)
    effect->gameObject()->SetActive(true);
  else
    engine::Log::Warningf("Parking spot \"{}\" has no parked effect (its parent's child 1)", gameObject()->name());
  // This key is separate from SaveData's CurrentLevel, which is the one LevelManager reads.
  engine::PlayerPrefs::SetInt("currentLevel", engine::PlayerPrefs::GetInt("currentLevel", 0) + 1);
  Invoke("LoadNewLevel", 1.0f);
  if (stopCar)
    if (LevelManager* manager = handler->gameObject()->GetComponent<LevelManager>())
      if (engine::GameObject* car = manager->currentCar.get())
        if (auto* body = car->GetComponent<engine::Rigidbody>()) {
          // Both velocities are cleared; with the linear one alone the car could go on spinning.
          body->SetVelocity({0, 0, 0});
          body->SetAngularVelocity({0, 0, 0});
        }
  audio::PlaySFXIfSoundOn(SoundType::park);
}

void LevelPassedTrigger::LoadNewLevel() {
  // Looked up again, as the handler may have gone during the one-second delay.
  if (GameHandler* handler = GameHandler::Instance.get()) handler->LevelComplete();
}

// OnHit ---------------------------------------------------------------------------------------

void OnHit::OnCollisionEnter(const engine::Collision& collision) {
  // While colided is set, a long scrape or a quick second bump costs nothing more.
  if (colided || !IsCar(collision.gameObject)) return;
  GameHandler* handler = GameHandler::Instance.get();
  // After parking the level is won: a touch on the way in neither counts nor fails it.
  if (handler && handler->parked()) return;
  gameObject()->AddComponent<ChangeColor>();
  colided = true;
  if (handler) {
    // Lowered before the check, so that the check can take this hit into account.
    handler->hitRemaning -= 1;
    handler->CheckLevelFailed();
  }
  StartCoroutine(Guard());
  audio::PlaySFXIfSoundOn(SoundType::hit);
}

// Arms the obstacle again 3 seconds after the counted hit; ignored touches do not extend the wait.
// Touches at 0, 2 and 3.5 seconds cost two hits.
engine::Routine OnHit::Guard() {
  co_await engine::WaitForSeconds{3.0f};
  colided = false;
}

// Effects ---------------------------------------------------------------------------------------

void ActivePoleBarrier::OnTriggerEnter(engine::Collider& other) {
  if (!IsCar(other.gameObject())) return;
  for (auto& b : poleBarriers)
    if (engine::GameObject* barrier = b.get())
      if (auto* animator = barrier->GetComponent<engine::Animator>()) {
        // Enabled first, since a disabled animator would not play the change that the parameter
        // asks for.
        animator->SetEnabled(true);
        animator->SetBool("active", true);
      }
}

void StopOnColision::OnCollisionEnter(const engine::Collision& /*collision*/) {
  // Speed 0 holds the current pose. Any collision does this, not just one with the car.
  if (engine::Animator* a = anim.get()) a->speed = 0.0f;
}

void Transparent::OnTriggerEnter(engine::Collider& other) {
  if (!IsCar(other.gameObject())) return;
  // Channels are written from 0 to 255 and scaled to 0 to 1, so an alpha of 80 becomes about 0.31.
  if (engine::MeshRenderer* r = Container.get())
    if (engine::Material* m = r->material()) m->color = engine::Vector4(250, 250, 250, 80) / 255.0f;
}

void Transparent::OnTriggerExit(engine::Collider& other) {
  if (!IsCar(other.gameObject())) return;
  // Leaving sets a fixed colour with an alpha of about 0.98; the material's earlier colour is not
  // remembered.
  if (engine::MeshRenderer* r = Container.get())
    if (engine::Material* m = r->material()) m->color = engine::Vector4(250, 250, 250, 250) / 255.0f;
}

void ChangeCameraZoom::OnTriggerEnter(engine::Collider& other) {
  if (!IsCar(other.gameObject())) return;
  if (vehicle::CarCamera* cam = FollowCamera()) {
    cam->distance = 5.0f;
    cam->height = 2.0f;
    cam->orbit = false;
  }
}

void ChangeCameraZoom::OnTriggerExit(engine::Collider& other) {
  if (!IsCar(other.gameObject())) return;
  // These are fixed values as well: the camera does not get back what it had before the zone.
  if (vehicle::CarCamera* cam = FollowCamera()) {
    cam->distance = 7.0f;
    cam->height = 5.0f;
    cam->orbit = true;
  }
}

void ParkingTriggerCheck::Start() {
  // The first one to start holds the reference; later ones leave it alone.
  if (!instance) instance = this;
}

void ParkingTriggerCheck::OnTriggerEnter(engine::Collider& /*other*/) { CarParked = true; }

}  // namespace levelplay
