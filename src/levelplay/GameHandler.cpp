// The flow of one level (start, pause, hits and failure, completion and reward, skip, leaving,
// reset) and the in-level switches (control scheme, sound, music, vibration, belt, horn, engine).
#include <fmt/format.h>

#include "audio/SoundManager.h"
#include "levelplay/LevelPlay.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsEvents.h"
#include "platform/analytics/Analytics.h"
#include "platform/fade/Fader.h"
#include "platform/vehicle/Vehicle.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace levelplay {

using audio::SoundType;
using state::SaveData;
using state::SaveLoadManager;

// Awake sets this shared handle, so other components should reach the controller from Start
// onwards rather than from their own Awake.
engine::Ref<GameHandler> GameHandler::Instance;

namespace {

// This helper and the four below skip an empty manager or reference, so callers pass scene fields
// unchecked and a scene without a given panel, label or sound manager still runs.
void Sfx(SoundType type) {
  if (audio::SoundManager* m = audio::SoundManager::Instance.get()) m->PlaySingleSFX(type);
}

void Interstitial() {
  if (monetisation::AdsManager* ads = monetisation::AdsManager::Instance.get()) ads->ShowInterstitialAd();
}

void SetText(const engine::Ref<engine::Text>& t, int value) {
  if (engine::Text* text = t.get()) text->text = fmt::format("{}", value);
}

void Show(const engine::Ref<engine::Image>& image, const engine::SpritePtr& sprite) {
  if (engine::Image* i = image.get()) i->sprite = sprite;
}

void SetActive(const engine::Ref<engine::GameObject>& g, bool on) {
  if (engine::GameObject* o = g.get()) o->SetActive(on);
}

/// Child 0 is shown while the setting is off, child 2 while it is on.
void ShowSwitch(const engine::Ref<engine::GameObject>& button, bool on) {
  engine::GameObject* b = button.get();
  if (!b) return;
  // Child 1 is left as it is, so the order of the children under a switch button matters. A null
  // child is skipped.
  if (engine::Transform* off = b->transform().GetChild(0)) off->gameObject()->SetActive(!on);
  if (engine::Transform* lit = b->transform().GetChild(2)) lit->gameObject()->SetActive(on);
}

}  // namespace

// Each string is the key its operation is registered under, separate from the C++ name, so
// renaming a method does not rename its operation.
GameHandler::GameHandler() {
  DefineOperation("PauseGame", [this] { PauseGame(); });
  DefineOperation("ResumeGame", [this] { ResumeGame(); });
  DefineOperation("VideoAd", [this] { VideoAd(); });
  DefineOperation("OpenSkipLevelPanel", [this] { OpenSkipLevelPanel(); });
  DefineOperation("SkipLevel", [this] { SkipLevel(); });
  DefineOperation("Next", [this] { Next(); });
  DefineOperation("Restart", [this] { Restart(); });
  DefineOperation("MainMenu", [this] { MainMenu(); });
  DefineOperation("Reset", [this] { Reset(); });
  DefineOperation("ChangeSound", [this] { ChangeSound(); });
  DefineOperation("ChangeMusic", [this] { ChangeMusic(); });
  DefineOperation("ChangeVibration", [this] { ChangeVibration(); });
  DefineOperation("SeatBelt", [this] { SeatBelt(); });
  DefineOperation("Horn", [this] { Horn(); });
  DefineOperation("StartEngine", [this] { StartEngine(); });
  DefineOperation("OpenCross1", [this] { OpenCross1(); });
  DefineOperation("OpenCross2", [this] { OpenCross2(); });
}

void GameHandler::Awake() {
  // The first handler to wake keeps the handle. A second one does not replace it while the handle
  // still tests as set.
  if (!Instance) Instance = this;
  // The time scale is global and PauseGame sets it to 0, so each level puts it back to 1 before
  // anything runs.
  engine::Time::SetTimeScale(1.0f);
  // Start reads the control, sound, music and vibration settings, so the save has to be loaded by
  // then.
  SaveLoadManager::LoadGame();
}

void GameHandler::Start() {
  if (audio::SoundManager* m = audio::SoundManager::Instance.get()) m->PlayMusicLoop(SoundType::GamePlayMusic);
  if (monetisation::AdsManager* ads = monetisation::AdsManager::Instance.get()) ads->ShowTopCenterBannerPlux();
  ChangeControl(SaveData::Instance.currentControlType);
  // The Change methods toggle, and their private fields begin as true. A saved 0 therefore needs
  // exactly one call: sound goes from true to false, the volume to 0, and 0 is written back. A
  // saved 1 already matches the field and needs no call.
  if (SaveData::Instance.sound == 0) ChangeSound();
  if (SaveData::Instance.music == 0) ChangeMusic();
  if (SaveData::Instance.vibration == 0) ChangeVibration();
  analytics::Analytics::NewDesignEvent(monetisation::AnalyticsEvents::LevelStarted);
}

