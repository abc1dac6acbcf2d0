// Procedural low-poly meshes. Every triangle is oriented from the normal it is meant to face,
// so no shape can end up inside out (the renderer culls back faces).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/engine/render/Render.h"

namespace engine {

// Builds a new axis-aligned box around the eight moved corners, so turning a box can only keep or
// grow its extent: a unit cube turned 45 degrees about Y comes out about 1.414 wide in x and z.
// The w of each product is dropped without a divide, so `m` must be affine, not a projection.
Bounds Bounds::Transformed(const Matrix4& m) const {
  Bounds out;
  bool first = true;
  for (int i = 0; i < 8; ++i) {
    // Each bit of `i` picks min or max for one axis: i = 5 (binary 101) gives max.x, min.y, max.z.
    Vector3 c{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    Vector3 p = Vector3(m * Vector4(c, 1.0f));
    // The first corner seeds both ends. Growing from the default zero box instead would pull the
    // world origin into each result.
    if (first) {
      out.min = out.max = p;
      first = false;
    } else {
      out.min = glm::min(out.min, p);
      out.max = glm::max(out.max, p);
    }
  }
  return out;
}

Bounds Mesh::bounds() const {
  Bounds b;
  // A mesh without vertices gets the zero box at the origin; the seed below needs positions[0] to
  // exist.
  if (positions.empty()) return b;
  b.min = b.max = positions[0];
  for (const Vector3& p : positions) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
  }
  return b;
}

// An empty list stands for one range over all indices. Otherwise `i` is clamped, not rejected:
// with two sub-meshes, 5 gives the second and -1 the first.
Mesh::SubMesh Mesh::subMesh(int i) const {
  if (subMeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
  return subMeshes[static_cast<size_t>(std::clamp(i, 0, static_cast<int>(subMeshes.size()) - 1))];
}

// Checks array lengths first, then that indices and ranges stay inside them. An empty mesh passes.
// Winding and the length of the normals are not checked.
bool Mesh::IsValid() const {
  size_t n = positions.size();
  if (normals.size() != n || uvs.size() != n || indices.size() % 3 != 0) return false;
  for (uint32_t i : indices)
    if (i >= n) return false;
  // One operand is widened before the sum, so with a 64-bit size_t two large 32-bit values cannot
  // wrap round to a small, seemingly valid end.
  for (const SubMesh& s : subMeshes)
    if (s.indexCount % 3 != 0 || static_cast<size_t>(s.firstIndex) + s.indexCount > indices.size()) return false;
  return true;
}

namespace {

// Gathers vertices and triangles into one mesh. Vertices come first, because Triangle reads their
// positions and normals to choose the winding. Finish hands out the very mesh being built, so
// adding to the builder afterwards would change what the caller holds.
class Builder {
 public:
  explicit Builder(std::string name) { mesh_ = std::make_shared<Mesh>(); mesh_->name = std::move(name); }

  uint32_t Vertex(Vector3 p, Vector3 n, Vector2 uv) {
    mesh_->positions.push_back(p);
    // `n` may have any length except zero, which would normalise to NaN and spoil the winding test
    // in Triangle.
    mesh_->normals.push_back(glm::normalize(n));
    mesh_->uvs.push_back(uv);
    return static_cast<uint32_t>(mesh_->positions.size() - 1);
  }

  /// Adds the triangle wound to face the average of its vertex normals; skips slivers.
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    const auto& p = mesh_->positions;
    const auto& n = mesh_->normals;
    Vector3 face = glm::cross(p[b] - p[a], p[c] - p[a]);
    // The cross product's length is twice the triangle's area. Bands that shrink to a point, such
    // as a cone's tip or a cap's centre, produce one zero-area triangle per segment, and those end
    // here; their vertices stay in the mesh.
    if (glm::length(face) < 1e-10f) return;
    // Callers may pass corners in either order. For a = (0,0,0), b = (1,0,0), c = (1,0,1) the
    // cross product is (0,-1,0); with normals pointing up the dot product is -3, so b and c swap
    // and the triangle faces up.
    if (glm::dot(face, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
    mesh_->indices.insert(mesh_->indices.end(), {a, b, c});
  }
  // Corners must follow the outline, since the split runs along a-c. Each half is oriented and
  // tested on its own, so a quad with two corners in one place still leaves one good triangle.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

  /// Starts a new sub-mesh at the current end of the index list.
  void BeginSubMesh() {
    // The previous range must be closed before subStart_ moves, as its length is measured from the
    // old start.
    CloseSubMesh();
    subStart_ = static_cast<uint32_t>(mesh_->indices.size());
    open_ = true;
  }

  // Closes the last range. If BeginSubMesh was never called, subMeshes stays empty, which Mesh
  // treats as a single range of all indices.
  std::shared_ptr<Mesh> Finish() {
    CloseSubMesh();
    return mesh_;
  }

 private:
  void CloseSubMesh() {
    if (!open_) return;
    mesh_->subMeshes.push_back({subStart_, static_cast<uint32_t>(mesh_->indices.size()) - subStart_});
    open_ = false;
  }

  std::shared_ptr<Mesh> mesh_;
  uint32_t subStart_ = 0;
  bool open_ = false;
};

// A profile point for a surface of revolution: distance from the axis and position along it.
struct ProfilePoint {
  float radius;
  float along;
};

/// Sweeps the segment a-b of a profile around an axis. `outward` is the side the surface
/// faces in (radius, along) terms; the band is flat across the profile (low-poly look) and
/// smooth around the axis.
void RevolveBand(Builder& b, int axis, ProfilePoint p0, ProfilePoint p1, Vector2 outward, int segments) {
  Vector2 d{p1.radius - p0.radius, p1.along - p0.along};
  // A perpendicular to the profile segment; `outward` only decides its sign, so it need not be
  // exact. A cone with radius 0.5 and height 1 has d = (-0.5, 1) and n = (1, 0.5), which
  // normalises to (0.894, 0.447), the true slope, though the caller passed (1, 0). The two points
  // must differ, or the normal is NaN.
  Vector2 n{d.y, -d.x};
  if (glm::dot(n, outward) < 0) n = -n;
  n = glm::normalize(n);
  // Places a profile point at an angle, using the next two axes in cyclic order as the circle's
  // plane (axis 1 uses z and x). It also returns the unit radial direction, which the caller needs
  // for the normal even where the radius is 0.
  auto place = [axis](float radius, float along, float angle, Vector3& radial) {
    Vector3 axisDir{0, 0, 0}, e1{0, 0, 0}, e2{0, 0, 0};
    axisDir[axis] = 1;
    e1[(axis + 1) % 3] = 1;
    e2[(axis + 2) % 3] = 1;
    radial = e1 * std::cos(angle) + e2 * std::sin(angle);
    return radial * radius + axisDir * along;
  };
  Vector3 axisDir{0, 0, 0};
  axisDir[axis] = 1;
  std::vector<uint32_t> ring0, ring1;
  // Runs one step past the last segment: 16 segments make 17 vertices a ring. The last repeats the
  // first position but has u = 1, so the texture does not run backwards across the closing quad.
  for (int i = 0; i <= segments; ++i) {
    float angle = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
    Vector3 radial;
    Vector3 q0 = place(p0.radius, p0.along, angle, radial);
    Vector3 q1 = place(p1.radius, p1.along, angle, radial);
    Vector3 normal = radial * n.x + axisDir * n.y;
    float u = static_cast<float>(i) / static_cast<float>(segments);
    ring0.push_back(b.Vertex(q0, normal, {u, 0}));
    ring1.push_back(b.Vertex(q1, normal, {u, 1}));
  }
  for (int i = 0; i < segments; ++i) {
    size_t k = static_cast<size_t>(i);
    b.Quad(ring0[k], ring0[k + 1], ring1[k + 1], ring1[k]);
  }
}

/// Coordinates along one axis of a rounded box: the rounded end steps, then the flat middle.
std::vector<float> RoundedSteps(float half, float radius, int segments) {
  std::vector<float> out;
  float inner = half - radius;
  for (int i = 0; i <= segments; ++i) {
    // The angle falls from 90 degrees to 0, so the values rise from -half to -inner. With half 1,
    // radius 0.2 and 2 segments the whole list is -1, -0.941, -0.8, 0.8, 0.941, 1.
    float a = (Mathf::PI * 0.5f) * static_cast<float>(segments - i) / static_cast<float>(segments);
    out.push_back(-inner - radius * std::sin(a));
  }
  for (int i = segments; i >= 0; --i) {
    float a = (Mathf::PI * 0.5f) * static_cast<float>(segments - i) / static_cast<float>(segments);
    float v = inner + radius * std::sin(a);
    // Keeps the list strictly rising when the flat middle has almost no width and its two ends
    // would coincide.
    if (v > out.back() + 1e-6f) out.push_back(v);
  }
  return out;
}

// Each face gets four vertices of its own, 24 in all, because shared corners could not hold three
// different flat normals. The negative faces come out wound the other way and Triangle turns them.
std::shared_ptr<Mesh> MakeBox(Vector3 size) {
  Builder b("Box");
  Vector3 h = size * 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      Vector3 n{0, 0, 0}, u{0, 0, 0}, v{0, 0, 0};
      n[axis] = sign;
      u[(axis + 1) % 3] = 1;
      v[(axis + 2) % 3] = 1;
      Vector3 c = n * h;
      Vector3 du = u * h, dv = v * h;
      uint32_t i0 = b.Vertex(c - du - dv, n, {0, 0});
      uint32_t i1 = b.Vertex(c + du - dv, n, {1, 0});
      uint32_t i2 = b.Vertex(c + du + dv, n, {1, 1});
      uint32_t i3 = b.Vertex(c - du + dv, n, {0, 1});
      b.Quad(i0, i1, i2, i3);
    }
  }
  return b.Finish();
}

std::shared_ptr<Mesh> MakeRoundedBox(Vector3 size, float radius, int segments) {
  Vector3 h = size * 0.5f;
  // Stops just short of the smallest half extent so the inner box keeps some size: size (2, 1, 4)
  // with radius 3 ends up at 0.4995. A negative radius becomes 0 and yields the plain box.
  radius = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}) * 0.999f);
  segments = std::max(1, segments);
  if (radius <= 0.0f) return MakeBox(size);
  Builder b("RoundedBox");
  Vector3 inner = h - Vector3(radius);
  std::array<std::vector<float>, 3> steps = {RoundedSteps(h.x, radius, segments), RoundedSteps(h.y, radius, segments),
                                             RoundedSteps(h.z, radius, segments)};
  // Each face is a grid on the sharp box; every grid point is pulled onto the rounded surface
  // (nearest point of the inner box, pushed out by the radius).
  for (int axis = 0; axis < 3; ++axis) {
    int ua = (axis + 1) % 3, va = (axis + 2) % 3;
    for (float sign : {1.0f, -1.0f}) {
      const auto& su = steps[static_cast<size_t>(ua)];
      const auto& sv = steps[static_cast<size_t>(va)];
      std::vector<uint32_t> grid;
      for (size_t j = 0; j < sv.size(); ++j) {
        for (size_t i = 0; i < su.size(); ++i) {
          Vector3 p{0, 0, 0};
          p[axis] = sign * h[axis];
          p[ua] = su[i];
          p[va] = sv[j];
          // With h = 1, radius 0.2 and 3 segments, the grid point (1, 0.9, 0.8) on the +x face
          // clamps to (0.8, 0.8, 0.8). The offset (0.2, 0.1, 0) normalises to (0.894, 0.447, 0),
          // giving the vertex (0.979, 0.889, 0.8). Each face bends up to 45 degrees round an edge,
          // where its neighbour meets it.
          Vector3 q = glm::clamp(p, -inner, inner);
          Vector3 n = p - q;
          float len = glm::length(n);
          n = len > 1e-6f ? n / len : Vector3(0);
          // With a tiny radius the offset has no usable direction, so the face's own normal stands
          // in; a zero vector would become NaN in Vertex.
          if (len <= 1e-6f) n[axis] = sign;
          Vector2 uv{(su[i] / h[ua]) * 0.5f + 0.5f, (sv[j] / h[va]) * 0.5f + 0.5f};
          grid.push_back(b.Vertex(q + n * radius, n, uv));
        }
      }
      size_t w = su.size();
      for (size_t j = 0; j + 1 < sv.size(); ++j)
        for (size_t i = 0; i + 1 < w; ++i)
          b.Quad(grid[j * w + i], grid[j * w + i + 1], grid[(j + 1) * w + i + 1], grid[(j + 1) * w + i]);
    }
  }
  return b.Finish();
}

