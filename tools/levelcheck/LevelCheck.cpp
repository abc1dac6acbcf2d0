// The level checker. Index: geometry · footprints of the built level · the roomiest way ·
// CheckLevel · the map.
#include "tools/levelcheck/LevelCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

#include "levelplay/LevelPlay.h"
#include "platform/engine/core/Files.h"
#include "platform/engine/render/Render.h"
#include "scenes/cars/CarTemplate.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wunused-function"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuseless-cast"
#endif
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace levelcheck {
namespace fs = std::filesystem;
using engine::Vector3;
using scenes::levels::LevelTemplate;

namespace {

// Room the checks leave round a car, metres.
constexpr float kStartMargin = 0.2f;  // the car is placed here: nothing may touch it
// Added to each half extent, so it applies on both sides: a 1.8 m wide car is tested at the spot
// as 2.0 m wide.
constexpr float kSpotMargin = 0.1f;
constexpr float kBayWidthMargin = 0.5f;   // the bay is wider than the widest car by this
constexpr float kBayLengthMargin = 0.4f;  // and longer than the longest
constexpr float kTriggerShare = 0.4f;     // the parking volume spans at most this of the bay
// Metres per cell side. A 40 x 60 m ground makes 400 x 600 cells, and CheckLevel builds a further
// grid for each pose of a freezing mover, so halving this roughly quadruples the work.
constexpr float kCell = 0.1f;             // the roomiest way's grid
constexpr float kKeepOff = 0.6f;          // how strongly the way keeps off solids
// Also bounds how far round each solid the Room constructor looks, and so caps what Bottleneck can
// report.
constexpr float kFarEnough = 5.0f;        // distances past this are all "room enough"

// Geometry ---------------------------------------------------------------------------------------

/// A local offset turned by `yaw` degrees as the level's poses turn (+Z towards +X).
Point Turn(Point p, float yaw) {
  // A Point carries the level's x in x and its z in y. At yaw 90, c is 0 and s is 1, so {0, 1}
  // (ahead, +Z) becomes {1, 0} (+X).
  const float a = glm::radians(yaw), c = std::cos(a), s = std::sin(a);
  return {p.x * c + p.y * s, -p.x * s + p.y * c};
}

// Takes half extents, not full sizes. The corners come out in order round the edge, which Overlap,
// Inside and Distance rely on when they join neighbours into edges.
std::vector<Point> Rect(Point centre, Point half, float yaw) {
  std::vector<Point> out;
  for (Point c : {Point{-half.x, -half.y}, Point{half.x, -half.y}, Point{half.x, half.y}, Point{-half.x, half.y}})
    out.push_back(centre + Turn(c, yaw));
  return out;
}

// Positive when o, a, b turn counterclockwise in x, y, and zero when they lie on one line.
float Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Convex hull by monotone chain, counterclockwise, taking its points by value because it sorts
// them. Repeated points and points along a straight edge drop out through the <= 0 tests, which
// matters because an upright box puts each ground corner in twice. Fewer than three points come
// back as they are, merely sorted.
std::vector<Point> Hull(std::vector<Point> pts) {
  std::sort(pts.begin(), pts.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (pts.size() < 3) return pts;
  std::vector<Point> h(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  // The upper chain runs back from the last point. The limit t stops it from popping anything of
  // the finished lower chain.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  // The upper chain ends by pushing the first point again, so that last entry is cut off.
  h.resize(k - 1);
  return h;
}

/// Separating axes: do two convex polygons overlap (touching does not count)?
bool Overlap(const std::vector<Point>& a, const std::vector<Point>& b) {
  // Two convex shapes are apart exactly when the normal of some edge of either one separates them,
  // so both polygons supply axes.
  for (const auto* poly : {&a, &b}) {
    const size_t n = poly->size();
    for (size_t i = 0; i < n; ++i) {
      Point e = (*poly)[(i + 1) % n] - (*poly)[i];
      // Left unnormalised, as just the order of the projections matters. Corners must not repeat:
      // a zero-length edge gives a zero axis, on which everything projects to 0 and counts as
      // separated.
      Point axis{-e.y, e.x};
      float minA = 1e9f, maxA = -1e9f, minB = 1e9f, maxB = -1e9f;
      for (Point p : a) minA = std::min(minA, glm::dot(p, axis)), maxA = std::max(maxA, glm::dot(p, axis));
      for (Point p : b) minB = std::min(minB, glm::dot(p, axis)), maxB = std::max(maxB, glm::dot(p, axis));
      // Spans 0..2 and 2..4 merely touch and count as apart; the small slack keeps rounding from
      // turning a touch into an overlap.
      if (maxA <= minB + 1e-6f || maxB <= minA + 1e-6f) return false;
    }
  }
  return true;
}

// Even-odd rule: a ray towards +x is inside after an odd number of edge crossings. An empty
// polygon skips the loop and gives false.
bool Inside(Point p, const std::vector<Point>& poly) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point a = poly[i], b = poly[j];
    // The two strict comparisons put a corner lying level with p on one side, so it isn't counted
    // twice. They also rule out level edges, where b.y - a.y would be a division by zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

float SegmentDistance(Point p, Point a, Point b) {
  Point ab = b - a;
  // The nearest point is held between a and b by the clamp. When both ends coincide, t stays 0 and
  // the result is the distance to a.
  float t = glm::dot(ab, ab) > 0 ? std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

// Zero anywhere inside. Hull can return one or two points for a flat shape; these are measured as
// a point or a line, without the inside test.
float Distance(Point p, const std::vector<Point>& poly) {
  if (poly.size() >= 3 && Inside(p, poly)) return 0;
  float d = 1e9f;
  for (size_t i = 0; i < poly.size(); ++i) d = std::min(d, SegmentDistance(p, poly[i], poly[(i + 1) % poly.size()]));
  return d;
}

std::string Metres(float v) { return fmt::format("{:.2f}", v); }

// Footprints of the built level ---------------------------------------------------------------

/// The ground cover and heights of a box collider where its object stands now.
void AddBox(const engine::BoxCollider& box, std::vector<Point>& pts, float& bottom, float& top) {
  // Reads the transform as it is at the call, which is why Solids poses the arm first. Points are
  // appended and the heights merely widened, so callers start bottom at 1e9 and top at -1e9.
  const engine::Transform& t = box.transform();
  for (int i = 0; i < 8; ++i) {
    // The low three bits of i pick the sign on each axis: i = 5 is +x, -y, +z.
    Vector3 c = box.center + box.size * 0.5f * Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    Vector3 w = t.TransformPoint(c);
    pts.push_back({w.x, w.z});
    bottom = std::min(bottom, w.y);
    top = std::max(top, w.y);
  }
}

scenes::levels::ObstacleKind KindOf(const std::string& name) {
  // A solid's kind is read back from the start of its object's name. The added space demands a
  // whole word, so a kind's name doesn't match a longer word that begins with it.
  for (size_t i = 0; i < std::size(scenes::levels::kObstacleKindNames); ++i)
    if (name.rfind(std::string(scenes::levels::kObstacleKindNames[i]) + " ", 0) == 0)
      return static_cast<scenes::levels::ObstacleKind>(i);
  return name == "Bound" ? scenes::levels::ObstacleKind::Wall : scenes::levels::ObstacleKind::Block;
}

/// Every solid collider of the level but the ground; an animated part as the area it sweeps over
/// all the poses its states' keys reach.
std::vector<Footprint> Solids(engine::GameObject& level, const LevelTemplate& t) {
  std::vector<Footprint> out;
  // Entry i of data->objects is paired with t.animated[i] below, so the two lists must keep the
  // same order and length.
  auto* data = level.GetComponent<levelplay::LevelData>();
  // Remembered so that the second pass over all box colliders doesn't add the moving parts again
  // as still solids.
  std::vector<const engine::Transform*> parts;
  for (size_t i = 0; i < data->objects.size(); ++i) {
    engine::Animator* animator = data->objects[i].get();
    if (!animator || animator->transform().childCount() == 0) continue;
    engine::Transform& arm = animator->transform();
    const engine::Transform* part = arm.GetChild(0);
    parts.push_back(part);
    auto* box = part->gameObject()->GetComponent<engine::BoxCollider>();
    if (!box) continue;
    Footprint f;
    f.name = fmt::format("moving {} {}", scenes::levels::kObstacleKindNames[static_cast<int>(t.animated[i].body.kind)], i);
    f.kind = t.animated[i].body.kind;
    f.moves = true;
    f.freezesOnTouch = t.animated[i].body.stopOnCollision;
    f.bottom = 1e9f, f.top = -1e9f;
    // Sampling moves the real object. Its pose is put back after the loops, since the level's
    // colliders are read again from the world afterwards.
    const Vector3 keepPosition = arm.localPosition();
    const engine::Quaternion keepRotation = arm.localRotation();
    std::vector<Point> pts;
    for (const engine::AnimatorState& state : animator->states) {
      const auto& keys = state.clip.keys;
      for (size_t k = 0; k < keys.size(); ++k) {
        // Between two keys a turn bulges past the straight line: sample it.
        const int steps = k + 1 < keys.size() ? 8 : 1;
        for (int s = 0; s < steps; ++s) {
          // Keys at 0 s and 2 s give samples at 0, 0.25 ... 1.75; the end at 2 s comes from the
          // next key's own turn, where the last key is sampled once.
          float time = k + 1 < keys.size() ? keys[k].time + (keys[k + 1].time - keys[k].time) * float(s) / float(steps) : keys[k].time;
          engine::AnimationKey pose = state.clip.Sample(time);
          arm.SetLocalPosition(pose.position);
          arm.SetLocalEulerAngles(pose.rotation);
          std::vector<Point> here;
          AddBox(*box, here, f.bottom, f.top);
          pts.insert(pts.end(), here.begin(), here.end());
          // Each pose is kept by itself as well as in the sweep: CheckLevel tests what happens
          // when the mover stops in any one of them.
          f.poses.push_back(Hull(here));
        }
      }
    }
    arm.SetLocalPosition(keepPosition);
    arm.SetLocalRotation(keepRotation);
    // One convex outline round all the poses of all states, so it can cover ground the part never
    // touches, such as the inner side of a curved path.
    f.corners = Hull(pts);
    out.push_back(std::move(f));
  }
  for (auto* box : level.GetComponentsInChildren<engine::BoxCollider>(true)) {
    engine::GameObject* g = box->gameObject();
    // Triggers are volumes a car drives through, so they block nothing; CheckLevel looks at them
    // separately.
    if (box->isTrigger || g->name() == "Ground") continue;
    if (std::find(parts.begin(), parts.end(), &g->transform()) != parts.end()) continue;
    Footprint f;
    f.name = g->name();
    f.kind = KindOf(f.name);
    auto* body = g->GetComponent<engine::Rigidbody>();
    f.pushable = body && !body->isKinematic();
    f.bottom = 1e9f, f.top = -1e9f;
    std::vector<Point> pts;
    AddBox(*box, pts, f.bottom, f.top);
    f.corners = Hull(pts);
    out.push_back(std::move(f));
  }
  return out;
}

// The roomiest way ---------------------------------------------------------------------------------

/// Distance to the nearest solid on a grid over the ground; the roomiest way between two points
/// (the one whose narrowest place is widest) and the shortest way a disc of a given radius fits.
class Room {
 public:
  // Each cell holds the clearance at its centre: first the distance to the ground's edge, capped
  // at kFarEnough, then lowered by every solid that doesn't move. Values are exact at cell
  // centres, so a point elsewhere in the cell can be off by up to about 0.07 m.
  Room(const LevelTemplate& t, const std::vector<Footprint>& solids)
      : hx_(t.groundSize.x * 0.5f), hz_(t.groundSize.y * 0.5f),
        nx_(int(std::ceil(t.groundSize.x / kCell))), nz_(int(std::ceil(t.groundSize.y / kCell))),
        d_(size_t(nx_) * size_t(nz_), kFarEnough) {
    for (int z = 0; z < nz_; ++z)
      for (int x = 0; x < nx_; ++x) {
        Point p = At(x, z);
        // The ground's edge is a wall whether or not the level builds bounds on it.
        d_[Index(x, z)] = std::min({kFarEnough, hx_ - std::fabs(p.x), hz_ - std::fabs(p.y)});
      }
    for (const Footprint& f : solids) {
      if (f.moves) continue;  // movers are waited for, not driven round
      float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
      for (Point c : f.corners) x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), z0 = std::min(z0, c.y), z1 = std::max(z1, c.y);
      // Only cells within kFarEnough of the solid's bounding box are visited. Farther out the
      // distance exceeds the cap already stored and could not lower it.
      const int cx0 = std::max(0, Cell(x0 - kFarEnough, hx_)), cx1 = std::min(nx_ - 1, Cell(x1 + kFarEnough, hx_));
      const int cz0 = std::max(0, Cell(z0 - kFarEnough, hz_)), cz1 = std::min(nz_ - 1, Cell(z1 + kFarEnough, hz_));
      for (int z = cz0; z <= cz1; ++z)
        for (int x = cx0; x <= cx1; ++x) {
          float& d = d_[Index(x, z)];
          d = std::min(d, Distance(At(x, z), f.corners));
        }
    }
  }

  // A point off the ground is read from the nearest edge cell, whose clearance is about 0.05 m at
  // most, so it looks blocked rather than failing.
  float RoomAt(Point p) const { return d_[Index(Clamp(Cell(p.x, hx_), nx_), Clamp(Cell(p.y, hz_), nz_))]; }

  /// The widest narrowest place of any way from a to b (0 when a or b is in a solid).
  float Bottleneck(Point a, Point b) const {
    const size_t from = Index(Clamp(Cell(a.x, hx_), nx_), Clamp(Cell(a.y, hz_), nz_));
    const size_t to = Index(Clamp(Cell(b.x, hx_), nx_), Clamp(Cell(b.y, hz_), nz_));
    // Starts below zero so that cells inside solids, with clearance 0, can still be entered. A
    // walled-off goal is therefore reached with 0, not missed.
    std::vector<float> best(d_.size(), -1.0f);
    // Dijkstra's search with the largest room first, where a way is worth its narrowest cell
    // instead of the sum of its steps. Of two ways narrowing to 1.2 m and 0.9 m, the first decides
    // the result.
    std::priority_queue<std::pair<float, size_t>> open;
    best[from] = d_[from];
    open.push({d_[from], from});
    while (!open.empty()) {
      // Copied out of the pair: the lambda below captures them, which clang 14 refuses for
      // structured bindings.
      const float room = open.top().first;
      const size_t i = open.top().second;
      open.pop();
      // An older entry for a cell that has since been reached by a roomier way; entries are never
      // removed from the queue, just skipped here.
      if (room < best[i]) continue;
      // Rooms leave the queue in falling order, so the first time the goal comes out no better way
      // is left.
      if (i == to) return room;
      ForNeighbours(i, [&](size_t j, float) {
        float r = std::min(room, d_[j]);
        if (r > best[j]) best[j] = r, open.push({r, j});
      });
    }
    return 0;
  }

  /// The shortest way from a to b that keeps `radius` from every solid, drawn away from them (a
  /// step costs more the closer it passes, as a driver keeps to a lane's middle); empty when there
  /// is none.
  std::vector<Point> Way(Point a, Point b, float radius) const {
    const size_t from = Index(Clamp(Cell(a.x, hx_), nx_), Clamp(Cell(a.y, hz_), nz_));
    const size_t to = Index(Clamp(Cell(b.x, hx_), nx_), Clamp(Cell(b.y, hz_), nz_));
    // The search tests the cells it steps into, never the one it starts from, so both ends are
    // checked here.
    if (d_[from] < radius || d_[to] < radius) return {};
    std::vector<float> cost(d_.size(), 1e30f);
    std::vector<size_t> parent(d_.size(), SIZE_MAX);
    using Entry = std::pair<float, size_t>;
    // std::greater makes the cheapest entry come out first; the default order would give the
    // dearest.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    cost[from] = 0;
    open.push({0, from});
    while (!open.empty()) {
      const float c = open.top().first;
      const size_t i = open.top().second;
      open.pop();
      if (c > cost[i]) continue;
      if (i == to) break;
      ForNeighbours(i, [&](size_t j, float step) {
        if (d_[j] < radius) return;
        // With radius 1.0, a cell with clearance 1.0 costs 1 + 0.6 / 0.25 = 3.4 times its length,
        // and one with 2.0 costs 1.48 times. The 0.25 keeps the division finite where the disc
        // just fits. The total is thus a weight, not metres; WayLength measures the length.
        const float through = c + step * (1.0f + kKeepOff / (d_[j] - radius + 0.25f));
        if (through < cost[j]) cost[j] = through, parent[j] = i, open.push({through, j});
      });
    }
    // The start never gets a parent, as no way costs less than its 0, so a goal in the same cell
    // must be let through. It yields a way of one point.
    if (parent[to] == SIZE_MAX && to != from) return {};
    std::vector<Point> way;
    // Walks the parents from goal to start and stops at the start's SIZE_MAX. The points are cell
    // centres, so the ends may lie a little off a and b.
    for (size_t i = to; i != SIZE_MAX; i = parent[i]) way.push_back(At(int(i % size_t(nx_)), int(i / size_t(nx_))));
    std::reverse(way.begin(), way.end());
    return way;
  }

 private:
  Point At(int x, int z) const { return {-hx_ + (float(x) + 0.5f) * kCell, -hz_ + (float(z) + 0.5f) * kCell}; }
  // Rounds down, not towards zero, so a point just past the low edge gives -1. The result can lie
  // outside the grid, and callers clamp it.
  static int Cell(float v, float half) { return int(std::floor((v + half) / kCell)); }
  static int Clamp(int c, int n) { return std::clamp(c, 0, n - 1); }
  // Row by row along x; ForNeighbours and Way undo it with % and / by nx_.
  size_t Index(int x, int z) const { return size_t(z) * size_t(nx_) + size_t(x); }
  template <class F>
  void ForNeighbours(size_t i, F&& f) const {
    const int x = int(i % size_t(nx_)), z = int(i / size_t(nx_));
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dz == 0) || x + dx < 0 || x + dx >= nx_ || z + dz < 0 || z + dz >= nz_) continue;
        // A diagonal step is about 0.141 m against 0.1 m straight, so cutting corners isn't free.
        f(Index(x + dx, z + dz), (dx && dz ? 1.41421f : 1.0f) * kCell);
      }
  }

  float hx_, hz_;
  int nx_, nz_;
  // Must stay declared after nx_ and nz_: members are initialised in the order of declaration, and
  // these two give its size.
  std::vector<float> d_;
};

float WayLength(const std::vector<Point>& way) {
  float l = 0;
  for (size_t i = 1; i < way.size(); ++i) l += glm::length(way[i] - way[i - 1]);
  return l;
}

}  // namespace

