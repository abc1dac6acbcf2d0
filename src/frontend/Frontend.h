#pragma once
/// The front end: the splash and loading screens that carry the player from the start to the
/// main menu, the main menu with its settings, consent panel and panel history, and the mode
/// and level selection that starts a mode's gameplay scene. Formats and decisions:
/// docs/frontend.md.
///
/// Index: SplashScreen · SplashScreenManager · Loading · LoadingScreenManager · MainMenu ·
///        GenericMenuList · MainMenuManager · PanelSwitcher · ModeSelectionManager ·
///        LevelSelectionCloseManager · decorative helpers (SmoothCount, Rotator, Parallax,
///        ChangedSprite, ReplaceItself, AnimationEventHandler) · scene builders · UiTreeJson
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/ui/Ui.h"

namespace frontend {

/// The menus' colours, shared by the front end's screens and the garage's.
namespace palette {
inline constexpr engine::Vector4 kGreen{0.18f, 0.74f, 0.33f, 1};
inline constexpr engine::Vector4 kBlue{0.16f, 0.45f, 0.92f, 1};
inline constexpr engine::Vector4 kOrange{0.98f, 0.60f, 0.12f, 1};
inline constexpr engine::Vector4 kGrey{0.34f, 0.38f, 0.45f, 1};
inline constexpr engine::Vector4 kCard{0.10f, 0.13f, 0.20f, 0.94f};
}  // namespace palette

/// The home's buttons stand in a column at the right of the safe area, this wide and this far
/// in (canvas units); the showroom's car is framed in the rest.
inline constexpr float kHomeColumnWidth = 560.0f, kHomeColumnMargin = 50.0f;

/// Scene names and build indexes, in the order a player meets them.
inline constexpr const char* kSplashScene = "Splash";
inline constexpr const char* kLoadingScene = "Loading";
inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr int kSplashIndex = 0;
inline constexpr int kLoadingIndex = 1;
inline constexpr int kMainMenuIndex = 2;

/// Progress of an engine load (which rests at 0.9 until the switch) as a bar's fill, 0 to 1.
float BarProgress(float operationProgress);

// ---------------------------------------------------------------------------------------------
/// Waits 0.35 s of scaled time from its first frame, then loads build index 1.
class SplashScreen : public engine::Component {
 public:
  void Start() override;
  void Update() override {}

 private:
  engine::Routine Wait();
};

/// Waits `waitDuration` s of scaled time from its first frame, then loads "MainMenu".
class SplashScreenManager : public engine::Component {
 public:
  float waitDuration = 2.0f;  ///< seconds; 0 loads on the next frame
  float fadeDuration = 0.0f;  ///< not used
  void Start() override;

 private:
  engine::Routine Wait();
};

/// Loads build index 2 in the background and shows its progress on `slider` every frame,
/// logging it, until the switch.
class Loading : public engine::Component {
 public:
  engine::Ref<engine::Image> slider;
  float progress = 0.0f;
  void Start() override;

 private:
  engine::Routine WaitAndPrint();
};

/// Loads `NextScene` by name in the background and shows its progress on `LoadingBarFiller`.
class LoadingScreenManager : public engine::Component {
 public:
  std::string NextScene = kMainMenuScene;
  engine::Ref<engine::Image> LoadingBarFiller;
  engine::Ref<engine::Text> Percentage;  ///< not written
  bool LevelLoadComplete = false;        ///< not used
  float progress = 0.0f;
  void Start() override;

 private:
  engine::Routine LoadNextLevel();
};

/// A minimal menu: shows `Loading` and loads a scene by name.
class MainMenu : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Loading;
  MainMenu();
  /// Activates `Loading`, then loads `name` (at the end of this frame).
  void LoadLevel(const std::string& name);
  /// Quits the application.
  void Exit();
};

// ---------------------------------------------------------------------------------------------
/// The menu's history of opened panels and the heading above them.
class GenericMenuList : public engine::Component {
 public:
  static engine::Ref<GenericMenuList> instance;
  std::vector<engine::Ref<engine::GameObject>> panels;  ///< oldest first
  std::vector<std::string> names;  ///< the heading to restore when each panel closes
  engine::Ref<engine::GameObject> backBtn;
  engine::Ref<engine::Text> Panelname;

  GenericMenuList();
  void OnEnable() override;
  /// Keeps the back button shown exactly while the history is not empty.
  void Update() override;
  /// Closes the newest panel and restores its heading (the earliest equal entries go); always
  /// plays the click.
  void Back();
  /// Does nothing.
  void offAllPanels() {}
  /// Records a panel opened over the others with the heading to restore when it closes.
  void Push(engine::GameObject* panel, const std::string& heading, const std::string& restore);
};

// ---------------------------------------------------------------------------------------------
/// The main menu's controller: settings, consent, music and banner, and the panel openers.
class MainMenuManager : public engine::Component {
 public:
  static engine::Ref<MainMenuManager> Instance;

  std::string PrivacyUrl;
  std::string BundleId;
  std::string StoreLink;  ///< not used
  bool Iphone = false;    ///< not used
  bool Android = true;    ///< RateUs opens the store page only when set
  /// The store page RateUs completes with the percent-encoded BundleId ("id" key).
  std::string StorePage = "https://play.google.com/store/apps/details";

  engine::Ref<engine::GameObject> MainMenuPanel, LoadingPanel, SettingsPanel, ModeSelectionPanel, GardgePanel,
      GDPRPanel;
  engine::Ref<engine::Text> UserCash;
  engine::Ref<engine::Image> SteeringImg, BtnControlImg;
  engine::SpritePtr SelectedSteer, UnSelectedSteer, SelectedBtnControl, UnSelectedBtnControl;
  engine::Ref<engine::GameObject> SoundBtn, MusicBtn, VibrationBtn;
  engine::Ref<engine::GameObject> NotEnoughCoinPanel;
  engine::Ref<GenericMenuList> genericMenuList;

