#pragma once
/// The look of the ground every driving scene shares: asphalt and worn line paint made in code,
/// kerbs, pavement and grass round a lot, and the marker that floats over the target bay.
///
/// Index: textures · materials · Surroundings · BayMarker
#include <functional>

#include "platform/engine/Engine.h"
#include "platform/engine/render/Render.h"

namespace scenes::levels {

// Textures ----------------------------------------------------------------------------------------

/// Asphalt grain, 256² and tiling: grey grit with light and dark stones in its colour, and in its
/// alpha soft patches for the renderer's macro look-up (Material::macroScale). Made once.
engine::TexturePtr AsphaltTexture();
/// Line paint, 128² and tiling: white with worn-through patches and flecks where the grey shows.
engine::TexturePtr PaintWearTexture();

// Materials ---------------------------------------------------------------------------------------

/// Asphalt of mean colour `colour`: world-laid grain a tile every 4 m, broken up in patches.
engine::MaterialPtr AsphaltMaterial(engine::Vector4 colour);
/// Worn road paint of `colour`, lit and shadowed like the ground it lies on; `unlit` keeps it as
/// bright as it is (the target bay's lines).
engine::MaterialPtr LinePaintMaterial(engine::Vector4 colour, bool unlit = false);

// Surroundings ------------------------------------------------------------------------------------

/// What lies round a lot `size` (x, z) wide centred on the origin of `parent`: kerbs along its
/// edges (at the foot of walls `wallThickness` thick when `walls`), a pavement beyond them and
/// grass out to the fog. Looks only: nothing here has a collider, and nothing casts a shadow.
void BuildSurroundings(engine::World& world, engine::Vector2 size, bool walls, float wallThickness,
                       engine::Transform* parent);

// BayMarker ---------------------------------------------------------------------------------------

/// The arrow over the target bay: it bobs and turns so the eye finds it from the start, in the
/// idle colour until `parked` says the car is in, then in the parked colour. Seen from afar it
/// hangs low over the bay, below the top banner's strip of the screen; as the main camera comes
/// near it rises clear of the car's roof.
class BayMarker : public engine::Component {
 public:
  std::function<bool()> parked;  ///< the scene's own signal that the car is parked
  engine::MaterialPtr material;  ///< the arrow's own material, recoloured here
  engine::Vector4 idleColour{1.0f, 0.84f, 0.1f, 1};
  engine::Vector4 parkedColour{0.25f, 1.0f, 0.4f, 1};
  float height = 1.6f;      ///< metres above the bay of the arrow's tip at rest, seen from afar
  float nearHeight = 3.0f;  ///< the same with the main camera near
  float nearDistance = 12.0f, farDistance = 30.0f;  ///< metres from the camera where it rises
  float bob = 0.25f;      ///< metres up and down
  float bobHz = 0.7f;     ///< bobs a second
  float spin = 90.0f;     ///< degrees a second about the vertical

  /// True once the parked colour shows.
  bool showsParked() const { return showsParked_; }
  void Update() override;

 private:
  bool showsParked_ = false;
  float turned_ = 0.0f;
};

/// A marker over the bay whose centre is `parent`'s origin; `parked` as in BayMarker.
BayMarker* CreateBayMarker(engine::World& world, engine::Transform* parent, std::function<bool()> parked);

}  // namespace scenes::levels
