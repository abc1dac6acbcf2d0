// The planner: hybrid A* over (x, z, heading). Each node is a rear-axle pose reached by short
// arcs at five steer settings, forwards and backwards; a bin of the grid keeps the cheapest node
// that reached it. The estimate of the way left is a grid distance round the obstacles (a
// relaxation: the car's half width less a little), so a spot no car-wide corridor reaches is
// refused before the search starts, and the search itself stops at its expansion bound.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <queue>

#include "autopilot/Autopilot.h"

namespace autopilot {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSample = 0.2f;  // m between collision checks and between path points

float Wrap(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

struct V2 {
  float x, z;
};
V2 Forward(float h) { return {std::sin(h), std::cos(h)}; }
V2 Right(float h) { return {std::cos(h), -std::sin(h)}; }
float Dot(V2 a, V2 b) { return a.x * b.x + a.z * b.z; }

/// Separating axes of two upright boxes seen from above.
bool Overlap(const Box2& a, const Box2& b) {
  const V2 axes[4] = {Right(a.heading), Forward(a.heading), Right(b.heading), Forward(b.heading)};
  const V2 d{b.x - a.x, b.z - a.z};
  for (const V2& n : axes) {
    const float ra = a.halfWidth * std::fabs(Dot(Right(a.heading), n)) + a.halfLength * std::fabs(Dot(Forward(a.heading), n));
    const float rb = b.halfWidth * std::fabs(Dot(Right(b.heading), n)) + b.halfLength * std::fabs(Dot(Forward(b.heading), n));
    if (std::fabs(Dot(d, n)) > ra + rb) return false;
  }
  return true;
}

/// Distance from a point to a box (0 inside).
float Distance(const Box2& b, float x, float z) {
  const V2 d{x - b.x, z - b.z};
  const float across = std::max(std::fabs(Dot(d, Right(b.heading))) - b.halfWidth, 0.0f);
  const float along = std::max(std::fabs(Dot(d, Forward(b.heading))) - b.halfLength, 0.0f);
  return std::sqrt(across * across + along * along);
}

/// The obstacles bucketed on a coarse grid, so a pose tests only its neighbours.
class Space {
 public:
  explicit Space(const Problem& p) : p_(p) {
    nx_ = std::max(1, static_cast<int>(std::ceil((p.maxX - p.minX) / kBucket)));
    nz_ = std::max(1, static_cast<int>(std::ceil((p.maxZ - p.minZ) / kBucket)));
    buckets_.resize(static_cast<size_t>(nx_) * nz_);
    for (size_t i = 0; i < p.obstacles.size(); ++i) {
      const Box2& o = p.obstacles[i];
      const float r = std::hypot(o.halfWidth, o.halfLength) + p.settings.margin + kRoom;
      for (int bz = Cell(o.z - r, p.minZ, nz_); bz <= Cell(o.z + r, p.minZ, nz_); ++bz)
        for (int bx = Cell(o.x - r, p.minX, nx_); bx <= Cell(o.x + r, p.minX, nx_); ++bx)
          buckets_[static_cast<size_t>(bz) * nx_ + bx].push_back(static_cast<int>(i));
    }
  }

  Box2 CarBox(const Pose2& c, float margin) const {
    return {c.x, c.z, p_.car.width * 0.5f + margin, p_.car.length * 0.5f + margin, c.heading};
  }

  /// `extra`: room asked beyond the margin (up to kRoom), for measuring how tight a place is.
  bool Collides(const Pose2& c, float extra = 0.0f) const {
    const float m = p_.settings.margin + std::min(extra, kRoom);
    const Box2 car = CarBox(c, m);
    // Corners inside the ground, the margin kept from its edge.
    const float ex = car.halfWidth * std::fabs(std::cos(c.heading)) + car.halfLength * std::fabs(std::sin(c.heading));
    const float ez = car.halfWidth * std::fabs(std::sin(c.heading)) + car.halfLength * std::fabs(std::cos(c.heading));
    if (c.x - ex < p_.minX || c.x + ex > p_.maxX || c.z - ez < p_.minZ || c.z + ez > p_.maxZ) return true;
    const int x0 = Cell(c.x - ex, p_.minX, nx_), x1 = Cell(c.x + ex, p_.minX, nx_);
    const int z0 = Cell(c.z - ez, p_.minZ, nz_), z1 = Cell(c.z + ez, p_.minZ, nz_);
    for (int bz = z0; bz <= z1; ++bz)
      for (int bx = x0; bx <= x1; ++bx)
        for (int i : buckets_[static_cast<size_t>(bz) * nx_ + bx])
          if (Overlap(car, p_.obstacles[static_cast<size_t>(i)])) return true;
    return false;
  }

 private:
  static constexpr float kBucket = 2.0f;

 public:
  static constexpr float kRoom = 1.0f;

  /// The room beyond the margin round the car at `c`, in steps of 0.1 m up to kRoom.
  float Clearance(const Pose2& c) const {
    float lo = 0.0f, hi = kRoom;
    if (!Collides(c, hi)) return hi;
    for (int i = 0; i < 4; ++i) {
      const float mid = (lo + hi) * 0.5f;
      (Collides(c, mid) ? hi : lo) = mid;
    }
    return lo;
  }

  float MoverShare(const Pose2& c) const {
    float most = 0.0f;
    const Box2 car = CarBox(c, p_.settings.moverMargin);
    for (size_t i = 0; i < p_.movers.size() && i < p_.moverCycles.size(); ++i) {
      const std::vector<Box2>& cycle = p_.moverCycles[i];
      if (cycle.empty() || !Overlap(car, p_.movers[i])) continue;
      int meets = 0;
      for (const Box2& b : cycle)
        if (b.halfWidth >= 0.0f && Overlap(car, b)) ++meets;
      most = std::max(most, static_cast<float>(meets) / static_cast<float>(cycle.size()));
    }
    return most;
  }

 private:
  static int Cell(float v, float lo, int n) { return std::clamp(static_cast<int>((v - lo) / kBucket), 0, n - 1); }
  const Problem& p_;
  int nx_ = 1, nz_ = 1;
  std::vector<std::vector<int>> buckets_;
};

/// Grid distance from every cell to the goal, round obstacles grown by a little less than the
/// car's half width; infinity where no car-wide corridor leads.
class Estimate {
 public:
  Estimate(const Problem& p) : p_(p) {
    nx_ = std::max(1, static_cast<int>(std::ceil((p.maxX - p.minX) / kCell)));
    nz_ = std::max(1, static_cast<int>(std::ceil((p.maxZ - p.minZ) / kCell)));
    const float r = std::max(p.car.width * 0.5f - 0.1f, 0.1f);
    std::vector<uint8_t> blocked(static_cast<size_t>(nx_) * nz_, 0);
    for (int z = 0; z < nz_; ++z)
      for (int x = 0; x < nx_; ++x) {
        const float cx = p.minX + (x + 0.5f) * kCell, cz = p.minZ + (z + 0.5f) * kCell;
        bool b = cx - r < p.minX || cx + r > p.maxX || cz - r < p.minZ || cz + r > p.maxZ;
        for (size_t i = 0; !b && i < p.obstacles.size(); ++i) b = Distance(p.obstacles[i], cx, cz) < r;
        blocked[static_cast<size_t>(z) * nx_ + x] = b;
      }
    // What crossing a mover costs, seen by a car no longer than it is wide (so never more than
    // the search will count).
    std::vector<float> toll(blocked.size(), 0.0f);
    const float half = p.car.width * 0.5f + p.settings.moverMargin;
    for (size_t i = 0; i < p.movers.size() && i < p.moverCycles.size(); ++i) {
      const Box2& area = p.movers[i];
      const float reach = std::hypot(area.halfWidth, area.halfLength) + half;
      for (int z = std::max(0, CellZ(area.z - reach)); z <= std::min(nz_ - 1, CellZ(area.z + reach)); ++z)
        for (int x = std::max(0, CellX(area.x - reach)); x <= std::min(nx_ - 1, CellX(area.x + reach)); ++x) {
          const Box2 car{p.minX + (x + 0.5f) * kCell, p.minZ + (z + 0.5f) * kCell, half, half, 0.0f};
          if (!Overlap(car, area)) continue;
          int meets = 0;
          for (const Box2& b : p.moverCycles[i])
            if (b.halfWidth >= 0.0f && Overlap(car, b)) ++meets;
          const size_t j = static_cast<size_t>(z) * nx_ + x;
          toll[j] = std::max(toll[j], p.settings.moverPenalty * static_cast<float>(meets) /
                                          static_cast<float>(std::max<size_t>(p.moverCycles[i].size(), 1)));
        }
    }
    cost_.assign(blocked.size(), std::numeric_limits<float>::infinity());
    const int gx = CellX(p.goal.x), gz = CellZ(p.goal.z);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    cost_[static_cast<size_t>(gz) * nx_ + gx] = 0.0f;
    open.push({0.0f, gz * nx_ + gx});
    while (!open.empty()) {
      auto [c, i] = open.top();
      open.pop();
      if (c > cost_[static_cast<size_t>(i)]) continue;
      const int x = i % nx_, z = i / nx_;
      for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nxp = x + dx, nzp = z + dz;
          if ((!dx && !dz) || nxp < 0 || nzp < 0 || nxp >= nx_ || nzp >= nz_) continue;
          const size_t j = static_cast<size_t>(nzp) * nx_ + nxp;
          if (blocked[j]) continue;
          const float nc = c + kCell * ((dx && dz) ? 1.41421356f : 1.0f) * (1.0f + std::min(toll[static_cast<size_t>(i)], toll[j]));
          if (nc < cost_[j]) {
            cost_[j] = nc;
            open.push({nc, static_cast<int>(j)});
          }
        }
    }
  }
  float At(float x, float z) const {
    return cost_[static_cast<size_t>(CellZ(z)) * nx_ + CellX(x)];
  }

 private:
  static constexpr float kCell = 0.5f;
  int CellX(float x) const { return std::clamp(static_cast<int>((x - p_.minX) / kCell), 0, nx_ - 1); }
  int CellZ(float z) const { return std::clamp(static_cast<int>((z - p_.minZ) / kCell), 0, nz_ - 1); }
  const Problem& p_;
  int nx_ = 1, nz_ = 1;
  std::vector<float> cost_;
};

struct Node {
  Pose2 pose;  // the car's centre
  float g = 0.0f;
  int parent = -1;
  float steer = 0.0f;  // of the arc that led here
  int dir = 1;         // +1 forwards, -1 backwards
  float length = 0.0f; // of that arc (a straight shot to the goal may be longer)
  bool closed = false;
};

/// The centre's pose after driving signed distance `s` (negative: backwards) on curvature `k`
/// of the rear axle.
Pose2 Drive(const Pose2& c, float k, float s, float rearBack) {
  const V2 f = Forward(c.heading);
  const float rx = c.x - f.x * rearBack, rz = c.z - f.z * rearBack;
  float nx, nz, nh;
  if (std::fabs(k) < 1e-6f) {
    nx = rx + f.x * s;
    nz = rz + f.z * s;
    nh = c.heading;
  } else {
    nh = c.heading + k * s;
    nx = rx + (std::cos(c.heading) - std::cos(nh)) / k;
    nz = rz + (std::sin(nh) - std::sin(c.heading)) / k;
  }
  const V2 nf = Forward(nh);
  return {nx + nf.x * rearBack, nz + nf.z * rearBack, Wrap(nh)};
}

/// Irons out the zigzag of the search's arcs: each point moves towards the middle of its
/// neighbours where the car there stays clear; the ends of each stretch stay put, and the
/// headings follow the new line.
void Smooth(const Space& space, std::vector<Waypoint>& points) {
  const size_t n = points.size();
  if (n < 5) return;
  std::vector<bool> fixed(n, false);
  for (size_t i = 0; i < n; ++i)
    for (size_t k = (i < 2 ? 0 : i - 2); k <= std::min(n - 1, i + 2); ++k)
      if (k == 0 || k == n - 1 || (k > 0 && points[k].reverse != points[k - 1].reverse)) fixed[i] = true;
  auto headingAt = [&](size_t i, float x0, float z0, float x1, float z1) {
    const float h = std::atan2(x1 - x0, z1 - z0);
    return points[i].reverse ? Wrap(h + kPi) : h;
  };
  for (int pass = 0; pass < 40; ++pass)
    for (size_t i = 1; i + 1 < n; ++i) {
      if (fixed[i]) continue;
      Waypoint& w = points[i];
      const Pose2& a = points[i - 1].pose;
      const Pose2& b = points[i + 1].pose;
      Pose2 moved = w.pose;
      moved.x += 0.3f * ((a.x + b.x) * 0.5f - w.pose.x);
      moved.z += 0.3f * ((a.z + b.z) * 0.5f - w.pose.z);
      moved.heading = headingAt(i, a.x, a.z, b.x, b.z);
      if (!space.Collides(moved)) w.pose = moved;
    }
  for (size_t i = 1; i + 1 < n; ++i) {
    if (fixed[i]) continue;
    Pose2 turned = points[i].pose;
    turned.heading = headingAt(i, points[i - 1].pose.x, points[i - 1].pose.z, points[i + 1].pose.x, points[i + 1].pose.z);
    if (!space.Collides(turned)) points[i].pose = turned;
  }
}

}  // namespace

