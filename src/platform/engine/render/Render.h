#pragma once
/// Rendering as game code sees it: meshes made in code, materials, mesh renderers, cameras, the
/// directional light and the scene's render settings (ambient, sky gradient, fog). These are
/// plain data and components; the GL backend (GlRenderer) reads them each frame and the null
/// renderer ignores them, so headless code can read bounds, colours and camera rays.
///
/// Index: Mesh (procedural shapes) · Material · MeshRenderer · Camera · Light · RenderSettings
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/Component.h"
#include "platform/engine/core/Input.h"
#include "platform/engine/core/Math.h"
#include "platform/engine/render/Texture.h"

namespace engine {

class World;

/// Axis-aligned box.
struct Bounds {
  Vector3 min{0, 0, 0};
  Vector3 max{0, 0, 0};
  Vector3 center() const { return (min + max) * 0.5f; }
  Vector3 size() const { return max - min; }
  /// The box around this one after `m` (all eight corners transformed).
  Bounds Transformed(const Matrix4& m) const;
};

/// Triangles with per-vertex normals and texture coordinates, kept on the CPU so headless code
/// can read them; the renderer uploads them on first use and again when `version` changes.
/// Front faces wind so that cross(b - a, c - a) points outwards. Sub-meshes pick which
/// material of a renderer draws which range of indices.
struct Mesh {
  struct SubMesh {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
  };
  std::string name;
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> indices;
  std::vector<SubMesh> subMeshes;  // empty: one sub-mesh of every index
  uint32_t version = 1;            // bump after changing the data
  // A coarser twin drawn instead when the renderer's object is more than `farDistance` metres
  // (times its scale) from the camera; it has the same sub-meshes in the same order (the same
  // materials draw it; a slot may be empty) and may have a coarser twin of its own further out.
  // The shadow map draws at least the first twin, near or far. A software renderer's frame
  // goes largely by triangles, and a cone at 40 m is a few pixels.
  std::shared_ptr<Mesh> far;
  float farDistance = 0.0f;

  Bounds bounds() const;
  int subMeshCount() const { return subMeshes.empty() ? 1 : static_cast<int>(subMeshes.size()); }
  SubMesh subMesh(int i) const;
  /// True when every array has one entry per position and every index is in range.
  bool IsValid() const;

  // Low-poly shapes centred on the origin. Sizes are full extents in metres. A shape is shared:
  // every call with the same parameters returns the same mesh while anything holds it (one
  // upload, one instanced draw for all its renderers), so never change one in place; change a
  // copy from Unique() instead.
  /// A box with flat faces; uvs run 0..1 on each face.
  static std::shared_ptr<Mesh> Box(Vector3 size = {1, 1, 1});
  /// A box whose edges are rounded with `radius` in `segments` steps (bodies, kerbs).
  static std::shared_ptr<Mesh> RoundedBox(Vector3 size, float radius, int segments = 3);
  /// An upright cylinder (along Y) with flat caps.
  static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 16);
  /// An upright cone (tip up) with a flat base.
  static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1.0f, int segments = 16);
  /// A flat rectangle facing up (+Y) in the XZ plane, `subdivisions` quads a side.
  static std::shared_ptr<Mesh> Plane(float width = 10.0f, float depth = 10.0f, int subdivisions = 1);
  /// A wheel rolling about X: a tyre with bevelled shoulders (sub-mesh 0) and an inset hub on
  /// both sides (sub-mesh 1), so a renderer can give tyre and rim their own materials.
  static std::shared_ptr<Mesh> Wheel(float radius = 0.35f, float width = 0.25f, int segments = 20);
  /// A copy of `shape` that nobody else holds, free to change.
  static std::shared_ptr<Mesh> Unique(const Mesh& shape);
};

using MeshPtr = std::shared_ptr<Mesh>;

/// Colour, optional texture and how the texture is laid on. Renderers share a material unless
/// one asks for its own instance (MeshRenderer::material()).
struct Material {
  std::string name;
  Vector4 color{1, 1, 1, 1};  // linear-ish RGBA 0..1; alpha matters when transparent
  TexturePtr mainTexture;     // null: colour only
  Vector2 mainTextureOffset{0, 0};
  Vector2 mainTextureScale{1, 1};
  Vector3 emission{0, 0, 0};  // added after lighting (lamps, lit signs)
  bool transparent = false;   // alpha-blended, drawn after the opaque objects, back to front
  bool unlit = false;         // colour as is, no light, shadow or fog (markings, overlays)
  // A glossy finish: a sun highlight `specular` strong (0: none) and `shininess` sharp (Blinn
  // exponent), and the sky mirrored with `reflectivity` face-on, rising to all at grazing angles
  // (Fresnel). Clear-coat paint is about 0.7 / 90 / 0.03, glass 1.2 / 160 / 0.28.
  float specular = 0.0f;
  float shininess = 32.0f;
  float reflectivity = 0.0f;
  // Ground and markings: the texture is laid by world position (x, z) in metres times
  // mainTextureScale, the same on every mesh, so lines, kerbs and slabs show no seams and no two
  // lines wear alike.
  bool worldUv = false;
  // Above 0, the texture's alpha is looked up again at this fraction of the scale and brightens
  // or darkens the colour in patches, so a tiled texture shows no repeat (asphalt).
  float macroScale = 0.0f;

  static std::shared_ptr<Material> Create(std::string name, Vector4 color, bool transparent = false);
  /// A copy with " (Instance)" added to its name.
  std::shared_ptr<Material> Clone() const;
};

using MaterialPtr = std::shared_ptr<Material>;

