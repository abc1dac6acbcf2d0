// The main menu: the panel history, the menu's controller and the first-panel switcher.
#include <algorithm>

#include "audio/SoundManager.h"
#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"
#include "monetisation/AdsManager.h"
#include "platform/analytics/Analytics.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace frontend {

using audio::SoundManager;
using audio::SoundType;
using monetisation::AdsManager;
using state::SaveData;
using state::SaveLoadManager;

namespace {

void Click() {
  if (SoundManager::Instance) SoundManager::Instance->PlaySingleSFX(SoundType::ButtonPressed);
}

// An index past the last child is ignored, so an object with fewer children than the switch layout
// is left as it is. A negative index is not caught.
void SetChild(engine::GameObject* g, int index, bool active) {
  if (!g || index >= g->transform().childCount()) return;
  g->transform().GetChild(index)->gameObject()->SetActive(active);
}

/// Shows a switch's state: child 0 while off, child 2 while on.
void ShowSwitch(engine::GameObject* g, bool on) {
  // The indices follow the order in which Switch creates its children: 0 the cross, 1 the icon, 2
  // the check mark. The icon is not touched, so inserting or reordering children there means
  // changing these numbers too.
  SetChild(g, 0, !on);
  SetChild(g, 2, on);
}

}  // namespace

// GenericMenuList ------------------------------------------------------------------------------

engine::Ref<GenericMenuList> GenericMenuList::instance;

// BuildMainMenu binds the back button by this string, so the two spellings must stay the same.
GenericMenuList::GenericMenuList() {
  DefineOperation("Back", [this] { Back(); });
}

// The first list enabled keeps the shared reference; a later one does not replace it while it is
// set.
void GenericMenuList::OnEnable() {
  if (!instance) instance = this;
}

// The back button's visibility is derived from the history every frame, so Push and Back never
// have to switch it themselves.
void GenericMenuList::Update() {
  if (backBtn) backBtn->SetActive(!panels.empty());
}

// Closes the newest panel and puts back the heading stored with it. For example, after
// Push(settings, "SETTINGS", "MAIN MENU") the heading reads SETTINGS, and Back hides the panel and
// restores MAIN MENU. With an empty history only the click sounds.
void GenericMenuList::Back() {
  if (!panels.empty()) {
    engine::Ref<engine::GameObject> last = panels.back();
    if (last) last->SetActive(false);
    // The earliest equal entry goes, as the history has always behaved.
    panels.erase(std::find(panels.begin(), panels.end(), last));
    if (!names.empty()) {
      const std::string heading = names.back();
      if (Panelname) Panelname->text = heading;
      names.erase(std::find(names.begin(), names.end(), heading));
    }
  }
  Click();
}

// Each panel is paired with the heading to show once it closes, not with its own, and the two
// lists must grow together for Back to match them. The panel is not activated here; that is left
// to the caller.
void GenericMenuList::Push(engine::GameObject* panel, const std::string& heading, const std::string& restore) {
  panels.emplace_back(panel);
  if (Panelname) Panelname->text = heading;
  names.push_back(restore);
}

// MainMenuManager ------------------------------------------------------------------------------

engine::Ref<MainMenuManager> MainMenuManager::Instance;

// Buttons reach these methods by name, so renaming a string here also means changing the Bound and
// Switch calls in BuildMainMenu, and the Invoke in Start for "OnBanner".
MainMenuManager::MainMenuManager() {
  DefineOperation("PlayGame", [this] { PlayGame(); });
  DefineOperation("OpenGarage", [this] { OpenGarage(); });
  DefineOperation("OpenSettings", [this] { OpenSettings(); });
  DefineOperation("ChangeSound", [this] { ChangeSound(); });
  DefineOperation("ChangeMusic", [this] { ChangeMusic(); });
  DefineOperation("ChangeVibration", [this] { ChangeVibration(); });
  DefineOperation("AcceptPrivacy", [this] { AcceptPrivacy(); });
  DefineOperation("OpenPrivacyLink", [this] { OpenPrivacyLink(); });
  DefineOperation("RateUs", [this] { RateUs(); });
  DefineOperation("Exit", [this] { Exit(); });
  DefineOperation("WatchRewardedAd", [this] { WatchRewardedAd(); });
  DefineOperation("OnBanner", [this] { OnBanner(); });
  DefineOperation("ButtonPressed", [this] { ButtonPressed(); });
}