// LoadCars -----------------------------------------------------------------------------------------

engine::Result<std::vector<Car>> LoadCars(const fs::path& dir) {
  std::vector<Car> cars;
  std::error_code ec;
  // With ec passed, a folder that can't be opened gives an empty loop instead of an exception; the
  // error is reported after it.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string stem = e.path().stem().string();
    if (e.path().extension() != ".json" || stem.rfind("Car", 0) != 0) continue;
    auto parsed = scenes::cars::ReadCarTemplate(e.path());
    // One unreadable template fails the whole load, so levels are never checked against part of
    // the cars.
    if (!parsed) return engine::Fail(parsed.error());
    // The number is read after the three letters of "Car": Car12 gives 12, and a name without
    // digits there gives 0.
    Car car{std::atoi(stem.c_str() + 3), parsed->name, parsed->colliderSize.x, parsed->colliderSize.z};
    car.wheelBase = parsed->wheelBase;
    // How far the rear axle lies behind the collider's centre. With the collider's centre at z
    // 0.1, the wheels' centre at 0 and a wheelbase of 2.6, the axle is at -1.3 and this is 1.4.
    car.rearAxleBack = parsed->colliderCenter.z - (parsed->wheelCenterZ - parsed->wheelBase * 0.5f);
    car.maxSteerDegrees = parsed->settings.maxSteerAngle;
    car.height = parsed->colliderCenter.y + parsed->colliderSize.y * 0.5f;
    car.colliderAhead = parsed->colliderCenter.z;
    cars.push_back(car);
  }
  if (ec || cars.empty()) return engine::Fail(fmt::format("{}: no car templates (Car*.json) to check the levels with", dir.string()));
  // By number, since the directory's order is unspecified; this also puts Car10 after Car9.
  std::sort(cars.begin(), cars.end(), [](const Car& a, const Car& b) { return a.number < b.number; });
  return cars;
}

