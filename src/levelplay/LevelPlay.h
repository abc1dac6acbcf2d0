#pragma once
/// Level play: setting up a level and its car, the flow of one level, its triggers and hazards,
/// the in-level switches, the preview flight that opens it, and the car appearance helpers.
///
/// Index: LevelData · LevelManager · LevelLoader (set-up) · GameHandler (flow and switches) ·
/// LevelPassedTrigger · OnHit · ActivePoleBarrier · StopOnColision · Transparent ·
/// ChangeCameraZoom · ParkingTriggerCheck · ParkingPoint · OnColidion (triggers) ·
/// PreviewCamera · CounterPulse · Timer · BayPointer · ParkedLabel · PopUpPanels · Tutorails · TutorailsEnd (interface) · Rims · Paint · BodyPaint · CarCustomization · ChangeColor · MaterialChnage ·
/// ColorPicker · ColorLoader · ChangeName (appearance)
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driving/Driving.h"
#include "platform/engine/Engine.h"
#include "platform/engine/animation/Animation.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/ui/Ui.h"

namespace vehicle {
class CarCamera;
}

namespace levelplay {

/// Levels a mode has (starter, arcade, career) and the scene that plays it.
int LevelCount(int mode);
/// "StarterMode", "ArcadeMode", "CarrerMode"; "" for any other value.
const char* ModeScene(int mode);
/// The level template number the set-up loads for a saved mode and level (arcade levels past
/// 14 reuse templates 10 to 14).
int TemplateNumber(int mode, int savedLevel, int currentLevel);

// ---------------------------------------------------------------------------------------------
/// On every level template: where the car starts, the parking spot the preview looks at, and
/// the animated obstacles the reset puts back.
class LevelData final : public engine::Component {
 public:
  engine::Ref<engine::GameObject> startPoint;
  engine::Ref<engine::GameObject> endPoint;
  std::vector<engine::Ref<engine::Animator>> objects;
  /// Hits this level allows; below 0 the mode scene's own `GameHandler::hitRemaning` stands.
  int hitAllowance = -1;
};

class PreviewCamera;

/// Sets up the level when created: reads the saved mode, level and car, spawns the level and the
/// car templates, publishes the car and aims the preview camera.
class LevelManager final : public engine::Component {
 public:
  std::string StarterModeLevelPath;
  engine::Ref<engine::GameObject> LevelsPath;
  engine::Ref<engine::GameObject> LevelObject;
  engine::Ref<driving::Getter> getter;
  std::string CarsPath;
  int currentLevel = 0;
  engine::Ref<PreviewCamera> startCam;
  engine::Ref<engine::GameObject> currentCar;
  bool debug = false;

  /// The set-up (see the class comment); a missing level template logs its path and returns to
  /// "MainMenu".
  void Awake() override;

 private:
  engine::GameObject* SpawnCar();
};

/// Shows one of a fixed list of level objects already in the scene, chosen by the preference
/// "LevelID" (past the end: the last; negative: the first).
class LevelLoader final : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> Levels;
  void Start() override;
};

// ---------------------------------------------------------------------------------------------
/// The flow of one level and its in-level switches. The scene's controller: other components
/// reach it through `Instance`. Sits on the same object as LevelManager.
class GameHandler final : public engine::Component {
 public:
  GameHandler();

  engine::Ref<engine::GameObject> Gameplaypanel;
  engine::Ref<engine::GameObject> PausePanel;
  engine::Ref<engine::GameObject> LevelFailedPanel;
  engine::Ref<engine::GameObject> LevelCompletePanel;
  engine::Ref<engine::GameObject> Canvas;
  engine::Ref<engine::GameObject> ParkingSprite;
  engine::Ref<engine::GameObject> SkipLevelPanel;
  engine::Ref<engine::GameObject> MainCamera;
  int hitRemaning = 3;
  bool failed = false;
  engine::Ref<engine::Text> Hit;
  engine::Ref<engine::Text> CurrenLevelTxt;
  engine::Ref<engine::Text> LevelPassReward;
  engine::MaterialPtr redMat;
  static engine::Ref<GameHandler> Instance;
  engine::Ref<engine::Image> EngineStartImg;
  engine::SpritePtr EngineStarted;
  engine::Ref<engine::Text> rewardTxt;
  engine::Ref<engine::Text> TipTxt;
  engine::Ref<engine::Text> TotalTxt;
  engine::Ref<engine::Text> reward2Xtxt;
  engine::Ref<engine::GameObject> SteeringWheelControl;
  engine::Ref<engine::GameObject> BtnControls;
  engine::Ref<driving::InputSystem> inputSytem;
  engine::Ref<engine::Image> SteeringImg, BtnControlImg;
  engine::SpritePtr SelectedSteer, UnSelectedSteer, SelectedBtnControl, UnSelectedBtnControl;
  engine::Ref<engine::GameObject> SoundBtn, MusicBtn, VibrationBtn;