bool Collides(const Problem& problem, const Pose2& pose) { return Space(problem).Collides(pose); }
float MoverShare(const Problem& problem, const Pose2& pose) { return Space(problem).MoverShare(pose); }

Plan FindPathOrTighter(const Problem& problem) {
  Plan plan = FindPath(problem);
  if (plan.found) return plan;
  Problem tighter = problem;
  tighter.settings.margin = std::min(problem.settings.margin, 0.15f);
  tighter.settings.steerShare = std::max(problem.settings.steerShare, 0.95f);
  Plan second = FindPath(tighter);
  second.milliseconds += plan.milliseconds;
  if (!second.found) second.reason = plan.reason;
  return second;
}

Plan FindPath(const Problem& p) {
  const auto began = std::chrono::steady_clock::now();
  Plan plan;
  auto finish = [&](Plan& out) -> Plan {
    out.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    return out;
  };
  const PlannerSettings& s = p.settings;
  const Space space(p);
  if (space.Collides(p.start)) {
    plan.reason = "the car's start touches an obstacle or the edge";
    return finish(plan);
  }
  if (space.Collides(p.goal)) {
    plan.reason = "the car does not fit the bay";
    return finish(plan);
  }
  const Estimate estimate(p);
  if (!std::isfinite(estimate.At(p.start.x, p.start.z))) {
    plan.reason = "unreachable: no way as wide as the car leads to the spot";
    return finish(plan);
  }

  const V2 gf = Forward(p.goal.heading), gr = Right(p.goal.heading);
  auto headingOff = [&](float h) {
    const float d = std::fabs(Wrap(h - p.goal.heading));
    return p.goalEitherWay ? std::min(d, kPi - d) : d;
  };
  auto atGoal = [&](const Pose2& c) {
    const V2 d{c.x - p.goal.x, c.z - p.goal.z};
    return std::fabs(Dot(d, gr)) <= s.goalAcross && std::fabs(Dot(d, gf)) <= s.goalAlong && headingOff(c.heading) <= s.goalHeading;
  };
  // A parallel spot is entered backwards: no forward move brings the car over the middle of
  // the bay (where the spot takes it) from outside; once over it, the car may shuffle.
  const Box2 middle{p.bay.x, p.bay.z, 0.5f, 0.5f, p.bay.heading};
  auto inBay = [&](const Pose2& c) { return Overlap(space.CarBox(c, 0.3f), middle); };
  auto entersForwards = [&](const Pose2& from, const Pose2& to, int dir) {
    return p.backIntoBay && dir > 0 && !inBay(from) && inBay(to);
  };
  auto h = [&](const Pose2& c) {
    const float grid = estimate.At(c.x, c.z);
    return s.heuristicWeight * std::max(grid, std::hypot(c.x - p.goal.x, c.z - p.goal.z));
  };

  const int nx = std::max(1, static_cast<int>(std::ceil((p.maxX - p.minX) / s.cell)));
  const int nz = std::max(1, static_cast<int>(std::ceil((p.maxZ - p.minZ) / s.cell)));
  const int nh = std::max(8, s.headingBins);
  auto bin = [&](const Pose2& c, int dir) -> size_t {
    const int x = std::clamp(static_cast<int>((c.x - p.minX) / s.cell), 0, nx - 1);
    const int z = std::clamp(static_cast<int>((c.z - p.minZ) / s.cell), 0, nz - 1);
    int a = static_cast<int>(std::floor((Wrap(c.heading) + kPi) / (2 * kPi) * nh));
    a = ((a % nh) + nh) % nh;
    return ((static_cast<size_t>(z) * nx + x) * nh + a) * 2 + (dir > 0 ? 1 : 0);
  };
  std::vector<int32_t> best(static_cast<size_t>(nx) * nz * nh * 2, -1);
  std::vector<Node> nodes;
  nodes.reserve(1 << 16);
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  nodes.push_back({p.start, 0.0f, -1, 0.0f, 1, 0.0f, false});
  open.push({h(p.start), 0});

  const float kMax = std::tan(s.steerShare * p.car.maxSteer) / std::max(p.car.wheelBase, 0.5f);
  const float steers[5] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
  const float rb = p.car.rearAxleBack;
  int goalNode = -1;
  int expansions = 0;

  // A straight drive from `c` onto the goal when the car already lies on the bay's axis.
  auto straightShot = [&](const Pose2& c, float& along) -> bool {
    if (headingOff(c.heading) > s.goalHeading) return false;
    const V2 f = Forward(c.heading);
    along = Dot({p.goal.x - c.x, p.goal.z - c.z}, f);  // signed, along the car's nose
    if (std::fabs(along) > 20.0f || !atGoal({c.x + f.x * along, c.z + f.z * along, c.heading})) return false;
    const int n = static_cast<int>(std::fabs(along) / kSample) + 1;
    for (int i = 1; i <= n; ++i) {
      const float t = along * static_cast<float>(i) / static_cast<float>(n);
      const Pose2 on{c.x + f.x * t, c.z + f.z * t, c.heading};
      // Through a mover's path it is the search's to weigh the way.
      if (space.Collides(on) || (!p.movers.empty() && space.MoverShare(on) > 0.0f) || entersForwards(c, on, along >= 0.0f ? 1 : -1))
        return false;
    }
    return true;
  };

  while (!open.empty()) {
    const int cur = open.top().second;
    open.pop();
    if (nodes[static_cast<size_t>(cur)].closed) continue;
    nodes[static_cast<size_t>(cur)].closed = true;
    const Node node = nodes[static_cast<size_t>(cur)];
    if (atGoal(node.pose)) {
      goalNode = cur;
      break;
    }
    if (++expansions > s.maxExpansions) {
      plan.reason = "unreachable: no way found within " + std::to_string(s.maxExpansions) + " expansions";
      plan.expansions = expansions - 1;
      return finish(plan);
    }
    float along = 0.0f;
    if (std::hypot(node.pose.x - p.goal.x, node.pose.z - p.goal.z) < 20.0f && straightShot(node.pose, along)) {
      const V2 f = Forward(node.pose.heading);
      Node last{{node.pose.x + f.x * along, node.pose.z + f.z * along, node.pose.heading}, node.g + std::fabs(along), cur,
                0.0f, along >= 0 ? 1 : -1, std::fabs(along), true};
      nodes.push_back(last);
      goalNode = static_cast<int>(nodes.size()) - 1;
      break;
    }
    for (int dir : {1, -1})
      for (float u : steers) {
        const float k = u * kMax;
        Pose2 c = node.pose;
        bool hit = false;
        const int samples = static_cast<int>(std::ceil(s.step / kSample));
        for (int i = 1; i <= samples && !hit; ++i) {
          c = Drive(node.pose, k, dir * s.step * static_cast<float>(i) / static_cast<float>(samples), rb);
          hit = space.Collides(c) || entersForwards(node.pose, c, dir);
        }
        if (hit) continue;
        float g = node.g + s.step * (dir < 0 ? s.reversePenalty : 1.0f) + s.steerPenalty * std::fabs(u - node.steer);
        if (node.parent >= 0 && dir != node.dir) g += s.switchPenalty;
        if (!p.movers.empty()) g += s.step * s.moverPenalty * space.MoverShare(c);
        const size_t b = bin(c, dir);
        const int32_t there = best[b];
        if (there >= 0 && (nodes[static_cast<size_t>(there)].closed || nodes[static_cast<size_t>(there)].g <= g)) continue;
        const float hc = h(c);
        if (!std::isfinite(hc)) continue;
        nodes.push_back({c, g, cur, u, dir, s.step, false});
        best[b] = static_cast<int32_t>(nodes.size()) - 1;
        open.push({g + hc, static_cast<int>(nodes.size()) - 1});
      }
  }
  plan.expansions = expansions;
  if (goalNode < 0) {
    plan.reason = "unreachable: every way to the spot is blocked";
    return finish(plan);
  }

  // The chain of arcs, then each arc again in short steps.
  std::vector<int> chain;
  for (int i = goalNode; i >= 0; i = nodes[static_cast<size_t>(i)].parent) chain.push_back(i);
  std::reverse(chain.begin(), chain.end());
  plan.points.push_back({p.start, chain.size() > 1 && nodes[static_cast<size_t>(chain[1])].dir < 0, -1});
  for (size_t c = 1; c < chain.size(); ++c) {
    const Node& from = nodes[static_cast<size_t>(chain[c - 1])];
    const Node& to = nodes[static_cast<size_t>(chain[c])];
    const int n = std::max(1, static_cast<int>(std::ceil(to.length / kSample)));
    for (int i = 1; i <= n; ++i)
      plan.points.push_back({Drive(from.pose, to.steer * kMax, to.dir * to.length * static_cast<float>(i) / static_cast<float>(n), rb),
                             to.dir < 0, -1});
  }
  Smooth(space, plan.points);
  for (size_t i = 1; i < plan.points.size(); ++i) {
    plan.length += std::hypot(plan.points[i].pose.x - plan.points[i - 1].pose.x, plan.points[i].pose.z - plan.points[i - 1].pose.z);
    if (plan.points[i].reverse && (i == 1 || !plan.points[i - 1].reverse)) ++plan.reverseMoves;
  }
  for (Waypoint& w : plan.points) {
    w.clearance = space.Clearance(w.pose);
    const Box2 car = space.CarBox(w.pose, s.margin);
    for (size_t m = 0; m < p.movers.size() && w.mover < 0; ++m)
      if (Overlap(car, p.movers[m])) w.mover = static_cast<int>(m);
  }
  plan.found = true;
  return finish(plan);
}

}  // namespace autopilot