// CheckLevel -------------------------------------------------------------------------------------------

engine::Result<Report> CheckLevel(const fs::path& file, const std::vector<Car>& cars, engine::World& world,
                                  const Options& options) {
  // The Result fails only when the file can't be read or parsed. Whatever is wrong with a level
  // that does parse is collected in Report::problems, so one run can list several.
  std::ifstream in(file, std::ios::binary);
  if (!in) return engine::Fail(fmt::format("{}: cannot be read", file.string()));
  // The false turns exceptions off: bad JSON comes back as a discarded value, tested next.
  auto json = nlohmann::ordered_json::parse(in, nullptr, false);
  if (json.is_discarded()) return engine::Fail(fmt::format("{}: not valid JSON", file.string()));
  auto parsed = scenes::levels::ParseLevelTemplate(json, file.string());
  if (!parsed) return engine::Fail(parsed.error());

  Report r;
  r.file = file.string();
  r.level = *parsed;
  const LevelTemplate& t = r.level;
  auto problem = [&](std::string text) { r.problems.push_back(fmt::format("{}: {}", r.file, text)); };

  // Built into the caller's world, so each return from here on has to destroy it first.
  engine::GameObject* level = scenes::levels::BuildLevel(world, t);
  auto* data = level ? level->GetComponent<levelplay::LevelData>() : nullptr;
  if (!data || !data->startPoint || !data->endPoint) {
    problem("built without its start or its parking spot");
    if (level) engine::DestroyImmediate(level);
    return r;
  }
  r.solids = Solids(*level, t);

  // What the game reaches by child index and by component.
  engine::Transform& spot = data->endPoint->transform();
  // Taken by position because that is how the game finds it; another child slipped in before it
  // would shift the effect away.
  engine::Transform* effect = spot.childCount() > 1 ? spot.GetChild(1) : nullptr;
  if (!effect || effect->gameObject()->name() != "ParkedEffect" || effect->gameObject()->activeSelf() ||
      !effect->gameObject()->GetComponent<engine::MeshRenderer>())
    problem("the parking spot's child 1 is not its parked effect (a renderer, inactive until the car parks)");
  for (auto* hit : level->GetComponentsInChildren<levelplay::OnHit>(true))
    if (!hit->gameObject()->GetComponent<engine::MeshRenderer>())
      problem(fmt::format("\"{}\" counts hits but has no renderer to blink", hit->gameObject()->name()));
  for (size_t i = 0; i < data->objects.size(); ++i) {
    engine::Animator* a = data->objects[i].get();
    bool usesActive = a && std::any_of(a->transitions.begin(), a->transitions.end(),
                                       [](const engine::AnimatorTransition& tr) { return tr.parameter == "active"; });
    if (!usesActive)
      problem(fmt::format("animated obstacle {} has no transition on \"active\": the approach and the reset would not move it", i));
  }

  // Start and spot, for every car.
  const float hx = t.groundSize.x * 0.5f, hz = t.groundSize.y * 0.5f;
  const std::vector<Point> ground = Rect({0, 0}, {hx, hz}, 0);
  auto onGround = [&](const std::vector<Point>& poly) {
    // Allows 5 cm past the edge, so a shape set flush with it doesn't fail through rounding.
    return std::all_of(poly.begin(), poly.end(), [&](Point p) { return std::fabs(p.x) <= hx + 0.05f && std::fabs(p.y) <= hz + 0.05f; });
  };
  auto firstSolidIn = [&](const std::vector<Point>& poly) -> const Footprint* {
    // Movers are in this list with their whole sweep, so a car may not start or park anywhere a
    // moving part can reach.
    for (const Footprint& f : r.solids)
      if (Overlap(poly, f.corners)) return &f;
    return nullptr;
  };
  const Point start{t.startPoint.position.x, t.startPoint.position.z};
  const Point end{t.endPoint.position.x, t.endPoint.position.z};
  float widest = 0, longest = 0;
  const Car* widestCar = nullptr;
  for (const Car& car : cars) {
    // Points into the caller's vector; the planner loop below compares addresses to recognise this
    // car. Of equally wide cars the first is kept.
    if (car.width > widest) widest = car.width, widestCar = &car;
    longest = std::max(longest, car.length);
    const std::string who = fmt::format("car {} ({})", car.number, car.name);
    for (auto [what, at, yaw, margin] : {std::tuple{"start", start, t.startPoint.yaw, kStartMargin},
                                         std::tuple{"spot", end, t.endPoint.yaw, kSpotMargin}}) {
      // A car 1.8 x 4.4 m is tested at the start as 2.2 x 4.8 m and at the spot as 2.0 x 4.6 m.
      auto body = Rect(at, {car.width * 0.5f + margin, car.length * 0.5f + margin}, yaw);
      if (!onGround(body)) problem(fmt::format("{} runs off the ground at the {}", who, what));
      else if (const Footprint* f = firstSolidIn(body))
        problem(fmt::format("{} at the {} stands in \"{}\"", who, what, f->name));
    }
    if (t.baySize.x < car.width + kBayWidthMargin || t.baySize.y < car.length + kBayLengthMargin)
      problem(fmt::format("the bay ({} x {} m) is too small for {}, {} x {} m: it needs {} x {} m", Metres(t.baySize.x),
                          Metres(t.baySize.y), who, Metres(car.width), Metres(car.length), Metres(car.width + kBayWidthMargin),
                          Metres(car.length + kBayLengthMargin)));
  }
  // For a bay of 3.0 x 6.0 m the volume may be 1.2 x 2.4 m at most; the extra millimetre absorbs
  // rounding.
  if (t.parkingTrigger.x > t.baySize.x * kTriggerShare + 1e-3f || t.parkingTrigger.z > t.baySize.y * kTriggerShare + 1e-3f)
    problem(fmt::format("the parking volume ({} x {} m) reaches too far out of the bay's centre: at most {}% of the bay",
                        Metres(t.parkingTrigger.x), Metres(t.parkingTrigger.z), int(kTriggerShare * 100)));

  // Inside the bounds: every solid, the bay and every volume (decor may stand outside).
  if (!onGround(Rect(end, {t.baySize.x * 0.5f, t.baySize.y * 0.5f}, t.endPoint.yaw))) problem("the bay runs off the ground");
  for (const Footprint& f : r.solids)
    if (f.name != "Bound" && !onGround(f.corners)) problem(fmt::format("\"{}\" reaches out of the bounds", f.name));
  std::vector<std::pair<std::string, std::vector<Point>>> zones;
  for (auto* box : level->GetComponentsInChildren<engine::BoxCollider>(true)) {
    // The bay was already checked above from the template's own size and yaw.
    if (!box->isTrigger || box->gameObject()->name() == "Bay") continue;
    std::vector<Point> pts;
    float lo = 1e9f, hi = -1e9f;
    AddBox(*box, pts, lo, hi);
    auto poly = Hull(pts);
    if (!onGround(poly)) problem(fmt::format("\"{}\" reaches out of the bounds", box->gameObject()->name()));
    if (box->gameObject()->name().rfind("CameraZone", 0) == 0) zones.emplace_back(box->gameObject()->name(), poly);
  }
  // Leaving a zone sets the far camera whatever the car entered next.
  for (size_t i = 0; i < zones.size(); ++i)
    for (size_t j = i + 1; j < zones.size(); ++j)
      if (Overlap(zones[i].second, zones[j].second))
        problem(fmt::format("\"{}\" overlaps \"{}\": camera zones must not overlap", zones[i].first, zones[j].first));
  // A mover that touches anything freezes there for good.
  for (const Footprint& m : r.solids) {
    if (!m.freezesOnTouch) continue;
    // Both the ground outlines and the height ranges must meet. A boom whose lowest point is at
    // 1.0 m passes over a 0.15 m kerb without a report.
    for (const Footprint& f : r.solids)
      if (&f != &m && f.top > m.bottom + 1e-3f && m.top > f.bottom + 1e-3f && Overlap(m.corners, f.corners))
        problem(fmt::format("\"{}\" sweeps into \"{}\" and would freeze there", m.name, f.name));
  }

  // The way to the spot.
  Room room(t, r.solids);
  // Half the widest car plus 5 cm: a 2.0 m car gives 1.05 m. The disc stands for width alone; a
  // car's length and turning circle count only in options.planner.
  const float radius = widest * 0.5f + 0.05f;
  r.route = room.Way(start, end, radius);
  if (r.route.empty())
    problem(fmt::format("the spot cannot be reached from the start: no way keeps {} m from every obstacle", Metres(radius)));
  // A mover frozen anywhere on its way must leave a way round it.
  if (!r.route.empty())
    for (const Footprint& m : r.solids) {
      if (!m.freezesOnTouch) continue;
      for (const auto& pose : m.poses) {
        // Room skips whatever has moves set, so the mover itself stays ignored in this copy, and a
        // second footprint, marked as still and shaped like one pose, is added to block the way.
        std::vector<Footprint> frozen = r.solids;
        Footprint still = m;
        still.moves = false;
        still.corners = pose;
        frozen.push_back(still);
        if (Room(t, frozen).Way(start, end, radius).empty()) {
          problem(fmt::format("\"{}\" frozen where it moves closes the way to the spot", m.name));
          // One closing pose is enough for a report, and each further pose would cost another
          // whole grid.
          break;
        }
      }
    }
  if (options.planner && widestCar) {
    for (const Car& car : cars)
      if (auto way = options.planner(r, car)) {
        // The widest car's path replaces the disc's way, so the measured length and the map follow
        // it. Plans for the other cars just have to exist.
        if (&car == widestCar) r.route = *way;
      } else {
        problem(fmt::format("the planner finds no way to the spot for car {} ({})", car.number, car.name));
      }
  }

  Measures& m = r.measures;
  m.hitAllowance = t.hitAllowance.value_or(0);
  m.bay = t.baySize;
  // A 3.0 m bay and a 2.0 m car leave 0.5 m a side when parked in the middle.
  m.baySpare = (t.baySize.x - widest) * 0.5f;
  // The narrowest place on the way to the bay's mouth: its roomiest side (the open end of a bay
  // in a row, the long side of a parallel spot).
  Point mouth = end;
  // Below any clearance, so the first side is taken even when it is fully blocked.
  float mouthRoom = -1;
  for (Point side : {Point{0, -1}, Point{0, 1}, Point{-1, 0}, Point{1, 0}}) {
    // A point half a metre outside the middle of each side, turned with the bay.
    Point at = end + Turn({side.x * (t.baySize.x * 0.5f + 0.5f), side.y * (t.baySize.y * 0.5f + 0.5f)}, t.endPoint.yaw);
    if (room.RoomAt(at) > mouthRoom) mouthRoom = room.RoomAt(at), mouth = at;
  }
  // Clearance is measured from the way's middle line, so half the car comes off: 1.4 m with a 2.0
  // m car leaves 0.4 m. It goes negative when the widest car doesn't fit. Movers don't count, as
  // Room leaves them out.
  m.tightest = room.Bottleneck(start, mouth) - widest * 0.5f;
  m.routeLength = WayLength(r.route);
  float turn = std::fmod(std::fabs(t.endPoint.yaw - t.startPoint.yaw), 360.0f);
  // Takes the shorter way round: yaws of 350 and 10 differ by 340, which becomes 20.
  m.turnToSpot = turn > 180 ? 360 - turn : turn;
  for (const auto& a : t.animated) {
    const bool boom = a.body.kind == scenes::levels::ObstacleKind::Barrier || a.body.kind == scenes::levels::ObstacleKind::BoomBarrier;
    (boom ? m.barriers : m.movers)++;
  }
  m.zones = int(t.cameraZones.size());
  m.seeThrough = int(t.transparent.size());
  m.obstacles = int(t.obstacles.size());
  (void)longest;
  engine::DestroyImmediate(level);
  return r;
}

