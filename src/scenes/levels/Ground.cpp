// The ground's look. Index: noise · textures · materials · Surroundings · BayMarker.
#include "scenes/levels/Ground.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace scenes::levels {
namespace {

using engine::Material;
using engine::MaterialPtr;
using engine::Mesh;
using engine::Texture;
using engine::TexturePtr;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Noise -------------------------------------------------------------------------------------------

/// A well-mixed 32-bit hash of a lattice point: the same numbers on every machine and compiler.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float Random01(int x, int y, uint32_t seed) {
  return static_cast<float>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed) & 0xffffffu) / 16777215.0f;
}

/// Smooth value noise at (u, v) in 0..1 over a lattice of `cells` a side that wraps, so the
/// texture made from it tiles without a seam.
float TilingNoise(float u, float v, int cells, uint32_t seed) {
  float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  fx = fx * fx * (3.0f - 2.0f * fx);
  fy = fy * fy * (3.0f - 2.0f * fy);
  auto at = [&](int i, int j) { return Random01(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
  float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return top + (bottom - top) * fy;
}

/// `octaves` of TilingNoise, each twice as fine and half as strong, in 0..1.
float TilingFbm(float u, float v, int cells, int octaves, uint32_t seed) {
  float sum = 0, weight = 0, amplitude = 1;
  for (int o = 0; o < octaves; ++o, cells *= 2, amplitude *= 0.5f) {
    sum += TilingNoise(u, v, cells, seed + static_cast<uint32_t>(o)) * amplitude;
    weight += amplitude;
  }
  return sum / weight;
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

/// A repeating, linearly filtered texture of `size`² whose texel (x, y) is `texel(u, v, x, y)`.
template <typename F>
TexturePtr MakeTexture(const char* name, int size, F texel) {
  auto t = std::make_shared<Texture>();
  t->name = name;
  t->width = t->height = size;
  t->repeat = true;
  t->linear = true;
  t->rgba.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      Vector4 c = texel(u, v, x, y);
      uint8_t* p = &t->rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
      p[0] = Byte(c.x);
      p[1] = Byte(c.y);
      p[2] = Byte(c.z);
      p[3] = Byte(c.w);
    }
  return t;
}

// The asphalt texture's mean brightness: its material's colour is divided by it, so a level's
// ground colour stays the mean colour the player sees.
constexpr float kAsphaltMean = 0.74f;

}  // namespace

// Textures ----------------------------------------------------------------------------------------

TexturePtr AsphaltTexture() {
  static const TexturePtr texture = MakeTexture("Asphalt", 256, [](float u, float v, int x, int y) {
    float value = kAsphaltMean + (TilingFbm(u, v, 16, 3, 11) - 0.5f) * 0.16f + (Random01(x, y, 2) - 0.5f) * 0.10f;
    float stone = Random01(x, y, 3);
    if (stone > 0.985f) value += 0.16f;  // light grit
    if (stone < 0.012f) value -= 0.14f;  // dark pits
    // Soft patches a few metres across (repairs, wear, damp) for the macro look-up.
    float patch = std::clamp((TilingFbm(u, v, 4, 3, 21) - 0.5f) * 1.8f + 0.5f, 0.0f, 1.0f);
    return Vector4(value * 0.985f, value, value * 1.025f, patch);
  });
  return texture;
}

TexturePtr PaintWearTexture() {
  static const TexturePtr texture = MakeTexture("Paint Wear", 128, [](float u, float v, int x, int y) {
    float wear = TilingFbm(u, v, 6, 3, 31);
    float t = std::clamp((wear - 0.6f) / 0.1f, 0.0f, 1.0f);
    float value = 1.0f - 0.45f * t * t * (3.0f - 2.0f * t);
    if (Random01(x, y, 5) < 0.04f) value *= 0.75f;  // flecks where the grit shows through
    return Vector4(value, value, value, 1.0f);
  });
  return texture;
}

// Materials ---------------------------------------------------------------------------------------

MaterialPtr AsphaltMaterial(Vector4 colour) {
  Vector4 c{std::min(colour.x / kAsphaltMean, 1.0f), std::min(colour.y / kAsphaltMean, 1.0f),
            std::min(colour.z / kAsphaltMean, 1.0f), 1.0f};
  MaterialPtr m = Material::Create("Asphalt", c);
  m->mainTexture = AsphaltTexture();
  m->worldUv = true;
  m->mainTextureScale = {0.25f, 0.25f};  // a tile every 4 m ...
  m->macroScale = 0.123f;                // ... its patches every 32.5 m, so the two never line up
  return m;
}

MaterialPtr LinePaintMaterial(Vector4 colour, bool unlit) {
  MaterialPtr m = Material::Create(unlit ? "Bay Paint" : "Line Paint", colour, colour.w < 1.0f);
  m->mainTexture = PaintWearTexture();
  m->worldUv = true;
  m->mainTextureScale = {1.0f / 1.5f, 1.0f / 1.5f};
  m->unlit = unlit;
  return m;
}

// Surroundings ------------------------------------------------------------------------------------

void BuildSurroundings(engine::World& world, Vector2 size, bool walls, float wallThickness, engine::Transform* parent) {
  auto textured = [](const char* name, Vector4 colour, float metres) {
    MaterialPtr m = Material::Create(name, colour);
    m->mainTexture = AsphaltTexture();
    m->worldUv = true;
    m->mainTextureScale = {1.0f / metres, 1.0f / metres};
    return m;  // no patches: these are far or small, and each look-up costs over so many pixels
  };
  MaterialPtr kerb = textured("Kerb", {0.96f, 0.95f, 0.92f, 1}, 2.0f);
  MaterialPtr pavement = textured("Pavement", {0.80f, 0.78f, 0.74f, 1}, 3.0f);
  // The grass is plain: it lies far off, mostly under the fog, and a texture look-up over so
  // many pixels costs a software renderer more than it shows.
  MaterialPtr grass = Material::Create("Grass", {0.42f, 0.64f, 0.32f, 1});
  auto place = [&](const char* name, const engine::MeshPtr& mesh, const MaterialPtr& m, Vector3 at) {
    engine::GameObject* g = engine::CreateShape(world, name, mesh, m, at, {0, 0, 0}, parent);
    g->GetComponent<engine::MeshRenderer>()->castShadows = false;
    return g;
  };

  const float hx = size.x * 0.5f, hz = size.y * 0.5f;
  const float kerbWidth = 0.3f, kerbHeight = 0.14f, pavementWidth = 3.0f, pavementHeight = 0.1f;
  // With walls the kerb runs at their foot, on the lot; without, just outside its edge.
  const float kx = walls ? hx - kerbWidth * 0.5f : hx + kerbWidth * 0.5f;
  const float kz = walls ? hz - kerbWidth * 0.5f : hz + kerbWidth * 0.5f;
  engine::MeshPtr kerbAlongZ = Mesh::RoundedBox({kerbWidth, kerbHeight, 2.0f * kz + kerbWidth}, 0.04f, 2);
  engine::MeshPtr kerbAlongX = Mesh::RoundedBox({2.0f * kx - kerbWidth, kerbHeight, kerbWidth}, 0.04f, 2);
  for (float side : {-1.0f, 1.0f}) {
    place("Kerb", kerbAlongZ, kerb, {side * kx, kerbHeight * 0.5f, 0});
    place("Kerb", kerbAlongX, kerb, {0, kerbHeight * 0.5f, side * kz});
  }

  const float inner = walls ? wallThickness : kerbWidth;  // where the pavement starts, past the edge
  const float px = hx + inner + pavementWidth * 0.5f, pz = hz + inner + pavementWidth * 0.5f;
  engine::MeshPtr pavementAlongZ = Mesh::Box({pavementWidth, pavementHeight, 2.0f * pz + pavementWidth});
  engine::MeshPtr pavementAlongX = Mesh::Box({2.0f * px - pavementWidth, pavementHeight, pavementWidth});
  for (float side : {-1.0f, 1.0f}) {
    place("Pavement", pavementAlongZ, pavement, {side * px, pavementHeight * 0.5f, 0});
    place("Pavement", pavementAlongX, pavement, {0, pavementHeight * 0.5f, side * pz});
  }
  // Grass round the pavement, far enough out that the fog, thick before the cameras' far clip,
  // covers its edge: four strips rather than one sheet under the lot, so no pixel of the lot is
  // shaded twice (a software renderer pays for every layer it shades).
  const float outer = 350.0f, gx = px + pavementWidth * 0.5f, gz = pz + pavementWidth * 0.5f;
  engine::MeshPtr grassAlongZ = Mesh::Plane(outer - gx, 2.0f * outer);
  engine::MeshPtr grassAlongX = Mesh::Plane(2.0f * gx, outer - gz);
  for (float side : {-1.0f, 1.0f}) {
    place("Grass", grassAlongZ, grass, {side * (gx + outer) * 0.5f, 0, 0});
    place("Grass", grassAlongX, grass, {0, 0, side * (gz + outer) * 0.5f});
  }
}

// BayMarker ---------------------------------------------------------------------------------------

void BayMarker::Update() {
  turned_ = std::fmod(turned_ + spin * engine::Time::deltaTime(), 360.0f);
  float t = engine::Time::time();
  float rest = height;
  engine::Transform* bay = transform().parent();
  if (const engine::Camera* camera = engine::Camera::main(); camera && bay) {
    Vector3 d = camera->transform().position() - bay->position();
    float far = engine::Mathf::InverseLerp(nearDistance, farDistance, std::sqrt(d.x * d.x + d.z * d.z));
    rest = nearHeight + (height - nearHeight) * far;
  }
  transform().SetLocalPosition({0, rest + bob * std::sin(t * bobHz * 2.0f * engine::Mathf::PI), 0});
  transform().SetLocalEulerAngles({0, turned_, 0});
  bool now = parked && parked();
  if (now == showsParked_ || !material) return;
  showsParked_ = now;
  material->color = now ? parkedColour : idleColour;
}

BayMarker* CreateBayMarker(engine::World& world, engine::Transform* parent, std::function<bool()> parked) {
  engine::GameObject* g = world.CreateGameObject("BayMarker", parent);
  auto* marker = g->AddComponent<BayMarker>();
  marker->parked = std::move(parked);
  marker->material = Material::Create("Bay Marker", marker->idleColour);
  marker->material->unlit = true;  // as bright in shade as in sun: it is a sign, not a thing
  g->transform().SetLocalPosition({0, marker->height, 0});
  // A head pointing down with its tip at the object's origin, and a shaft above it.
  engine::Transform* t = &g->transform();
  for (engine::GameObject* part :
       {engine::CreateShape(world, "ArrowHead", Mesh::Cone(0.8f, 1.0f, 16), marker->material, {0, 0.5f, 0}, {180, 0, 0}, t),
        engine::CreateShape(world, "ArrowShaft", Mesh::Cylinder(0.3f, 0.7f, 12), marker->material, {0, 1.35f, 0}, {0, 0, 0}, t)})
    part->GetComponent<engine::MeshRenderer>()->castShadows = false;
  return marker;
}

}  // namespace scenes::levels