 private:
  bool sound = true, music = true, vibration = true;

 public:
  engine::Ref<engine::Image> SeatBeltImg;
  engine::SpritePtr SeatBeltOn, SeatBeltOff;
  bool belt = false;

 private:
  int currentReward = 0;
  int total = 0;

 public:
  // Flow (buttons unless said otherwise).
  void PauseGame();
  void ResumeGame();
  /// After a counted hit: shows the hits left; at 0 or less fails the level once.
  void CheckLevelFailed();
  void LevelFailed();
  /// 1 s after parking: pays 1000..1499 plus a tip of 100..499, saves, unlocks, shows the panel.
  void LevelComplete();
  void VideoAd();
  void GiveReward();
  void OpenSkipLevelPanel();
  void SkipLevel();
  void SkipLevelReward();
  /// The next level; after a mode's last level the main menu. Once per scene.
  void Next();
  /// The same level again. Once per scene.
  void Restart();
  /// Back to "MainMenu". Once per scene.
  void MainMenu();
  /// The car back on the start point; animated obstacles lose "active". Failures are swallowed.
  void Reset();
  void ParkingAnimationPlay();

  // Switches.
  void ChangeControl(int i);
  void ChangeSound();
  void ChangeMusic();
  void ChangeVibration();
  void SeatBelt();
  void Horn();
  void StartEngine();
  void OpenCross1();
  void OpenCross2();

  /// The car has reached the parking spot: from now on hits are ignored and the spot does not
  /// complete again; with `holdCar` (it entered the spot's volume) the car also takes no drive
  /// input and keeps its brake on.
  void MarkParked(bool holdCar) {
    parked_ = true;
    holdCar_ = holdCar_ || holdCar;
  }
  bool parked() const { return parked_; }
  /// Coins this level paid so far.
  int totalPaid() const { return total; }
  /// Whether a scene change was asked for (Next, Restart, MainMenu act once).
  bool leaving() const { return leaving_; }

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

 private:
  engine::Routine activePanel(float delay, engine::Ref<engine::GameObject> show, engine::Ref<engine::GameObject> hide);
  /// Raises the mode's unlock counter for the current level (capped); saves when it rose.
  void Unlock();
  void Leave(const std::string& scene, float fadeIn, float fadeOut);
  void HoldCar();

  bool parked_ = false;
  bool holdCar_ = false;
  bool leaving_ = false;
};

// ---------------------------------------------------------------------------------------------
// Triggers and hazards on the level's volumes and obstacles.

/// The parking spot: the car entering ends the level as passed, once.
class LevelPassedTrigger final : public engine::Component {
 public:
  LevelPassedTrigger();
  void LoadNewLevel();
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  void Passed(bool stopCar);
};

/// An obstacle that counts a hit at most once every 3 s.
class OnHit final : public engine::Component {
 public:
  bool colided = false;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  engine::Routine Guard();
};

/// The car entering lowers the barriers (enables their animators, sets "active").
class ActivePoleBarrier final : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> poleBarriers;
  void OnTriggerEnter(engine::Collider& other) override;
};

/// Any collision freezes `anim` where it is.
class StopOnColision final : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;
  void OnCollisionEnter(const engine::Collision& collision) override;
};

/// See-through while the car is inside.
class Transparent final : public engine::Component {
 public:
  engine::Ref<engine::MeshRenderer> Container;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
};

