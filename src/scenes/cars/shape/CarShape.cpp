// The body shell and the rims, made from the template's numbers. Every triangle is wound from
// the direction it is meant to face, so the renderer's back-face culling never eats a panel.
#include "scenes/cars/shape/CarShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace scenes::cars::shape {
namespace {

using engine::Mesh;
using engine::MeshPtr;
using engine::Vector2;
using engine::Vector3;

constexpr float kPi = 3.14159265358979f;

// One shape per set of numbers while anything holds it: every car of a template shares its
// shell and wheels, so the renderer draws them instanced.
MeshPtr Shared(const std::string& key, const std::function<MeshPtr()>& make) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::weak_ptr<Mesh>> made;
  std::lock_guard<std::mutex> lock(mutex);
  if (made.size() > 128) std::erase_if(made, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<Mesh>& slot = made[key];
  if (MeshPtr alive = slot.lock()) return alive;
  MeshPtr mesh = make();
  slot = mesh;
  return mesh;
}

void AddBits(std::string& key, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  key += ':' + std::to_string(bits);
}

std::string Key(const BodyOutline& b, const std::string& name) {
  std::string key = "Shell:" + name;
  for (float v : {b.floor, b.cabinInset, b.corner, b.panelsBehind}) AddBits(key, v);
  for (const Curve* c : {&b.side, &b.plan, &b.roof}) {
    key += '|';
    for (Vector2 p : *c) {
      AddBits(key, p.x);
      AddBits(key, p.y);
    }
  }
  for (const WheelArch& a : b.arches)
    for (float v : {a.z, a.y, a.radius}) AddBits(key, v);
  return key;
}

// One cross-section of a loft: a rounded trapezoid.
struct Section {
  float z, bottom, top, halfBottom, halfTop, radiusBottom, radiusTop;
};

constexpr int kArcSteps = 3;                         // segments per rounded corner
constexpr int kRing = 4 * (kArcSteps + 1);           // points per section

// The section's ring, counter-clockwise seen from the front (+Z).
void Ring(const Section& s, Vector3* out) {
  struct Corner {
    float cx, cy, r, from;
  } corners[] = {{s.halfBottom - s.radiusBottom, s.bottom + s.radiusBottom, s.radiusBottom, -0.5f * kPi},
                 {s.halfTop - s.radiusTop, s.top - s.radiusTop, s.radiusTop, 0.0f},
                 {-(s.halfTop - s.radiusTop), s.top - s.radiusTop, s.radiusTop, 0.5f * kPi},
                 {-(s.halfBottom - s.radiusBottom), s.bottom + s.radiusBottom, s.radiusBottom, kPi}};
  int k = 0;
  for (const Corner& c : corners)
    for (int i = 0; i <= kArcSteps; ++i) {
      float a = c.from + 0.5f * kPi * static_cast<float>(i) / kArcSteps;
      out[k++] = {c.cx + c.r * std::cos(a), c.cy + c.r * std::sin(a), s.z};
    }
}

// Stations from the front to the back: evenly spread, plus the curves' own points and more
// where an arch bends fast, so the arch and the windscreen keep their line.
std::vector<float> Stations(float front, float back, int even, const std::vector<const Curve*>& curves,
                            const std::vector<WheelArch>& arches, int archSteps = 12) {
  std::vector<float> z;
  for (int i = 0; i <= even; ++i) z.push_back(front + (back - front) * static_cast<float>(i) / even);
  for (const Curve* c : curves)
    for (Vector2 p : *c) z.push_back(p.x);
  for (const WheelArch& a : arches)
    for (int k = 0; k <= archSteps; ++k)
      z.push_back(a.z + a.radius * std::cos(kPi * static_cast<float>(k) / static_cast<float>(archSteps)));
  std::sort(z.begin(), z.end(), std::greater<>());
  std::vector<float> out;
  for (float v : z) {
    if (v > front + 1e-4f || v < back - 1e-4f) continue;
    if (out.empty() || out.back() - v > 0.012f) out.push_back(v);
  }
  // Keep the exact ends.
  out.front() = front;
  if (front - out.back() > 0.012f) out.back() = back;
  else out.push_back(back);
  return out;
}

float Floor(const BodyOutline& b, float z, float top) {
  float y = b.floor;
  for (const WheelArch& a : b.arches) {
    float dz = z - a.z;
    if (std::abs(dz) < a.radius) y = std::max(y, a.y + std::sqrt(a.radius * a.radius - dz * dz));
  }
  // A section keeps some height over the arch, so the ring never folds.
  return std::min(y, top - 0.08f);
}

Section LowerSection(const BodyOutline& b, float z) {
  float top = Sample(b.side, z), half = Sample(b.plan, z);
  float bottom = Floor(b, z, top);
  float r = std::min({b.corner, 0.45f * (top - bottom), 0.45f * half});
  // The sill is rounded less than the shoulder: the body sits on its wheels, not on a pebble.
  return {z, bottom, top, half, half, 0.5f * r, r};
}

// Whether (x, y) lies inside the section's ring (convex, counter-clockwise).
bool Inside(const Section& s, float x, float y) {
  Vector3 ring[kRing];
  Ring(s, ring);
  for (int j = 0; j < kRing; ++j) {
    const Vector3 &a = ring[j], &b = ring[(j + 1) % kRing];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
  }
  return true;
}

class Loft {
 public:
  explicit Loft(Mesh& mesh) : mesh_(mesh) {}

