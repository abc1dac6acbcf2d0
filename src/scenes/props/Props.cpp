// The prop kit. Index: kinds and names · Assembly (primitive shapes merged into one mesh with a
// sub-mesh per material slot) · each kind's shape · parked cars from the car templates · PropKit ·
// CreateProp.
#include "scenes/props/Props.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "scenes/cars/CarTemplate.h"

namespace scenes::props {

using engine::Material;
using engine::MaterialPtr;
using engine::Mesh;
using engine::MeshPtr;
using engine::Vector3;
using engine::Vector4;

// Kinds and names -------------------------------------------------------------------------------

std::optional<PropKind> FindPropKind(std::string_view name) {
  for (size_t i = 0; i < std::size(kPropKindNames); ++i)
    if (name == kPropKindNames[i]) return static_cast<PropKind>(i);
  return std::nullopt;
}

std::string PropKindList() {
  std::string out;
  for (std::string_view n : kPropKindNames) out += fmt::format("{}\"{}\"", out.empty() ? "" : ", ", n);
  return out;
}

Vector3 DefaultSize(PropKind kind) {
  switch (kind) {
    case PropKind::Cone: return {0.45f, 0.75f, 0.45f};
    case PropKind::Barrier: return {2.0f, 0.9f, 0.5f};
    case PropKind::Wall: return {4.0f, 1.6f, 0.3f};
    case PropKind::Kerb: return {3.0f, 0.18f, 0.35f};
    case PropKind::Pillar: return {0.6f, 3.0f, 0.6f};
    case PropKind::ParkedCar: return {1.8f, 1.45f, 4.2f};
    case PropKind::BoomBarrier: return {6.0f, 0.18f, 0.18f};
    case PropKind::Bollard: return {0.22f, 0.9f, 0.22f};
    case PropKind::Fence: return {3.0f, 1.2f, 0.08f};
    case PropKind::Planter: return {3.0f, 1.0f, 1.2f};
    case PropKind::Tree: return {2.6f, 5.0f, 2.6f};
    case PropKind::LampPost: return {0.3f, 6.0f, 1.6f};
    case PropKind::Building: return {14.0f, 9.0f, 10.0f};
    case PropKind::Block:
    case PropKind::Count: break;
  }
  return {1, 1, 1};
}

Vector4 DefaultColour(PropKind kind) {
  switch (kind) {
    case PropKind::Cone: return {1.0f, 0.42f, 0.05f, 1};
    case PropKind::Barrier: return {0.92f, 0.90f, 0.86f, 1};
    case PropKind::Wall: return {0.70f, 0.66f, 0.60f, 1};
    case PropKind::Kerb: return {0.85f, 0.85f, 0.82f, 1};
    case PropKind::Pillar: return {0.62f, 0.62f, 0.64f, 1};
    case PropKind::ParkedCar: return {0.20f, 0.36f, 0.70f, 1};
    case PropKind::BoomBarrier: return {0.95f, 0.95f, 0.95f, 1};
    case PropKind::Bollard: return {0.22f, 0.23f, 0.25f, 1};
    case PropKind::Fence: return {0.30f, 0.42f, 0.34f, 1};
    case PropKind::Planter: return {0.27f, 0.45f, 0.25f, 1};
    case PropKind::Tree: return {0.20f, 0.46f, 0.22f, 1};
    case PropKind::LampPost: return {0.34f, 0.36f, 0.40f, 1};
    case PropKind::Building: return {0.78f, 0.70f, 0.60f, 1};
    case PropKind::Block:
    case PropKind::Count: break;
  }
  return {0.8f, 0.2f, 0.2f, 1};
}

uint32_t PropSeed(std::string_view level, size_t index) {
  uint32_t h = 2166136261u;  // FNV-1a: the same on every platform and run
  for (char c : level) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  for (int i = 0; i < 4; ++i) h = (h ^ static_cast<uint8_t>(index >> (8 * i))) * 16777619u;
  return h;
}

namespace {

// Assembly ----------------------------------------------------------------------------------------

/// Shapes placed and merged into one mesh whose sub-mesh k holds everything of slot k, so a prop
/// is one renderer and one instanced draw per slot however many pieces it has.
class Assembly {
 public:
  explicit Assembly(int slots) : slots_(static_cast<size_t>(slots)) {}

