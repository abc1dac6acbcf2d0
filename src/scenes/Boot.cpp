#include "scenes/Boot.h"

#include "audio/GameSounds.h"
#include "audio/SoundManager.h"
#include "monetisation/AdsManager.h"
#include "monetisation/LoadingPanel.h"
#include "platform/engine/Engine.h"
#include "scenes/Scenes.h"

namespace scenes {
namespace {

/// Opens the first real scene once the boot scene's services have woken.
class BootLoader : public engine::Component {
 public:
  std::string next;
  void Start() override { engine::SceneManager::LoadScene(next); }
};

}  // namespace

void CreateAdService(engine::World& world) {
  if (monetisation::AdsManager::Instance) return;
  engine::World::BuildScope scope(world);
  auto* ads = world.CreateGameObject("AdsManager")->AddComponent<monetisation::AdsManager>();
  ads->ConfigureFromSettings(world.settings());
  ads->loadingPanel = monetisation::CreateLoadingPanel(world);
}

void BuildBoot(engine::World& world, const std::string& next) {
  CreateAdService(world);
  if (!audio::SoundManager::Instance) audio::CreateGameSoundManager(world);
  // Booting into the boot scene again would never end.
  world.CreateGameObject("Boot")->AddComponent<BootLoader>()->next = next == kBootScene ? DefaultScene() : next;
}

}  // namespace scenes