  // Adds a tube through `sections` with both ends capped; `pick` chooses each quad's sub-mesh
  // from its outward normal and z.
  // Ring quad j joins point j to j + 1 (see Ring): 3 and 11 are the straight sides, 4..10 the top.
  void Tube(const std::vector<Section>& sections, const std::function<int(Vector3 normal, float z, int j)>& pick) {
    const uint32_t base = static_cast<uint32_t>(mesh_.positions.size());
    const size_t n = sections.size();
    std::vector<Vector3> ring(kRing);
    for (size_t i = 0; i < n; ++i) {
      Ring(sections[i], ring.data());
      for (int j = 0; j < kRing; ++j) {
        mesh_.positions.push_back(ring[j]);
        mesh_.normals.push_back({0, 0, 0});
        mesh_.uvs.push_back({static_cast<float>(i) / static_cast<float>(n - 1), static_cast<float>(j) / kRing});
      }
    }
    auto at = [&](size_t i, int j) { return base + static_cast<uint32_t>(i * kRing + static_cast<size_t>((j + kRing) % kRing)); };
    for (size_t i = 0; i + 1 < n; ++i)
      for (int j = 0; j < kRing; ++j) {
        // Front section i, back section i + 1: (a, d, c) and (a, c, b) face outwards.
        uint32_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
        Vector3 face = glm::cross(mesh_.positions[d] - mesh_.positions[a], mesh_.positions[c] - mesh_.positions[a]) +
                       glm::cross(mesh_.positions[c] - mesh_.positions[a], mesh_.positions[b] - mesh_.positions[a]);
        for (uint32_t v : {a, b, c, d}) mesh_.normals[v] += face;
        const float len = glm::length(face);
        int sub = pick(len > 0 ? face / len : Vector3(0, 1, 0), 0.5f * (sections[i].z + sections[i + 1].z), j);
        tris_[sub].insert(tris_[sub].end(), {a, d, c, a, c, b});
      }
    for (size_t v = base; v < mesh_.positions.size(); ++v) {
      float len = glm::length(mesh_.normals[v]);
      mesh_.normals[v] = len > 0 ? mesh_.normals[v] / len : Vector3(0, 1, 0);
    }
    Cap(sections.front(), true, pick(Vector3(0, 0, 1), sections.front().z, -1));
    Cap(sections.back(), false, pick(Vector3(0, 0, -1), sections.back().z, -1));
  }

  void Finish() {
    mesh_.indices.clear();
    mesh_.subMeshes.clear();
    for (const auto& t : tris_) {
      mesh_.subMeshes.push_back({static_cast<uint32_t>(mesh_.indices.size()), static_cast<uint32_t>(t.size())});
      mesh_.indices.insert(mesh_.indices.end(), t.begin(), t.end());
    }
  }

 private:
  // A flat end: a fan from the section's middle, facing along the car.
  void Cap(const Section& s, bool front, int sub) {
    Vector3 ring[kRing];
    Ring(s, ring);
    const Vector3 normal{0, 0, front ? 1.0f : -1.0f};
    const uint32_t centre = static_cast<uint32_t>(mesh_.positions.size());
    mesh_.positions.push_back({0, 0.5f * (s.bottom + s.top), s.z});
    mesh_.normals.push_back(normal);
    mesh_.uvs.push_back({0.5f, 0.5f});
    for (const Vector3& p : ring) {
      mesh_.positions.push_back(p);
      mesh_.normals.push_back(normal);
      mesh_.uvs.push_back({0.5f + p.x, p.y});
    }
    for (uint32_t j = 0; j < kRing; ++j) {
      uint32_t a = centre + 1 + j, b = centre + 1 + (j + 1) % kRing;
      // The ring runs counter-clockwise seen from the front: as is for the front cap.
      if (front) tris_[sub].insert(tris_[sub].end(), {centre, a, b});
      else tris_[sub].insert(tris_[sub].end(), {centre, b, a});
    }
  }