  /// Adds `part` (sub-mesh `subMesh`, or all of it) scaled, turned (Euler degrees) and moved.
  void Add(const Mesh& part, int slot, Vector3 at, Vector3 euler = {0, 0, 0}, Vector3 scale = {1, 1, 1}, int subMesh = -1) {
    const engine::Quaternion q = engine::Euler(euler);
    const uint32_t base = static_cast<uint32_t>(mesh_.positions.size());
    for (size_t i = 0; i < part.positions.size(); ++i) {
      mesh_.positions.push_back(at + q * (part.positions[i] * scale));
      // Normals go by the inverse scale so a stretched shape still shades right.
      mesh_.normals.push_back(glm::normalize(q * (part.normals[i] / scale)));
      mesh_.uvs.push_back(part.uvs[i]);
    }
    const int first = subMesh < 0 ? 0 : subMesh, last = subMesh < 0 ? part.subMeshCount() : subMesh + 1;
    std::vector<uint32_t>& out = slots_[static_cast<size_t>(slot)];
    for (int s = first; s < last; ++s) {
      const Mesh::SubMesh range = part.subMesh(s);
      for (uint32_t k = 0; k < range.indexCount; ++k) out.push_back(base + part.indices[range.firstIndex + k]);
    }
  }
  /// A box of `size` whose middle is `at`.
  void Box(int slot, Vector3 at, Vector3 size, Vector3 euler = {0, 0, 0}) { Add(*Mesh::Box({1, 1, 1}), slot, at, euler, size); }
  /// A flat rectangle facing `normal`, `halfRight` and `halfUp` from its middle `at` to its edges.
  void Quad(int slot, Vector3 at, Vector3 halfRight, Vector3 halfUp, Vector3 normal) {
    const uint32_t base = static_cast<uint32_t>(mesh_.positions.size());
    const Vector3 corners[4] = {at - halfRight - halfUp, at + halfRight - halfUp, at + halfRight + halfUp, at - halfRight + halfUp};
    const engine::Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
      mesh_.positions.push_back(corners[k]);
      mesh_.normals.push_back(normal);
      mesh_.uvs.push_back(uvs[k]);
    }
    // Front faces wind so that cross(b - a, c - a) points along the normal.
    const bool flip = glm::dot(glm::cross(corners[1] - corners[0], corners[2] - corners[0]), normal) < 0;
    std::vector<uint32_t>& out = slots_[static_cast<size_t>(slot)];
    if (flip) out.insert(out.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    else out.insert(out.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  void Rounded(int slot, Vector3 at, Vector3 size, float radius, int segments = 2) {
    Add(*Mesh::RoundedBox(size, radius, segments), slot, at);
  }
  /// An upright cylinder of `diameter` and `height` whose middle is `at`.
  void Cylinder(int slot, Vector3 at, float diameter, float height, int segments = 14) {
    Add(*Mesh::Cylinder(0.5f, 1.0f, segments), slot, at, {0, 0, 0}, {diameter, height, diameter});
  }
  void Cone(int slot, Vector3 at, float diameter, float height, int segments = 14) {
    Add(*Mesh::Cone(0.5f, 1.0f, segments), slot, at, {0, 0, 0}, {diameter, height, diameter});
  }

  MeshPtr Finish(std::string name) {
    auto mesh = std::make_shared<Mesh>(std::move(mesh_));
    mesh->name = std::move(name);
    for (const std::vector<uint32_t>& s : slots_) {
      mesh->subMeshes.push_back({static_cast<uint32_t>(mesh->indices.size()), static_cast<uint32_t>(s.size())});
      mesh->indices.insert(mesh->indices.end(), s.begin(), s.end());
    }
    return mesh;
  }

 private:
  Mesh mesh_;
  std::vector<std::vector<uint32_t>> slots_;
};

// Each kind's shape -------------------------------------------------------------------------------
// Every shape fills the box `s` round the origin (y from −s.y/2 to s.y/2), slot 0 in the prop's
// own colour, so a hit's red blink (which swaps the first material) lands on what reads as it.

/// `near`, drawn as `far` beyond `distance` metres: levels line lanes with a hundred cones and
/// ring lots with trees, and far away their triangles cost a software renderer more than their
/// few pixels show.
MeshPtr WithFarTwin(MeshPtr near, MeshPtr far, float distance) {
  far->name = near->name + " far";
  near->far = std::move(far);
  near->farDistance = distance;
  return near;
}

MeshPtr ConeShape(Vector3 s, int segments, bool withPlate, bool withBand) {
  Assembly a(2);  // orange, white band
  const float y0 = -s.y * 0.5f, plate = std::min(0.05f, s.y * 0.08f), body = s.y - plate;
  if (withPlate) a.Box(0, {0, y0 + plate * 0.5f, 0}, {s.x, plate, s.z});
  // Without its plate a far cone spreads over the plate's footprint, so it fills the same box.
  const float d = std::min(s.x, s.z) * (withPlate ? 0.8f : 1.0f);
  a.Cone(0, {0, y0 + plate + body * 0.5f, 0}, d, body, segments);
  // The band sits where the cone is 40..56% up, just proud of its slope.
  if (withBand) a.Cylinder(1, {0, y0 + plate + body * 0.48f, 0}, d * 0.6f + 0.01f, body * 0.16f, segments);
  return a.Finish("Prop cone");
}

// Past 18 m the base plate is under a pixel; past 40 m the band is, and a four-sided cone reads
// as round.
MeshPtr ConeShape(Vector3 s) {
  return WithFarTwin(ConeShape(s, 12, true, true),
                     WithFarTwin(ConeShape(s, 6, false, true), ConeShape(s, 4, false, false), 40.0f), 18.0f);
}

MeshPtr BarrierShape(Vector3 s) {
  Assembly a(2);  // concrete, red stripe
  const float y0 = -s.y * 0.5f, foot = s.y * 0.32f;
  a.Rounded(0, {0, y0 + foot * 0.5f, 0}, {s.x, foot, s.z}, std::min(foot, s.z) * 0.3f);
  a.Rounded(0, {0, y0 + foot + (s.y - foot) * 0.5f - 0.01f, 0}, {s.x * 0.99f, s.y - foot + 0.02f, s.z * 0.45f},
            s.z * 0.1f);
  a.Box(1, {0, y0 + s.y * 0.78f, 0}, {s.x * 0.96f, s.y * 0.12f, s.z * 0.45f + 0.02f});
  return a.Finish("Prop barrier");
}

MeshPtr BoomShape(Vector3 s) {
  Assembly a(2);  // white, red
  const int n = std::max(2, static_cast<int>(std::lround(s.x / 0.7f)));
  const float len = s.x / static_cast<float>(n);
  for (int i = 0; i < n; ++i)
    a.Box(i % 2, {-s.x * 0.5f + len * (static_cast<float>(i) + 0.5f), 0, 0}, {len, s.y, s.z});
  return a.Finish("Prop boom");
}

MeshPtr WallShape(Vector3 s) {
  Assembly a(2);  // wall, coping
  const float cap = std::min(0.12f, s.y * 0.1f);
  a.Box(0, {0, -cap * 0.5f, 0}, {s.x, s.y - cap, s.z});
  a.Box(1, {0, s.y * 0.5f - cap * 0.5f, 0}, {s.x + 0.04f, cap, s.z + 0.06f});
  return a.Finish("Prop wall");
}

MeshPtr KerbShape(Vector3 s) {
  Assembly a(2);  // colour, dark blocks between
  const int n = std::max(1, static_cast<int>(std::lround(s.x / 1.0f)));
  const float len = s.x / static_cast<float>(n);
  // One step of rounding: a long kerb is many blocks, and a software renderer shades every vertex.
  // Its twin, for the far end of a long kerb and for its shadow, has square blocks.
  Assembly square(2);
  for (int i = 0; i < n; ++i) {
    const Vector3 at{-s.x * 0.5f + len * (static_cast<float>(i) + 0.5f), 0, 0}, size{len - 0.01f, s.y, s.z};
    a.Rounded(i % 2, at, size, std::min({len, s.y, s.z}) * 0.25f, 1);
    square.Box(i % 2, at, size);
  }
  return WithFarTwin(a.Finish("Prop kerb"), square.Finish("Prop kerb"), 15.0f);
}

MeshPtr PillarShape(Vector3 s) {
  Assembly a(3);  // concrete, yellow band, black band
  const float d = std::min(s.x, s.z), y0 = -s.y * 0.5f;
  a.Cylinder(0, {0, 0, 0}, d, s.y, 18);
  const float band = std::min(0.45f, s.y * 0.2f);
  a.Cylinder(1, {0, y0 + band * 0.5f, 0}, d * 1.04f, band, 18);
  a.Cylinder(2, {0, y0 + band + 0.07f, 0}, d * 1.04f, 0.14f, 18);
  return a.Finish("Prop pillar");
}

MeshPtr BollardShape(Vector3 s) {
  Assembly a(2);  // post, reflective band
  const float d = std::min(s.x, s.z), y0 = -s.y * 0.5f, cap = d * 0.35f;
  a.Cylinder(0, {0, -cap * 0.5f, 0}, d, s.y - cap, 12);
  a.Cone(0, {0, s.y * 0.5f - cap * 0.5f, 0}, d, cap, 12);
  a.Cylinder(1, {0, y0 + s.y * 0.72f, 0}, d * 1.06f, s.y * 0.09f, 12);
  return a.Finish("Prop bollard");
}

MeshPtr FenceShape(Vector3 s) {
  Assembly a(1);
  const float t = std::min(0.08f, s.z), y0 = -s.y * 0.5f;
  const int posts = std::max(2, static_cast<int>(std::ceil(s.x / 2.5f)) + 1);
  for (int i = 0; i < posts; ++i)
    a.Box(0, {-s.x * 0.5f + t * 0.5f + (s.x - t) * static_cast<float>(i) / static_cast<float>(posts - 1), 0, 0}, {t, s.y, t});
  for (float y : {0.12f, 0.92f}) a.Box(0, {0, y0 + s.y * y, 0}, {s.x, 0.05f, t * 0.6f});
  const int bars = static_cast<int>(s.x / 0.16f);
  for (int i = 1; i < bars; ++i)
    a.Box(0, {-s.x * 0.5f + s.x * static_cast<float>(i) / static_cast<float>(bars), y0 + s.y * 0.52f, 0},
          {0.022f, s.y * 0.8f, 0.022f});
  return a.Finish("Prop fence");
}

MeshPtr PlanterShape(Vector3 s) {
  Assembly a(2);  // hedge (the prop's colour), concrete rim
  const float y0 = -s.y * 0.5f, rim = std::min(0.45f, s.y * 0.4f), inset = std::min({0.12f, s.x * 0.1f, s.z * 0.1f});
  a.Box(1, {0, y0 + rim * 0.5f, 0}, {s.x, rim, s.z});
  const float hedge = s.y - rim + 0.06f;
  a.Rounded(0, {0, s.y * 0.5f - hedge * 0.5f, 0}, {s.x - 2 * inset, hedge, s.z - 2 * inset},
            std::min({hedge, s.x, s.z}) * 0.3f);
  return a.Finish("Prop planter");
}

MeshPtr TreeShape(Vector3 s, int segments) {
  Assembly a(2);  // leaves (the prop's colour), trunk
  const float y0 = -s.y * 0.5f, w = std::min(s.x, s.z);
  a.Cylinder(1, {0, y0 + s.y * 0.3f, 0}, std::max(0.12f, w * 0.1f), s.y * 0.6f, segments > 1 ? 6 : 4);
  // Two overlapping blobs read as a crown from any side; rounded boxes with the largest
  // radius in two steps are low-poly spheres (a ring of trees is dozens of them).
  const struct {
    Vector3 at, size;
  } blobs[] = {{{0, 0.58f, 0}, {1.0f, 0.56f, 1.0f}}, {{0.1f, 0.8f, -0.06f}, {0.7f, 0.4f, 0.7f}}};
  for (const auto& b : blobs) {
    Vector3 size{b.size.x * w, b.size.y * s.y, b.size.z * w};
    const Vector3 at{b.at.x * w, y0 + b.at.y * s.y, b.at.z * w};
    if (segments > 0)
      a.Rounded(0, at, size, std::min({size.x, size.y, size.z}) * 0.5f, segments);
    else
      a.Add(*Mesh::Box({1, 1, 1}), 0, at, {0, 45, 0}, size * 0.8f);  // a blob at 70 m
  }
  return a.Finish("Prop tree");
}

MeshPtr TreeShape(Vector3 s) {
  return WithFarTwin(TreeShape(s, 2), WithFarTwin(TreeShape(s, 1), TreeShape(s, 0), 70.0f), 30.0f);
}

MeshPtr LampShape(Vector3 s) {
  Assembly a(2);  // metal, lamp
  const float y0 = -s.y * 0.5f, zPole = -s.z * 0.5f + 0.15f;
  a.Cylinder(0, {0, y0 + 0.2f, zPole}, 0.28f, 0.4f, 10);
  a.Cylinder(0, {0, 0, zPole}, 0.13f, s.y, 10);
  a.Box(0, {0, s.y * 0.5f - 0.05f, (zPole + s.z * 0.5f) * 0.5f}, {0.09f, 0.09f, s.z * 0.5f - zPole});
  a.Box(0, {0, s.y * 0.5f - 0.1f, s.z * 0.5f - 0.28f}, {0.28f, 0.14f, 0.56f});
  a.Box(1, {0, s.y * 0.5f - 0.18f, s.z * 0.5f - 0.28f}, {0.22f, 0.03f, 0.46f});
  return a.Finish("Prop lamp post");
}

MeshPtr BuildingShape(Vector3 s) {
  Assembly a(2);  // walls and roof edge (the prop's colour), windows and door
  const float parapet = 0.4f;
  a.Box(0, {0, -parapet * 0.5f, 0}, {s.x, s.y - parapet, s.z});
  a.Box(0, {0, s.y * 0.5f - parapet * 0.5f, 0}, {s.x + 0.2f, parapet, s.z + 0.2f});
  const float y0 = -s.y * 0.5f;
  const int floors = std::max(1, static_cast<int>(s.y / 3.0f));
  // Windows on each face, a row per floor; the front keeps its ground floor for a door.
  for (int face = 0; face < 4; ++face) {
    const bool alongX = face < 2;
    const float width = alongX ? s.x : s.z, depth = alongX ? s.z : s.x;
    const float sign = face % 2 == 0 ? 1.0f : -1.0f;
    const int columns = std::max(1, static_cast<int>((width - 1.0f) / 2.4f));
    const float step = width / static_cast<float>(columns);
    for (int f = 0; f < floors; ++f)
      for (int c = 0; c < columns; ++c) {
        const float u = -width * 0.5f + step * (static_cast<float>(c) + 0.5f);
        const float y = y0 + 3.0f * static_cast<float>(f) + 1.7f;
        if (y + 0.8f > s.y * 0.5f - parapet) continue;
        const bool door = face == 0 && f == 0 && c == columns / 2;
        const Vector3 size = door ? Vector3(1.4f, 2.3f, 0) : Vector3(1.4f, 1.5f, 0);
        const float yy = door ? y0 + 1.15f : y;
        // A pane 2 cm proud of the wall: two triangles where a box took twelve, most of them
        // inside the wall.
        const float face0 = depth * 0.5f + 0.02f;
        const Vector3 at = alongX ? Vector3(u, yy, sign * face0) : Vector3(sign * face0, yy, u);
        const Vector3 normal = alongX ? Vector3(0, 0, sign) : Vector3(sign, 0, 0);
        const Vector3 right = alongX ? Vector3(size.x * 0.5f, 0, 0) : Vector3(0, 0, size.x * 0.5f);
        a.Quad(1, at, right, {0, size.y * 0.5f, 0}, normal);
      }
  }
  return a.Finish("Prop building");
}

MeshPtr BlockShape(Vector3 s) {
  Assembly a(1);
  a.Rounded(0, {0, 0, 0}, s, std::min({s.x, s.y, s.z}) * 0.08f);
  return a.Finish("Prop block");
}

int Quantise(float v) { return static_cast<int>(std::lround(v * 1000.0f)); }

}  // namespace

// Parked cars -------------------------------------------------------------------------------------

Vector4 ParkedCarPaint(uint32_t seed) {
  // Roughly as a car park has them: the neutral shades are half the list and come up most.
  static constexpr float kPaints[][3] = {
      {0.92f, 0.92f, 0.90f}, {0.96f, 0.95f, 0.92f}, {0.70f, 0.72f, 0.74f}, {0.55f, 0.57f, 0.60f},
      {0.36f, 0.37f, 0.40f}, {0.20f, 0.21f, 0.23f}, {0.08f, 0.08f, 0.09f}, {0.80f, 0.78f, 0.72f},
      {0.62f, 0.08f, 0.10f}, {0.85f, 0.16f, 0.14f}, {0.12f, 0.20f, 0.45f}, {0.18f, 0.38f, 0.75f},
      {0.36f, 0.55f, 0.72f}, {0.12f, 0.32f, 0.22f}, {0.35f, 0.55f, 0.30f}, {0.10f, 0.42f, 0.45f},
      {0.55f, 0.40f, 0.26f}, {0.36f, 0.22f, 0.16f}, {0.95f, 0.75f, 0.15f}, {0.95f, 0.48f, 0.12f},
      {0.45f, 0.22f, 0.55f}, {0.66f, 0.62f, 0.50f}};
  constexpr uint32_t n = static_cast<uint32_t>(std::size(kPaints));
  // The seed's low bits pick the model; these pick the paint and its shade, apart from them.
  const uint32_t h = (seed ^ (seed >> 15)) * 2246822519u;
  const float* c = kPaints[(h >> 8) % n];
  const float shade = 0.92f + 0.16f * static_cast<float>((h >> 24) & 0xff) / 255.0f;
  return {std::min(c[0] * shade, 1.0f), std::min(c[1] * shade, 1.0f), std::min(c[2] * shade, 1.0f), 1.0f};
}

/// A car template as a parked car: its shell and wheels, with the colours of its glass and tyres
/// (one dark slot) and rims; the paints to pick from.
struct PropKit::CarModel {
  cars::CarTemplate car;
  std::vector<MaterialPtr> fixed;  // glass and tyres, rims (slots 1 and 2)
};

const PropKit::CarModel* PropKit::Model(int model) {
  if (!carsLoaded_) {
    carsLoaded_ = true;
    for (int i = 0; i < 16; ++i) {
      const std::string path = cars::CarPath("Cars/Car", i);
      std::error_code ec;
      if (!std::filesystem::exists(engine::Resources::PathOf(path), ec)) break;  // the garage's last car
      auto resource = engine::Resources::Load(path);
      if (!resource || !resource->data) break;
      auto parsed = cars::ParseCarTemplate(*resource->data, resource->file.string());
      // A car that does not read stops the game where it is driven; a parked one does without.
      if (!parsed || !parsed->body) continue;
      auto m = std::make_shared<CarModel>();
      m->car = std::move(*parsed);
      Vector4 glass{0.15f, 0.19f, 0.25f, 1};
      for (const auto& [name, colour] : m->car.materials)
        if (name == "glass") glass = {colour.x, colour.y, colour.z, 1};
      m->fixed = {Colour(glass), Colour(m->car.rims.empty() ? m->car.hubColor : m->car.rims.front().color)};
      cars_.push_back(std::move(m));
    }
  }
  return model >= 0 && model < static_cast<int>(cars_.size()) ? cars_[static_cast<size_t>(model)].get() : nullptr;
}

int PropKit::carModels() {
  Model(0);
  return static_cast<int>(cars_.size());
}

namespace {

/// The shell and wheels of `car`, scaled by `scale` and lowered so the tyres stand on the box's
/// floor (`floor` below the origin).
MeshPtr ParkedCarShape(const cars::CarTemplate& car, float scale, float floor) {
  // Paint (shell and roof); glass and tyres, dark alike, in one slot; rims. A parked car is
  // scenery: fewer slots are fewer draws for a row of them.
  const Vector3 k{scale, scale, scale};
  // The wheels sit at their arches' height, as on the driven car; the whole car then comes down
  // until the tyres touch the road.
  const float wheelY = car.body->arches.empty() ? car.wheelRadius : car.body->arches.front().y;
  const Vector3 down{0, -floor - (wheelY - car.wheelRadius) * scale, 0};
  const float x = car.track * 0.5f, z = car.wheelBase * 0.5f, cz = car.wheelCenterZ;
  // The car as lofted, and from 12 m (a row of them seen from the preview's height) its coarse
  // shell on eight-sided wheels: a quarter of the triangles.
  auto model = [&](const Mesh& shell, int wheelSegments, const std::string& name) {
    Assembly m(3);
    m.Add(shell, 0, down, {0, 0, 0}, k, cars::shape::kShellPaint);
    m.Add(shell, 1, down, {0, 0, 0}, k, cars::shape::kShellGlass);
    m.Add(shell, 0, down, {0, 0, 0}, k, cars::shape::kShellRoof);
    // Plain hubs: a parked car's rim openings are too small to see, and cost a thousand
    // triangles a wheel.
    MeshPtr wheel = Mesh::Wheel(car.wheelRadius, car.wheelWidth, wheelSegments);
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) {
        const Vector3 at = down + Vector3(sx * x, wheelY, cz + sz * z) * scale;
        m.Add(*wheel, 1, at, {0, 0, 0}, k, 0);
        m.Add(*wheel, 2, at, {0, 0, 0}, k, 1);
      }
    return m.Finish(name);
  };
  MeshPtr shell = cars::shape::LoftBody(*car.body, car.name);
  MeshPtr near = model(*shell, 14, "Prop parked " + car.name);
  MeshPtr coarse = model(*shell->far, 8, "Prop parked " + car.name);

