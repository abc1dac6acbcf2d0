// Sprites drawn in code from signed distance functions: one shape per enum value, white on
// transparent pixels, with a one-pixel anti-aliased edge.
#include <array>
#include <cmath>
#include <functional>

#include "platform/engine/core/Log.h"
#include "platform/engine/ui/Ui.h"

namespace engine {

namespace {

using V = Vector2;

// Like the other shape helpers it returns a signed distance: negative inside, zero on the edge,
// positive outside.
float Circle(V p, V c, float r) { return glm::length(p - c) - r; }

// `half` is the full half extent, rounding included: the box is shrunk by r and the distance then
// reduced by r. With half 1 and r 0.75 the corner arcs are centred 0.25 from the middle.
float RoundBox(V p, V centre, V half, float r) {
  V q = glm::abs(p - centre) - half + V{r, r};
  return glm::length(glm::max(q, V{0, 0})) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A line with round ends: clamping h keeps the nearest point between a and b. `thickness` is half
// the drawn width, and a must differ from b or the division is 0/0.
float Segment(V p, V a, V b, float thickness) {
  V pa = p - a, ba = b - a;
  float h = Mathf::Clamp01(glm::dot(pa, ba) / glm::dot(ba, ba));
  return glm::length(pa - ba * h) - thickness;
}

// Convex polygon, corners counter-clockwise; the largest edge distance is a fair distance for
// anti-aliasing.
float Convex(V p, std::initializer_list<V> corners) {
  std::vector<V> c(corners);
  float d = -1e9f;
  for (size_t i = 0; i < c.size(); ++i) {
    V a = c[i], b = c[(i + 1) % c.size()];
    V e = glm::normalize(b - a);
    // With clockwise corners this would point inward, no point could be behind every edge, and the
    // shape would vanish.
    V n{e.y, -e.x};  // outward for counter-clockwise corners
    d = std::max(d, glm::dot(p - a, n));
  }
  return d;
}

float Union(float a, float b) { return std::min(a, b); }
// Removes b from a: a point stays inside only when it is inside a and outside b.
float Cut(float a, float b) { return std::max(a, -b); }

float Arrow(V p) {  // pointing right
  return Union(Segment(p, {-0.7f, 0}, {0.1f, 0}, 0.17f), Convex(p, {{0.05f, -0.6f}, {0.8f, 0}, {0.05f, 0.6f}}));
}

// A five-pointed star, point up: five convex kites (centre, inner corner, tip, inner corner).
float Star(V p) {
  float d = 1e9f;
  const float outer = 0.98f, inner = 0.42f;
  for (int k = 0; k < 5; ++k) {
    // Tips are 72 degrees apart starting straight up, with the inner corners 36 degrees to either
    // side. The 0.06 shift balances the star vertically: its top is at 0.92 and its lowest tips at
    // about -0.85.
    const float a = (90.0f + 72.0f * static_cast<float>(k)) * Mathf::Deg2Rad, h = 36.0f * Mathf::Deg2Rad;
    const V tip{outer * std::cos(a), outer * std::sin(a) - 0.06f};
    const V right{inner * std::cos(a - h), inner * std::sin(a - h) - 0.06f};
    const V left{inner * std::cos(a + h), inner * std::sin(a + h) - 0.06f};
    d = Union(d, Convex(p, {{0, -0.06f}, right, tip, left}));
  }
  return d;
}

// p runs from -1 to 1 on both axes with y up. Results must stay in these same units, because
// DrawShape converts them to pixels for the soft edge.
float Shape(SpriteShape shape, V p) {
  switch (shape) {
    case SpriteShape::RoundedRect: return RoundBox(p, {0, 0}, {1, 1}, 0.75f);
    case SpriteShape::Circle: return Circle(p, {0, 0}, 0.97f);
    case SpriteShape::Ring: return std::fabs(glm::length(p) - 0.8f) - 0.15f;
    case SpriteShape::ArrowRight: return Arrow(p);
    // The sample point is mirrored or turned rather than the shape. For ArrowUp the point (0, 0.8)
    // maps to (0.8, 0), the tip of the right-pointing arrow.
    case SpriteShape::ArrowLeft: return Arrow({-p.x, p.y});
    case SpriteShape::ArrowUp: return Arrow({p.y, -p.x});
    case SpriteShape::ArrowDown: return Arrow({-p.y, p.x});
    case SpriteShape::SteeringWheel: {
      float d = std::fabs(glm::length(p) - 0.8f) - 0.14f;
      d = Union(d, Circle(p, {0, 0}, 0.24f));
      for (float deg : {-90.0f, 30.0f, 150.0f}) {
        float a = deg * Mathf::Deg2Rad;
        d = Union(d, Segment(p, {0, 0}, {0.8f * std::cos(a), 0.8f * std::sin(a)}, 0.09f));
      }
      return d;
    }
    case SpriteShape::Pedal: {
      float d = RoundBox(p, {0, 0}, {0.55f, 0.92f}, 0.2f);
      for (float y : {-0.5f, -0.17f, 0.17f, 0.5f}) d = Cut(d, RoundBox(p, {0, y}, {0.38f, 0.05f}, 0.05f));
      return d;
    }
    case SpriteShape::Speaker: {
      float d = RoundBox(p, {-0.6f, 0}, {0.2f, 0.25f}, 0.05f);
      d = Union(d, Convex(p, {{-0.45f, -0.25f}, {0.0f, -0.65f}, {0.0f, 0.65f}, {-0.45f, 0.25f}}));
      for (float r : {0.35f, 0.65f}) {
        // A band around the circle of radius r; taking the max with the wedge keeps only the part
        // facing right.
        float arc = std::fabs(glm::length(p - V{0.0f, 0}) - r) - 0.07f;
        float wedge = Convex(p, {{0.1f, 0}, {1.2f, -1.0f}, {1.2f, 1.0f}});
        d = Union(d, std::max(arc, wedge));
      }
      return d;
    }
    case SpriteShape::MusicNote: {
      // Scaling x by 0.8 first widens the circle into an oval: its centre lands at x = -0.35 and
      // its half width is about 0.34, so it reaches the stem.
      float d = Circle({p.x * 0.8f, p.y}, {-0.28f, -0.55f}, 0.27f);
      d = Union(d, Segment(p, {-0.02f, -0.55f}, {-0.02f, 0.8f}, 0.08f));
      d = Union(d, Segment(p, {-0.02f, 0.8f}, {0.5f, 0.45f}, 0.1f));
      return d;
    }
    case SpriteShape::Gear: {
      float a = std::atan2(p.y, p.x);
      // The cosine is positive eight times a turn, giving eight teeth of radius 0.9 with gaps of
      // radius 0.7, each 22.5 degrees wide.
      float tooth = std::cos(8.0f * a) > 0.0f ? 0.9f : 0.7f;
      float d = glm::length(p) - tooth;
      return Cut(d, Circle(p, {0, 0}, 0.3f));
    }
    case SpriteShape::Lock: {
      float shackle = std::fabs(glm::length(p - V{0, 0.2f}) - 0.38f) - 0.1f;
      // Keeps the ring only above y = 0.1. The body's top is at 0.12, so the two overlap without a
      // gap.
      shackle = std::max(shackle, -(p.y - 0.1f));
      float body = RoundBox(p, {0, -0.38f}, {0.62f, 0.5f}, 0.12f);
      float hole = Union(Circle(p, {0, -0.3f}, 0.12f), Segment(p, {0, -0.3f}, {0, -0.6f}, 0.05f));
      return Cut(Union(shackle, body), hole);
    }
    case SpriteShape::Coin: {
      float d = Circle(p, {0, 0}, 0.97f);
      d = Cut(d, std::fabs(glm::length(p) - 0.72f) - 0.05f);
      return Cut(d, RoundBox(p, {0, 0}, {0.1f, 0.38f}, 0.05f));
    }
    case SpriteShape::Check:
      return Union(Segment(p, {-0.65f, 0.0f}, {-0.2f, -0.5f}, 0.14f), Segment(p, {-0.2f, -0.5f}, {0.7f, 0.55f}, 0.14f));
    case SpriteShape::Cross:
      return Union(Segment(p, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.14f), Segment(p, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.14f));
    case SpriteShape::Star: return Star(p);
    case SpriteShape::StarOutline: return std::max(Star(p), -(Star(p) + 0.16f));
    case SpriteShape::TurnButtons: {
      // Each key is a rounded square with its arrow cut out of it.
      const float k = 0.36f;
      // Dividing by k shrinks the arrow to 0.36 of its size. Multiplying the result by k brings
      // the distance back to the units of p, without which its edge would have the wrong softness.
      float left = Cut(RoundBox(p, {-0.5f, 0}, {0.44f, 0.44f}, 0.12f), Arrow((V{-(p.x + 0.5f), p.y}) / k) * k);
      float right = Cut(RoundBox(p, {0.5f, 0}, {0.44f, 0.44f}, 0.12f), Arrow((V{p.x - 0.5f, p.y}) / k) * k);
      return Union(left, right);
    }
    case SpriteShape::Horn: {
      float d = Segment(p, {-0.85f, 0.05f}, {-0.3f, 0.05f}, 0.09f);
      d = Union(d, Convex(p, {{-0.35f, -0.06f}, {0.3f, -0.5f}, {0.3f, 0.6f}, {-0.35f, 0.16f}}));
      d = Union(d, RoundBox(p, {0.33f, 0.05f}, {0.06f, 0.58f}, 0.04f));
      // Blasts: three short strokes fanning out of the bell.
      d = Union(d, Segment(p, {0.55f, 0.4f}, {0.82f, 0.62f}, 0.06f));
      d = Union(d, Segment(p, {0.58f, 0.05f}, {0.9f, 0.05f}, 0.06f));
      d = Union(d, Segment(p, {0.55f, -0.3f}, {0.82f, -0.52f}, 0.06f));
      return d;
    }
    case SpriteShape::Slash: return Segment(p, {-0.72f, 0.72f}, {0.72f, -0.72f}, 0.1f);
    case SpriteShape::Count: break;
  }
  // A positive distance everywhere, so a value without a shape draws nothing.
  return 1.0f;
}

// Indexed by the enum's number, so the order must follow the enum. A forgotten name at the end
// compiles and leaves an empty one.
constexpr std::array<std::string_view, static_cast<size_t>(SpriteShape::Count)> kNames = {
    "RoundedRect", "Circle", "Ring", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "SteeringWheel",
    "Pedal", "Speaker", "MusicNote", "Gear", "Lock", "Coin", "Check", "Cross", "Star", "StarOutline", "TurnButtons",
    "Horn", "Slash"};

}  // namespace

std::string_view SpriteShapeName(SpriteShape shape) {
  auto i = static_cast<size_t>(shape);
  return i < kNames.size() ? kNames[i] : "?";
}

// Writes size by size RGBA pixels starting at `rgba`. `rowBytes` is the distance between rows, so
// the target may be a region of a wider image; bytes beyond the shape's columns are left alone.
void DrawShape(SpriteShape shape, int size, uint8_t* rgba, size_t rowBytes) {
  ENGINE_ASSERT(size >= 8 && shape != SpriteShape::Count);
  const float unitsPerPixel = 2.0f / static_cast<float>(size);
  for (int row = 0; row < size; ++row)
    for (int col = 0; col < size; ++col) {
      // Samples pixel centres and flips y, since row 0 is the top. At size 8 the first pixel is
      // (-0.875, 0.875).
      V p{(static_cast<float>(col) + 0.5f) * unitsPerPixel - 1.0f, 1.0f - (static_cast<float>(row) + 0.5f) * unitsPerPixel};
      // The distance in pixels becomes coverage: 1 from half a pixel inside, 0.5 on the edge, 0
      // from half a pixel outside.
      float coverage = Mathf::Clamp01(0.5f - Shape(shape, p) / unitsPerPixel);
      uint8_t* o = rgba + static_cast<size_t>(row) * rowBytes + static_cast<size_t>(col) * 4;
      // Transparent pixels are white too, so filtering between neighbours does not darken the
      // edge.
      o[0] = o[1] = o[2] = 255;
      o[3] = static_cast<uint8_t>(std::lround(coverage * 255.0f));
    }
}

Vector4 SpriteShapeBorder(SpriteShape shape, int size) {
  if (shape != SpriteShape::RoundedRect) return {0, 0, 0, 0};
  // The corner radius (0.75 of the half size) stays unstretched when sliced.
  float b = std::ceil(0.375f * static_cast<float>(size));
  // Rounded up so the whole arc lies within the border: size 64 gives 24 pixels a side, size 10
  // gives 4.
  return {b, b, b, b};
}

SpritePtr MakeSprite(SpriteShape shape, int size) {
  ENGINE_ASSERT(size >= 8 && shape != SpriteShape::Count);
  auto tex = std::make_shared<Texture>();
  tex->name = std::string("sprite:") + std::string(SpriteShapeName(shape));
  tex->width = tex->height = size;
  tex->rgba.resize(static_cast<size_t>(size * size * 4));
  DrawShape(shape, size, tex->rgba.data(), static_cast<size_t>(size) * 4);
  auto sprite = std::make_shared<Sprite>();
  sprite->name = std::string(SpriteShapeName(shape));
  sprite->texture = std::move(tex);
  sprite->border = SpriteShapeBorder(shape, size);
  return sprite;
}

}  // namespace engine