/// Brings the car camera close while the car is inside (5 / 2 / no orbit), then 7 / 5 / orbit.
class ChangeCameraZoom final : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
};

class ParkingTriggerCheck final : public engine::Component {
 public:
  static engine::Ref<ParkingTriggerCheck> instance;
  bool CarParked = false;
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

class ParkingPoint final : public engine::Component {
 public:
  bool TEST = false;
  engine::Ref<engine::GameObject> point;
};

class OnColidion final : public engine::Component {};

// ---------------------------------------------------------------------------------------------
/// The flight that opens a level: 4 s gliding towards the spot, 2 s into the car camera, then
/// the car camera takes over and `KOVCanvas` shows. Needs a Camera on its object.
class PreviewCamera final : public engine::Component {
 public:
  PreviewCamera();
  engine::Ref<LevelManager> levelManager;
  engine::Ref<engine::Transform> target;
  engine::Ref<engine::GameObject> CarCamera;
  engine::Ref<engine::GameObject> KOVCanvas;
  float smoothSpeed = 0.125f;
  float rotateSmoothSpeed = 0.125f;
  engine::Vector3 offset{0, 0, 0};

  void ChangeToKovCamera();
  void OnKOVCameraCamera();
  bool changelookNow() const { return changelook; }

  void Start() override;
  void FixedUpdate() override;

 private:
  engine::Routine StartRoutine();
  engine::Ref<engine::Transform> lookTarget;
  bool changelook = false;
};

// ---------------------------------------------------------------------------------------------
/// On the hits-left counter's panel: each time the number in `counter` changes, a short scale
/// pulse of this object and a flash of the number's colour, so a hit is felt. The first number
/// it sees (the level's allowance) does not pulse. Runs in real time, so a pause right after a
/// hit does not leave the counter swollen.
class CounterPulse final : public engine::Component {
 public:
  engine::Ref<engine::Text> counter;
  float duration = 0.4f;       ///< seconds, up and back
  float peakScale = 1.35f;     ///< scale at the middle of the pulse
  engine::Vector4 flashColor{1.0f, 0.32f, 0.26f, 1.0f};

  /// True while a pulse runs.
  bool pulsing() const { return t_ >= 0.0f; }
  /// The scale the pulse gives now (1 at rest).
  float currentScale() const;

  void Start() override;
  void Update() override;

 private:
  std::string seen_;
  engine::Vector4 baseColor_{1, 1, 1, 1};
  float t_ = -1.0f;
};

// ---------------------------------------------------------------------------------------------
// The level clock, the star pop-up and the tutorial.

/// The tutorial level's scene: a starter-mode scene that plays "Levels/Tutorial/Level1".
inline constexpr const char* kTutorialScene = "Tutorial";

/// "{0:00} : {1:00} : {2:00}": minutes (all their digits past 99), seconds and hundredths.
std::string FormatClock(double seconds);

/// The game's own store page: `storePage` completed with the percent-encoded `bundleId` as the
/// "id" value; "" when either is empty.
std::string StorePageAddress(const std::string& storePage, const std::string& bundleId);
/// Percent-encodes a query value (RFC 3986 unreserved characters stay).
std::string PercentEncode(const std::string& value);
/// Opens an http or https address with the engine's opener (no shell); anything else, empty
/// included, is refused with a warning naming `what`. True when it was handed on.
bool OpenAddress(const std::string& url, const char* what);

/// The running level clock in `timerLabel`: scaled game time since its own first frame, so a
/// pause stops it. Kept in double, so hundredths do not drift on a long level.
class Timer final : public engine::Component {
 public:
  engine::Ref<engine::Text> timerLabel;
  void Start() override;
  void Update() override;
  /// Seconds on the clock at the last frame.
  double elapsed() const { return timecount; }