void MainMenuManager::Start() {
  if (!Instance) Instance = this;
  // Loading comes before everything that reads SaveData. ChangeControl below also saves, so
  // running it earlier would write out settings that had not been loaded yet.
  SaveLoadManager::LoadGame();
  engine::Time::SetTimeScale(1.0f);  // a level may have left the game paused
  analytics::Analytics::Initialize();
  IntilizePrivacy();
  if (AdsManager::Instance) AdsManager::Instance->ShowTopCenterBannerPlux();
  if (SoundManager::Instance) SoundManager::Instance->PlayMusicLoop(SoundType::MenuMusic);
  if (UserCash) UserCash->text = std::to_string(SaveData::Instance.UserCoins);
  ChangeControl(SaveData::Instance.currentControlType);
  // The Change methods flip a flag instead of taking a value, so a saved 0 is applied by one flip.
  // That depends on the flags starting as on, which is also how Switch draws them: check mark
  // visible, cross hidden.
  if (SaveData::Instance.sound == 0) ChangeSound();
  if (SaveData::Instance.music == 0) ChangeMusic();
  if (SaveData::Instance.vibration == 0) ChangeVibration();
  Invoke("OnBanner", 3.0f);
}

// Only the menu that holds the shared reference clears it, so destroying a second one leaves the
// first reachable.
void MainMenuManager::OnDestroy() {
  if (Instance.get() == this) Instance = {};
}

void MainMenuManager::IntilizePrivacy() {
  if (GDPRPanel) GDPRPanel->SetActive(!SaveData::Instance.PrivacyPolicy);
}

// The heading and the history change at once, while the panel itself appears only when activePanel
// has finished its waits.
void MainMenuManager::Open(engine::GameObject* panel, const char* heading) {
  if (genericMenuList) genericMenuList->offAllPanels();
  StartCoroutine(activePanel(panel));
  if (genericMenuList) genericMenuList->Push(panel, heading, "MAIN MENU");
  ButtonPressed();
}

void MainMenuManager::PlayGame() {
  // A second tap while the panel is being revealed would push it twice.
  if (opening_ || !ModeSelectionPanel) return;
  Open(ModeSelectionPanel.get(), "MODE SELECRION");
}

void MainMenuManager::OpenGarage() {
  if (opening_ || !GardgePanel) return;
  Open(GardgePanel.get(), "GARAGE");
}

// The panel is shown within this call, without the loading panel or the large banner that Open
// goes through.
void MainMenuManager::OpenSettings() {
  if (!SettingsPanel) return;
  if (genericMenuList) genericMenuList->offAllPanels();
  SettingsPanel->SetActive(true);
  if (genericMenuList) genericMenuList->Push(SettingsPanel.get(), "SETTINGS", "MAIN MENU");
  ButtonPressed();
}

// The panel reference is held by value across the waits and tested again afterwards, because the
// object may be gone by then.
engine::Routine MainMenuManager::activePanel(engine::Ref<engine::GameObject> panel) {
  opening_ = true;
  if (LoadingPanel) LoadingPanel->SetActive(true);
  if (AdsManager::Instance) AdsManager::Instance->ShowBottomRightLargeBanner();
  // The two waits add up to three seconds behind the loading panel.
  co_await engine::WaitForSeconds{1.0f};
  co_await engine::WaitForSeconds{2.0f};
  if (AdsManager::Instance) AdsManager::Instance->HideLargeBannerPlux();
  if (LoadingPanel) LoadingPanel->SetActive(false);
  if (panel) panel->SetActive(true);
  // Cleared last, so PlayGame and OpenGarage refuse taps during the whole reveal. An early exit
  // added above must clear it as well, or both would stay blocked.
  opening_ = false;
}

// Zero selects the wheel and any other number the buttons, stored as given. The choice is saved on
// each call, including the one from Start.
void MainMenuManager::ChangeControl(int i) {
  if (i != 0) {
    if (SteeringImg) SteeringImg->sprite = UnSelectedSteer;
    if (BtnControlImg) BtnControlImg->sprite = SelectedBtnControl;
    SaveData::Instance.currentControlType = i;
  } else {
    if (SteeringImg) SteeringImg->sprite = SelectedSteer;
    if (BtnControlImg) BtnControlImg->sprite = UnSelectedBtnControl;
    SaveData::Instance.currentControlType = 0;
  }
  SaveLoadManager::SaveGame();
}

// Flips the flag, then brings the switch, the save (1 or 0) and the effects volume (full or
// silent) into line with it. Start calls this too, so it must stay free of the button click.
void MainMenuManager::ChangeSound() {
  sound_ = !sound_;
  ShowSwitch(SoundBtn.get(), sound_);
  SaveData::Instance.sound = sound_ ? 1 : 0;
  SaveLoadManager::SaveGame();
  if (SoundManager::Instance) SoundManager::Instance->ChangeSfxVideo(sound_ ? 1.0f : 0.0f);
}