  MainMenuManager();
  void Start() override;
  void OnDestroy() override;

  void PlayGame();
  void OpenGarage();
  void OpenSettings();
  void ChangeControl(int i);
  void ChangeSound();
  void ChangeMusic();
  void ChangeVibration();
  void AcceptPrivacy();
  void OpenPrivacyLink();
  void RateUs();
  void OpenLink(const std::string& l);
  void Exit();
  void UpdateCoinUi();
  /// Pays 1000 coins; only ever the callback of a watched rewarded video.
  void Reward();
  /// Asks for a rewarded video that pays Reward when watched.
  void WatchRewardedAd();
  void OnBanner() {}
  void ButtonPressed();
  void IntilizePrivacy();

  bool sound() const { return sound_; }
  bool music() const { return music_; }
  bool vibration() const { return vibration_; }
  /// True while an opener's panel is being revealed (further opener taps are ignored).
  bool opening() const { return opening_; }

 private:
  engine::Routine activePanel(engine::Ref<engine::GameObject> panel);
  void Open(engine::GameObject* panel, const char* heading);
  bool sound_ = true, music_ = true, vibration_ = true;
  bool opening_ = false;
};

/// Picks the first panel from the "Panel" preference; accepts the privacy notice by "Privacy".
class PanelSwitcher : public engine::Component {
 public:
  static engine::Ref<PanelSwitcher> instance;
  int panelno = 0;
  engine::Ref<engine::GameObject> MainMenu, LevelSelection, Loading, privacypolicy;
  void Start() override;
  void OnDestroy() override;
  void AcceptPrivacy();
};

// ---------------------------------------------------------------------------------------------
/// The mode buttons: store the mode and reveal its level panel.
class ModeSelectionManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> starterModeLevels, ArcadeModeLevels, CarrerModeLevels;
  engine::Ref<GenericMenuList> genericMenuList;
  ModeSelectionManager();
  void SelectMode(int i);
  void Back();
  bool opening() const { return opening_; }

 private:
  engine::Routine activePanel(engine::Ref<engine::GameObject> panel);
  bool opening_ = false;
};

/// The level buttons of the three modes: which are open, and choosing one starts its mode.
class LevelSelectionCloseManager : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> ArcadeModeLevels, StarterModeLevels, CarrerModeLevels;
  engine::Ref<engine::Button> StreetMode;
  void Start() override;
  void CheckUnlockLevel();
  void SelectLevel(int i);
  /// Starts the tutorial level as a level starts (loading panel, banner, interstitial, 4 s,
  /// fade); the saved mode and level stay as they were.
  void StartTutorial();
  void Back() {}
  bool leaving() const { return leaving_; }

 private:
  engine::Routine activePanel(std::string sceneName);
  bool leaving_ = false;
};

// ---------------------------------------------------------------------------------------------
// Decorative motion and visual helpers.

/// Counts a number up in the Text on its own object, one step a frame, after a delay.
class SmoothCount : public engine::Component {
 public:
  float desiredCount = 0.0f;
  /// Activates its object and starts a count from 0 to `value` after `d` s of scaled time, in
  /// about 30 x `t` frames (t 0: the value at once), ending on `value` itself. Each call runs
  /// its own count; earlier ones go on.
  void StartSmoothCount(float t, float value, float d);

 private:
  engine::Routine Count(float t, float d);
};

/// Spins its object about its own axes: `dir` x `speed` degrees a second (scaled time).
class Rotator : public engine::Component {
 public:
  engine::Vector3 dir{0, 1, 0};
  float speed = 100.0f;
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Transform> target;
};

/// Scrolls the texture of the mesh on its object sideways: `speed` widths a second of scaled
/// time from `start`.
class Parallax : public engine::Component {
 public:
  float speed = 0.5f;
  float start = 0.0f;
  void Start() override;
  void Update() override;
  engine::Vector2 currentOffset() const { return offset; }

 private:
  engine::Vector2 offset{0, 0};
  double begun_ = 0.0;
};

/// A parking sign: `noParked` until `TEST`, then `parked`, and the level's parking animation
/// started the first time only. Shows its pictures on the Image on its object.
class ChangedSprite : public engine::Component {
 public:
  engine::SpritePtr parked, noParked;
  bool TEST = false;
  engine::Ref<engine::GameObject> point;  ///< not used
  bool oneTime = false;
  void Update() override;
};

/// Replaces its object by a copy of `obj` at its own place plus `posOffset`, at once.
class ReplaceItself : public engine::Component {
 public:
  std::shared_ptr<const engine::Resource> obj;
  engine::Vector3 posOffset{0, 0, 0};
  engine::Vector3 rotOffset{0, 0, 0};  ///< not applied: the copy takes this object's rotation
  ReplaceItself();
  /// The copy, or null when there is no template (nothing is replaced then).
  engine::GameObject* replace();
};

/// Forwards an animation event: calls each of `Event`'s operations by name, in list order.
class AnimationEventHandler : public engine::Component {
 public:
  std::vector<engine::OperationBinding> Event;
  AnimationEventHandler();
  void Action();
};

// ---------------------------------------------------------------------------------------------
/// The scene data of the three front-end scenes. The splash scene expects the long-lived
/// services (ads, sound) to be made by its caller.
void BuildSplash(engine::World& world);
void BuildLoading(engine::World& world);
void BuildMainMenu(engine::World& world);


/// The visible interface as JSON: window size, safe area, and one entry per visible widget
/// (path, kind, text, rect in window pixels from the top left, interactable, covered).
std::string UiTreeJson(engine::World& world);

}  // namespace frontend
