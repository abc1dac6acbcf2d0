#pragma once
/// The autopilot: plans a way into a level's parking spot and drives it as a player would, with
/// touches on the engine start, the wheel, the pedals and the reverse switch.
///
/// Index: Pose2 · Box2 · CarShape · Problem · Plan · FindPath (planner, Planner.cpp) ·
/// Tracker (path following, Tracker.cpp) · ProblemFromScene, ProblemFromTemplate (a level as
/// a problem, Autopilot.cpp) · Report · AutopilotInput (the player's hands in a mode scene, Autopilot.cpp)
///
/// Axes as the levels: x right, z forward; a heading h (radians) faces (sin h, cos h), so a
/// growing heading turns right, as a positive steer does.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "scenes/levels/LevelTemplate.h"

namespace autopilot {

/// A place on the ground: x, z (metres) and heading (radians).
struct Pose2 {
  float x = 0.0f;
  float z = 0.0f;
  float heading = 0.0f;
};

/// An upright box seen from above: centre, half extents across (x) and along (z) its heading.
struct Box2 {
  float x = 0.0f, z = 0.0f;
  float halfWidth = 0.5f, halfLength = 0.5f;
  float heading = 0.0f;
};

/// What the planner needs of the car: its collider from above and its steering geometry.
struct CarShape {
  float length = 3.9f;
  float width = 1.7f;
  float wheelBase = 2.5f;
  /// From the collider's centre back to the rear axle (the point that follows the arcs), m.
  float rearAxleBack = 1.25f;
  /// Front wheels' full lock, radians.
  float maxSteer = 0.663f;
  /// Its roof above the ground, with a little room: a mover's part higher than this passes over.
  float height = 2.0f;
  /// From the car's root (where it spawns) forward to its collider's centre, m.
  float colliderAhead = 0.0f;
};

struct PlannerSettings {
  float margin = 0.25f;         ///< kept from every obstacle and wall, m
  float cell = 0.4f;            ///< grid of the search, m
  int headingBins = 72;         ///< 5 degrees each
  float step = 0.8f;            ///< arc length of one motion primitive, m
  float steerShare = 0.8f;      ///< of full lock the plan uses, so the tracker has some left
  int maxExpansions = 250000;   ///< the search's bound: past it the spot is reported unreachable
  float reversePenalty = 1.4f;  ///< cost factor of a metre driven backwards
  float switchPenalty = 6.0f;   ///< cost of a change between forward and reverse, m
  float steerPenalty = 0.05f;   ///< cost of turning the wheel, m per unit of steer change
  float heuristicWeight = 1.3f;
  float goalAcross = 0.25f;     ///< how far off the bay's axis the car's centre may end, m
  float goalAlong = 0.6f;       ///< and along it
  float goalHeading = 0.09f;    ///< radians off the bay's axis
  /// Cost of a metre driven where a mover is at every moment of its cycle, m (scaled by the
  /// share of the cycle it is there): the way round the side a block leaves open is cheaper
  /// than timing a gap it barely leaves.
  float moverPenalty = 12.0f;
  float moverMargin = 0.3f;     ///< kept from a mover's part when counting that share, m
};

/// One planning job: the ground, what is solid, what moves, where the car is and must go.
struct Problem {
  float minX = -20.0f, maxX = 20.0f, minZ = -30.0f, maxZ = 30.0f;  ///< the drivable ground
  std::vector<Box2> obstacles;
  /// Areas a mover sweeps: the path may cross them; the tracker waits before each one.
  std::vector<Box2> movers;
  /// Each mover's part seen from above at even times over its cycle, parallel to `movers`; a
  /// box with a negative half width is a moment its part is above the car's roof.
  std::vector<std::vector<Box2>> moverCycles;
  /// Where the car sets each mover going (its approach; a zero box: it moves from the start).
  std::vector<Box2> moverStarts;
  Pose2 start;   ///< the car's centre
  Pose2 goal;    ///< the bay's centre, heading along the bay
  bool goalEitherWay = true;  ///< nose in or tail in
  /// The bay's painted area (half extents along the goal's heading); a zero box: not known.
  Box2 bay{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  /// A parallel spot (closed at both ends): the car comes over the middle of the bay only
  /// backwards, as a driver parks there; once over it, it may shuffle either way.
  bool backIntoBay = false;
  CarShape car;
  PlannerSettings settings;
};

/// A point of the path: the car's centre and heading there, driven forwards or backwards, and
/// the mover area it is in (-1: none).
struct Waypoint {
  Pose2 pose;
  bool reverse = false;
  int mover = -1;
  /// Room round the car here beyond the planner's margin, m (capped at 1): slower where tight.
  float clearance = 1.0f;
};

struct Plan {
  bool found = false;
  std::string reason;  ///< why not, when not found
  std::vector<Waypoint> points;  ///< about every 0.2 m, start to goal
  float length = 0.0f;           ///< m
  int reverseMoves = 0;          ///< stretches driven backwards
  int expansions = 0;
  double milliseconds = 0.0;     ///< wall time of the search
};

/// Hybrid A* over (x, z, heading) with forward and reverse arcs; bounded by
/// `settings.maxExpansions`, so a walled-in spot comes back unreachable, never a hang.
Plan FindPath(const Problem& problem);
/// FindPath, and where it finds nothing, once more as a careful player would try it: closer to
/// things and on fuller lock.
Plan FindPathOrTighter(const Problem& problem);
/// Whether the car, its centre at `pose`, touches an obstacle or leaves the ground (with the
/// margin).
bool Collides(const Problem& problem, const Pose2& pose);
/// The share of its cycle the busiest mover meets the car at `pose` (0: never, 1: always).
float MoverShare(const Problem& problem, const Pose2& pose);

// ---------------------------------------------------------------------------------------------
/// What the tracker asks of the player's hands this frame.
struct Command {
  enum class Pedal { None, Gas, Brake };
  float steer = 0.0f;  ///< -1 full left .. 1 full right
  Pedal pedal = Pedal::None;
  bool reverse = false;  ///< the gear the tracker wants (true: R)
  bool waiting = false;  ///< held at a mover's edge
  bool finished = false; ///< at the end of the path
};

struct TrackerSettings {
  float cruise = 4.0f;         ///< m/s forwards
  float reverseCruise = 2.2f;  ///< m/s backwards
  float deceleration = 1.6f;   ///< m/s² the speed plan brakes with before a stop
  float lookaheadMin = 1.6f;   ///< m
  float lookaheadGain = 0.6f;  ///< s: lookahead grows with speed
  float lookaheadMax = 4.0f;
  float arrive = 0.8f;         ///< m/s kept on the last stretch until the spot takes the car
  float turnSlowdown = 0.35f;  ///< share of the speed given up at full lock
  float tightSpeed = 2.0f;     ///< m/s with no room beyond the margin ...
  float roomSpeed = 3.0f;      ///< ... and this much more per metre of room
  float runUp = 3.0f;          ///< m: the car waits this far short of a mover, to cross it at speed
  float crossCruise = 6.0f;    ///< m/s through a mover's path and its run-up, where straight
};

/// Follows a plan: pure pursuit on the rear axle (mirrored backwards), a speed plan that stops
/// at each change of direction and at each mover's edge, and the gear each stretch needs.
class Tracker {
 public:
  Tracker(std::vector<Waypoint> path, CarShape car, TrackerSettings settings = {});