void GameHandler::FixedUpdate() {
  // MarkParked can only turn holdCar_ on, so once set the hold is applied again on each fixed
  // step, even if something re-enables an input component in between.
  if (holdCar_) HoldCar();
}

void GameHandler::HoldCar() {
  // Whatever the player still holds, a parked car takes no drive input and keeps its brake on.
  for (auto* in : world().FindObjectsOfType<driving::InputSystem>()) in->SetEnabled(false);
  for (auto* gas : world().FindObjectsOfType<driving::GasSystem>()) gas->SetEnabled(false);
  for (auto* brake : world().FindObjectsOfType<driving::BreakSystem>()) brake->SetEnabled(false);
  if (driving::Getter* g = driving::Getter::instance.get())
    if (engine::GameObject* car = g->CurrentCar.get())
      if (auto* controller = car->GetComponent<vehicle::CarController>()) controller->Move(0.0f, 0.0f, true);
}

// Pause ---------------------------------------------------------------------------------------

void GameHandler::PauseGame() {
  Interstitial();
  engine::Time::SetTimeScale(0.0f);
  SetActive(PausePanel, true);
  Sfx(SoundType::ButtonPressed);
}

void GameHandler::ResumeGame() {
  engine::Time::SetTimeScale(1.0f);
  SetActive(PausePanel, false);
  Sfx(SoundType::ButtonPressed);
}

// Hits and failure ----------------------------------------------------------------------------

void GameHandler::CheckLevelFailed() {
  // This method only reads hitRemaning, so the hit must be subtracted before the call. Starting
  // from 3, the calls show 2 and 1, then 0 fails the level. Later hits still update the text, but
  // failed stops a second failure.
  SetText(Hit, hitRemaning);
  if (hitRemaning <= 0 && !failed) {
    LevelFailed();
    failed = true;
  }
}

// It neither tests nor sets failed; the once-only rule lives in CheckLevelFailed, so a direct call
// shows the panel and sends the event again.
void GameHandler::LevelFailed() {
  Interstitial();
  SetActive(LevelFailedPanel, true);
  Sfx(SoundType::LevelFailed);
  analytics::Analytics::NewDesignEvent(monetisation::AnalyticsEvents::LevelFailed);
}

// Completion ----------------------------------------------------------------------------------

void GameHandler::LevelComplete() {
  engine::Log::Info("LevelComplete");
  // The upper bounds are exclusive, so total lies between 1100 and 1998.
  const int a = engine::Random::Range(1000, 1500);
  const int b = engine::Random::Range(100, 500);
  total = a + b;
  SetText(rewardTxt, a);
  SetText(TipTxt, b);
  SetText(TotalTxt, total);
  // currentReward keeps the first payout while total may grow, so GiveReward adds the original
  // amount and not an already raised one.
  currentReward = total;
  SetText(reward2Xtxt, total);
  SaveData::Instance.UserCoins += total;
  // The coins are saved here because Unlock returns without saving when the next level is already
  // open.
  SaveLoadManager::SaveGame();
  Sfx(SoundType::LevelComplete);
  analytics::Analytics::NewDesignEvent(monetisation::AnalyticsEvents::LevelComplete);
  analytics::Analytics::NewDesignEvent(
      monetisation::AnalyticsEvents::ModeLevelCompleted(SaveData::Instance.CurrentMode, SaveData::Instance.CurrentLevel));
  Interstitial();
  Unlock();
  SetActive(LevelCompletePanel, true);
}

void GameHandler::Unlock() {
  SaveData& s = SaveData::Instance;
  // Points at the current mode's counter so that one set of rules serves all three modes. Any
  // other mode returns before the pointer is used.
  int32_t* counter = nullptr;
  int cap = 0;
  switch (s.CurrentMode) {
    case 0: counter = &s.StarterModeLevelUnlocked; cap = 19; break;
    case 1: counter = &s.ArcadeModeLevelUnlocked; cap = 19; break;
    case 2: counter = &s.CarrerModeLevelUnlocked; cap = 9; break;
    default: return;
  }
  // Levels count from 0. Finishing level 4 with the counter at 4 raises it to 5; replaying level 4
  // with the counter at 5 stops here, so replays open nothing.
  if (*counter >= s.CurrentLevel + 1) return;
  *counter += 1;
  // Holds the counter at the mode's last index. In mode 0, finishing level 19 with the counter at
  // 19 makes it 20, which goes back to 19.
  if (*counter >= cap + 1) *counter = cap;
  SaveLoadManager::SaveGame();
}

