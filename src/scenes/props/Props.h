#pragma once
/// The prop kit: what levels are dressed with, each kind drawn as one mesh made in code with a
/// few material slots, shared per kind and size, so a row of forty cones or a ring of trees is
/// one instanced draw per slot. Parked cars come from the car templates (assets/Cars), a model
/// and a paint picked by a seed. Colliders are the level builder's business, not the kit's.
///
/// Index: PropKind and its names · DefaultSize · PropLook · PropKit · CreateProp
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/render/Render.h"

namespace scenes::props {

enum class PropKind {
  Cone, Barrier, Wall, Kerb, Pillar, ParkedCar, Block,  // the first level format's kinds
  BoomBarrier, Bollard, Fence, Planter, Tree, LampPost, Building,
  Count
};

/// The kinds' names in the level format, in enum order.
inline constexpr std::string_view kPropKindNames[] = {"cone",   "barrier", "wall",     "kerb",    "pillar",
                                                      "parkedCar", "block", "boomBarrier", "bollard", "fence",
                                                      "planter", "tree",   "lampPost", "building"};
static_assert(std::size(kPropKindNames) == static_cast<size_t>(PropKind::Count));

/// The kind named `name`, or nothing.
std::optional<PropKind> FindPropKind(std::string_view name);
/// The names as a message lists them: "\"cone\", \"barrier\", ...".
std::string PropKindList();
/// Full extents a kind has when a level gives no size, metres.
engine::Vector3 DefaultSize(PropKind kind);
/// The colour of a kind's main slot when a level gives none.
engine::Vector4 DefaultColour(PropKind kind);

/// How a prop looks: its shared mesh (origin at the middle of the prop's box, +Z its front),
/// one material per sub-mesh and the renderer's tint of the first (a parked car's paint, so cars
/// in many paints share one material and one draw).
struct PropLook {
  engine::MeshPtr mesh;
  std::vector<engine::MaterialPtr> materials;
  engine::Vector4 tint{1, 1, 1, 1};
};

/// The paint of a parked car picked by `seed`: one of a street's worth of colours (mostly
/// whites, silvers, greys and dark shades, some bright), a little lighter or darker per seed.
engine::Vector4 ParkedCarPaint(uint32_t seed);

/// The meshes and materials of every prop one world builds: one mesh per kind and size (and car
/// model), one material per colour. Renderers upload meshes per world, so the kit belongs to
/// the world (World::Holder) and starts afresh with each new one.
class PropKit {
 public:
  static PropKit& For(engine::World& world);

  /// The look of a `kind` prop filling a box of `size`: `colour` is its main slot's (the kind's
  /// own when absent; a parked car's paint, as its tint), `seed` picks a parked car's model and,
  /// without a colour, its paint (ParkedCarPaint).
  PropLook Look(PropKind kind, engine::Vector3 size, std::optional<engine::Vector4> colour, uint32_t seed);
  /// A shared material of this colour (unlit for markings; see-through when alpha < 1 or asked).
  engine::MaterialPtr Colour(engine::Vector4 c, bool unlit = false, bool transparent = false);
  /// A shared glowing material (lamps).
  engine::MaterialPtr Glow(engine::Vector4 c, float glow);

  /// How many parked-car models the kit found (0 when no car template reads).
  int carModels();

 private:
  struct CarModel;
  const CarModel* Model(int model);

  using Key = std::tuple<int, int, int, int, int>;
  std::map<Key, engine::MeshPtr> meshes_;
  std::map<std::tuple<int, int, int, int, int, int>, engine::MaterialPtr> materials_;
  std::vector<std::shared_ptr<CarModel>> cars_;
  bool carsLoaded_ = false;
};

/// A prop object at `centre` (the middle of its box) and `euler` under `parent`, drawing its
/// look; nothing else on it.
engine::GameObject* CreateProp(engine::World& world, std::string name, PropKind kind, engine::Vector3 size,
                               std::optional<engine::Vector4> colour, uint32_t seed, engine::Vector3 centre,
                               engine::Vector3 euler = {0, 0, 0}, engine::Transform* parent = nullptr);

/// A stable seed for the `index`-th prop of the level named `level`.
uint32_t PropSeed(std::string_view level, size_t index);

}  // namespace scenes::props
