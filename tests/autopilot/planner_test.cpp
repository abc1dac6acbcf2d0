// The planner and the tracker on small lots: a straight bay, a bay to back into, parallel
// spots between two cars (nosed into when allowed, backed into when marked as such), and a spot
// walled in (refused, quickly). The tracker drives a
// kinematic car along each plan, so a path it cannot follow fails here too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "autopilot/Autopilot.h"

namespace {

using autopilot::Box2;
using autopilot::Command;
using autopilot::Plan;
using autopilot::Pose2;
using autopilot::Problem;

constexpr float kPi = 3.14159265f;

/// A 24 x 40 lot with the car at the south end facing north.
Problem Lot() {
  Problem p;
  p.minX = -12;
  p.maxX = 12;
  p.minZ = -20;
  p.maxZ = 20;
  p.start = {0, -15, 0};
  p.car = {};  // a 3.9 x 1.7 car, 2.5 m between the axles, 38 degrees of lock
  return p;
}

/// Walls round a bay: its two sides and its far end (open at the near end, towards -z of the
/// bay's own frame).
void WallBay(Problem& p, const Pose2& bay, float width, float length) {
  const float s = std::sin(bay.heading), c = std::cos(bay.heading);
  auto at = [&](float across, float along) { return std::pair{bay.x + across * c + along * s, bay.z - across * s + along * c}; };
  for (float side : {-1.0f, 1.0f}) {
    auto [x, z] = at(side * (width * 0.5f + 0.15f), 0);
    p.obstacles.push_back({x, z, 0.15f, length * 0.5f, bay.heading});
  }
  auto [x, z] = at(0, length * 0.5f + 0.15f);
  p.obstacles.push_back({x, z, width * 0.5f + 0.3f, 0.15f, bay.heading});
}

/// Every point of the plan is clear, it starts at the start and ends in the goal's tolerance.
void ExpectSound(const Problem& p, const Plan& plan) {
  ASSERT_TRUE(plan.found) << plan.reason;
  ASSERT_GE(plan.points.size(), 2u);
  EXPECT_NEAR(plan.points.front().pose.x, p.start.x, 1e-4);
  EXPECT_NEAR(plan.points.front().pose.z, p.start.z, 1e-4);
  for (const auto& w : plan.points) ASSERT_FALSE(autopilot::Collides(p, w.pose)) << w.pose.x << ", " << w.pose.z;
  const Pose2& end = plan.points.back().pose;
  EXPECT_LT(std::hypot(end.x - p.goal.x, end.z - p.goal.z), 0.7f);
}

/// A kinematic car (bicycle model, steering and speed that change at bounded rates) driven
/// by the tracker's commands; where it stands when the tracker says it is done.
Pose2 DriveAlong(const Problem& p, const Plan& plan, int* gearChanges) {
  autopilot::Tracker tracker(plan.points, p.car);
  Pose2 c = p.start;
  float speed = 0, steer = 0;
  bool reversing = false;
  const float dt = 1.0f / 60.0f;
  for (int frame = 0; frame < 60 * 120; ++frame) {
    const Command cmd = tracker.Update(c, speed, reversing, nullptr);
    if (cmd.finished) break;
    if (cmd.reverse != reversing && std::fabs(speed) < 0.1f) {
      reversing = cmd.reverse;
      ++*gearChanges;
    }
    steer += std::clamp(cmd.steer - steer, -4.0f * dt, 4.0f * dt);
    const float dir = reversing ? -1.0f : 1.0f;
    if (cmd.pedal == Command::Pedal::Gas) speed += dir * 2.5f * dt;
    else if (cmd.pedal == Command::Pedal::Brake) speed -= std::clamp(speed, -6.0f * dt, 6.0f * dt);
    else speed -= std::clamp(speed, -0.8f * dt, 0.8f * dt);
    // The rear axle follows the arc; the centre sits ahead of it.
    const float rb = p.car.rearAxleBack;
    float rx = c.x - std::sin(c.heading) * rb, rz = c.z - std::cos(c.heading) * rb;
    rx += std::sin(c.heading) * speed * dt;
    rz += std::cos(c.heading) * speed * dt;
    c.heading += speed * dt * std::tan(steer * p.car.maxSteer) / p.car.wheelBase;
    c.x = rx + std::sin(c.heading) * rb;
    c.z = rz + std::cos(c.heading) * rb;
    EXPECT_LT(tracker.crossTrack(), 0.9f) << "off the path at frame " << frame;
    if (tracker.crossTrack() >= 0.9f) break;
  }
  return c;
}

TEST(Planner, StraightBayAheadIsDrivenForwardsOnly) {
  Problem p = Lot();
  p.goal = {0, 14, 0};
  WallBay(p, p.goal, 3.0f, 6.0f);
  const Plan plan = autopilot::FindPath(p);
  ExpectSound(p, plan);
  EXPECT_EQ(plan.reverseMoves, 0);
  EXPECT_NEAR(plan.length, 29.0f, 1.0f);
  int gears = 0;
  const Pose2 end = DriveAlong(p, plan, &gears);
  EXPECT_EQ(gears, 0);
  EXPECT_LT(std::hypot(end.x - p.goal.x, end.z - p.goal.z), 1.0f) << "the tracker drives into the bay";
}

TEST(Planner, BayThatMustBeBackedIntoEndsInReverse) {
  Problem p = Lot();
  // Tail in: the bay opens to the north and the car must end facing north, so it drives past
  // the bay, stops and backs in.
  p.goal = {0, 10, 0};
  p.goalEitherWay = false;
  WallBay(p, {0, 10, 0}, 3.0f, 6.0f);
  p.obstacles.pop_back();  // open at the north end instead
  p.obstacles.push_back({0, 6.85f, 1.8f, 0.15f, 0});
  p.start = {-6, -15, 0};
  const Plan plan = autopilot::FindPath(p);
  ExpectSound(p, plan);
  EXPECT_GE(plan.reverseMoves, 1);
  EXPECT_TRUE(plan.points.back().reverse) << "the last stretch is backwards";
  int gears = 0;
  const Pose2 end = DriveAlong(p, plan, &gears);
  EXPECT_GE(gears, 1);
  EXPECT_LT(std::hypot(end.x - p.goal.x, end.z - p.goal.z), 1.0f);
}

TEST(Planner, ParallelSpotBetweenTwoCarsAlongAWall) {
  Problem p = Lot();
  // A wall along x = 3.8; parked cars ahead of and behind a 7 m gap beside it.
  p.obstacles.push_back({3.95f, 0, 0.15f, 20.0f, 0});
  p.obstacles.push_back({2.6f, 5.6f, 0.9f, 2.1f, 0});
  p.obstacles.push_back({2.6f, -5.6f, 0.9f, 2.1f, 0});
  p.goal = {2.6f, 0, 0};
  p.start = {-1.5f, -15, 0};
  const Plan plan = autopilot::FindPath(p);
  ExpectSound(p, plan);
  int gears = 0;
  const Pose2 end = DriveAlong(p, plan, &gears);
  EXPECT_LT(std::hypot(end.x - p.goal.x, end.z - p.goal.z), 1.0f);
}

// Parallel spots as the levels draw them: a kerb along the spot and parked cars off either end;
// the roomy one (9.8 m for a 3.9 m car) it noses into unless told, the tight one (the car's
// length and 1.5 m) it could only back into. Marked as parallel spots, both are entered backwards: the car
// comes over the bay's middle only in reverse, stops beside the car ahead and backs in, and the
// tracker drives that on the kinematic car.
TEST(Planner, ParallelSpotsAreBackedInto) {
  struct Case {
    const char* name;
    float parkedAt;  // the parked cars' centres, m either side of the spot's
    float halfBay;
  } cases[] = {{"roomy", 7.5f, 3.0f}, {"tight", 5.1f, 2.7f}};
  for (const Case& c : cases) {
    Problem p = Lot();
    p.obstacles.push_back({3.95f, 0, 0.15f, 20.0f, 0});
    p.obstacles.push_back({2.6f, c.parkedAt, 0.9f, 2.1f, 0});
    p.obstacles.push_back({2.6f, -c.parkedAt, 0.9f, 2.1f, 0});
    p.goal = {2.6f, 0, 0};
    p.bay = {2.6f, 0, 1.3f, c.halfBay, 0};
    p.backIntoBay = true;
    p.settings.margin = 0.35f;  // what the autopilot keeps at a parallel spot
    p.start = {-1.5f, -15, 0};
    const Plan plan = autopilot::FindPathOrTighter(p);
    Problem careful = p;  // the second try's margin
    careful.settings.margin = 0.15f;
    ExpectSound(careful, plan);
    EXPECT_GE(plan.reverseMoves, 1) << c.name;
    for (const auto& w : plan.points)
      if (std::fabs(w.pose.x - 2.6f) < p.car.width * 0.5f + 0.5f && std::fabs(w.pose.z) < p.car.length * 0.5f + 0.5f) {
        EXPECT_TRUE(w.reverse) << c.name << ": first over the bay at " << w.pose.x << ", " << w.pose.z;
        break;
      }
    int gears = 0;
    const Pose2 end = DriveAlong(p, plan, &gears);
    EXPECT_GE(gears, 1) << c.name << ": the gear went to R";
    // In the spot: within its lines (a hand's width over at most), between the cars.
    EXPECT_LT(std::fabs(end.x - p.goal.x) + p.car.width * 0.5f, p.bay.halfWidth + 0.1f) << c.name << ": " << end.x << ", " << end.z;
    EXPECT_LT(std::fabs(end.z - p.goal.z), 1.2f) << c.name << ": " << end.x << ", " << end.z;
    EXPECT_LT(std::min(std::fabs(end.heading), kPi - std::fabs(end.heading)), 0.2f) << c.name << ": along the kerb";
  }
}

TEST(Planner, WalledInSpotIsReportedUnreachableWithoutAHang) {
  struct Case {
    const char* name;
    bool closeMouth;
    int maxExpansions;
  } cases[] = {{"mouth walled", true, 250000}, {"search bound hit", false, 40}};
  for (const Case& c : cases) {
    Problem p = Lot();
    p.goal = {6, 10, kPi * 0.5f};  // across the lot: more than a few dozen arcs away
    p.goalEitherWay = false;
    WallBay(p, p.goal, 3.0f, 6.0f);
    if (c.closeMouth) p.obstacles.push_back({2.85f, 10, 0.15f, 1.8f, 0});
    if (false) p.obstacles.push_back({0, 10.85f, 1.8f, 0.15f, 0});
    p.settings.maxExpansions = c.maxExpansions;
    const auto began = std::chrono::steady_clock::now();
    const Plan plan = autopilot::FindPath(p);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_FALSE(plan.found) << c.name;
    EXPECT_NE(plan.reason.find("unreachable"), std::string::npos) << c.name << ": " << plan.reason;
    EXPECT_LE(plan.expansions, c.maxExpansions) << c.name;
    EXPECT_LT(seconds, 30.0) << c.name;  // a bound, not a speed figure: a hang would never return
  }
}

TEST(Planner, CarThatDoesNotFitTheBayOrStartsInAWallIsRefusedWithTheReason) {
  Problem tooSmall = Lot();
  tooSmall.goal = {0, 14, 0};
  WallBay(tooSmall, tooSmall.goal, 1.9f, 6.0f);
  EXPECT_EQ(autopilot::FindPath(tooSmall).reason, "the car does not fit the bay");
  Problem inWall = Lot();
  inWall.goal = {0, 14, 0};
  inWall.obstacles.push_back({0, -15, 3, 0.2f, 0});
  EXPECT_EQ(autopilot::FindPath(inWall).reason, "the car's start touches an obstacle or the edge");
}

TEST(Planner, SamePlanTwice) {
  Problem p = Lot();
  p.goal = {6, 10, kPi * 0.5f};
  WallBay(p, p.goal, 3.0f, 6.0f);
  const Plan a = autopilot::FindPath(p), b = autopilot::FindPath(p);
  ASSERT_TRUE(a.found) << a.reason;
  ASSERT_EQ(a.points.size(), b.points.size());
  for (size_t i = 0; i < a.points.size(); ++i) {
    EXPECT_EQ(a.points[i].pose.x, b.points[i].pose.x);
    EXPECT_EQ(a.points[i].pose.heading, b.points[i].pose.heading);
  }
}

// A block slides to and fro over the left two thirds of an 8 m lane: the plan crosses its row
// on the right, where it never comes, rather than down the middle it sweeps most of the time.
TEST(Planner, CrossesASlidingBlockWhereItLeavesTheMostTime) {
  Problem p = Lot();
  p.goal = {0, 14, 0};
  for (float x : {-4.15f, 4.15f}) p.obstacles.push_back({x, 0, 0.15f, 20, 0});
  p.movers.push_back({-1.35f, 0, 2.65f, 0.8f, 0});  // centre from -3.2 to 0.5 and back, 1.6 m square
  std::vector<Box2> cycle;
  for (int i = 0; i < 48; ++i) {
    const float t = static_cast<float>(i) / 48.0f;
    const float x = -3.2f + 3.7f * (t < 0.5f ? 2 * t : 2 - 2 * t);
    cycle.push_back({x, 0, 0.8f, 0.8f, 0});
  }
  Problem sideless = p;
  p.moverCycles.push_back(cycle);
  sideless.moverCycles.push_back({});  // the area alone: nothing to choose a side by

  auto acrossAtTheBlock = [](const Plan& plan) {
    float x = 0, best = 1e9f;
    for (const auto& w : plan.points)
      if (std::fabs(w.pose.z) < best) {
        best = std::fabs(w.pose.z);
        x = w.pose.x;
      }
    return x;
  };
  const Plan timed = autopilot::FindPath(p);
  ExpectSound(p, timed);
  EXPECT_GT(acrossAtTheBlock(timed), 2.0f) << "on the side the block never reaches";
  for (const auto& w : timed.points) EXPECT_EQ(autopilot::MoverShare(p, w.pose), 0.0f) << w.pose.x << ", " << w.pose.z;
  const Plan straight = autopilot::FindPath(sideless);
  ExpectSound(sideless, straight);
  EXPECT_LT(std::fabs(acrossAtTheBlock(straight)), 1.0f) << "without the cycle the straight line is cheapest";
}

// A U-turn driven forwards ends facing back, short of the start as the crow flies: the tracker
// drives it rather than calling it done at once.
TEST(Tracker, DrivesAUTurnThatEndsBehindTheStart) {
  std::vector<autopilot::Waypoint> path;
  for (float z = -15.0f; z < -5.0f; z += 0.2f) path.push_back({{-5, z, 0}, false, -1});
  for (int i = 0; i <= 78; ++i) {
    const float a = kPi * static_cast<float>(i) / 78.0f;
    path.push_back({{-5 * std::cos(a), -5 + 5 * std::sin(a), a}, false, -1});
  }
  for (float z = -5.2f; z >= -12.0f; z -= 0.2f) path.push_back({{5, z, kPi}, false, -1});
  autopilot::Tracker tracker(path, autopilot::CarShape{});
  const Command c = tracker.Update({-5, -15, 0}, 0.0f, false, nullptr);
  EXPECT_FALSE(c.finished);
  EXPECT_EQ(c.pedal, Command::Pedal::Gas);
  EXPECT_FALSE(c.reverse);
}

TEST(Tracker, WaitsAtAMoverUntilItIsClearThenCrossesIt) {
  Problem p = Lot();
  p.goal = {0, 14, 0};
  p.movers.push_back({0, 0, 6, 0.2f, 0});  // a barrier's sweep across the way
  const Plan plan = autopilot::FindPath(p);
  ASSERT_TRUE(plan.found) << plan.reason;
  bool marked = false;
  for (const auto& w : plan.points) marked = marked || w.mover == 0;
  ASSERT_TRUE(marked) << "the path's points in the sweep name the mover";

  autopilot::Tracker tracker(plan.points, p.car);
  bool open = false;
  // Driving up to the sweep with the mover down: it brakes and waits short of it.
  Command c;
  for (float z = -15.0f; z <= -3.2f; z += 0.25f) c = tracker.Update({0, z, 0}, 0.5f, false, [&](int) { return open; });
  EXPECT_TRUE(c.waiting);
  EXPECT_EQ(c.pedal, Command::Pedal::Brake);
  open = true;
  c = tracker.Update({0, -3.2f, 0}, 0.0f, false, [&](int) { return open; });
  EXPECT_FALSE(c.waiting);
  EXPECT_EQ(c.pedal, Command::Pedal::Gas);
  open = false;  // once let through, it does not stop in the middle of the sweep
  c = tracker.Update({0, -1.0f, 0}, 2.0f, false, [&](int) { return open; });
  EXPECT_FALSE(c.waiting);
}

}  // namespace
