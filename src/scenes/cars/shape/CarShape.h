#pragma once
/// Car shapes made in code from a few numbers of the car template: the body shell lofted from a
/// side profile and a plan outline, and wheels whose rim designs show as openings in the rim.
///
/// Index: BodyOutline · LoftBody · WheelWells · FitToShell · RimDesign · RimWheel · Tyre · finishes
#include <string>
#include <vector>

#include "platform/engine/render/Render.h"

namespace scenes::cars::shape {

/// A curve along the car: (z, value) points from the front (largest z) to the back.
using Curve = std::vector<engine::Vector2>;

/// The value of `curve` at `z`, straight between its points and held past its ends.
float Sample(const Curve& curve, float z);

struct WheelArch {
  float z = 0;       ///< the wheel's centre along the car
  float y = 0;       ///< the wheel's centre height at rest
  float radius = 0;  ///< the arch's radius: the wheel's and a gap
};

/// The body as the template gives it. The lower body runs the length of `plan`; its section at z
/// is a rounded box `plan(z)` wide each side, from `floor` (raised over the arches) to `side(z)`.
/// The cabin runs the length of `roof`, from just below `side(z)` to `roof(z)`, its roof
/// `cabinInset` narrower each side than the body below it.
struct BodyOutline {
  float floor = 0.3f;
  Curve side;  ///< top of the lower body: bonnet, belt line, boot
  Curve plan;  ///< half width
  Curve roof;  ///< cabin top; empty: no cabin (an open body)
  float cabinInset = 0.12f;
  float corner = 0.1f;            ///< edge radius of the sections
  float panelsBehind = -1000.0f;  ///< cabin sides behind this z are panels (vans), not glass
  std::vector<WheelArch> arches;
};

/// The shell's sub-meshes: the paint the appearance components switch comes first.
inline constexpr int kShellPaint = 0, kShellGlass = 1, kShellRoof = 2;

/// Beyond this many metres a car's shell and wheels are drawn as their coarse twins, which
/// also cast their shadows (see engine::Mesh::far).
inline constexpr float kCarTwinDistance = 25.0f;

/// The closed body shell: every section a closed ring, each end capped, wound outwards, with
/// the three sub-meshes above, and a coarse twin of the same kind. Shared while anything holds
/// it, keyed by `key` and the numbers.
engine::MeshPtr LoftBody(const BodyOutline& body, const std::string& key);

/// The dark inside of the wheel arches: under each arch, both sides, a liner wall inboard of a
/// tyre `tyreWidth` wide on a `track` (wheel centre to centre), so the gap between tyre and arch
/// shows a dark well instead of the ground and the far side through the car. Closed pieces,
/// wound outwards; shared like the shell. Drawn in the tyre's rubber.
engine::MeshPtr WheelWells(const BodyOutline& body, float track, float tyreWidth, const std::string& key);

/// Where a lamp centred at (x, y) meets the shell at the front (`front`) or the back: the z of
/// the first section from that end that holds its centre and the corners `half` out from it
/// (pass part of the lamp's half extents: the rest of the lens wraps into the body's curve).
float FitToShell(const BodyOutline& body, float x, float y, engine::Vector2 half, bool front);

/// How a rim's openings are laid out: `openings` windows between `inner` and `outer` (fractions
/// of the rim's radius), each `fill` of its share of the turn wide, the outer edge turned by
/// `twist` (fraction of a share) for swept spokes. Round holes are narrow windows of one step.
struct RimDesign {
  std::string name;
  int openings = 5;
  float inner = 0.3f, outer = 0.9f;
  float fill = 0.55f;
  float twist = 0.0f;
};

/// The rim designs by name: "fiveSpoke", "multiSpoke", "steel", "turbine", "split"; nullptr for
/// any other.
const RimDesign* FindRimDesign(const std::string& name);
/// Every design name, for messages and docs.
std::string RimDesignNames();

/// A wheel rolling about X (the engine's wheel: tyre and sidewall in sub-mesh 0, rim in
/// sub-mesh 1) with the design's openings let into the rim on both faces, in sub-mesh 0 (the dark
/// of the tyre shows through them). Shared per size and design.
engine::MeshPtr RimWheel(float radius, float width, const RimDesign& design);
/// The engine's plain wheel (tyre in sub-mesh 0, hub in 1) with a coarse twin, like the rim
/// wheels. Shared per size.
engine::MeshPtr Tyre(float radius, float width);

// Finishes --------------------------------------------------------------------------------------

/// Clear-coat paint: a sharp sun highlight and a faint sky reflection that grows towards the
/// edges of the body, over the paint's own colour.
void ClearCoat(engine::Material& paint);
/// Window glass: dark, mirroring the sky strongly, with a hard sun glint. It stays opaque: the
/// shell is hollow, and seeing through it would show the inside of the far side.
void Glass(engine::Material& glass);
/// Polished metal (rims, chrome trim): a broad highlight and some sky.
void Metal(engine::Material& metal);
/// Tyre rubber: a dull sheen only.
void Rubber(engine::Material& rubber);

}  // namespace scenes::cars::shape
