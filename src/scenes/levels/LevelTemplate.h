#pragma once
/// Level templates: the JSON format of assets/Levels/<Mode>/LevelN.json (docs/level-template.md),
/// its checked loader and the builder that makes a playable level from it.
///
/// Index: LevelTemplate and its parts · ParseLevelTemplate · BuildLevel · SolidKerbs · RegisterLevelKind
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/core/Result.h"
#include "scenes/props/Props.h"

namespace scenes::levels {

/// The newest format version this loader reads; it reads version 1 too (version 2 added the prop
/// kit's kinds to obstacles and decor).
inline constexpr int kLevelTemplateVersion = 2;
/// The resource kind of a level template.
inline constexpr std::string_view kLevelKind = "level";

/// A place on the ground: position (y 0 is the road) and a turn about the vertical, degrees.
struct Pose {
  engine::Vector3 position{0, 0, 0};
  float yaw = 0.0f;
};

/// Obstacles and decor are props of the prop kit (src/scenes/props), named by kind.
using ObstacleKind = props::PropKind;
/// The kinds' names in the format, in enum order.
inline constexpr const auto& kObstacleKindNames = props::kPropKindNames;
/// How many kinds version 1 of the format knew (the first ones of the enum).
inline constexpr size_t kVersion1Kinds = 7;

struct Obstacle {
  ObstacleKind kind = ObstacleKind::Cone;
  Pose pose;
  engine::Vector3 size{1, 1, 1};
  std::optional<engine::Vector4> color;  ///< the kind's colour when absent
  bool dynamic = false;                  ///< pushed about by the car (else static)
  float mass = 5.0f;                     ///< kg, dynamic only
  bool onHit = true;                     ///< counts a hit
  bool stopOnCollision = false;          ///< only on animated obstacles: a touch freezes them
};

/// An obstacle moved by an Animator (a barrier arm): it turns about its pose, the keys being the
/// arm's local pose. The car entering `trigger` enables the animator and sets "active".
struct AnimatedObstacle {
  Obstacle body;
  bool enabled = false;
  float speed = 1.0f;
  std::vector<engine::AnimatorState> states;
  std::vector<engine::AnimatorTransition> transitions;
  /// Box of the approach volume in level space: centre (y from the road) and full extents.
  std::optional<std::pair<engine::Vector3, engine::Vector3>> trigger;
};

/// A box that turns see-through while the car is inside the volume below it.
struct SeeThrough {
  engine::Vector3 position{0, 0, 0};  ///< centre
  engine::Vector3 size{1, 1, 1};
  engine::Vector4 color{0.98f, 0.98f, 0.98f, 1};
  engine::Vector3 volumeCenter{0, 0, 0};
  engine::Vector3 volumeSize{1, 1, 1};
};

struct CameraZone {
  engine::Vector3 center{0, 0, 0};
  engine::Vector3 size{1, 1, 1};
};

enum class DecorShape { Box, Cylinder, Cone, Plane };

/// A shape with no behaviour: a plain `shape`, or a prop of the kit when `kind` is set (trees,
/// lamp posts, buildings round the lot).
struct Decor {
  std::optional<ObstacleKind> kind;
  DecorShape shape = DecorShape::Box;
  engine::Vector3 position{0, 0, 0};  ///< base centre
  engine::Vector3 size{1, 1, 1};
  float yaw = 0.0f;
  engine::Vector4 color{0.5f, 0.5f, 0.5f, 1};
  bool colorGiven = true;  ///< a prop without a colour takes its kind's
};

struct LevelTemplate {
  std::string file;  ///< where it came from, for messages
  int version = kLevelTemplateVersion;
  std::string name;
  /// Hits the level allows; absent: the mode scene's own value.
  std::optional<int> hitAllowance;
  engine::Vector2 groundSize{40, 60};
  engine::Vector4 groundColor{0.33f, 0.34f, 0.36f, 1};
  float boundsHeight = 1.2f;  ///< walls round the ground's edge; 0: none
  engine::Vector4 boundsColor{0.75f, 0.74f, 0.70f, 1};
  Pose startPoint;
  Pose endPoint;
  engine::Vector2 baySize{3.2f, 6.0f};       ///< width and length of the parking spot
  engine::Vector3 parkingTrigger{1.2f, 2.0f, 2.0f};  ///< the volume the car must reach, centred in the bay
  std::vector<Obstacle> obstacles;
  std::vector<AnimatedObstacle> animated;
  std::vector<SeeThrough> transparent;
  std::vector<CameraZone> cameraZones;
  std::vector<Decor> decor;
};

/// The template in `json`, or one line naming the file, the JSON path and what was expected.
engine::Result<LevelTemplate> ParseLevelTemplate(const nlohmann::ordered_json& json, std::string_view file);

/// Builds the level under `parent`: a root with LevelData, stored inactive so that its components
/// start once whoever spawned it has placed the car and activates it. The hit allowance goes into
/// LevelData for the set-up to apply.
engine::GameObject* BuildLevel(engine::World& world, const LevelTemplate& level, engine::Transform* parent = nullptr);

/// Gives every kerb that BuildSurroundings laid under `parent` a static collider of its own low
/// box, so a car bumps and climbs over it instead of passing through. Kerbs count no hits: they
/// are the lot's edge, not an obstacle.
void SolidKerbs(engine::Transform& parent);

/// Makes Instantiate build resources of kind "level" (checked; nullptr with an error line).
void RegisterLevelKind();

}  // namespace scenes::levels