std::shared_ptr<Mesh> MakeCylinder(float radius, float height, int segments) {
  segments = std::max(3, segments);
  Builder b("Cylinder");
  float h = height * 0.5f;
  // Side and caps are separate bands with their own vertices, which keeps the rim a hard edge.
  // Each cap has one end at radius 0, so after the slivers are dropped it is a fan of one triangle
  // per segment.
  RevolveBand(b, 1, {radius, -h}, {radius, h}, {1, 0}, segments);
  RevolveBand(b, 1, {radius, h}, {0, h}, {0, 1}, segments);
  RevolveBand(b, 1, {0, -h}, {radius, -h}, {0, -1}, segments);
  return b.Finish();
}

std::shared_ptr<Mesh> MakeCone(float radius, float height, int segments) {
  segments = std::max(3, segments);
  Builder b("Cone");
  float h = height * 0.5f;
  RevolveBand(b, 1, {radius, -h}, {0, h}, {1, 0}, segments);
  RevolveBand(b, 1, {0, -h}, {radius, -h}, {0, -1}, segments);
  return b.Finish();
}

std::shared_ptr<Mesh> MakePlane(float width, float depth, int subdivisions) {
  // Zero subdivisions would divide by zero in u and v.
  subdivisions = std::max(1, subdivisions);
  Builder b("Plane");
  std::vector<uint32_t> grid;
  for (int j = 0; j <= subdivisions; ++j) {
    for (int i = 0; i <= subdivisions; ++i) {
      float u = static_cast<float>(i) / static_cast<float>(subdivisions);
      float v = static_cast<float>(j) / static_cast<float>(subdivisions);
      grid.push_back(b.Vertex({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, Vec3::up, {u, v}));
    }
  }
  size_t w = static_cast<size_t>(subdivisions) + 1;
  for (size_t j = 0; j + 1 < w; ++j)
    for (size_t i = 0; i + 1 < w; ++i) b.Quad(grid[j * w + i], grid[j * w + i + 1], grid[(j + 1) * w + i + 1], grid[(j + 1) * w + i]);
  return b.Finish();
}

std::shared_ptr<Mesh> MakeWheel(float radius, float width, int segments) {
  segments = std::max(6, segments);
  Builder b("Wheel");
  float hw = width * 0.5f;
  // Capped at half of `hw`, so the tread keeps at least half the wheel's width. The default 0.35
  // by 0.25 wheel gets a bevel of 0.0525, a hub radius of 0.217 and an inset of 0.05.
  float bevel = std::min(radius * 0.15f, hw * 0.5f);
  float hub = radius * 0.62f;
  float inset = std::min(width * 0.2f, hw * 0.8f);
  // Tyre: tread, shoulders, sidewalls.
  b.BeginSubMesh();
  RevolveBand(b, 0, {radius, -hw + bevel}, {radius, hw - bevel}, {1, 0}, segments);
  RevolveBand(b, 0, {radius, hw - bevel}, {radius - bevel, hw}, {1, 1}, segments);
  RevolveBand(b, 0, {radius - bevel, -hw}, {radius, -hw + bevel}, {1, -1}, segments);
  RevolveBand(b, 0, {radius - bevel, hw}, {hub, hw}, {0, 1}, segments);
  RevolveBand(b, 0, {hub, -hw}, {radius - bevel, -hw}, {0, -1}, segments);
  // Rim: a short wall into the tyre and the inset disc, on both sides.
  b.BeginSubMesh();
  // This wall faces the axle, hence the negative radius in `outward`: it is the inside of the
  // recess that shows.
  RevolveBand(b, 0, {hub, hw}, {hub, hw - inset}, {-1, 0}, segments);
  RevolveBand(b, 0, {hub, hw - inset}, {0, hw - inset}, {0, 1}, segments);
  RevolveBand(b, 0, {hub, -hw + inset}, {hub, -hw}, {-1, 0}, segments);
  RevolveBand(b, 0, {0, -hw + inset}, {hub, -hw + inset}, {0, -1}, segments);
  return b.Finish();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared shapes

namespace {

// A shape is made once per set of parameters while anything holds it, so eleven cones of one
// size are one mesh: the renderer uploads it once and draws them all in one instanced call.
std::shared_ptr<Mesh> Shared(std::string key, const std::function<std::shared_ptr<Mesh>()>& make) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::weak_ptr<Mesh>> made;
  // Held while `make` runs, so two threads asking for the same shape cannot both build it. `make`
  // must not call Shared itself, as the mutex is not recursive.
  std::lock_guard<std::mutex> lock(mutex);
  // Drops only dead entries, so the map can stay above 256 while that many shapes are alive. It
  // has to run before `slot` is taken, since erasing that entry would leave the reference
  // dangling.
  if (made.size() > 256) std::erase_if(made, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<Mesh>& slot = made[key];
  if (std::shared_ptr<Mesh> alive = slot.lock()) return alive;
  std::shared_ptr<Mesh> mesh = make();
  // The map keeps a weak pointer, so the mesh dies with its last user and the next request builds
  // it anew.
  slot = mesh;
  return mesh;
}

// Parameters by their bits, so sizes that differ in the last place are different meshes.
std::string Key(const char* shape, std::initializer_list<float> values) {
  // A Box of width 1 starts "Box:1065353216", the bits of 1.0f. The shape's name keeps equal
  // numbers of different shapes apart.
  std::string key = shape;
  for (float v : values) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    key += ':' + std::to_string(bits);
  }
  return key;
}

}  // namespace

// The key must list every parameter the maker uses; one left out would return a mesh of another
// size.
std::shared_ptr<Mesh> Mesh::Box(Vector3 size) {
  return Shared(Key("Box", {size.x, size.y, size.z}), [&] { return MakeBox(size); });
}

std::shared_ptr<Mesh> Mesh::RoundedBox(Vector3 size, float radius, int segments) {
  return Shared(Key("RoundedBox", {size.x, size.y, size.z, radius, static_cast<float>(segments)}),
                [&] { return MakeRoundedBox(size, radius, segments); });
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
  // The key holds the arguments as given, before MakeCylinder clamps them, so 1 and 2 segments
  // give two separate meshes of the same three-sided shape.
  return Shared(Key("Cylinder", {radius, height, static_cast<float>(segments)}),
                [&] { return MakeCylinder(radius, height, segments); });
}

std::shared_ptr<Mesh> Mesh::Cone(float radius, float height, int segments) {
  return Shared(Key("Cone", {radius, height, static_cast<float>(segments)}), [&] { return MakeCone(radius, height, segments); });
}

std::shared_ptr<Mesh> Mesh::Plane(float width, float depth, int subdivisions) {
  return Shared(Key("Plane", {width, depth, static_cast<float>(subdivisions)}),
                [&] { return MakePlane(width, depth, subdivisions); });
}

std::shared_ptr<Mesh> Mesh::Wheel(float radius, float width, int segments) {
  return Shared(Key("Wheel", {radius, width, static_cast<float>(segments)}), [&] { return MakeWheel(radius, width, segments); });
}

// Bypasses the shared table. The vertex data is copied but `far` is a pointer, so the coarser twin
// is still the shared one.
std::shared_ptr<Mesh> Mesh::Unique(const Mesh& shape) { return std::make_shared<Mesh>(shape); }

}  // namespace engine
