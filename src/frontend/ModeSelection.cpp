// Mode and level selection: the mode is saved and its level panel revealed; a level is saved
// and its mode's gameplay scene started behind the loading panel and an interstitial.
#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"
#include "monetisation/AdsManager.h"
#include "platform/fade/Fader.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace frontend {

using monetisation::AdsManager;
using state::SaveData;
using state::SaveLoadManager;

namespace {

engine::GameObject* LoadingPanelOfMenu() {
  MainMenuManager* menu = MainMenuManager::Instance.get();
  return menu ? menu->LoadingPanel.get() : nullptr;
}

}  // namespace

ModeSelectionManager::ModeSelectionManager() {
  DefineOperation("Back", [this] { Back(); });
}

void ModeSelectionManager::SelectMode(int i) {
  // A second tap while a level panel is being revealed would push it twice.
  if (opening_) return;
  engine::Ref<engine::GameObject> panel;
  int mode = 0;
  switch (i) {
    case 2: panel = CarrerModeLevels, mode = 2; break;
    case 1: panel = ArcadeModeLevels, mode = 1; break;
    case 0: panel = starterModeLevels, mode = 0; break;
    default: return;
  }
  StartCoroutine(activePanel(panel));
  if (genericMenuList) genericMenuList->Push(panel.get(), "LEVEL SELECTION", "MODE SELECTION");
  SaveData::Instance.CurrentMode = mode;
  SaveLoadManager::SaveGame();
}

engine::Routine ModeSelectionManager::activePanel(engine::Ref<engine::GameObject> panel) {
  opening_ = true;
  if (engine::GameObject* loading = LoadingPanelOfMenu()) loading->SetActive(true);
  if (AdsManager::Instance) AdsManager::Instance->ShowBottomRightLargeBanner();
  co_await engine::WaitForSeconds{3.0f};
  if (AdsManager::Instance) AdsManager::Instance->HideLargeBannerPlux();
  if (engine::GameObject* loading = LoadingPanelOfMenu()) loading->SetActive(false);
  if (panel) panel->SetActive(true);
  opening_ = false;
}

void ModeSelectionManager::Back() {
  MainMenuManager* menu = MainMenuManager::Instance.get();
  if (opening_ || !menu) return;
  StartCoroutine(activePanel(menu->MainMenuPanel));
}

void LevelSelectionCloseManager::Start() {
  SaveLoadManager::LoadGame();
  CheckUnlockLevel();
}

void LevelSelectionCloseManager::CheckUnlockLevel() {
  const SaveData& s = SaveData::Instance;
  // Up to and including the counter, but never past the buttons there are.
  auto open = [](std::vector<engine::Ref<engine::GameObject>>& buttons, int counter) {
    for (int i = 0; i <= counter && i < static_cast<int>(buttons.size()); ++i) {
      engine::GameObject* b = buttons[static_cast<size_t>(i)].get();
      if (b && b->transform().childCount() > 1) b->transform().GetChild(1)->gameObject()->SetActive(false);
    }
  };
  open(ArcadeModeLevels, s.ArcadeModeLevelUnlocked);
  open(StarterModeLevels, s.StarterModeLevelUnlocked);
  open(CarrerModeLevels, s.CarrerModeLevelUnlocked);
  if (!StreetMode) return;
  const bool streetOpen = s.ArcadeModeLevelUnlocked > 4 || s.StarterModeLevelUnlocked > 4;
  StreetMode->interactable = streetOpen;
  engine::Transform& t = StreetMode->transform();
  if (t.childCount() > 1) t.GetChild(1)->gameObject()->SetActive(!streetOpen);
}

void LevelSelectionCloseManager::SelectLevel(int i) {
  // One level per menu: a second tap while the first waits would load it twice.
  if (leaving_) return;
  SaveData::Instance.CurrentLevel = i;
  SaveLoadManager::SaveGame();
  const int mode = SaveData::Instance.CurrentMode;
  if (mode < 0 || mode > 2) return;
  StartCoroutine(activePanel(levelplay::ModeScene(mode)));
}

void LevelSelectionCloseManager::StartTutorial() {
  if (leaving_) return;
  StartCoroutine(activePanel(levelplay::kTutorialScene));
}

engine::Routine LevelSelectionCloseManager::activePanel(std::string sceneName) {
  leaving_ = true;
  if (engine::GameObject* loading = LoadingPanelOfMenu()) loading->SetActive(true);
  if (AdsManager::Instance) {
    AdsManager::Instance->ShowBottomRightLargeBanner();
    AdsManager::Instance->ShowInterstitialAd();
  }
  co_await engine::WaitForSeconds{4.0f};
  if (AdsManager::Instance) AdsManager::Instance->HideLargeBannerPlux();
  fade::Fader::Main().FadeIn(0.25f).LoadScene(sceneName).FadeOut(0.25f);
}

}  // namespace frontend