// Nothing is paid here: the coins come from GiveReward, handed over as the callback. Without an
// ads manager the tap does nothing.
void GameHandler::VideoAd() {
  if (monetisation::AdsManager* ads = monetisation::AdsManager::Instance.get())
    ads->ShowRewardedAd(monetisation::AdCallback(this, &GameHandler::GiveReward));
}

void GameHandler::GiveReward() {
  // After a payout of 1500 this adds another 1500 and the total shows 3000. Before LevelComplete
  // has run, currentReward is 0 and nothing is added.
  SaveData::Instance.UserCoins += currentReward;
  SaveLoadManager::SaveGame();
  total += currentReward;
  SetText(TotalTxt, total);
}

void GameHandler::OpenSkipLevelPanel() { SetActive(SkipLevelPanel, true); }

void GameHandler::SkipLevel() {
  if (monetisation::AdsManager* ads = monetisation::AdsManager::Instance.get())
    ads->ShowRewardedAd(monetisation::AdCallback(this, &GameHandler::SkipLevelReward));
}

void GameHandler::SkipLevelReward() {
  // Unlock must come first because Next raises CurrentLevel. With level 4 and the counter at 5,
  // the reverse order would compare 5 with 6 and open one level too many.
  Unlock();
  Next();
}

// Leaving -------------------------------------------------------------------------------------

void GameHandler::Leave(const std::string& scene, float fadeIn, float fadeOut) {
  // A scene this build lacks would fade back into this level with every leaving button spent
  // (they act once per scene): stay, with the buttons working, and say why.
  if (!world().FindScene(scene)) {
    engine::Log::Warningf("No scene \"{}\" to go to; the level goes on", scene);
    return;
  }
  // Set only once the scene is known to exist, and never cleared in this class, so it blocks Next,
  // Restart and MainMenu for the rest of this handler's life.
  leaving_ = true;
  fade::Fader::Main().FadeIn(fadeIn).LoadScene(scene).FadeOut(fadeOut);
}

void GameHandler::Next() {
  // One scene change per scene: a second tap during the fade would skip a level.
  if (leaving_) return;
  SaveData& s = SaveData::Instance;
  const int count = LevelCount(s.CurrentMode);
  // CurrentLevel counts from 0, so with a count of 20 level 19 is the last. The count > 0 test
  // keeps a mode without levels from looking finished.
  if (count > 0 && s.CurrentLevel + 1 >= count) {
    // The mode has no further level: back to the menus, the level number as it was.
    engine::Time::SetTimeScale(1.0f);
    Leave("MainMenu", 0.25f, 0.5f);
    return;
  }
  s.CurrentLevel += 1;
  // The next scene's Awake loads the save again, so the raised level number has to be written
  // before the scene changes.
  SaveLoadManager::SaveGame();
  engine::Time::SetTimeScale(1.0f);
  const std::string scene = ModeScene(s.CurrentMode);
  if (scene.empty()) return;
  Leave(scene, 0.25f, 0.5f);
}

void GameHandler::Restart() {
  if (leaving_) return;
  // Undoes a pause, since the time scale would otherwise stay at 0 while leaving.
  engine::Time::SetTimeScale(1.0f);
  Sfx(SoundType::ButtonPressed);
  Leave(engine::SceneManager::GetActiveSceneName(), 0.5f, 0.5f);
}

void GameHandler::MainMenu() {
  if (leaving_) return;
  engine::Time::SetTimeScale(1.0f);
  Sfx(SoundType::ButtonPressed);
  Leave("MainMenu", 0.5f, 0.5f);
}

void GameHandler::Reset() {
  Sfx(SoundType::ButtonPressed);
  LevelManager* manager = gameObject()->GetComponent<LevelManager>();
  if (!manager || !manager->LevelObject) return;
  LevelData* data = manager->LevelObject->GetComponent<LevelData>();
  if (!data) return;
  // Only the car's position and rotation are put back; hitRemaning, failed and the coins stay as
  // they are.
  if (engine::GameObject* car = manager->currentCar.get(); car && data->startPoint)
    car->transform().SetPositionAndRotation(data->startPoint->transform().position(), data->startPoint->transform().rotation());
  for (auto& a : data->objects)
    if (engine::Animator* animator = a.get()) animator->SetBool("active", false);
}