 private:
  double timecount = 0.0;
  double starttime = 0.0;
  int fraction = 0, minutes = 0, seconds = 0;
};

/// The arrow that leads the eye to the target bay: while the marker over the bay is out of the
/// picture or hidden behind something solid, `arrow` stands at the edge of the screen's free
/// middle (clear of the corner controls, the bottom clock and the top banner's strip) and points
/// towards it; once the marker is in sight it goes. Sits on a full-screen panel inside the safe
/// area that parents the arrow, which is drawn pointing up and turned here.
class BayPointer final : public engine::Component {
 public:
  /// The marker: its tip at the origin, its shaft above. When empty, the one over the playing
  /// level's end point (its child "BayMarker"), once the level is there.
  engine::Ref<engine::Transform> marker;
  engine::Ref<engine::GameObject> arrow;     ///< the arrow widget (a RectTransform under this object)
  float sideMargin = 600.0f;   ///< canvas units kept free at the left and right (the wheel, the pedals)
  float topMargin = 240.0f;    ///< canvas units kept free at the top (the switches, the banner)
  float bottomMargin = 200.0f; ///< canvas units kept free at the bottom (the clock)
  /// Half the width and the height in canvas units of the top banner's strip, where the marker
  /// does not count as seen; zero where no banner shows.
  engine::Vector2 bannerStrip{0, 0};
  /// Metres above the marker's tip that are checked for sight: the player finds it when at
  /// least `seenNeeded` of them are in the picture, clear of the interface and of anything solid.
  std::vector<float> sightPoints{0.1f, 0.5f, 0.9f, 1.35f, 1.65f};
  int seenNeeded = 2;
  float holdTime = 0.15f;  ///< seconds a change of sight must last before the arrow follows it
  /// The scene's own signal that the car is parked; the arrow goes then, as the marker over the
  /// bay has turned green and the banner says so. When empty, the level's flow controller.
  std::function<bool()> parked;
  /// The player's car, whose outline on screen the arrow keeps clear of; when empty, the
  /// level's current car.
  engine::Ref<engine::GameObject> car;
  float carMargin = 24.0f;  ///< canvas units between the arrow and the car's outline

  /// Whether the arrow shows.
  bool pointing() const { return pointing_; }
  void LateUpdate() override;

 private:
  bool inSight(const engine::Camera& camera) const;
  void Aim(const engine::Camera& camera);
  bool carParked() const;
  /// `at` (the arrow's middle, from the area's middle) moved beside or above the car's outline
  /// on screen when the arrow would cover it, staying inside `centre` ± `half`.
  engine::Vector2 ClearOfCar(const engine::Camera& camera, engine::Vector2 at, engine::Vector2 centre,
                             engine::Vector2 half) const;
  bool pointing_ = false;
  float changing_ = 0.0f;
};

/// A full-screen "BayPointer" panel under `parent` (a stretched panel inside the safe area) with
/// its arrow "BayPointerArrow", hidden until the marker is out of sight.
BayPointer* CreateBayPointer(engine::Transform& parent);

/// The "PARKED!" label of a driving scene: where it was put while the chase view shows, and off
/// the bay at the right-hand side while the top view (the car and its bay in the middle) shows
/// or where it would cover the marker over the bay. Sits on the label, which has a RectTransform
/// and is anchored at a point of its parent's. The test drive's speed box keeps off the marker
/// the same way, with a side place of its own.
class ParkedLabel final : public engine::Component {
 public:
  engine::Ref<vehicle::CarCamera> camera;  ///< the car camera rig whose view decides
  /// The marker over the bay; when empty, the one over the playing level's end point.
  engine::Ref<engine::Transform> marker;
  engine::Vector2 topViewPosition{-50, 150};  ///< the side place, from `sideAnchor`, canvas units
  engine::Vector2 sideAnchor{1, 0.5f};        ///< where the side place is measured from: the right edge
  engine::Vector2 sidePivot{1, 0.5f};         ///< the label's own point put there
  float markerMargin = 20.0f;  ///< canvas units kept between the label and the marker

  void Start() override;
  void OnEnable() override;
  void LateUpdate() override;

