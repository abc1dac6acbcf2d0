#pragma once
/// The level checker: what every level template must hold for every car, the difficulty
/// measures docs/levels.md tabulates, and a top-down map of a level.
///
/// Index: Car · Footprint · Measures · Report · LoadCars · CheckLevel · WriteMap
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/core/Result.h"
#include "scenes/levels/LevelTemplate.h"

namespace levelcheck {

using Point = engine::Vector2;  ///< x and z of a place on the ground, metres

/// A car as the checks see it: the footprint of its collider.
struct Car {
  int number = 0;  ///< the template number (Car1.json is 1)
  std::string name;
  float width = 0;
  float length = 0;
  // How it steers, for a planner that drives it: the axles, the lock, the roof.
  float wheelBase = 2.5f;
  float rearAxleBack = 1.25f;  ///< from the collider's centre back to the rear axle
  float maxSteerDegrees = 38.0f;
  float height = 1.5f;         ///< the collider's top above the ground
  float colliderAhead = 0.0f;  ///< the collider's centre ahead of the car's root
};

/// The shape a thing covers on the ground: a convex polygon in level space, and the heights it
/// spans (a lowered barrier arm passes over a cone).
struct Footprint {
  std::string name;
  std::vector<Point> corners;  ///< convex, either winding
  float bottom = 0, top = 0;
  bool moves = false;            ///< the swept area of an animated obstacle
  bool freezesOnTouch = false;   ///< StopOnColision: any touch stops it
  bool pushable = false;         ///< a dynamic obstacle (a cone)
  scenes::levels::ObstacleKind kind = scenes::levels::ObstacleKind::Block;
  std::vector<std::vector<Point>> poses;  ///< a mover: where it covers at each pose sampled
};

/// The difficulty of one level, as printed and as docs/levels.md lists it.
struct Measures {
  int hitAllowance = 0;
  engine::Vector2 bay{0, 0};
  float baySpare = 0;        ///< per side, for the widest car, metres
  float tightest = 0;        ///< per side at the narrowest place of the roomiest way to the bay's mouth, widest car
  float routeLength = 0;     ///< metres along the checker's way (Report::route)
  float turnToSpot = 0;      ///< degrees between the start's heading and the bay's
  int movers = 0, barriers = 0, zones = 0, seeThrough = 0, obstacles = 0;
};

struct Report {
  std::string file;
  scenes::levels::LevelTemplate level;
  std::vector<std::string> problems;  ///< one line each, the file first
  Measures measures;
  std::vector<Footprint> solids;      ///< every obstacle, bound and mover's sweep
  std::vector<Point> route;           ///< a way from the start to the bay's centre, kept to the middle of lanes
};

/// Finds a way for `car` from the start to the spot, or nothing when there is none. The
/// checker's own finder keeps the car's half width from every obstacle; the autopilot's planner
/// replaces it (with the car's turning circle and reverse moves) through this hook.
using PlanRoute = std::function<std::optional<std::vector<Point>>(const Report&, const Car&)>;

struct Options {
  PlanRoute planner;  ///< empty: the roomiest way only
};

/// The cars of every Car*.json in `dir`, by template number; a car that does not read fails with
/// the loader's message.
engine::Result<std::vector<Car>> LoadCars(const std::filesystem::path& dir);

/// Reads `file` (a template that does not read fails with the loader's message), builds it in
/// `world` and checks it for every car in `cars`.
engine::Result<Report> CheckLevel(const std::filesystem::path& file, const std::vector<Car>& cars, engine::World& world,
                                  const Options& options = {});

/// One line of measures: "Starter 4: hits 5, bay 3.4 x 6.4 m, ...".
std::string DescribeMeasures(const Report& report);

/// A top-down PNG of the level: ground, obstacles, movers' sweeps, zones, the bay with its
/// trigger, the start and the route.
engine::Status WriteMap(const Report& report, const std::filesystem::path& png);

}  // namespace levelcheck
