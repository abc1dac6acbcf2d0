#pragma once
// A headless gameplay scene for level-play tests: the controller (GameHandler and LevelManager),
// the Getter, the car camera rig and the preview camera, the sound manager, and plain objects
// standing in for the panels so tests can see what is shown. The mode scenes and "MainMenu"
// are registered with this builder so Next, Restart and MainMenu really change scenes.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "audio/GameSounds.h"
#include "audio/SoundManager.h"
#include "levelplay/LevelPlay.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/vehicle/Vehicle.h"
#include "scenes/cars/CarTemplate.h"
#include "scenes/levels/LevelTemplate.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace leveltest {

using levelplay::GameHandler;
using levelplay::LevelManager;
using state::SaveData;

/// The panels and texts of the scene, by what the player would call them.
struct Scene {
  GameHandler* handler = nullptr;
  LevelManager* manager = nullptr;
  levelplay::PreviewCamera* preview = nullptr;
  engine::GameObject* rig = nullptr;
  engine::GameObject* canvas = nullptr;
  engine::GameObject* kov = nullptr;
  engine::GameObject* gameplay = nullptr;
  engine::GameObject* pause = nullptr;
  engine::GameObject* failedPanel = nullptr;
  engine::GameObject* completePanel = nullptr;
  engine::Text* hits = nullptr;
  engine::Text* total = nullptr;
};

inline Scene* gScene = nullptr;

inline engine::GameObject* Panel(engine::World& w, const char* name, engine::Transform* parent, bool active) {
  engine::GameObject* g = w.CreateGameObject(name, parent);
  g->SetActive(active);
  return g;
}

/// Builds the gameplay scene as a mode scene's data would: `hits` is the scene's own allowance.
inline void BuildGameplay(engine::World& w, Scene& s, int hits = 3) {
  engine::World::BuildScope scope(w);
  if (!audio::SoundManager::Instance) audio::CreateGameSoundManager(w);
  s = Scene{};
  s.rig = vehicle::CreateCarCameraRig(w, "CarCamera");
  s.rig->transform().GetChild(0)->GetChild(0)->gameObject()->AddComponent<engine::Camera>();
  engine::GameObject* previewObj = w.CreateGameObject("PreviewCamera");
  auto* cam = previewObj->AddComponent<engine::Camera>();
  cam->depth = 1.0f;
  cam->fieldOfView = 60.0f;
  s.preview = previewObj->AddComponent<levelplay::PreviewCamera>();
  s.preview->CarCamera = s.rig;

  s.canvas = Panel(w, "Canvas", nullptr, true);
  s.kov = Panel(w, "KOVCanvas", &s.canvas->transform(), false);
  s.gameplay = Panel(w, "Gameplaypanel", &s.canvas->transform(), false);
  s.pause = Panel(w, "PausePanel", &s.canvas->transform(), false);
  s.failedPanel = Panel(w, "LevelFailedPanel", &s.canvas->transform(), false);
  s.completePanel = Panel(w, "LevelCompletePanel", nullptr, false);
  s.hits = Panel(w, "Hits", &s.canvas->transform(), true)->AddComponent<engine::Text>();
  s.total = Panel(w, "Total", &s.completePanel->transform(), true)->AddComponent<engine::Text>();
  s.preview->KOVCanvas = s.kov;

  auto* getter = w.CreateGameObject("Getter")->AddComponent<driving::Getter>();
  engine::GameObject* controller = w.CreateGameObject("Controller");
  s.handler = controller->AddComponent<GameHandler>();
  s.handler->hitRemaning = hits;
  s.handler->Canvas = s.canvas;
  s.handler->Gameplaypanel = s.gameplay;
  s.handler->PausePanel = s.pause;
  s.handler->LevelFailedPanel = s.failedPanel;
  s.handler->LevelCompletePanel = s.completePanel;
  s.handler->MainCamera = s.rig;
  s.handler->Hit = s.hits;
  s.handler->TotalTxt = s.total;
  s.handler->redMat = engine::Material::Create("Red", {1, 0, 0, 1});
  s.manager = controller->AddComponent<LevelManager>();
  const int mode = SaveData::Instance.CurrentMode;
  s.manager->StarterModeLevelPath = mode == 1 ? "Levels/Arcade/Level" : mode == 2 ? "Levels/Career/Level" : "Levels/Starter/Level";
  s.manager->CarsPath = "Cars/Car";
  s.manager->getter = getter;
  s.manager->startCam = s.preview;
  if (mode == 2) s.manager->LevelsPath = w.CreateGameObject("LevelsPath");
}

class LevelTest : public ::testing::Test {
 protected:
  LevelTest() {
    SaveData::Instance = SaveData();
    scenes::cars::RegisterCarKind();
    scenes::levels::RegisterLevelKind();
    for (const char* name : {"StarterMode", "ArcadeMode", "CarrerMode"})
      world.RegisterScene({name, -1, [this](engine::World& w) { BuildGameplay(w, scene, hits); }, {}});
    world.RegisterScene({"MainMenu", -1, [](engine::World&) {}, {}});
  }

  /// Saves mode, level and car as the menus would, then opens the mode's scene.
  void Open(int mode, int level, int car = 0) {
    SaveData::Instance.CurrentMode = mode;
    SaveData::Instance.CurrentLevel = level;
    SaveData::Instance.CurrentCar = car;
    state::SaveLoadManager::SaveGame();
    world.LoadSceneNow(levelplay::ModeScene(mode));
  }

  engine::GameObject* car() const { return scene.manager ? scene.manager->currentCar.get() : nullptr; }
  /// The car's own collider, as the triggers see it.
  engine::Collider& carCollider() { return *car()->GetComponent<engine::BoxCollider>(); }
  engine::Collision HitBy(engine::GameObject* g) {
    engine::Collision c;
    c.gameObject = g;
    c.collider = g ? g->GetComponent<engine::Collider>() : nullptr;
    return c;
  }
  levelplay::LevelData* data() const { return scene.manager->LevelObject->GetComponent<levelplay::LevelData>(); }
  int Played(std::string_view clipPart) {
    int n = 0;
    for (const auto& r : hw.audio().records())
      if (r.clip.find(clipPart) != std::string::npos) ++n;
    return n;
  }
  /// The save file as it is on disk.
  nlohmann::json OnDisk() const {
    std::ifstream in(hw.dataDir() / "SaveFile.json");
    return nlohmann::json::parse(in);
  }

  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  analytics::RecordingAnalytics& events = analytics::Analytics::Record();
  Scene scene;
  int hits = 3;
};

}  // namespace leveltest
