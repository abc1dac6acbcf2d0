// Materials, mesh renderers, cameras, the light and render settings.
// Enabled renderers, cameras and lights keep themselves in per-type lists (joined on enable, left
// on disable or destruction), so the renderer never scans every component of the world.
#include <algorithm>

#include "platform/engine/core/GameObject.h"
#include "platform/engine/core/World.h"
#include "platform/engine/render/Render.h"

#include <glm/gtc/matrix_transform.hpp>  // after the engine's headers, which configure glm

namespace engine {
namespace {

// Held by the world, so a test's leftovers never show in the next world's frame.
struct EnabledLists {
  // Raw pointers that own nothing: a component has to leave its list before it dies.
  std::vector<MeshRenderer*> renderers;
  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  // The overloads pick a list by the pointer's type alone and never read the pointer, which lets
  // EnabledIn pass a null one.
  std::vector<MeshRenderer*>& Of(MeshRenderer*) { return renderers; }
  std::vector<Camera*>& Of(Camera*) { return cameras; }
  std::vector<Light*>& Of(Light*) { return lights; }
};

// Adds a component at the end unless it is already listed, so a repeated enable cannot make it
// appear twice. The list order is therefore the order of enabling, which Light::Of, Camera::main
// and cameras of equal depth depend on.
template <class T>
void Join(T* c) {
  auto& l = c->world().template Holder<EnabledLists>().Of(c);
  if (std::find(l.begin(), l.end(), c) == l.end()) l.push_back(c);
}
// May run twice for one component, from OnDisable and then from the destructor; the second call
// finds nothing to erase. The order of the others is kept.
template <class T>
void Leave(T* c) {
  // During the world's teardown the lists may be gone already.
  if (auto* lists = c->world().template FindHolder<EnabledLists>()) std::erase(lists->Of(c), c);
}
// Returns a copy, so the caller may enable or disable components while walking it. Listed
// components that are not active and enabled at this moment are filtered out, and a world without
// lists gives an empty result.
template <class T>
std::vector<T*> EnabledIn(const World& world) {
  std::vector<T*> out;
  if (auto* lists = world.FindHolder<EnabledLists>())
    for (T* c : lists->Of(static_cast<T*>(nullptr)))
      if (c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

}  // namespace

// Material ------------------------------------------------------------------------------------

std::shared_ptr<Material> Material::Create(std::string name, Vector4 color, bool transparent) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->color = color;
  m->transparent = transparent;
  return m;
}

std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>(*this);
  // The suffix is added on every clone: "Paint" becomes "Paint (Instance)", and a clone of that
  // carries it twice.
  m->name += " (Instance)";
  return m;
}

// MeshRenderer --------------------------------------------------------------------------------

MeshRenderer::MeshRenderer() = default;
MeshRenderer::~MeshRenderer() { Leave(this); }
void MeshRenderer::OnEnable() { Join(this); }
void MeshRenderer::OnDisable() { Leave(this); }

MaterialPtr MeshRenderer::sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }

// Replaces the first slot only and leaves the others alone. Clearing the flag makes the next
// material() call clone again, so the shared material is not edited through this renderer.
void MeshRenderer::SetSharedMaterial(MaterialPtr m) {
  if (materials_.empty()) {
    materials_.push_back(std::move(m));
    // `ownInstance_` runs parallel to `materials_`, so both must always grow and shrink together.
    ownInstance_.push_back(false);
  } else {
    materials_[0] = std::move(m);
    ownInstance_[0] = false;
  }
}

void MeshRenderer::SetSharedMaterials(std::vector<MaterialPtr> materials) {
  materials_ = std::move(materials);
  ownInstance_.assign(materials_.size(), false);
}

// Clones the shared material on first access and returns that same clone afterwards, so edits
// through the pointer do not show on other renderers. The renderer holds the clone; setting
// another material in the slot can free it.
Material* MeshRenderer::material() {
  if (materials_.empty() || !materials_[0]) return nullptr;
  if (!ownInstance_[0]) {
    materials_[0] = materials_[0]->Clone();
    ownInstance_[0] = true;
  }
  return materials_[0].get();
}

// Does for every slot what material() does for the first. Empty slots stay in the result as
// nullptr, so its indices match the renderer's slots.
std::vector<Material*> MeshRenderer::materials() {
  std::vector<Material*> out;
  for (size_t i = 0; i < materials_.size(); ++i) {
    if (materials_[i] && !ownInstance_[i]) {
      materials_[i] = materials_[i]->Clone();
      ownInstance_[i] = true;
    }
    out.push_back(materials_[i].get());
  }
  return out;
}

Bounds MeshRenderer::bounds() const {
  Matrix4 m = transform().localToWorldMatrix();
  // Without a mesh there is no box to transform, so the object's world position stands in for both
  // values.
  if (!mesh) {
    Vector3 p = transform().position();
    return {p, p};
  }
  return mesh->bounds().Transformed(m);
}

std::vector<MeshRenderer*> EnabledMeshRenderers(const World& world) { return EnabledIn<MeshRenderer>(world); }

// Camera --------------------------------------------------------------------------------------

Camera::Camera() = default;
Camera::~Camera() { Leave(this); }
void Camera::OnEnable() { Join(this); }
void Camera::OnDisable() { Leave(this); }

// Aspect of the camera's part of the screen, not of the whole: 1920×1080 with a rect of 0.5×1
// gives 960 / 1080 ≈ 0.89. A viewport without height gives 1 instead of dividing by zero.
float Camera::aspect() const {
  const ScreenState& s = world().screen();
  float w = static_cast<float>(s.width) * rect.width;
  float h = static_cast<float>(s.height) * rect.height;
  return h > 0 ? w / h : 1.0f;
}