  Mesh& mesh_;
  std::vector<uint32_t> tris_[3];
};

/// How finely a shell is lofted: sections along the body, along the cabin, round each arch.
struct Detail {
  int lower = 44, cabin = 24, arch = 12;
};

MeshPtr MakeShell(const BodyOutline& b, const std::string& name, Detail detail) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = name + " Shell";
  Loft loft(*mesh);

  const float front = b.plan.front().x, back = b.plan.back().x;
  std::vector<Section> lower;
  for (float z : Stations(front, back, detail.lower, {&b.side, &b.plan}, b.arches, detail.arch))
    lower.push_back(LowerSection(b, z));
  // Over a wheel the underside and the rounded sill edge are the arch's inside: dark like a
  // wheel well, in the dark glass slot (the shell keeps its three slots, which the parked cars
  // share too).
  const std::vector<WheelArch>& arches = b.arches;
  loft.Tube(lower, [&arches](Vector3, float z, int j) {
    if (j >= 3 && j <= 11) return kShellPaint;
    for (const WheelArch& a : arches)
      if (std::abs(z - a.z) < a.radius) return kShellGlass;
    return kShellPaint;
  });

  if (b.roof.size() >= 2) {
    const float cf = b.roof.front().x, cb = b.roof.back().x;
    std::vector<Section> cabin;
    for (float z : Stations(cf, cb, detail.cabin, {&b.roof}, {})) {
      // The cabin stands on the belt line, sunk a little into the body so no seam shows.
      float bottom = Sample(b.side, z) - 0.03f, top = Sample(b.roof, z);
      float half = Sample(b.plan, z) - 0.03f;
      top = std::max(top, bottom + 0.05f);
      float halfTop = std::max(half - b.cabinInset, 0.1f);
      float rt = std::min({b.corner * 1.2f, 0.45f * (top - bottom), 0.45f * halfTop});
      cabin.push_back({z, bottom, top, half, halfTop, 0.01f, rt});
    }
    // The roof is the top near the cabin's highest line; the slopes before and behind it are
    // the windscreen and the rear window, however flat a fastback lays them.
    float highest = 0;
    for (Vector2 p : b.roof) highest = std::max(highest, p.y);
    // The roof's span, for a pillar between the front and rear side windows of a long cabin.
    float roofFront = cb, roofBack = cf;
    for (float z = cf; z > cb; z -= 0.01f)
      if (Sample(b.roof, z) >= highest - 0.06f) {
        roofFront = std::max(roofFront, z);
        roofBack = std::min(roofBack, z);
      }
    const float pillar = roofFront - roofBack > 1.2f ? 0.5f * (roofFront + roofBack) : 1000.0f;
    const float panels = b.panelsBehind;
    const Curve& roof = b.roof;
    loft.Tube(cabin, [=, &roof](Vector3 n, float z, int j) {
      const bool top = n.y > 0.8f && Sample(roof, z) >= highest - 0.06f;
      if (top) return kShellRoof;
      if (z < panels) return kShellPaint;
      // The pillars: the lower part of the cabin's top edges, framing windscreen and rear
      // window, and one up each side in the middle of a long cabin.
      if (j == 4 || j == 5 || j == 9 || j == 10) return kShellPaint;
      if ((j == 3 || j == 11) && std::abs(z - pillar) < 0.06f) return kShellPaint;
      return kShellGlass;
    });
  }
  loft.Finish();
  return mesh;
}

const RimDesign kDesigns[] = {
    {"fiveSpoke", 5, 0.32f, 0.9f, 0.62f, 0.0f},
    {"multiSpoke", 10, 0.3f, 0.92f, 0.5f, 0.0f},
    {"steel", 8, 0.55f, 0.7f, 0.45f, 0.0f},
    {"turbine", 12, 0.28f, 0.9f, 0.45f, 0.6f},
    {"split", 6, 0.35f, 0.92f, 0.7f, 0.25f},
};

