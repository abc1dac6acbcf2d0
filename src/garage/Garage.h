#pragma once
/// The garage: the showroom that stands behind the main menu from its first frame, the screen
/// where the player browses, buys and chooses cars and buys, previews and equips paints and
/// rims, and the camera rigs that look at a car from all sides. Formats and decisions:
/// docs/garage.md.
///
/// Index: GarageCar / LoadGarageCars (the car list) · VehicleData · GarageManager ·
///        PanelEnable · ZoomMode / InputTypes · CameraMove · InputController ·
///        AnimalCameraController · WheelRotator · MenuCamera · ShowroomFraming · RimCloseUp ·
///        BuildGarage
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/ui/Ui.h"

namespace frontend {
class GenericMenuList;
}

namespace garage {

/// A paint or a rim set costs this many coins.
inline constexpr int kItemPrice = 500;
/// Paint ids 0..7 are a template's paints; 8 in a save record is the factory paint.
inline constexpr int kFactoryPaint = 8;

// ---------------------------------------------------------------------------------------------
/// One car of the garage as its template gives it: everything the garage's lists and buttons
/// count, so the showroom model, its buttons and the gameplay car agree.
struct GarageCar {
  std::string path;  ///< resource path, "Cars/Car2"
  std::string name;
  int price = 0;
  int rimCount = 0;    ///< rim sets; rim ids 1..rimCount
  int paintCount = 0;  ///< paints; paint ids 0..paintCount - 1
  /// Initial ownership: the first rim set is what the car comes on; no paint is owned (the
  /// factory paint needs none).
  std::vector<bool> UnlcokedRims, UnlockedPaints;
};

/// The garage's cars: "Cars/Car1", "Cars/Car2", ... up to the first number without a template,
/// in that order (car i of the garage is template i + 1). A template that does not read stops
/// the list there, with an error line.
std::vector<GarageCar> LoadGarageCars(std::string_view carsPath = "Cars/Car");

// ---------------------------------------------------------------------------------------------
/// One car on show, filled in the scene data.
struct VehicleData {
  engine::Ref<engine::GameObject> Vehicles;  ///< the model; carries a CarCustomization
  bool unlocked = false;                     ///< copied from the save on the first frame
  int cRims = 0;
  int cPaint = 0;
  std::vector<bool> UnlcokedRims;    ///< per rim, index = rim id - 1
  std::vector<bool> UnlockedPaints;  ///< per paint, index = paint id
  int price = 0;                     ///< coins
};

/// Drives the garage: browsing, buying and choosing cars, previewing, buying and equipping
/// paints and rims. Everything that outlives the scene lives in the save record.
class GarageManager : public engine::Component {
 public:
  static engine::Ref<GarageManager> Instance;

  std::vector<VehicleData> Vehciles;
  int currentCar = 0;
  engine::Ref<engine::GameObject> PaintPanel, RimsPanel, LowerBar;
  std::vector<engine::Ref<engine::GameObject>> RimsBtn;   ///< element i is rim id i + 1; child 1 its lock
  /// Element i is paint id i; child 0 its lock. Element 8 is the factory paint, always owned.
  std::vector<engine::Ref<engine::GameObject>> PaintBtn;
  engine::Ref<engine::GameObject> GetRimsPanel, GetpaintPanel;
  int selectedRim = 0;     ///< 0: no rim tapped yet
  int selectedPaint = -1;  ///< -1: no paint tapped yet
  engine::Ref<engine::GameObject> BuyBtn, SelectBtn;
  engine::Ref<engine::GameObject> MainCam, RimCam;
  engine::Ref<frontend::GenericMenuList> genericMenuList;

  GarageManager();
  void Start() override;
  void OnDestroy() override;

  void Next();
  void Pre();
  void BuyCar();
  void SelectCar();
  void OpenPaintPanel();
  void OpenRimsPanel();
  void ClickPaint(int id);
  void ClickRims(int id);
  void BuyPaintCoin();
  void BuyRimCoin();
  void BuyPaintVideo();
  void BuyRimsVideo();
  /// Reward callbacks: the coin purchase without the coins, on the car shown when it comes.
  void SuccesVideoRim();
  void SuccesVideoPaint();