Matrix4 Camera::projectionMatrix(float aspectRatio) const {
  // The limits keep the matrix finite and invertible, which ScreenPointToRay needs: the tangent of
  // half the angle blows up at 180°, near must stay above zero, and far must lie beyond near. Near
  // 0.3 with far 0.1 gives far 0.3003.
  float fov = Mathf::Clamp(fieldOfView, 0.01f, 179.0f) * Mathf::Deg2Rad;
  float n = std::max(nearClipPlane, 1e-4f);
  float f = std::max(farClipPlane, n * 1.001f);
  return glm::perspective(fov, std::max(aspectRatio, 1e-4f), n, f);
}

Matrix4 Camera::worldToCameraMatrix() const {
  // The world is left-handed (+Z forward); GL's view space looks down -Z, so flip Z.
  const Transform& t = transform();
  // Built from position and rotation only, so a scaled object does not distort the view.
  Matrix4 camToWorld = glm::translate(Matrix4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  // The flip comes after the inverse: with an unrotated camera at z = 10, a point at z = 15 is at
  // +5 in the camera's frame and at -5 in view space.
  return glm::scale(Matrix4(1.0f), Vector3(1, 1, -1)) * glm::inverse(camToWorld);
}

Ray Camera::ScreenPointToRay(Vector2 p) const {
  const ScreenState& s = world().screen();
  float vx = rect.x * static_cast<float>(s.width), vy = rect.y * static_cast<float>(s.height);
  float vw = rect.width * static_cast<float>(s.width), vh = rect.height * static_cast<float>(s.height);
  // An empty viewport has no pixels to map, and dividing by its size would fail, so the ray simply
  // looks forward from the camera.
  if (vw <= 0 || vh <= 0) return Ray(transform().position(), transform().forward());
  // Maps the viewport to -1..1 with y growing upwards: in a full 800×600 screen, (400, 300) gives
  // (0, 0) and (800, 600) gives (1, 1).
  Vector2 ndc{(p.x - vx) / vw * 2.0f - 1.0f, (p.y - vy) / vh * 2.0f - 1.0f};
  Matrix4 inv = glm::inverse(projectionMatrix(vw / vh) * worldToCameraMatrix());
  Vector4 n = inv * Vector4(ndc, -1.0f, 1.0f);
  Vector4 f = inv * Vector4(ndc, 1.0f, 1.0f);
  // After an inverse projection w is no longer 1, so both points must be divided by it. The ray
  // then starts on the near plane, not at the camera's position.
  Vector3 nearPoint = Vector3(n) / n.w, farPoint = Vector3(f) / f.w;
  return Ray(nearPoint, farPoint - nearPoint);
}

// The reverse of ScreenPointToRay: x and y in pixels, z the distance in front of the camera.
// Behind the camera z is negative and x and y come out mirrored, so check z before using them.
Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const ScreenState& s = this->world().screen();
  float vx = rect.x * static_cast<float>(s.width), vy = rect.y * static_cast<float>(s.height);
  float vw = rect.width * static_cast<float>(s.width), vh = rect.height * static_cast<float>(s.height);
  Matrix4 view = worldToCameraMatrix();
  Vector4 v = view * Vector4(world, 1.0f);
  Vector4 clip = projectionMatrix(vh > 0 ? vw / vh : 1.0f) * v;
  // Here clip.w equals the distance in front, so a point in the camera's own plane has no
  // projection and would divide by zero.
  if (std::fabs(clip.w) < 1e-8f) return {0, 0, -v.z};
  Vector3 ndc = Vector3(clip) / clip.w;
  return {vx + (ndc.x + 1.0f) * 0.5f * vw, vy + (ndc.y + 1.0f) * 0.5f * vh, -v.z};
}

Camera* Camera::main() {
  World* w = World::TryCurrent();
  if (!w) return nullptr;
  for (Camera* c : EnabledIn<Camera>(*w))
    if (c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allCameras(const World& world) {
  std::vector<Camera*> out = EnabledIn<Camera>(world);
  // Lower depths come first; the stable sort keeps cameras of equal depth in the order they were
  // enabled, so their order does not change between calls.
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

// Light and settings ----------------------------------------------------------------------------

Light::Light() = default;
Light::~Light() { Leave(this); }
void Light::OnEnable() { Join(this); }
void Light::OnDisable() { Leave(this); }

Vector3 Light::direction() const { return transform().forward(); }

// The light that has been listed longest wins; one that is disabled and enabled again goes to the
// back.
Light* Light::Of(const World& world) {
  std::vector<Light*> lights = EnabledIn<Light>(world);
  return lights.empty() ? nullptr : lights.front();
}

// Returns a copy, so later changes to the component show only on the next call. A world without
// the component gets the default settings.
EnvironmentSettings RenderSettings::Of(const World& world) {
  if (const RenderSettings* s = world.FindObjectOfType<RenderSettings>()) return *s;
  return EnvironmentSettings{};
}

GameObject* CreateShape(World& world, std::string name, MeshPtr mesh, std::vector<MaterialPtr> materials,
                        Vector3 localPosition, Vector3 localEuler, Transform* parent) {
  GameObject* g = world.CreateGameObject(std::move(name), parent);
  g->transform().SetLocalPosition(localPosition);
  g->transform().SetLocalEulerAngles(localEuler);
  auto* r = g->AddComponent<MeshRenderer>();
  r->mesh = std::move(mesh);
  // Set as shared materials, so many shapes can use the same ones until material() or materials()
  // is called on a renderer.
  r->SetSharedMaterials(std::move(materials));
  return g;
}

}  // namespace engine
