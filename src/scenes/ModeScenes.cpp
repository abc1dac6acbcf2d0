// The three mode scenes: lighting, the sound manager, the car camera rig, the preview camera, the
// vehicle input and the controller object with GameHandler and LevelManager.
#include "scenes/ModeScenes.h"

#include "audio/GameSounds.h"
#include "audio/SoundManager.h"
#include "driving/Driving.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/render/Render.h"
#include "platform/vehicle/Vehicle.h"

namespace scenes {

namespace {

/// What the modes' scene data differs in.
struct ModeData {
  const char* levelPath;
  int hits;  ///< the scene's own allowance, for templates without one
};

ModeData DataOf(int mode) {
  switch (mode) {
    case 1: return {"Levels/Arcade/Level", 3};
    case 2: return {"Levels/Career/Level", 3};
    default: return {"Levels/Starter/Level", 4};
  }
}

engine::GameObject* Placeholder(engine::World& world, const char* name, engine::Transform* parent, bool active) {
  engine::GameObject* g = world.CreateGameObject(name, parent);
  g->SetActive(active);
  return g;
}

}  // namespace

void BuildModeScene(engine::World& world, int mode) {
  const ModeData data = DataOf(mode);
  engine::GameObject* env = world.CreateGameObject("Environment");
  env->AddComponent<engine::RenderSettings>();
  engine::GameObject* sun = world.CreateGameObject("Sun");
  sun->transform().SetEulerAngles({50, 30, 0});
  sun->AddComponent<engine::Light>()->intensity = 1.05f;
  if (!audio::SoundManager::Instance) audio::CreateGameSoundManager(world);

  // The car camera rig; its camera sits two levels down and takes over from the preview.
  engine::GameObject* rig = vehicle::CreateCarCameraRig(world, "CarCamera");
  engine::GameObject* followCamera = rig->transform().GetChild(0)->GetChild(0)->gameObject();
  followCamera->SetTag("MainCamera");
  auto* carCam = followCamera->AddComponent<engine::Camera>();
  carCam->fieldOfView = 55;
  carCam->farClipPlane = 500;

  engine::GameObject* previewObject = world.CreateGameObject("PreviewCamera");
  auto* previewCam = previewObject->AddComponent<engine::Camera>();
  previewCam->depth = 1;
  previewCam->fieldOfView = 60;
  auto* preview = previewObject->AddComponent<levelplay::PreviewCamera>();
  preview->CarCamera = rig;
  preview->offset = {0, 7, -9};

  // Interface placeholders: the panels' objects exist so the flow shows and hides them.
  engine::GameObject* canvas = Placeholder(world, "Canvas", nullptr, true);
  engine::GameObject* kov = Placeholder(world, "KOVCanvas", &canvas->transform(), false);
  preview->KOVCanvas = kov;

  engine::GameObject* inputObject = world.CreateGameObject("InputSystem");
  auto* hornSource = inputObject->AddComponent<engine::AudioSource>();
  hornSource->SetClip(engine::Resources::LoadAudioClip(audio::sounds::Horn));
  inputObject->AddComponent<vehicle::Horn>()->source = hornSource;
  inputObject->AddComponent<vehicle::CameraSwitcher>()->cameras = {followCamera};
  auto* input = inputObject->AddComponent<driving::InputSystem>();

  auto* getter = world.CreateGameObject("Getter")->AddComponent<driving::Getter>();

  engine::GameObject* controller = world.CreateGameObject("GameController");
  auto* handler = controller->AddComponent<levelplay::GameHandler>();
  handler->hitRemaning = data.hits;
  handler->MainCamera = rig;
  handler->Canvas = canvas;
  handler->Gameplaypanel = Placeholder(world, "Gameplaypanel", &kov->transform(), false);
  handler->PausePanel = Placeholder(world, "PausePanel", &canvas->transform(), false);
  handler->LevelFailedPanel = Placeholder(world, "LevelFailedPanel", &canvas->transform(), false);
  handler->SkipLevelPanel = Placeholder(world, "SkipLevelPanel", &canvas->transform(), false);
  // Outside Canvas, which parking hides.
  handler->LevelCompletePanel = Placeholder(world, "LevelCompletePanel", nullptr, false);
  handler->ParkingSprite = Placeholder(world, "ParkingSprite", nullptr, false);
  handler->redMat = engine::Material::Create("Hit Flash", {0.95f, 0.1f, 0.08f, 1});
  handler->redMat->emission = {0.5f, 0.05f, 0.04f};
  handler->inputSytem = input;

  auto* manager = controller->AddComponent<levelplay::LevelManager>();
  manager->StarterModeLevelPath = data.levelPath;
  manager->CarsPath = "Cars/Car";
  manager->getter = getter;
  manager->startCam = preview;
  if (mode == 2) {
    // Career levels sit under their own parent at its origin; the preview keeps its scene pose.
    engine::GameObject* levels = world.CreateGameObject("LevelsPath");
    manager->LevelsPath = levels;
    engine::GameObject* target = world.CreateGameObject("PreviewTarget");
    target->transform().SetPosition({0, 0, 12});
    previewObject->transform().SetPosition({0, 14, -30});
    previewObject->transform().LookAt({0, 0, 0});
    preview->target = &target->transform();
  }
}

void RegisterModeScenes(engine::World& world) {
  for (int mode = 0; mode < 3; ++mode)
    world.RegisterScene({levelplay::ModeScene(mode), -1, [mode](engine::World& w) { BuildModeScene(w, mode); }, {}});
}

}  // namespace scenes