 private:
  void Place();
  bool CoversMarker(const engine::RectTransform& rt, float margin);
  bool captured_ = false;
  bool placed_ = false;
  bool side_ = false;
  engine::Vector2 anchorMin_{}, anchorMax_{}, pivot_{}, position_{};
};

/// The star-rating pop-up: one for the whole run (kept across loads; a later copy removes
/// itself on its first frame). Sits on an object that stays active; `RateUSPanel` is what shows.
class PopUpPanels final : public engine::Component {
 public:
  static engine::Ref<PopUpPanels> Instance;
  engine::Ref<engine::GameObject> RateUSPanel;
  std::vector<engine::Ref<engine::GameObject>> Stars;  ///< each with an Image
  engine::SpritePtr FilledStars, UnfilledStars;
  /// Where a rating above three leads (the game's own store page, from the settings).
  std::string StorePage;
  std::string BundleId;

  PopUpPanels();
  void Start() override;
  void OnDestroy() override;
  /// Fills stars 1 to i (all of them past the last); above three opens the store page.
  void SelectStars(int i);
  /// Shows and hides `RateUSPanel`.
  void Open();
  void Close();
};

/// The tutorial's rating button: opens the game's store page; "Rateus" = 1.
class Tutorails final : public engine::Component {
 public:
  engine::Ref<engine::GameObject> LevelSelection, Loading;  ///< not used
  std::string StorePage, BundleId;
  Tutorails();
  void RateUsBtn();
  void StartTutorial() {}
};

/// The tutorial level's end volume: the car ("Player") entering shows the park button; the
/// park button ends the tutorial with the passed panel and sound; "Levelt" = 1.
class TutorailsEnd final : public engine::Component {
 public:
  static engine::Ref<TutorailsEnd> instance;
  bool Parking = false;
  engine::MaterialPtr Parked;
  TutorailsEnd();
  void Start() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void tutorailEndB();
};

// ---------------------------------------------------------------------------------------------
// Car appearance.

struct Rims {
  engine::Ref<engine::GameObject> FRight, FLeft, RRight, RLeft;
  bool hasExtraWheel = false;
  std::vector<engine::Ref<engine::GameObject>> ExtraWheel;
};

struct Paint {
  engine::MaterialPtr Colors;
};

struct BodyPaint {
  std::vector<engine::MaterialPtr> type1, type2;
};

/// On every car model: applies the saved paint and rim on its first frame.
class CarCustomization final : public engine::Component {
 public:
  /// A material slot besides the body's first that wears the body's paint (a mirror, the
  /// shell's roof): it shows `factory` while the body wears the factory paint.
  struct PaintedSlot {
    engine::Ref<engine::GameObject> part;
    int slot = 0;
    engine::MaterialPtr factory;
  };

  std::vector<Rims> rims;
  std::vector<Paint> paint;
  engine::Ref<engine::GameObject> CarBody;
  int currentRim = 0;
  std::vector<engine::Ref<engine::GameObject>> DefaultTire;
  engine::MaterialPtr DefaultPaint;
  int id = 0;
  std::vector<PaintedSlot> paintedSlots;

  /// Paint `id` on the body, 8 the factory paint; other ids off the list change nothing.
  void changeMat(int id);
  /// Rim set `id` (from 1), or the default tires for 0.
  void ChangeRims(int id);
  /// Puts `m` on the body and on every painted slot: the one way a paint reaches a car.
  void ApplyPaint(const engine::MaterialPtr& m);
  /// The factory paint (id 8): `DefaultPaint` as the scene data set it.
  const engine::MaterialPtr& factoryPaint();
  void Awake() override;
  void Start() override;

 private:
  engine::MaterialPtr factory_;
  bool factorySeen_ = false;
};

/// Added to a hit obstacle: blinks it red about once a second for a few cycles.
class ChangeColor final : public engine::Component {
 public:
  engine::MaterialPtr redMat;
  engine::MaterialPtr orgMat;
  void Start() override;

 private:
  engine::Routine Blink();
  float t = 0.0f;
};

class MaterialChnage final : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> BodyParts;
  std::vector<BodyPaint> bodyPaints;
  void ChangeMat(int j);
};

class ColorPicker final : public engine::Component {
 public:
  std::vector<engine::Vector4> Colors;
  void SetColor(int id);
};

class ColorLoader final : public engine::Component {
 public:
  std::vector<engine::Vector4> Colors;
  engine::MaterialPtr mat;
  std::string CarID;
  void Start() override;
};

class ChangeName final : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> obj;
  std::string name;
  void changeName();
};

}  // namespace levelplay
