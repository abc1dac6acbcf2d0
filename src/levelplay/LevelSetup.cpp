// Level set-up: LevelManager spawns the saved level and car; LevelLoader shows one of a list.
#include <fmt/format.h>

#include "levelplay/LevelPlay.h"
#include "monetisation/AnalyticsEvents.h"
#include "platform/analytics/Analytics.h"
#include "platform/vehicle/Vehicle.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace levelplay {

using state::SaveData;

// Levels count from 0, so mode 1 runs from level 0 to 19. A mode not listed has no levels, just as
// ModeScene gives it an empty name.
int LevelCount(int mode) {
  switch (mode) {
    case 0: return 20;
    case 1: return 20;
    case 2: return 10;
    default: return 0;
  }
}

const char* ModeScene(int mode) {
  switch (mode) {
    case 0: return "StarterMode";
    case 1: return "ArcadeMode";
    case 2: return "CarrerMode";
    default: return "";
  }
}

// Turns the level index, counted from 0, into the template number, counted from 1: level 3 loads
// template 4. In mode 1, saved levels from 15 on go back to earlier templates, so 15 gives 10 and
// 19 gives 14. The test reads the saved level but the sum reads currentLevel; Awake makes them
// equal unless debug is set.
int TemplateNumber(int mode, int savedLevel, int currentLevel) {
  if (mode == 1 && savedLevel > 14) return currentLevel - 5;
  return currentLevel + 1;
}

namespace {

/// The level's own hit allowance replaces the scene's, and the counter shows it from the start.
void ApplyHitAllowance(const LevelManager& manager, const LevelData* data) {
  GameHandler* handler = manager.gameObject()->GetComponent<GameHandler>();
  if (!handler) return;
  // A negative allowance means the level sets none and the handler keeps its own; 0 is a real
  // value and replaces it.
  if (data && data->hitAllowance >= 0) handler->hitRemaning = data->hitAllowance;
  if (engine::Text* text = handler->Hit.get()) text->text = fmt::format("{}", handler->hitRemaning);
}

// Null if the handler, its camera object or the component is missing, so callers test the result
// first.
vehicle::CarCamera* FollowCamera() {
  GameHandler* handler = GameHandler::Instance.get();
  if (!handler || !handler->MainCamera) return nullptr;
  return handler->MainCamera->GetComponent<vehicle::CarCamera>();
}

}  // namespace

// Null when no template loads or nothing is built; Awake then sets the level up without a car.
engine::GameObject* LevelManager::SpawnCar() {
  const int car = SaveData::Instance.CurrentCar;
  // CurrentCar comes from the save, so the sum is done in 64 bits: adding 1 to the largest int
  // would overflow.
  std::string path = fmt::format("{}{}", CarsPath, static_cast<int64_t>(car) + 1);
  auto resource = engine::Resources::Load(path);
  int built = car;
  // Car 0 has already tried template 1, so a second try would ask for the same path.
  if (!resource && car != 0) {
    // An edited save may name any car: drive the first one rather than nothing.
    engine::Log::Warningf("No car template at \"{}\" for car {}; using car 1", path, car);
    resource = engine::Resources::Load(fmt::format("{}1", CarsPath));
    built = 0;
  }
  if (!resource) return nullptr;
  engine::GameObject* spawned = engine::Instantiate(*resource);
  // The id follows the car really built, 0 after the fallback, and not the number in the save.
  if (spawned)
    if (auto* look = spawned->GetComponent<CarCustomization>()) look->id = built;
  return spawned;
}