  // From afar a lofted shell of thousands of triangles is a few dozen pixels: rounded boxes in
  // its outline (the body to its belt line, the cabin dark as its glass, and on it a roof in the
  // paint, so that from above a row reads as cars rather than dark slabs) on coarse wheels read
  // the same, in the same slots.
  const cars::shape::BodyOutline& body = *car.body;
  Assembly f(3);
  float halfWidth = 0.0f, roofTop = body.floor;
  for (const engine::Vector2& p : body.plan) halfWidth = std::max(halfWidth, p.y);
  for (const engine::Vector2& p : body.roof) roofTop = std::max(roofTop, p.y);
  const float front = body.plan.front().x, back = body.plan.back().x, middle = (front + back) * 0.5f;
  const float belt = cars::shape::Sample(body.side, middle);
  auto box = [&](int slot, float z0, float z1, float y0, float y1, float half) {
    const Vector3 size = Vector3(2.0f * half, y1 - y0, z1 - z0) * scale;
    f.Add(*Mesh::RoundedBox(size, std::min({size.x, size.y, size.z}) * 0.25f, 1), slot,
          down + Vector3(0, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f) * scale);
  };
  box(0, back, front, body.floor, belt, halfWidth);
  if (!body.roof.empty()) {
    const float half = halfWidth - body.cabinInset;
    // The windows take the cabin's lower part; the roof its top, as long as the roof line runs
    // above the windows (the screens slope down at either end).
    const float lid = belt + (roofTop - belt) * 0.65f;
    float rear = body.roof.front().x, ahead = body.roof.back().x;
    for (const engine::Vector2& p : body.roof)
      if (p.y >= lid) {
        rear = std::min(rear, p.x);
        ahead = std::max(ahead, p.x);
      }
    box(1, body.roof.back().x, body.roof.front().x, belt - 0.02f, lid, half);
    if (rear < ahead) box(0, rear, ahead, lid - 0.02f, roofTop, half * 0.94f);
  }
  MeshPtr coarseWheel = Mesh::Wheel(car.wheelRadius, car.wheelWidth, 8);
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) {
      const Vector3 at = down + Vector3(sx * x, wheelY, cz + sz * z) * scale;
      f.Add(*coarseWheel, 1, at, {0, 0, 0}, k, 0);
      f.Add(*coarseWheel, 2, at, {0, 0, 0}, k, 1);
    }
  return WithFarTwin(near, WithFarTwin(coarse, f.Finish("Prop parked"), 35.0f), 12.0f);
}

}  // namespace

// PropKit -----------------------------------------------------------------------------------------

PropKit& PropKit::For(engine::World& world) { return world.Holder<PropKit>(); }

MaterialPtr PropKit::Colour(Vector4 c, bool unlit, bool transparent) {
  auto key = std::make_tuple(Quantise(c.x), Quantise(c.y), Quantise(c.z), Quantise(c.w), unlit ? 1 : 0, transparent ? 1 : 0);
  MaterialPtr& m = materials_[key];
  if (!m) {
    m = Material::Create(fmt::format("Level {:.2f} {:.2f} {:.2f}", c.x, c.y, c.z), c, transparent || c.w < 1.0f);
    m->unlit = unlit;
  }
  return m;
}

MaterialPtr PropKit::Glow(Vector4 c, float glow) {
  auto key = std::make_tuple(Quantise(c.x), Quantise(c.y), Quantise(c.z), Quantise(c.w), 2, Quantise(glow));
  MaterialPtr& m = materials_[key];
  if (!m) {
    m = Material::Create(fmt::format("Lamp {:.2f} {:.2f} {:.2f}", c.x, c.y, c.z), c);
    m->emission = Vector3(c) * glow;
  }
  return m;
}

PropLook PropKit::Look(PropKind kind, Vector3 s, std::optional<Vector4> colour, uint32_t seed) {
  PropLook look;
  const Vector4 main = colour.value_or(DefaultColour(kind));
  if (kind == PropKind::ParkedCar && carModels() > 0) {
    // The models whose width and length are within 12% of the box's, standing no more than a
    // fifth taller (the box is what the car hits; its top matters to nothing that moves): the
    // seed picks among them so a row of cars is not one car repeated. Failing that, the nearest.
    std::vector<std::pair<int, float>> fits;
    int best = 0;
    float bestMiss = 1e9f;
    for (int i = 0; i < carModels(); ++i) {
      const cars::CarTemplate& car = cars_[static_cast<size_t>(i)]->car;
      const Vector3 c = car.colliderSize;
      const float scale = std::min(s.x / c.x, s.z / c.z);
      const float top = (car.colliderCenter.y + c.y * 0.5f) * scale;
      const float miss = std::max(std::fabs(s.x / c.x - 1.0f), std::fabs(s.z / c.z - 1.0f));
      if (miss <= 0.12f && top <= s.y * 1.2f) fits.push_back({i, scale});
      if (miss < bestMiss) bestMiss = miss, best = i;
    }
    if (fits.empty()) {
      const Vector3 c = cars_[static_cast<size_t>(best)]->car.colliderSize;
      fits.push_back({best, std::min(s.x / c.x, s.z / c.z)});
    }
    const auto [model, scale] = fits[seed % fits.size()];
    const CarModel& m = *cars_[static_cast<size_t>(model)];
    MeshPtr& mesh = meshes_[{static_cast<int>(kind) * 100 + model, Quantise(s.x), Quantise(s.y), Quantise(s.z), 0}];
    if (!mesh) mesh = ParkedCarShape(m.car, scale, s.y * 0.5f);
    look.mesh = mesh;
    // One white paint for every parked car, coloured by the renderer's tint: a paint per car
    // costs no draw.
    look.materials = {Colour({1, 1, 1, 1}), m.fixed[0], m.fixed[1]};
    look.tint = colour ? *colour : ParkedCarPaint(seed);
    return look;
  }

  MeshPtr& mesh = meshes_[{static_cast<int>(kind), Quantise(s.x), Quantise(s.y), Quantise(s.z), 0}];
  switch (kind) {
    case PropKind::Cone:
      if (!mesh) mesh = ConeShape(s);
      look.materials = {Colour(main), Colour({0.96f, 0.96f, 0.96f, 1})};
      break;
    case PropKind::Barrier:
      if (!mesh) mesh = BarrierShape(s);
      look.materials = {Colour(main), Colour({0.85f, 0.16f, 0.12f, 1})};
      break;
    case PropKind::BoomBarrier:
      if (!mesh) mesh = BoomShape(s);
      look.materials = {Colour(main), Colour({0.86f, 0.12f, 0.10f, 1})};
      break;
    case PropKind::Wall:
      if (!mesh) mesh = WallShape(s);
      look.materials = {Colour(main), Colour({main.x * 0.8f, main.y * 0.8f, main.z * 0.8f, 1})};
      break;
    case PropKind::Kerb:
      if (!mesh) mesh = KerbShape(s);
      look.materials = {Colour(main), Colour({0.16f, 0.16f, 0.17f, 1})};
      break;
    case PropKind::Pillar:
      if (!mesh) mesh = PillarShape(s);
      look.materials = {Colour(main), Colour({0.95f, 0.76f, 0.12f, 1}), Colour({0.12f, 0.12f, 0.13f, 1})};
      break;
    case PropKind::Bollard:
      if (!mesh) mesh = BollardShape(s);
      look.materials = {Colour(main), Glow({0.95f, 0.95f, 0.9f, 1}, 0.25f)};
      break;
    case PropKind::Fence:
      if (!mesh) mesh = FenceShape(s);
      look.materials = {Colour(main)};
      break;
    case PropKind::Planter:
      if (!mesh) mesh = PlanterShape(s);
      look.materials = {Colour(main), Colour({0.66f, 0.64f, 0.60f, 1})};
      break;
    case PropKind::Tree:
      if (!mesh) mesh = TreeShape(s);
      look.materials = {Colour(main), Colour({0.40f, 0.28f, 0.17f, 1})};
      break;
    case PropKind::LampPost:
      if (!mesh) mesh = LampShape(s);
      look.materials = {Colour(main), Glow({1.0f, 0.93f, 0.75f, 1}, 0.9f)};
      break;
    case PropKind::Building:
      if (!mesh) mesh = BuildingShape(s);
      look.materials = {Colour(main), Colour({0.24f, 0.32f, 0.42f, 1})};
      break;
    case PropKind::ParkedCar:  // no car template reads: a plain block holds its place
    case PropKind::Block:
    case PropKind::Count:
      if (!mesh) mesh = BlockShape(s);
      look.materials = {Colour(main)};
      break;
  }
  look.mesh = mesh;
  return look;
}

// CreateProp -------------------------------------------------------------------------------------

engine::GameObject* CreateProp(engine::World& world, std::string name, PropKind kind, Vector3 size,
                               std::optional<Vector4> colour, uint32_t seed, Vector3 centre, Vector3 euler,
                               engine::Transform* parent) {
  PropLook look = PropKit::For(world).Look(kind, size, colour, seed);
  engine::GameObject* g = engine::CreateShape(world, std::move(name), look.mesh, look.materials, centre, euler, parent);
  if (auto* r = g->GetComponent<engine::MeshRenderer>()) r->tint = look.tint;
  return g;
}

}  // namespace scenes::props