  /// Picker resets (PanelEnable, when a picker closes).
  void BacktoSelectedCar();
  void SelectDefaultCarPaint();
  void SelectDefaultRims();

  /// Shows each rim and paint button's lock exactly while the shown car does not own it.
  void CheckCurrentCarUnlockedData();
  /// Appends a record for every car the save does not have yet, and lengthens short lists.
  void AddCarsData();
  void LoadDataForDb();
  void EnableSelectedCar();

 private:
  void ShowCar(int index);
  void ShowBuyOrSelect();
  void UnlockRim();
  void UnlockPaint();
  bool OwnsRim(int id) const;
  bool OwnsPaint(int id) const;
};

/// Hides `panel` while its own object is shown; when it goes, brings `panel` back and undoes
/// the garage's previews.
class PanelEnable : public engine::Component {
 public:
  engine::Ref<engine::GameObject> panel;
  int type = 1;  ///< only 1 does anything
  bool paintReset = false;
  bool RimReset = false;
  void OnEnable() override;
  void OnDisable() override;
};

// ---------------------------------------------------------------------------------------------
enum class ZoomMode : int { CameraFieldOfView = 0, ZAxisDistance = 1 };
enum class InputTypes : int { Editor = 0, Touch = 1 };

/// An orbit camera around `target`: it turns by itself, a drag turns it, the wheel or a pinch
/// zooms. A pointer that went down on the interface neither turns nor zooms it.
class CameraMove : public engine::Component {
 public:
  bool autoRotate = true;
  float rotationSpeed = 0.1f;  ///< degrees of yaw per unit of xRotationAxis
  float startRotation = 180.0f;
  float rotationSmoothing = 2.0f;  ///< per second
  engine::Ref<engine::GameObject> target;
  float rotationSensitivity = 1.0f;
  engine::Vector2 rotationLimit{5, 80};  ///< pitch, degrees
  float zAxisDistance = 0.45f;
  ZoomMode zoomMode = ZoomMode::CameraFieldOfView;
  engine::Vector2 cameraZoomRangeFOV{10, 60};
  engine::Vector2 cameraZoomRangeZAxis{10, 60};
  float zoomSoothness = 10.0f;
  float zoomSensitivity = 2.0f;  ///< degrees per pixel of pinch

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  /// The pitch rule: below -360 add 360, above 360 take 360 off, then clamp.
  static float ClampAngleBetweenMinAndMax(float angle, float min, float max);

  float fieldOfView() const { return cameraFieldOfView; }
  float yaw() const { return xRotationAxis * rotationSpeed; }
  float pitch() const { return yRotationAxis; }
  float velocityX() const { return xVelocity; }

 private:
  engine::Camera* camera = nullptr;
  float cameraFieldOfView = 60.0f;
  float xVelocity = 0, yVelocity = 0;
  float xRotationAxis = 0, yRotationAxis = 0;
  float zoomVelocity = 0, zoomVelocityZAxis = 0;
};

class WheelRotator;
class AnimalCameraController;

/// Turns pointer movement into the shared drag direction `Dir`, and switches between the drag
/// spin (`cam`) while dragging and the constant spin (`wheelRotator`) otherwise.
class InputController : public engine::Component {
 public:
  static engine::Vector2 Dir;
  float H_Res = 0;
  bool Enable_Input = true;
  InputTypes E_inputType = InputTypes::Editor;
  float Min_Input_Treshhold = 0.1f;
  float Scenctivity = 5.0f;
  float DeScenctivity = 5.0f;
  float Delta_X = 0, Delta_Y = 0;
  engine::Vector2 m_Dir{0, 0};
  engine::Ref<WheelRotator> wheelRotator;
  engine::Ref<AnimalCameraController> cam;
  engine::Vector2 DeltaPos{0, 0};
  engine::Ref<engine::Camera> mainCamera;
  float Ray_length = 100.0f;
  int LayerMask_Interactable = ~0;
  static engine::RaycastHit rayCastHit;