void GameHandler::ParkingAnimationPlay() { SetActive(ParkingSprite, true); }

// Switches ------------------------------------------------------------------------------------

void GameHandler::ChangeControl(int i) {
  // 0 picks the steering wheel and any other value the buttons. The value itself is saved, so 2 is
  // stored as 2 and selects the buttons again at the next Start.
  const bool buttons = i != 0;
  Show(SteeringImg, buttons ? UnSelectedSteer : SelectedSteer);
  Show(BtnControlImg, buttons ? SelectedBtnControl : UnSelectedBtnControl);
  SaveData::Instance.currentControlType = buttons ? i : 0;
  SaveLoadManager::SaveGame();
  SetActive(SteeringWheelControl, !buttons);
  SetActive(BtnControls, buttons);
  if (driving::InputSystem* in = inputSytem.get()) {
    // Both flags are written together so that exactly one control scheme is on.
    in->sWheelControl = !buttons;
    in->btnControl = buttons;
  }
}

void GameHandler::ChangeSound() {
  const bool s = sound;
  ShowSwitch(SoundBtn, !s);
  SaveData::Instance.sound = s ? 0 : 1;
  SaveLoadManager::SaveGame();
  const float v = s ? 0.0f : 1.0f;
  // The car's own AudioSource is set apart from the sound manager. When Start applies a saved
  // mute, this works only if the car has already been published through Getter.
  if (driving::Getter* g = driving::Getter::instance.get())
    if (engine::GameObject* car = g->CurrentCar.get())
      if (auto* source = car->GetComponent<engine::AudioSource>()) source->SetVolume(v);
  if (audio::SoundManager* m = audio::SoundManager::Instance.get()) m->ChangeSfxVideo(v);
  sound = !s;
}

void GameHandler::ChangeMusic() {
  const bool m = music;
  ShowSwitch(MusicBtn, !m);
  SaveData::Instance.music = m ? 0 : 1;
  SaveLoadManager::SaveGame();
  if (audio::SoundManager* manager = audio::SoundManager::Instance.get()) manager->ChangeBgVolume(m ? 0.0f : 1.0f);
  music = !m;
}

// Only the saved value and the button change here; code that vibrates has to check the setting
// itself.
void GameHandler::ChangeVibration() {
  const bool v = vibration;
  ShowSwitch(VibrationBtn, !v);
  SaveData::Instance.vibration = v ? 0 : 1;
  SaveLoadManager::SaveGame();
  vibration = !v;
}

void GameHandler::SeatBelt() {
  // The sprite is chosen from the state before the flip, so belt false shows SeatBeltOn. The belt
  // is not saved.
  Show(SeatBeltImg, belt ? SeatBeltOff : SeatBeltOn);
  belt = !belt;
  Sfx(SoundType::ButtonPressed);
}

void GameHandler::Horn() {
  // Reads the saved setting, which ChangeSound keeps in step with the private sound field.
  if (SaveData::Instance.sound == 1) Sfx(SoundType::Horn);
}

void GameHandler::StartEngine() {
  Sfx(SoundType::EngineStart);
  Show(EngineStartImg, EngineStarted);
  // Stays empty when there is no start image, and SetActive then skips it.
  engine::Ref<engine::GameObject> hide;
  if (engine::Image* img = EngineStartImg.get()) hide = img->gameObject();
  StartCoroutine(activePanel(1.0f, Gameplaypanel, hide));
}

// The references are taken by value because the routine outlives StartEngine, whose local hide is
// gone by the time the wait ends.
engine::Routine GameHandler::activePanel(float delay, engine::Ref<engine::GameObject> show,
                                         engine::Ref<engine::GameObject> hide) {
  co_await engine::WaitForSeconds{delay};
  SetActive(show, true);
  SetActive(hide, false);
  // The car is looked up after the wait, so the engine sound plays on whichever car is current
  // then.
  if (driving::Getter* g = driving::Getter::instance.get())
    if (engine::GameObject* car = g->CurrentCar.get())
      if (auto* controller = car->GetComponent<vehicle::CarController>())
        if (engine::AudioSource* source = controller->engineSound.get()) source->Play();
}

void GameHandler::OpenCross1() {
  engine::Application::OpenURL(engine::Settings::Current().GetString("crossPromoUrl"));
}

void GameHandler::OpenCross2() {
  engine::Application::OpenURL(engine::Settings::Current().GetString("crossPromoUrl2"));
}

}  // namespace levelplay