std::string DescribeMeasures(const Report& r) {
  const Measures& m = r.measures;
  return fmt::format("{}: hits {}, bay {:.1f} x {:.1f} m (spare {:.2f} m a side), way's narrowest {:.2f} m a side, way {:.0f} m, "
                     "spot turned {:.0f} deg, barriers {}, movers {}, camera zones {}, see-through {}, obstacles {}",
                     r.level.name, m.hitAllowance, m.bay.x, m.bay.y, m.baySpare, m.tightest, m.routeLength, m.turnToSpot,
                     m.barriers, m.movers, m.zones, m.seeThrough, m.obstacles);
}

// The map ----------------------------------------------------------------------------------------------

namespace {

// A picture of 8-bit RGBA pixels, row by row from the top. The size, scale and half extents must
// be set and rgba filled to match before anything is drawn.
struct Canvas {
  int w, h;
  float scale, hx, hz;
  std::vector<unsigned char> rgba;

  // Colours run from 0 to 1, with w as the opacity. Pixels outside the picture are dropped here,
  // so the shapes needn't be clipped first.
  void Blend(int x, int y, engine::Vector4 c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
    for (int i = 0; i < 3; ++i) p[i] = (unsigned char)std::lround(p[i] * (1 - c.w) + 255.0f * c[i] * c.w);
    p[3] = 255;
  }
  /// Level x, z to a pixel: +Z (the way most courses run) points up the picture.
  engine::Vector2 Px(Point p) const { return {(p.x + hx) * scale + 8, (hz - p.y) * scale + 8}; }
  // Tests pixel centres and blends each covered pixel once, so a translucent shape comes out even.
  void Fill(const std::vector<Point>& poly, engine::Vector4 c) {
    if (poly.size() < 3) return;
    std::vector<Point> px;
    for (Point p : poly) px.push_back(Px(p));
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (Point p : px) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    for (int y = int(y0); y <= int(y1) + 1; ++y)
      for (int x = int(x0); x <= int(x1) + 1; ++x)
        if (Inside({float(x) + 0.5f, float(y) + 0.5f}, px)) Blend(x, y, c);
  }
  // Stamps discs at most a pixel apart; width is their radius in pixels. The stamps overlap, so a
  // translucent wide line builds up towards solid. At 0.5 each stamp is a single pixel.
  void Line(Point a, Point b, engine::Vector4 c, float width) {
    Point pa = Px(a), pb = Px(b);
    // At least 1, so a line whose ends coincide draws a dot and the division below holds.
    const int steps = int(glm::length(pb - pa)) + 1;
    for (int s = 0; s <= steps; ++s) {
      Point p = pa + (pb - pa) * (float(s) / float(steps));
      for (int dy = -int(width); dy <= int(width); ++dy)
        for (int dx = -int(width); dx <= int(width); ++dx)
          if (float(dx * dx + dy * dy) <= width * width) Blend(int(p.x) + dx, int(p.y) + dy, c);
    }
  }
  void Outline(const std::vector<Point>& poly, engine::Vector4 c, float width) {
    for (size_t i = 0; i < poly.size(); ++i) Line(poly[i], poly[(i + 1) % poly.size()], c, width);
  }
};

engine::Vector4 KindColour(const Footprint& f) {
  using K = scenes::levels::ObstacleKind;
  // Comes before the switch because KindOf files bounds under Wall, and they would otherwise take
  // a wall's colour.
  if (f.name == "Bound") return {0.75f, 0.74f, 0.70f, 1};
  switch (f.kind) {
    case K::Cone: return {1.0f, 0.45f, 0.05f, 1};
    case K::Barrier: return {0.95f, 0.95f, 0.95f, 1};
    case K::Wall: return {0.72f, 0.66f, 0.58f, 1};
    case K::Kerb: return {0.95f, 0.78f, 0.12f, 1};
    case K::Pillar: return {0.55f, 0.55f, 0.6f, 1};
    case K::ParkedCar: return {0.25f, 0.42f, 0.8f, 1};
    case K::BoomBarrier: return {0.95f, 0.95f, 0.95f, 1};
    case K::Bollard: return {0.3f, 0.3f, 0.32f, 1};
    case K::Fence: return {0.3f, 0.42f, 0.34f, 1};
    case K::Planter:
    case K::Tree: return {0.27f, 0.45f, 0.25f, 1};
    case K::LampPost: return {0.45f, 0.47f, 0.5f, 1};
    case K::Building: return {0.78f, 0.7f, 0.6f, 1};
    case K::Block:
    case K::Count: break;
  }
  // Plain blocks end here, as does any kind the switch doesn't list.
  return {0.55f, 0.45f, 0.38f, 1};
}

}  // namespace

