// Meshes, materials, cameras and lights as headless code sees them (no GL needed).
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/render/Render.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace engine {
namespace {

// The mesh comes from a function so that it is built when the test runs and not when the case list
// is set up. closed is false for a shape with an open edge, such as the plane.
struct ShapeCase {
  const char* name;
  std::function<MeshPtr()> make;
  Vector3 size;  // expected extents
  bool closed;
};

// GoogleTest finds this through the type's namespace and uses it to print a parameter; without it
// a failing case would show as raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

// Runs the same checks on each shape listed in the instantiation below.
class MeshShapes : public ::testing::TestWithParam<ShapeCase> {};

// A wrongly wound face is culled and leaves a hole; a gap in a closed shape shows as a crack.
TEST_P(MeshShapes, FacesPointOutwardsAndShapesAreWhole) {
  const ShapeCase& c = GetParam();
  MeshPtr m = c.make();
  ASSERT_TRUE(m->IsValid());
  ASSERT_FALSE(m->indices.empty());
  Vector3 areaSum{0, 0, 0};
  float area = 0;
  for (size_t i = 0; i < m->indices.size(); i += 3) {
    uint32_t a = m->indices[i], b = m->indices[i + 1], d = m->indices[i + 2];
    // The direction follows the winding and the length is twice the triangle's area. A positive
    // dot product with the vertex normals means that winding and normals agree; a triangle without
    // area gives 0 and fails too.
    Vector3 face = glm::cross(m->positions[b] - m->positions[a], m->positions[d] - m->positions[a]);
    for (uint32_t v : {a, b, d}) {
      EXPECT_NEAR(glm::length(m->normals[v]), 1.0f, 1e-4f);
      EXPECT_GT(glm::dot(face, m->normals[v]), 0.0f) << c.name << " triangle " << i / 3 << " faces inwards";
    }
    areaSum += face;
    area += glm::length(face);
  }
  if (c.closed) {
    // Over a closed surface the area vectors cancel out, so what remains is the area of the hole.
    // It is compared with the total area, so large and small shapes are held to the same standard.
    // The flat 10 by 6 plane would leave all of its 120, which is why open shapes skip this.
    EXPECT_LT(glm::length(areaSum), 1e-3f * area) << c.name << " is not closed";
  }
  Bounds b = m->bounds();
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.size()[k], c.size[k], 1e-3f) << c.name << " axis " << k;
  EXPECT_NEAR(glm::length(b.center()), 0.0f, 1e-3f);
}

// Round shapes measure twice the radius across: 2 * 0.3 = 0.6 for the cone. The wheel's axle lies
// along X, so its width 0.25 is the x extent and 2 * 0.35 = 0.7 the other two.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MeshShapes,
    ::testing::Values(ShapeCase{"Box", [] { return Mesh::Box({2, 1, 3}); }, {2, 1, 3}, true},
                      ShapeCase{"RoundedBox", [] { return Mesh::RoundedBox({1.8f, 0.6f, 4}, 0.2f, 3); }, {1.8f, 0.6f, 4}, true},
                      ShapeCase{"Cylinder", [] { return Mesh::Cylinder(0.5f, 2, 16); }, {1, 2, 1}, true},
                      ShapeCase{"Cone", [] { return Mesh::Cone(0.3f, 0.75f, 12); }, {0.6f, 0.75f, 0.6f}, true},
                      ShapeCase{"Plane", [] { return Mesh::Plane(10, 6, 4); }, {10, 0, 6}, false},
                      ShapeCase{"Wheel", [] { return Mesh::Wheel(0.35f, 0.25f, 20); }, {0.25f, 0.7f, 0.7f}, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

// The second part starts where the first ends and the counts add up to the whole, so no index is
// drawn twice or left out.
TEST(Mesh, WheelHasTyreAndRimSubMeshesThatCoverEveryIndex) {
  MeshPtr w = Mesh::Wheel();
  ASSERT_EQ(w->subMeshCount(), 2);
  EXPECT_EQ(w->subMesh(0).firstIndex, 0u);
  EXPECT_EQ(w->subMesh(0).indexCount + w->subMesh(1).indexCount, w->indices.size());
  EXPECT_EQ(w->subMesh(1).firstIndex, w->subMesh(0).indexCount);
}

TEST(Mesh, ShapesAreSharedBySizeWhileHeldAndUniqueCopiesAreNot) {
  MeshPtr a = Mesh::Cone(0.24f, 0.7f, 16);
  EXPECT_EQ(Mesh::Cone(0.24f, 0.7f, 16), a) << "one mesh for every cone of that size";
  EXPECT_NE(Mesh::Cone(0.24f, 0.71f, 16), a);
  EXPECT_NE(Mesh::Cone(0.24f, 0.7f, 18), a);
  EXPECT_NE(Mesh::Cylinder(0.24f, 0.7f, 16), a) << "a shape of another kind with the same numbers";
  // Both temporaries live until the comparison is done, so the second call finds the first one's
  // mesh still held.
  EXPECT_EQ(Mesh::Box({1, 2, 3}), Mesh::Box({1, 2, 3}));
  EXPECT_NE(Mesh::Box({1, 2, 3}), Mesh::Box({3, 2, 1}));
  EXPECT_EQ(Mesh::Wheel(0.35f, 0.25f, 20)->subMeshCount(), 2);

  // Nothing keeps a shape alive: once the last holder lets go it is freed.
  std::weak_ptr<Mesh> weak = a;
  // a is the only holder left, the weak pointer does not count as one. If the store of shared
  // shapes owned its meshes, this would not expire.
  a.reset();
  EXPECT_TRUE(weak.expired());
  // Asking again after the mesh was freed must build a new one and not hand back an empty pointer.
  EXPECT_TRUE(Mesh::Cone(0.24f, 0.7f, 16)->IsValid());

  MeshPtr shared = Mesh::Plane(2, 2);
  // Shared shapes must not be edited in place, since every holder of that size would see the
  // change; code that deforms a mesh takes its own copy first.
  MeshPtr own = Mesh::Unique(*shared);
  own->positions[0].y = 5;
  ++own->version;
  EXPECT_NE(own, shared);
  EXPECT_EQ(shared->positions[0].y, 0) << "changing a copy leaves the shared shape alone";
}

TEST(Mesh, InvalidDataIsRecognised) {
  MeshPtr m = Mesh::Box();
  // The first index is one past the last vertex. Two valid ones follow to make a full triangle, so
  // the range is the only thing wrong.
  m->indices.push_back(static_cast<uint32_t>(m->positions.size()));
  m->indices.push_back(0);
  m->indices.push_back(1);
  EXPECT_FALSE(m->IsValid());
  m = Mesh::Box();
  // One texture coordinate fewer than there are vertices.
  m->uvs.pop_back();
  EXPECT_FALSE(m->IsValid());
}

class RenderWorld : public ::testing::Test {
 protected:
  // The material may be null, which leaves the renderer without one. Mesh::Box() gives the same
  // shared mesh to all boxes made here.
  MeshRenderer* MakeBox(const char* name, MaterialPtr m, Vector3 at = {0, 0, 0}) {
    GameObject* g = hw.world().CreateGameObject(name);
    g->transform().SetPosition(at);
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Box();
    r->SetSharedMaterial(std::move(m));
    return r;
  }
  Camera* MakeCamera(const char* name, float depth, Vector3 at = {0, 0, 0}) {
    GameObject* g = hw.world().CreateGameObject(name);
    g->transform().SetPosition(at);
    auto* c = g->AddComponent<Camera>();
    c->depth = depth;
    return c;
  }
  testing::HeadlessWorld hw;
};

TEST_F(RenderWorld, OwnMaterialInstanceLeavesTheSharedMaterialAlone) {
  MaterialPtr shared = Material::Create("Crate", {1, 0, 0, 1});
  MeshRenderer* a = MakeBox("A", shared);
  MeshRenderer* b = MakeBox("B", shared);

  // The first call makes the copy and puts it in the renderer's slot; later calls return that
  // copy.
  Material* own = a->material();
  ASSERT_NE(own, nullptr);
  own->color = {0, 0, 1, 1};
  EXPECT_EQ(a->material(), own) << "a second call must return the same instance";
  EXPECT_EQ(a->sharedMaterial().get(), own) << "the renderer now draws with its instance";
  EXPECT_EQ(own->name, "Crate (Instance)");
  EXPECT_EQ(b->sharedMaterial(), shared);
  EXPECT_EQ(shared->color, Vector4(1, 0, 0, 1));

  // Assigning a material drops the instance; asking again copies the new one.
  MaterialPtr parked = Material::Create("Parked", {0, 1, 0, 1});
  // From here on own is not read again: the instance it points to was dropped with the assignment.
  a->SetMaterial(parked);
  EXPECT_EQ(a->sharedMaterial(), parked);
  Material* second = a->material();
  EXPECT_NE(second, parked.get());
  EXPECT_EQ(second->color, parked->color);

  // A shared change reaches every renderer that has no instance of its own.
  shared->color = {1, 1, 0, 1};
  // b holds the shared material itself, not a copy, so the new colour is there without any call on
  // b.
  EXPECT_EQ(b->sharedMaterial()->color, Vector4(1, 1, 0, 1));
}

TEST_F(RenderWorld, MaterialArraysGetOneInstancePerSlot) {
  MaterialPtr tyre = Material::Create("Tyre", {0.1f, 0.1f, 0.1f, 1});
  MaterialPtr rim = Material::Create("Rim", {0.8f, 0.8f, 0.8f, 1});
  MeshRenderer* w = MakeBox("Wheel", nullptr);
  w->SetSharedMaterials({tyre, rim});
  std::vector<Material*> own = w->materials();
  ASSERT_EQ(own.size(), 2u);
  EXPECT_NE(own[0], tyre.get());
  EXPECT_NE(own[1], rim.get());
  own[1]->color = {1, 0, 0, 1};
  EXPECT_EQ(rim->color, Vector4(0.8f, 0.8f, 0.8f, 1));
  // Asking again returns the same instances in the same order, so edits made through the first
  // list are kept.
  EXPECT_EQ(w->materials(), own);
  // With no material in the slot there is nothing to copy, so the result is null and callers have
  // to check.
  EXPECT_EQ(MakeBox("Empty", nullptr)->material(), nullptr);
}

TEST_F(RenderWorld, RendererBoundsFollowTheTransform) {
  MeshRenderer* r = MakeBox("Box", Material::Create("M", {1, 1, 1, 1}), {3, 1, -2});
  // Scale applies along the box's own axes, before the turn: 2, 4, 1 becomes 1, 4, 2 after a
  // quarter turn about Y. The centre stays at the object's position.
  r->transform().SetLocalScale({2, 4, 1});
  r->transform().SetEulerAngles({0, 90, 0});
  Bounds b = r->bounds();
  EXPECT_NEAR(b.center().x, 3, 1e-4f);
  EXPECT_NEAR(b.size().x, 1, 1e-4f);  // turned a quarter: depth and width swap
  EXPECT_NEAR(b.size().y, 4, 1e-4f);
  EXPECT_NEAR(b.size().z, 2, 1e-4f);
}

TEST_F(RenderWorld, CamerasSortByDepthAndSkipDisabledOnes) {
  Camera* back = MakeCamera("Back", 2);
  Camera* front = MakeCamera("Front", -1);
  Camera* mid = MakeCamera("Mid", 0);
  Camera* off = MakeCamera("Off", 1);
  off->SetEnabled(false);
  Camera* hidden = MakeCamera("Hidden", 5);
  hidden->gameObject()->SetActive(false);
  // Off is disabled as a component, Hidden sits on an inactive object; either one is enough to be
  // left out. The rest come lowest depth first: -1, 0, 2.
  EXPECT_EQ(Camera::allCameras(hw.world()), (std::vector<Camera*>{front, mid, back}));
  off->SetEnabled(true);
  // depth is a plain field, so nothing is told of the change; the next call has to sort by the
  // current values: -5, -1, 0, 1.
  back->depth = -5;
  EXPECT_EQ(Camera::allCameras(hw.world()), (std::vector<Camera*>{back, front, mid, off}));

  EXPECT_EQ(Camera::main(), nullptr);
  // The main camera is found by this tag and not by depth or order, so there is none until a
  // camera carries it.
  mid->gameObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), mid);
  hw.world().DestroyImmediate(mid->gameObject());
  // Must not return the destroyed camera. Back, Front and Off remain, and Hidden is still left
  // out.
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCameras(hw.world()).size(), 3u);
}