  void OnEnable() override;
  void Update() override;
  void Handle_MobileInput();
  void Handle_EditorInput();
  void On_PointerDown(engine::Vector3 start_pos);
  void On_PointerDragging(engine::Vector3 C_pos);
  void On_PointerUp();
  void LeaveRaycastHitObj();
  engine::GameObject* hitObject() const { return raycatHit_Obj.get(); }

 private:
  void RayCast_Handler(engine::Vector3 ScreenInteract_Pos);
  engine::Vector3 Ini_Pos{0, 0, 0};
  engine::Touch m_Touch;
  engine::Ref<engine::GameObject> raycatHit_Obj;
  /// The pointer that is down began on the interface: it neither drags nor spins.
  bool onUi_ = false;
};

/// Swings its object about the downward vertical through `target` by rotateSpeed x Dir.x
/// degrees a frame.
class AnimalCameraController : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  float rotateSpeed = 2.0f;
  void LateUpdate() override;
};

/// Spins its object about the upward vertical through `Target` at `speed` degrees a second.
class WheelRotator : public engine::Component {
 public:
  float speed = 20.0f;
  engine::Ref<engine::GameObject> Target;
  void Update() override;
  void UpdownEffect() {}
};

/// Removes its object on its first frame when the active scene's name contains "Garage".
class MenuCamera : public engine::Component {
 public:
  void Start() override;
};

/// On the orbit camera, after its CameraMove: moves the view sideways in its own plane so that
/// the orbited point stands in the middle of the part of the safe area the screen's controls
/// leave free, rather than in the middle of the screen. The orbit itself (angles, distance,
/// zoom) is CameraMove's; this only slides the picture, easing from one screen's framing to the
/// next.
class ShowroomFraming : public engine::Component {
 public:
  /// One screen's framing: while `whileShown` is on show, the free part runs from the safe
  /// area's left edge to `fromRight` canvas units left of `edge`'s right edge (no edge: the safe
  /// area's right edge), and the point stands in its middle, at `height` of the screen.
  struct Shot {
    engine::Ref<engine::GameObject> whileShown;
    engine::Ref<engine::RectTransform> edge;
    float fromRight = 0.0f;
    float height = 0.5f;
  };
  engine::Ref<CameraMove> orbit;
  std::vector<Shot> shots;  ///< the first on show wins
  float height = 0.5f;      ///< with none on show: the safe area's middle, at this height
  float ease = 8.0f;        ///< per second

  void LateUpdate() override;
  /// Where the orbited point stands now, fractions of the screen from the bottom-left.
  engine::Vector2 framed() const { return at_; }

 private:
  /// Where the screen on show wants the point; nothing while its edge is not laid out yet.
  std::optional<engine::Vector2> Wanted() const;
  engine::Vector2 at_{0.5f, 0.5f};
  bool placed_ = false;
};

/// On the rims close-up camera: frames the front wheel of the car on show, with the car's
/// whole height between the top bar and the rims picker, and the wheel left of the middle where
/// a rim's offer never covers it.
class RimCloseUp : public engine::Component {
 public:
  engine::Vector3 offset{-4.8f, 1.0f, 3.4f};  ///< from the wheel, in the car's frame, metres
  float lookAbove = 0.45f;                    ///< metres above the wheel's centre: the car's mid-height
  float wheelLeft = 1.1f;                     ///< metres the view is moved right of the wheel
  void LateUpdate() override;
};

// ---------------------------------------------------------------------------------------------
/// The garage's scene data in the main-menu scene: the showroom with its cameras and a model
/// of every car, the garage screen, the pickers and offers, the not-enough panel and the
/// menu's GARAGE button. Needs the menu built first (frontend::BuildMainMenu).
void BuildGarage(engine::World& world);

}  // namespace garage