MeshPtr MakeRimWheel(float radius, float width, const RimDesign& d) {
  MeshPtr base = Mesh::Wheel(radius, width, 22);
  MeshPtr mesh = Mesh::Unique(*base);
  mesh->name = "Wheel " + d.name;
  // The engine's wheel: its rim's inset disc sits at ±(hw − inset) on the hub's radius.
  const float hw = width * 0.5f, inset = std::min(width * 0.2f, hw * 0.8f), hub = radius * 0.62f;
  const float proud = 0.004f;  // in front of the disc, clear of depth fighting at chase distance
  std::vector<uint32_t> windows;
  const float share = 2 * kPi / static_cast<float>(d.openings);
  constexpr int kRadial = 3, kAround = 3;
  for (float side : {1.0f, -1.0f}) {
    const float x = side * (hw - inset + proud);
    for (int o = 0; o < d.openings; ++o) {
      const uint32_t first = static_cast<uint32_t>(mesh->positions.size());
      for (int i = 0; i <= kRadial; ++i) {
        float t = static_cast<float>(i) / kRadial;
        float r = hub * (d.inner + (d.outer - d.inner) * t);
        float centre = share * (static_cast<float>(o) + d.twist * t);
        for (int k = 0; k <= kAround; ++k) {
          float a = centre + share * d.fill * (static_cast<float>(k) / kAround - 0.5f);
          mesh->positions.push_back({x, r * std::cos(a), r * std::sin(a)});
          mesh->normals.push_back({side, 0, 0});
          mesh->uvs.push_back({t, static_cast<float>(k) / kAround});
        }
      }
      auto at = [&](int i, int k) { return first + static_cast<uint32_t>(i * (kAround + 1) + k); };
      for (int i = 0; i < kRadial; ++i)
        for (int k = 0; k < kAround; ++k) {
          uint32_t a = at(i, k), b = at(i + 1, k), c = at(i + 1, k + 1), e = at(i, k + 1);
          Vector3 face = glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[c] - mesh->positions[a]);
          if (face.x * side >= 0) windows.insert(windows.end(), {a, b, c, a, c, e});
          else windows.insert(windows.end(), {a, c, b, a, e, c});
        }
    }
  }
  // Tyre and windows first (sub-mesh 0), then the rim (sub-mesh 1).
  const Mesh::SubMesh tyre = base->subMesh(0), rim = base->subMesh(1);
  std::vector<uint32_t> indices(base->indices.begin() + tyre.firstIndex,
                                base->indices.begin() + tyre.firstIndex + tyre.indexCount);
  indices.insert(indices.end(), windows.begin(), windows.end());
  const uint32_t tyreCount = static_cast<uint32_t>(indices.size());
  indices.insert(indices.end(), base->indices.begin() + rim.firstIndex, base->indices.begin() + rim.firstIndex + rim.indexCount);
  mesh->indices = std::move(indices);
  mesh->subMeshes = {{0, tyreCount}, {tyreCount, rim.indexCount}};
  return mesh;
}

}  // namespace

float Sample(const Curve& c, float z) {
  if (c.empty()) return 0;
  if (z >= c.front().x) return c.front().y;
  for (size_t i = 1; i < c.size(); ++i)
    if (z >= c[i].x) {
      float span = c[i - 1].x - c[i].x;
      float t = span > 0 ? (c[i - 1].x - z) / span : 0;
      return c[i - 1].y + (c[i].y - c[i - 1].y) * t;
    }
  return c.back().y;
}

MeshPtr LoftBody(const BodyOutline& body, const std::string& key) {
  return Shared(Key(body, key), [&] {
    MeshPtr shell = MakeShell(body, key, {});
    // A fifth of the triangles: for the preview's glide from afar and for the car's shadow,
    // where a few centimetres of the outline is all that shows.
    shell->far = MakeShell(body, key, {.lower = 10, .cabin = 6, .arch = 4});
    shell->far->name += " far";
    shell->farDistance = kCarTwinDistance;
    return shell;
  });
}

namespace {

// A closed prism along X from x0 to x1 over the convex outline `poly` (z, y), each face flat and
// wound outwards.
void Prism(Mesh& mesh, const std::vector<Vector2>& poly, float x0, float x1) {
  Vector2 mid{0, 0};
  for (Vector2 p : poly) mid += p;
  mid /= static_cast<float>(poly.size());
  const Vector3 inside{0.5f * (x0 + x1), mid.y, mid.x};
  auto face = [&](const std::vector<Vector3>& corners) {
    const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
    Vector3 centre{0, 0, 0};
    for (const Vector3& c : corners) centre += c;
    centre /= static_cast<float>(corners.size());
    Vector3 n = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
    const bool flip = glm::dot(n, centre - inside) < 0;
    n = glm::normalize(flip ? -n : n);
    for (const Vector3& c : corners) {
      mesh.positions.push_back(c);
      mesh.normals.push_back(n);
      mesh.uvs.push_back({c.z, c.y});
    }
    for (uint32_t k = 1; k + 1 < corners.size(); ++k) {
      if (flip) mesh.indices.insert(mesh.indices.end(), {first, first + k + 1, first + k});
      else mesh.indices.insert(mesh.indices.end(), {first, first + k, first + k + 1});
    }
  };
  for (float x : {x0, x1}) {
    std::vector<Vector3> cap;
    for (Vector2 p : poly) cap.push_back({x, p.y, p.x});
    face(cap);
  }
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vector2 a = poly[i], b = poly[(i + 1) % poly.size()];
    face({{x0, a.y, a.x}, {x1, a.y, a.x}, {x1, b.y, b.x}, {x0, b.y, b.x}});
  }
}

}  // namespace