  /// `speed` is m/s along the car's nose (negative backwards), `reversing` the gear shown.
  /// `moverClear(i)` says whether the car may cross mover area i now.
  Command Update(const Pose2& car, float speed, bool reversing, const std::function<bool(int)>& moverClear);

  /// The stretch being driven (a run of one direction) and how many there are.
  int stretch() const { return stretch_; }
  /// The speed the plan allows at each point of the path (m/s, braking for what follows).
  const std::vector<float>& limits() const { return limit_; }
  const std::vector<Waypoint>& path() const { return path_; }
  /// The point of the path nearest the car.
  size_t nearest() const { return nearest_; }
  bool lastStretch() const { return stretch_ + 1 == static_cast<int>(stretches_.size()); }
  int stretches() const { return static_cast<int>(stretches_.size()); }
  /// Distance from the car's centre to the path, m (how well it follows).
  float crossTrack() const { return crossTrack_; }

 private:
  struct Stretch {
    size_t first, last;  // indices into path_, inclusive
    bool reverse;
  };
  std::vector<Waypoint> path_;
  std::vector<float> along_;  // path length to each point
  std::vector<float> limit_;  // speed allowed at each point
  std::vector<Stretch> stretches_;
  CarShape car_;
  TrackerSettings s_;
  int stretch_ = 0;
  size_t nearest_ = 0;
  float crossTrack_ = 0.0f;
  bool stopping_ = false;
  int crossed_ = -1;  // the mover area last let through
};

// ---------------------------------------------------------------------------------------------
/// The loaded level of a mode scene as a planning problem: the ground, the obstacles (all of
/// them, cones too: a touch costs a hit), the movers' swept areas, the car's start and the bay.
/// Empty when the scene holds no level or car yet.
std::optional<Problem> ProblemFromScene(engine::World& world);
/// A level template as a planning problem for a car of `car`'s shape, from the template's start
/// (as the set-up spawns the car there) to its bay: what ProblemFromScene reads, without a scene.
Problem ProblemFromTemplate(const scenes::levels::LevelTemplate& level, const CarShape& car);

/// What one autopilot run reports, one JSON line.
struct Report {
  int mode = 0;
  int index = 0;     ///< the level's button number (1-based)
  int templ = 0;     ///< the template the set-up loaded
  int car = 1;
  std::string result = "running";  ///< "complete", "failed", "unreachable", "timeout", "no level"
  double parkSeconds = 0.0;        ///< game seconds from the engine start to the car in the spot
  int hits = 0;
  int allowed = 0;
  float driven = 0.0f;             ///< m
  int reverseMoves = 0;            ///< times the gear went to R
  double planMilliseconds = 0.0;
  /// For each mover of the level, the least time the car had to spare in its part's path: how
  /// much earlier or later the part could have come and still missed the car, s (capped at 2;
  /// -1: the car never stood in its path).
  std::vector<double> moverSlack;
  float planLength = 0.0f;
  int completions = 0;
  bool failedSeen = false;
  /// Exit status: 0 after one completion, no failure and fewer hits than allowed; else 1.
  int ExitCode() const;
  std::string Json() const;
};

/// The player's hands in a mode scene: an input backend that, each frame, looks at what the last
/// frame showed (the widgets, the car's pose) and adds the touches a player would make. It wraps
/// the backend that was there (a window's, so closing it still quits).
class AutopilotInput final : public engine::InputBackend {
 public:
  struct Settings {
    int mode = 0;
    int index = 1;
    int car = 1;
    double timeLimit = 150.0;  ///< game seconds after the engine start before "timeout"
    double linger = 1.5;       ///< game seconds watched after the end (a second completion?)
  };
  AutopilotInput(Settings settings, std::unique_ptr<engine::InputBackend> inner);
  ~AutopilotInput() override;

  /// The world to look at; before it is bound Poll passes the inner backend's events only.
  void Bind(engine::World& world) { world_ = &world; }
  void Poll(std::vector<engine::InputEvent>& out) override;

  const Report& report() const { return report_; }
  /// True once the run has ended and been watched for `linger` seconds.
  bool done() const { return done_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Settings settings_;
  std::unique_ptr<engine::InputBackend> inner_;
  engine::World* world_ = nullptr;
  Report report_;
  bool done_ = false;
};

}  // namespace autopilot