// Screen points are pixels from the bottom-left; +X is right and +Y up on screen.
TEST_F(RenderWorld, CameraRaysAndScreenPointsAgree) {
  Camera* cam = MakeCamera("Cam", 0, {1, 2, -5});
  cam->transform().SetEulerAngles({10, 20, 0});
  // Pixel results depend on the screen size, so it is set before any conversion; the centre is
  // then (640, 360).
  hw.world().screen().width = 1280;
  hw.world().screen().height = 720;

  Ray centre = cam->ScreenPointToRay({640, 360});
  EXPECT_NEAR(glm::dot(centre.direction, cam->transform().forward()), 1.0f, 1e-4f);

  Vector3 ahead = cam->transform().position() + cam->transform().forward() * 10.0f;
  Vector3 right = cam->WorldToScreenPoint(ahead + cam->transform().right());
  Vector3 up = cam->WorldToScreenPoint(ahead + cam->transform().up());
  EXPECT_GT(right.x, 640);
  EXPECT_NEAR(right.y, 360, 1e-2f);
  EXPECT_GT(up.y, 360);
  // z is the distance along the camera's forward axis, so a step upwards leaves it at 10.
  EXPECT_NEAR(up.z, 10, 1e-3f);

  // Two opposite corners and two points inside. A pixel becomes a ray, and a point 25 along that
  // ray must land on the same pixel again, so both directions use the same projection.
  for (Vector2 p : {Vector2{0, 0}, Vector2{1280, 720}, Vector2{100, 600}, Vector2{1000, 50}}) {
    Ray r = cam->ScreenPointToRay(p);
    Vector3 back = cam->WorldToScreenPoint(r.GetPoint(25));
    EXPECT_NEAR(back.x, p.x, 0.05f);
    EXPECT_NEAR(back.y, p.y, 0.05f);
  }
}