/// Draws a mesh with one material per sub-mesh (the last material also serves any further
/// sub-meshes). Disabled, or on an inactive object, it draws nothing.
class MeshRenderer : public Component {
 public:
  MeshRenderer();
  ~MeshRenderer() override;

  MeshPtr mesh;
  bool castShadows = true;
  bool receiveShadows = true;
  // Multiplies the colour of sub-mesh 0's material for this renderer alone. Unlike an own
  // material instance it keeps the renderer in its shared batch: a row of parked cars in as many
  // paints is one draw.
  Vector4 tint{1, 1, 1, 1};

  /// The first shared material (null when there is none).
  MaterialPtr sharedMaterial() const;
  /// Puts `m` in the first slot, shared with whoever else holds it.
  void SetSharedMaterial(MaterialPtr m);
  /// The renderer's own instance of its first material: made on first call by copying the
  /// shared one (so changing it leaves other renderers alone) and kept until a material is
  /// assigned again. Null when the renderer has no material.
  Material* material();
  /// Assigns `m` to the first slot (the same as SetSharedMaterial; a later material() copies it).
  void SetMaterial(MaterialPtr m) { SetSharedMaterial(std::move(m)); }

  const std::vector<MaterialPtr>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<MaterialPtr> materials);
  /// Own instances of every slot, as material() makes them.
  std::vector<Material*> materials();

  /// World-space box around the mesh (a point at the object's position without a mesh).
  Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<MaterialPtr> materials_;
  std::vector<bool> ownInstance_;  // slot holds an instance this renderer made
};

/// A new object at a local pose under `parent` (or a root) that draws `mesh` with the given
/// shared materials: the one way scene builders place a shape.
GameObject* CreateShape(World& world, std::string name, MeshPtr mesh, std::vector<MaterialPtr> materials,
                        Vector3 localPosition, Vector3 localEuler = {0, 0, 0}, Transform* parent = nullptr);
inline GameObject* CreateShape(World& world, std::string name, MeshPtr mesh, MaterialPtr material,
                               Vector3 localPosition, Vector3 localEuler = {0, 0, 0}, Transform* parent = nullptr) {
  return CreateShape(world, std::move(name), std::move(mesh), std::vector<MaterialPtr>{std::move(material)},
                     localPosition, localEuler, parent);
}

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

/// A view of the scene. Enabled cameras draw in order of `depth` (lowest first), each into its
/// normalised viewport `rect`. Looks along its object's +Z with +Y up.
class Camera : public Component {
 public:
  Camera();
  ~Camera() override;

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float depth = 0.0f;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Vector4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  Rect rect{0, 0, 1, 1};  // normalised viewport, origin bottom-left
  int cullingMask = ~0;   // layers drawn (bit per GameObject::layer)

  /// Width over height of this camera's viewport on the current screen.
  float aspect() const;
  /// GL clip-space projection (depth -1..1).
  Matrix4 projectionMatrix(float aspectRatio) const;
  /// World to view space, where the camera looks down -Z as GL expects.
  Matrix4 worldToCameraMatrix() const;
  /// The ray from the camera through a screen point (pixels from the bottom-left).
  Ray ScreenPointToRay(Vector2 screenPoint) const;
  /// Screen pixels (bottom-left origin) and, in z, the distance in front of the camera.
  Vector3 WorldToScreenPoint(const Vector3& world) const;

  /// The first enabled camera tagged "MainCamera" in the current world, else null.
  static Camera* main();
  /// Enabled cameras of `world`, lowest depth first (equal depths in the order they were enabled).
  static std::vector<Camera*> allCameras(const World& world);

  void OnEnable() override;
  void OnDisable() override;
};

enum class LightShadows { None, Hard, Soft };

/// The sun: one directional light shines along its object's +Z. Only the first enabled one
/// counts.
class Light : public Component {
 public:
  Light();
  ~Light() override;

  Vector3 color{1.0f, 0.96f, 0.88f};
  float intensity = 1.0f;
  LightShadows shadows = LightShadows::Soft;
  float shadowStrength = 0.6f;  // 0: no darkening, 1: only ambient in shadow
  float shadowDistance = 60.0f;  // metres of the view that get shadows (the shadow map's width)

  Vector3 direction() const;
  /// The light that lights `world` (first enabled), or null.
  static Light* Of(const World& world);

  void OnEnable() override;
  void OnDisable() override;
};

/// The scene's look: ambient light, sky gradient and fog.
struct EnvironmentSettings {
  Vector3 ambientSky{0.62f, 0.70f, 0.80f};     // ambient from above
  Vector3 ambientGround{0.38f, 0.36f, 0.33f};  // ambient from below
  float ambientIntensity = 0.55f;
  Vector3 skyZenith{0.30f, 0.55f, 0.90f};
  Vector3 skyHorizon{0.80f, 0.88f, 0.96f};
  Vector3 skyGround{0.80f, 0.88f, 0.96f};  // below the horizon (under the fog, so alike)
  bool fog = true;
  Vector3 fogColor{0.80f, 0.88f, 0.96f};
  float fogStartDistance = 40.0f;
  float fogEndDistance = 300.0f;
};

/// Carries a scene's EnvironmentSettings; one per scene, so a scene load brings its own look.
class RenderSettings : public Component, public EnvironmentSettings {
 public:
  /// The first active settings of `world`, or the defaults when the scene has none.
  static EnvironmentSettings Of(const World& world);
};

/// Enabled renderers of `world` in creation order (the renderer's view of the scene).
std::vector<MeshRenderer*> EnabledMeshRenderers(const World& world);

}  // namespace engine