// Paints from back to front, so the order of the calls decides what stays visible: ground, zones
// and volumes, bay, solids, and on top the route and the start.
engine::Status WriteMap(const Report& r, const fs::path& png) {
  const LevelTemplate& t = r.level;
  Canvas c;
  c.scale = 8;
  c.hx = t.groundSize.x * 0.5f, c.hz = t.groundSize.y * 0.5f;
  // Eight pixels a metre plus the 8-pixel border that Px adds on each side: a 40 x 60 m ground
  // becomes 336 x 496.
  c.w = int(t.groundSize.x * c.scale) + 16, c.h = int(t.groundSize.y * c.scale) + 16;
  // Sets the alpha byte to 40 as well. Blend raises it to 255 where something is drawn, so the
  // untouched border stays faint.
  c.rgba.assign(size_t(c.w) * size_t(c.h) * 4, 40);
  c.Fill(Rect({0, 0}, {c.hx, c.hz}, 0), {t.groundColor.x, t.groundColor.y, t.groundColor.z, 1});
  for (const auto& z : t.cameraZones)
    c.Fill(Rect({z.center.x, z.center.z}, {z.size.x * 0.5f, z.size.z * 0.5f}, 0), {0.3f, 0.5f, 1.0f, 0.25f});
  for (const auto& s : t.transparent)
    c.Outline(Rect({s.position.x, s.position.z}, {s.size.x * 0.5f, s.size.z * 0.5f}, 0), {1, 1, 1, 0.35f}, 0.5f);
  for (const auto& a : t.animated)
    if (a.trigger)
      c.Outline(Rect({a.trigger->first.x, a.trigger->first.z}, {a.trigger->second.x * 0.5f, a.trigger->second.z * 0.5f}, 0),
                {1, 0.3f, 0.3f, 0.8f}, 0.5f);
  const Point end{t.endPoint.position.x, t.endPoint.position.z};
  c.Fill(Rect(end, {t.baySize.x * 0.5f, t.baySize.y * 0.5f}, t.endPoint.yaw), {1.0f, 0.82f, 0.12f, 0.35f});
  c.Outline(Rect(end, {t.baySize.x * 0.5f, t.baySize.y * 0.5f}, t.endPoint.yaw), {1.0f, 0.82f, 0.12f, 1}, 1);
  c.Fill(Rect(end, {t.parkingTrigger.x * 0.5f, t.parkingTrigger.z * 0.5f}, t.endPoint.yaw), {0.2f, 1.0f, 0.4f, 0.9f});
  for (const Footprint& f : r.solids) {
    engine::Vector4 col = KindColour(f);
    // A mover's corners are its whole sweep, so it is drawn see-through to keep what lies under it
    // in view.
    if (f.moves) col = {0.9f, 0.15f, 0.2f, 0.4f};
    c.Fill(f.corners, col);
  }
  // The route: the checker's roomiest way now, the planner's path once it is plugged in.
  for (size_t i = 1; i < r.route.size(); ++i) c.Line(r.route[i - 1], r.route[i], {1.0f, 0.2f, 0.9f, 0.9f}, 1);
  const Point start{t.startPoint.position.x, t.startPoint.position.z};
  // A fixed outline of 1.98 x 5.5 m, not one of the loaded cars; the line after it runs 0.75 m
  // past the front to show the heading.
  c.Outline(Rect(start, {0.99f, 2.75f}, t.startPoint.yaw), {1, 1, 1, 1}, 1);
  c.Line(start, start + Turn({0, 3.5f}, t.startPoint.yaw), {1, 1, 1, 1}, 1.5f);
  std::string bytes;
  // The encoder may hand over the PNG in several pieces, so the callback appends. Encoding in
  // memory first means a failure leaves the file untouched.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size)); },
      &bytes, c.w, c.h, 4, c.rgba.data(), c.w * 4);
  if (bytes.empty()) return engine::Fail(fmt::format("{}: cannot encode the map", png.string()));
  return engine::Files::WriteAtomic(png, bytes);
}

}  // namespace levelcheck