TEST_F(RenderWorld, LightAndSettingsComeFromTheScene) {
  // An empty scene has no light, so callers must expect null, while settings are always available
  // and default to fog on.
  EXPECT_EQ(Light::Of(hw.world()), nullptr);
  EXPECT_TRUE(RenderSettings::Of(hw.world()).fog);

  GameObject* env = hw.world().CreateGameObject("Environment");
  auto* s = env->AddComponent<RenderSettings>();
  s->fog = false;
  s->ambientIntensity = 0.9f;
  auto* sun = env->AddComponent<Light>();
  env->transform().SetEulerAngles({90, 0, 0});
  EXPECT_EQ(Light::Of(hw.world()), sun);
  EXPECT_NEAR(sun->direction().y, -1.0f, 1e-5f);  // pitched 90 degrees: straight down
  EXPECT_FALSE(RenderSettings::Of(hw.world()).fog);
  EXPECT_FLOAT_EQ(RenderSettings::Of(hw.world()).ambientIntensity, 0.9f);

  // A disabled light counts as no light at all.
  sun->SetEnabled(false);
  EXPECT_EQ(Light::Of(hw.world()), nullptr);
  hw.world().DestroyImmediate(env);
  // With the component gone the defaults apply again: fog is back on and nothing lingers from the
  // destroyed object.
  EXPECT_TRUE(RenderSettings::Of(hw.world()).fog);
}

}  // namespace
}  // namespace engine
