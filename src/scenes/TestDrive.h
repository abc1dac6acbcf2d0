#pragma once
/// The test drive: a parking lot with cones and walls, one car from the garage, the follow
/// camera and the driving interface in both control schemes. The game opens here until the
/// menus exist.
#include <string>

#include "driving/Driving.h"
#include "platform/engine/Engine.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/ui/Ui.h"

namespace scenes {

inline constexpr const char* kTestDriveScene = "TestDrive";

/// Where the lot puts things, in metres (tests drive to these).
struct TestDriveLayout {
  engine::Vector3 start{-6.0f, 0.0f, -14.0f};
  float startYaw = 0.0f;                  ///< degrees; 0 faces +Z
  engine::Vector3 bayCentre{4.0f, 0.0f, 10.0f};
  engine::Vector2 baySize{3.4f, 6.4f};    ///< width (x) and length (z)
  engine::Vector2 lotSize{36.0f, 40.0f};
};

/// A parking bay that lights up while the player's car stands wholly inside its lines.
class ParkingBay final : public engine::Component {
 public:
  /// Width (x) and length (z) of the bay in its own frame, metres.
  engine::Vector2 size{3.4f, 6.4f};
  /// The bay's lines and fill, recoloured when the car is in.
  std::vector<engine::Ref<engine::MeshRenderer>> marks;
  engine::Vector4 idleColour{1.0f, 0.82f, 0.15f, 1};
  engine::Vector4 litColour{0.25f, 1.0f, 0.45f, 1};

  /// True while the whole footprint of the car's collider is inside the bay.
  bool carInside() const { return inside_; }
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  void Show();
  engine::Ref<engine::BoxCollider> car_;
  bool inside_ = false;
  bool first_ = true;
};

/// Switches between the steering-wheel (0) and the button (1) scheme: the input system's two
/// flags, which controls are shown, the button's icon, and the save record's control type.
class ControlSchemeSwitch final : public engine::Component {
 public:
  ControlSchemeSwitch();
  engine::Ref<driving::InputSystem> input;
  engine::Ref<engine::GameObject> wheelControls;
  engine::Ref<engine::GameObject> buttonControls;
  engine::Ref<engine::Image> icon;
  engine::SpritePtr wheelIcon;
  engine::SpritePtr buttonIcon;

  /// 0 steering wheel, anything else buttons.
  void Apply(int controlType);
  /// The other scheme, saved.
  void Switch();
  int controlType() const { return type_; }

 private:
  int type_ = 0;
};

/// The speed and the parked banner (which levelplay::ParkedLabel keeps off the bay in the top
/// view).
class TestDriveHud final : public engine::Component {
 public:
  engine::Ref<engine::Text> speed;
  engine::Ref<engine::GameObject> parkedBanner;
  engine::Ref<ParkingBay> bay;
  void Update() override;
};

void BuildTestDrive(engine::World& world);

}  // namespace scenes