void MainMenuManager::ChangeMusic() {
  music_ = !music_;
  ShowSwitch(MusicBtn.get(), music_);
  SaveData::Instance.music = music_ ? 1 : 0;
  SaveLoadManager::SaveGame();
  if (SoundManager::Instance) SoundManager::Instance->ChangeBgVolume(music_ ? 1.0f : 0.0f);
}

void MainMenuManager::ChangeVibration() {
  vibration_ = !vibration_;
  ShowSwitch(VibrationBtn.get(), vibration_);
  SaveData::Instance.vibration = vibration_ ? 1 : 0;
  SaveLoadManager::SaveGame();
}

// The consent is saved as well as set, since IntilizePrivacy reads it at the next start to decide
// whether the panel shows.
void MainMenuManager::AcceptPrivacy() {
  SaveData::Instance.PrivacyPolicy = true;
  SaveLoadManager::SaveGame();
  if (GDPRPanel) GDPRPanel->SetActive(false);
  analytics::Analytics::NewDesignEvent("ConcentAccepted");
  ButtonPressed();
}

void MainMenuManager::OpenPrivacyLink() { levelplay::OpenAddress(PrivacyUrl, "The privacy policy"); }

// The menu's RATE US button does not come here; BuildMainMenu has it open the star pop-up. Without
// a bundle id a warning is logged and no page opens.
void MainMenuManager::RateUs() {
  if (!Android) return;
  if (BundleId.empty()) {
    engine::Log::Warningf("The store page: no bundle id set; not opened");
    return;
  }
  levelplay::OpenAddress(levelplay::StorePageAddress(StorePage, BundleId), "The store page");
}

void MainMenuManager::OpenLink(const std::string& l) { levelplay::OpenAddress(l, "A link"); }

void MainMenuManager::Exit() { engine::Application::Quit(); }

// Loads the save again before showing the sum, so coins changed in memory must be saved before
// this is called.
void MainMenuManager::UpdateCoinUi() {
  SaveLoadManager::LoadGame();
  if (UserCash) UserCash->text = std::to_string(SaveData::Instance.UserCoins);
}

// The order matters: the added 1000 is saved before UpdateCoinUi reloads the data. The count takes
// a float, which holds whole numbers exactly up to 16,777,216, enough for the seven digits the
// label has room for.
void MainMenuManager::Reward() {
  SaveData::Instance.UserCoins += 1000;
  SaveLoadManager::SaveGame();
  UpdateCoinUi();
  // The new sum counts up, so the reward is seen arriving (a purchase just shows the rest).
  if (UserCash)
    if (auto* count = UserCash->gameObject()->GetComponent<SmoothCount>())
      count->StartSmoothCount(1.0f, static_cast<float>(SaveData::Instance.UserCoins), 0.0f);
}

// No coins are added here; Reward is handed over as the callback. Without an ads manager the tap
// only clicks.
void MainMenuManager::WatchRewardedAd() {
  ButtonPressed();
  if (AdsManager::Instance) AdsManager::Instance->ShowRewardedAd({this, &MainMenuManager::Reward});
}

void MainMenuManager::ButtonPressed() { Click(); }

// PanelSwitcher --------------------------------------------------------------------------------

engine::Ref<PanelSwitcher> PanelSwitcher::instance;

// The stored number picks the panel to start on: 1 the menu, 2 the level selection, 3 the loading
// panel. Any other number leaves the panels as they are.
void PanelSwitcher::Start() {
  panelno = engine::PlayerPrefs::GetInt("Panel");
  if (!instance) instance = this;
  auto set = [](engine::Ref<engine::GameObject>& g, bool on) {
    if (g) g->SetActive(on);
  };
  switch (panelno) {
    case 1:
      set(MainMenu, true);
      set(LevelSelection, false);
      set(Loading, false);
      break;
    case 2:
      set(MainMenu, false);
      set(LevelSelection, true);
      // The request counts once: with 2 stored, this start shows the level selection and writes 1,
      // so the next start shows the main menu unless a new number is stored. The field panelno
      // still holds 2.
      engine::PlayerPrefs::SetInt("Panel", 1);
      set(Loading, false);
      break;
    case 3:
      set(MainMenu, false);
      set(LevelSelection, false);
      engine::PlayerPrefs::SetInt("Panel", 1);
      set(Loading, true);
      break;
    default: break;
  }
}

void PanelSwitcher::OnDestroy() {
  if (instance.get() == this) instance = {};
}

// This flag lives in PlayerPrefs, apart from SaveData's PrivacyPolicy, which is the one
// MainMenuManager reads.
void PanelSwitcher::AcceptPrivacy() {
  if (privacypolicy) privacypolicy->SetActive(false);
  engine::PlayerPrefs::SetInt("Privacy", 1);
}

}  // namespace frontend
