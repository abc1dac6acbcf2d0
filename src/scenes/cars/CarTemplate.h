#pragma once
/// Car templates: the JSON format of assets/Cars/CarN.json (docs/car-template.md), its checked
/// loader and the builder that makes a drivable car from it.
///
/// Index: CarTemplate (the parsed data) · ParseCarTemplate · CarAppearance (what the appearance
/// components switch) · BuildCar · RegisterCarKind · CarPath / LoadCar
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/core/Result.h"
#include "platform/engine/render/Render.h"
#include "platform/vehicle/Vehicle.h"
#include "scenes/cars/shape/CarShape.h"

namespace scenes::cars {

/// The newest format version this loader reads; it reads every older one too (version 2 added
/// the lofted `body` and the rims' `design`).
inline constexpr int kCarTemplateVersion = 2;
/// The resource kind of a car template.
inline constexpr std::string_view kCarKind = "car";
/// Paint ids 0..7 are the template's paints; 8 is the car's own factory paint.
inline constexpr int kPaintCount = 8;
inline constexpr int kFactoryPaint = 8;

enum class PartShape { Box, RoundedBox, Cylinder, Cone };

struct CarPart {
  std::string name;
  PartShape shape = PartShape::Box;
  engine::Vector3 size{1, 1, 1};  ///< full extents, m (cylinder and cone: diameter, height, diameter)
  float radius = 0.1f;            ///< edge radius of a rounded box
  engine::Vector3 position{0, 0, 0};
  engine::Vector3 rotation{0, 0, 0};  ///< Euler degrees
  std::string material;           ///< "paint" or a key of `materials`
};

struct CarLamp {
  engine::Vector3 position{0, 0, 0};
  engine::Vector3 size{0.3f, 0.12f, 0.05f};
};

struct RimSetTemplate {
  std::string name;
  engine::Vector4 color{0.8f, 0.8f, 0.8f, 1};
  std::string design;  ///< a shape::FindRimDesign name; empty: the plain hub
};

struct CarTemplate {
  std::string file;  ///< where it came from, for messages
  std::string name;
  int price = 0;
  engine::Vector3 colliderSize{1.7f, 0.7f, 3.9f};
  engine::Vector3 colliderCenter{0, 0.6f, 0};
  std::vector<std::pair<std::string, engine::Vector4>> materials;
  engine::Vector4 factoryPaint{1, 1, 1, 1};
  std::vector<engine::Vector4> paints;  ///< kPaintCount of them
  std::string bodyPart;                 ///< the part that wears the paint (the shell's name with a body)
  std::optional<shape::BodyOutline> body;  ///< the lofted shell; absent: the parts are the body
  std::vector<CarPart> parts;
  float wheelRadius = 0.32f;
  float wheelWidth = 0.24f;
  float wheelBase = 2.5f;
  float track = 1.45f;
  float wheelMountHeight = 0.35f;
  float wheelCenterZ = 0.0f;  ///< the axles' midpoint along the car
  enum class Drive { Front, Rear, All } drive = Drive::Front;
  engine::Vector4 tireColor{0.12f, 0.12f, 0.13f, 1};
  engine::Vector4 hubColor{0.25f, 0.25f, 0.27f, 1};
  std::vector<RimSetTemplate> rims;
  std::vector<CarLamp> headLights, tailLights, brakeLights, reverseLights;
  std::string engineSound;  ///< resource path of a looped clip
  vehicle::CarSettings settings;
};

/// The template in `json`, or one line naming the file, the JSON path and what was expected.
engine::Result<CarTemplate> ParseCarTemplate(const nlohmann::ordered_json& json, std::string_view file);
/// The template in a file, read through the engine's bounded JSON reader.
engine::Result<CarTemplate> ReadCarTemplate(const std::filesystem::path& file);

/// What the car-appearance components switch: the painted body, the paints, the default tires
/// and the rim sets. Rim id k (k ≥ 1) is rims[k − 1]; paint id 8 is `factoryPaint`.
class CarAppearance final : public engine::Component {
 public:
  struct RimSet {
    std::string name;
    engine::Ref<engine::GameObject> FRight, FLeft, RRight, RLeft;
  };
  std::string displayName;
  int price = 0;
  engine::Ref<engine::GameObject> CarBody;
  engine::MaterialPtr factoryPaint;
  std::vector<engine::MaterialPtr> paints;
  std::vector<engine::Ref<engine::GameObject>> DefaultTire;
  std::vector<RimSet> rims;
};

/// Builds the car: a root tagged "Player" with the Rigidbody, the box collider, the
/// CarController, the engine AudioSource and the CarAppearance; parts, wheels and lamps below.
engine::GameObject* BuildCar(engine::World& world, const CarTemplate& car, engine::Transform* parent = nullptr);

/// Makes Instantiate build resources of kind "car" (checked; nullptr with an error line).
void RegisterCarKind();

/// "Cars/Car" + (carIndex + 1): the template of a 0-based garage car.
std::string CarPath(std::string_view carsPath, int carIndex);
/// Loads and builds car `carIndex` (0-based, as the save record counts). A number without a
/// template falls back to car 1 with a warning; nullptr only when car 1 is missing too.
engine::GameObject* LoadCar(std::string_view carsPath, int carIndex, const engine::Vector3& position,
                            const engine::Quaternion& rotation);

}  // namespace scenes::cars