// The save is loaded first because everything below reads SaveData.
void LevelManager::Awake() {
  state::SaveLoadManager::LoadGame();
  if (!debug) currentLevel = SaveData::Instance.CurrentLevel;
  analytics::Analytics::NewDesignEvent(
      monetisation::AnalyticsEvents::ModeLevelStarted(SaveData::Instance.CurrentMode, SaveData::Instance.CurrentLevel));
  const int mode = SaveData::Instance.CurrentMode;
  const int n = TemplateNumber(mode, SaveData::Instance.CurrentLevel, currentLevel);

  const std::string levelPath = fmt::format("{}{}", StarterModeLevelPath, n);
  auto level = engine::Resources::Load(levelPath);
  if (!level) {
    // Nothing to play: leave for the menu instead of showing an empty lot.
    engine::Log::Warningf("No level template at \"{}\"; back to the main menu", levelPath);
    engine::SceneManager::LoadScene("MainMenu");
    return;
  }

  // On null the menu is already loading, so both callers return at once.
  auto spawnLevel = [&](engine::Transform* parent) -> engine::GameObject* {
    engine::GameObject* g = engine::Instantiate(*level, parent);
    if (!g) {
      engine::Log::Warningf("The level template \"{}\" did not build; back to the main menu", levelPath);
      engine::SceneManager::LoadScene("MainMenu");
    }
    return g;
  };
  auto publishCar = [&](engine::GameObject* car) {
    currentCar = car;
    if (driving::Getter* g = getter.get()) g->CurrentCar = car;
  };

  // This mode publishes the car before it builds the level; the others do the reverse.
  if (mode == 2) {
    engine::GameObject* car = SpawnCar();
    publishCar(car);
    engine::GameObject* lv = spawnLevel(nullptr);
    if (!lv) return;
    LevelObject = lv;
    if (LevelsPath) {
      // The level is parented and zeroed before the start point is read, because that point's
      // world position moves with its parent.
      lv->transform().SetParent(&LevelsPath->transform(), false);
      lv->transform().SetLocalPosition({0, 0, 0});
      lv->transform().SetLocalRotation(engine::IdentityRotation());
    }
    LevelData* data = lv->GetComponent<LevelData>();
    if (car && data && data->startPoint)
      car->transform().SetPositionAndRotation(data->startPoint->transform().position(), data->startPoint->transform().rotation());
    if (vehicle::CarCamera* cam = FollowCamera(); cam && car) cam->target = &car->transform();
    ApplyHitAllowance(*this, data);
    lv->SetActive(true);
    return;
  }

  engine::GameObject* lv = spawnLevel(nullptr);
  if (!lv) return;
  LevelObject = lv;
  engine::GameObject* car = SpawnCar();
  publishCar(car);
  if (vehicle::CarCamera* cam = FollowCamera(); cam && car) cam->target = &car->transform();
  LevelData* data = lv->GetComponent<LevelData>();
  if (data && data->startPoint) {
    const engine::Transform& start = data->startPoint->transform();
    if (PreviewCamera* preview = startCam.get()) {
      preview->transform().SetPositionAndRotation(start.position() + engine::Vec3::up * 2.0f, start.rotation());
      // PreviewCamera::Start copies target into lookTarget, so the target must be set by then.
      if (data->endPoint) preview->target = &data->endPoint->transform();
    }
    if (car) car->transform().SetPositionAndRotation(start.position(), start.rotation());
  }
  ApplyHitAllowance(*this, data);
  // Switched on last, so a level stored inactive wakes with the car, camera and hit count in
  // place.
  lv->SetActive(true);
}

void LevelLoader::Start() {
  // Everything goes off first, so at most one level is on afterwards, whatever the scene had
  // active.
  for (auto& level : Levels)
    if (level) level->SetActive(false);
  // From here on, size() - 1 cannot wrap round below zero.
  if (Levels.empty()) return;
  // An id past the end takes the last level: with 5 levels, 12 gives index 4.
  int id = engine::PlayerPrefs::GetInt("LevelID", 0);
  // A stored negative id would index before the list: take the first level.
  size_t index = id < 0 ? 0 : std::min(static_cast<size_t>(id), Levels.size() - 1);
  if (Levels[index]) Levels[index]->SetActive(true);
}

}  // namespace levelplay