MeshPtr WheelWells(const BodyOutline& body, float track, float tyreWidth, const std::string& key) {
  std::string k = Key(body, key) + "|wells";
  AddBits(k, track);
  AddBits(k, tyreWidth);
  return Shared(k, [&] {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = key + " Wheel Wells";
    // Inboard of the tyre by more than a steered tyre's end swings in, so no lock shows it
    // through the liner.
    const float outer = std::max(0.1f, track * 0.5f - tyreWidth * 0.5f - 0.2f), thick = 0.04f;
    constexpr int kSteps = 12;
    for (const WheelArch& a : body.arches) {
      // Under the arch's line (a centimetre down, clear of the body's own floor) to the wheel's
      // centre, which the tyre hides below.
      std::vector<Vector2> poly;
      for (int i = 0; i <= kSteps; ++i) {
        const float t = kPi * static_cast<float>(i) / kSteps;
        poly.push_back({a.z + a.radius * std::cos(t), a.y + a.radius * std::sin(t) - 0.01f});
      }
      poly.front().y = poly.back().y = a.y;
      for (float side : {-1.0f, 1.0f}) Prism(*mesh, poly, side * outer, side * (outer - thick));
    }
    return mesh;
  });
}

float FitToShell(const BodyOutline& b, float x, float y, Vector2 half, bool front) {
  const float end = front ? b.plan.front().x : b.plan.back().x, step = front ? -0.0025f : 0.0025f;
  const float length = b.plan.front().x - b.plan.back().x;
  for (float z = end; std::abs(z - end) < 0.5f * length; z += step) {
    const Section s = LowerSection(b, z);
    if (Inside(s, x, y) && Inside(s, std::abs(x) + half.x, y + half.y) && Inside(s, std::abs(x) + half.x, y - half.y))
      return z;
  }
  return end;
}

const RimDesign* FindRimDesign(const std::string& name) {
  for (const RimDesign& d : kDesigns)
    if (d.name == name) return &d;
  return nullptr;
}

std::string RimDesignNames() {
  std::string s;
  for (const RimDesign& d : kDesigns) s += (s.empty() ? "\"" : ", \"") + d.name + "\"";
  return s;
}

MeshPtr RimWheel(float radius, float width, const RimDesign& design) {
  std::string key = "RimWheel:" + design.name;
  for (float v : {radius, width}) AddBits(key, v);
  return Shared(key, [&] {
    MeshPtr wheel = MakeRimWheel(radius, width, design);
    wheel->far = Mesh::Wheel(radius, width, 8);
    wheel->farDistance = kCarTwinDistance;
    return wheel;
  });
}

MeshPtr Tyre(float radius, float width) {
  std::string key = "Tyre";
  for (float v : {radius, width}) AddBits(key, v);
  return Shared(key, [&] {
    MeshPtr wheel = Mesh::Unique(*Mesh::Wheel(radius, width, 22));
    wheel->far = Mesh::Wheel(radius, width, 8);
    wheel->farDistance = kCarTwinDistance;
    return wheel;
  });
}

// Finishes --------------------------------------------------------------------------------------

void ClearCoat(engine::Material& paint) {
  paint.specular = 0.7f;
  paint.shininess = 90.0f;
  paint.reflectivity = 0.03f;
}

void Glass(engine::Material& glass) {
  // Darker than the template's tint: most of what a window shows is the sky it mirrors.
  glass.color = {glass.color.x * 0.6f, glass.color.y * 0.6f, glass.color.z * 0.6f, 1.0f};
  glass.transparent = false;
  glass.specular = 1.2f;
  glass.shininess = 160.0f;
  glass.reflectivity = 0.28f;
}

void Metal(engine::Material& metal) {
  metal.specular = 0.8f;
  metal.shininess = 40.0f;
  metal.reflectivity = 0.18f;
}

void Rubber(engine::Material& rubber) {
  rubber.specular = 0.08f;
  rubber.shininess = 12.0f;
}

}  // namespace scenes::cars::shape

