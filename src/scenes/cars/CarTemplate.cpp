// Reading a car template: every member is checked against what it may hold, and the first
// problem stops the load with the file, the JSON path and what was expected.
#include <cmath>
#include <set>

#include "scenes/cars/CarTemplate.h"
#include "scenes/cars/TemplateReader.h"

#include "platform/engine/core/Json.h"

namespace scenes::cars {
namespace {

using detail::Bad;
using detail::Json;
using detail::Reader;

// A missing key yields an empty list only when min is 0; with a higher min the lookup through At
// throws the "missing" error. A key that is present goes through the array check either way, so an
// empty array passes for min 0 and fails for min 1.
std::vector<CarLamp> Lamps(const Reader& lights, std::string_view key, size_t min) {
  std::vector<CarLamp> out;
  if (!lights.Has(key) && min == 0) return out;
  Reader list = lights.At(key);
  size_t n = list.Array(min, 8);
  for (size_t i = 0; i < n; ++i) {
    Reader l = list.At(i);
    l.Object({"position", "size"});
    // The lower bound of 0.01 matters because BuildCar uses the size as the scale of a unit mesh:
    // a zero or negative size would flatten or mirror the lamp.
    out.push_back({l.At("position").Vec3(-10, 10), l.At("size").Vec3(0.01f, 2)});
  }
  return out;
}

// (z, value) points from the front to the back: z falls from point to point.
shape::Curve ReadCurve(const Reader& r, float lo, float hi) {
  // At least two points, so front() and back() exist for ReadBody and mark two different z values.
  size_t n = r.Array(2, 32);
  shape::Curve c;
  for (size_t i = 0; i < n; ++i) {
    Reader p = r.At(i);
    p.Array(2, 2);
    // In each point x holds z along the car, and y holds the value at that z.
    engine::Vector2 v{p.At(size_t{0}).Number(-10, 10), p.At(1).Number(lo, hi)};
    // Equal z values are refused as well: after a point at 1.5, another 1.5 or a 1.6 fails and 1.4
    // passes. ReadBody relies on this order when it takes front() as the foremost point and back()
    // as the rearmost.
    if (!c.empty() && v.x >= c.back().x) p.At(size_t{0}).Fail(fmt::format("a z below the point before ({})", c.back().x));
    c.push_back(v);
  }
  return c;
}

// Reads the wheel and suspension fields of t, so those must be filled in before the call;
// otherwise the arches would be cut for the default wheels.
shape::BodyOutline ReadBody(const Reader& b, const CarTemplate& t) {
  b.Object({"floor", "side", "plan", "roof", "cabinInset", "corner", "panelsBehind", "archGap"});
  shape::BodyOutline body;
  body.floor = b.At("floor").Number(0, 3);
  body.side = ReadCurve(b.At("side"), 0, 5);
  body.plan = ReadCurve(b.At("plan"), 0.1f, 3);
  // body.side has one entry per JSON point, so i also names the offending point in the message.
  // With a floor of 0.2, a side height of 0.25 fails and 0.35 passes.
  for (size_t i = 0; i < body.side.size(); ++i)
    if (body.side[i].y < body.floor + 0.1f)
      b.At("side").At(i).At(1).Fail(fmt::format("a height 0.1 or more above the floor ({})", body.floor));
  if (b.Has("roof")) {
    // The ends can be compared directly because both curves run front to back: with a plan from 2
    // to -2, a roof from 1 to -1.5 passes and one starting at 2.1 fails.
    body.roof = ReadCurve(b.At("roof"), 0, 5);
    if (body.roof.front().x > body.plan.front().x || body.roof.back().x < body.plan.back().x)
      b.At("roof").Fail("a roof within the plan's length");
  }
  // The fallbacks are the outline's own initial values, so an absent member leaves its default
  // unchanged.
  body.cabinInset = b.Optional("cabinInset", 0, 1, body.cabinInset);
  body.corner = b.Optional("corner", 0.01f, 0.5f, body.corner);
  body.panelsBehind = b.Optional("panelsBehind", -10, 10, body.panelsBehind);
  const float gap = b.Optional("archGap", 0, 0.5f, 0.05f);
  // The arches follow the wheels where the suspension hangs them at rest.
  const float y = t.wheelMountHeight - t.settings.suspensionRestLength;
  // Front arch first, then rear. A wheelbase of 2.5 centred on 0 puts them at 1.25 and -1.25; a
  // wheel radius of 0.32 with the default gap gives an arch radius of 0.37.
  for (float z : {t.wheelCenterZ + t.wheelBase * 0.5f, t.wheelCenterZ - t.wheelBase * 0.5f})
    body.arches.push_back({z, y, t.wheelRadius + gap});
  return body;
}

// Throws at the first problem, so a returned template has passed every check here.
// ParseCarTemplate turns the exceptions into a Result. The order of the sections counts: part
// materials are checked against names gathered earlier, and the body needs the wheels and
// handling.
CarTemplate Parse(const Json& json, std::string_view file) {
  Reader root(json, "$", file);
  // This only refuses unknown members. Whether a known one is required is decided where it is
  // read: At throws when it is absent, while Has and Optional let it be left out.
  root.Object({"kind", "version", "name", "price", "collider", "materials", "factoryPaint", "paints", "bodyPart",
               "body", "parts", "wheels", "rims", "lights", "engineSound", "handling"});
  if (root.At("kind").String() != kCarKind) root.At("kind").Fail("\"car\"");
  // The wide range lets a too-new version reach the next check, whose message names the versions
  // that can be read: 3 fails there, 0 fails here.
  const int version = root.At("version").Integer(1, 1000);
  if (version > kCarTemplateVersion)
    root.At("version").Fail(fmt::format("version 1 to {} (the ones this game reads)", kCarTemplateVersion));
  if (version < 2 && root.Has("body")) root.At("body").Fail("no body before version 2");

  CarTemplate t;
  t.file = std::string(file);
  t.name = root.At("name").String();
  t.price = root.At("price").Integer(0, 100000000);

  Reader collider = root.At("collider");
  collider.Object({"size", "center"});
  t.colliderSize = collider.At("size").Vec3(0.2f, 20);
  t.colliderCenter = collider.At("center").Vec3(-10, 10);

  Reader materials = root.At("materials");
  // The member loop below iterates the raw JSON, since Reader offers no iteration, so the type has
  // to be settled first.
  if (!json.at("materials").is_object()) materials.Fail("an object of named colours");
  t.factoryPaint = root.At("factoryPaint").Colour();
  Reader paints = root.At("paints");
  paints.Array(kPaintCount, kPaintCount);
  for (size_t i = 0; i < kPaintCount; ++i) t.paints.push_back(paints.At(i).Colour());

  // "paint" is seeded so that parts may use it without declaring it. Declaring it is refused
  // below, because BuildCar keeps both in one map and the entry would replace the factory paint.
  std::set<std::string> materialNames{"paint"};
  for (auto it = json.at("materials").begin(); it != json.at("materials").end(); ++it) {
    Reader m = materials.At(it.key());
    if (it.key() == "paint") m.Fail("a name other than \"paint\" (the paint is factoryPaint)");
    t.materials.emplace_back(it.key(), m.Colour());
    materialNames.insert(it.key());
  }

  Reader parts = root.At("parts");
  // With a lofted body the parts are only its fittings, and may be none.
  size_t nParts = parts.Array(root.Has("body") ? 0 : 1, 64);
  std::set<std::string> partNames;
  for (size_t i = 0; i < nParts; ++i) {
    Reader p = parts.At(i);
    p.Object({"name", "shape", "size", "radius", "position", "rotation", "material"});
    CarPart part;
    part.name = p.At("name").String();
    // Names must be unique because BuildCar looks parts up by name to repaint them and to find the
    // body.
    if (!partNames.insert(part.name).second) p.At("name").Fail("a name no other part has");
    std::string shape = p.At("shape").String();
    if (shape == "box") part.shape = PartShape::Box;
    else if (shape == "roundedBox") part.shape = PartShape::RoundedBox;
    else if (shape == "cylinder") part.shape = PartShape::Cylinder;
    else if (shape == "cone") part.shape = PartShape::Cone;
    else p.At("shape").Fail("one of \"box\", \"roundedBox\", \"cylinder\", \"cone\"");
    part.size = p.At("size").Vec3(0.01f, 20);
    if (part.shape == PartShape::RoundedBox) {
      // The radius may reach half the shortest edge: a box of 1.6 x 0.4 x 3 allows up to 0.2.
      // Beyond that, opposite roundings would overlap. Other shapes may carry a radius, but it is
      // not read.
      float smallest = std::min({part.size.x, part.size.y, part.size.z});
      part.radius = p.At("radius").Number(0.0f, smallest * 0.5f);
    }
    part.position = p.At("position").Vec3(-20, 20);
    if (p.Has("rotation")) part.rotation = p.At("rotation").Vec3(-360, 360);
    part.material = p.At("material").String();
    // BuildCar fetches the material with map::at, which throws on an unknown name, so this check
    // must stay in step with the names it registers.
    if (!materialNames.count(part.material))
      p.At("material").Fail("\"paint\" or a name from $.materials");
    t.parts.push_back(std::move(part));
  }
  t.bodyPart = root.At("bodyPart").String();
  // The two layouts have opposite rules. Without a body, bodyPart must name an existing part made
  // in "paint"; with one, BuildCar gives the name to the shell, so a part sharing it would take
  // the shell's place as CarBody.
  bool bodyFound = false, nameTaken = false;
  for (const CarPart& p : t.parts) {
    bodyFound = bodyFound || (p.name == t.bodyPart && p.material == "paint");
    nameTaken = nameTaken || p.name == t.bodyPart;
  }
  if (root.Has("body")) {
    if (nameTaken) root.At("bodyPart").Fail("the shell's own name, one no part has");
  } else if (!bodyFound) {
    root.At("bodyPart").Fail("the name of a part whose material is \"paint\"");
  }

  Reader wheels = root.At("wheels");
  wheels.Object({"radius", "width", "wheelBase", "track", "mountHeight", "centerZ", "drive", "tireColor", "hubColor"});
  t.wheelRadius = wheels.At("radius").Number(0.1f, 1.5f);
  t.wheelWidth = wheels.At("width").Number(0.05f, 1.0f);
  t.wheelBase = wheels.At("wheelBase").Number(0.5f, 10);
  t.track = wheels.At("track").Number(0.5f, 5);
  t.wheelMountHeight = wheels.At("mountHeight").Number(0.05f, 3);
  t.wheelCenterZ = wheels.Optional("centerZ", -3, 3, 0.0f);
  std::string drive = wheels.At("drive").String();
  if (drive == "front") t.drive = CarTemplate::Drive::Front;
  else if (drive == "rear") t.drive = CarTemplate::Drive::Rear;
  else if (drive == "all") t.drive = CarTemplate::Drive::All;
  else wheels.At("drive").Fail("one of \"front\", \"rear\", \"all\"");
  t.tireColor = wheels.At("tireColor").Colour();
  t.hubColor = wheels.At("hubColor").Colour();

  Reader rims = root.At("rims");
  size_t nRims = rims.Array(1, 16);
  for (size_t i = 0; i < nRims; ++i) {
    Reader r = rims.At(i);
    r.Object({"name", "color", "design"});
    // The design starts empty and is filled in only if present.
    t.rims.push_back({r.At("name").String(), r.At("color").Colour(), {}});
    if (r.Has("design")) {
      if (version < 2) r.At("design").Fail("no design before version 2");
      t.rims.back().design = r.At("design").String();
      // BuildCar quietly uses the plain wheel when a design is not found, so a misspelt name has
      // to be caught here.
      if (!shape::FindRimDesign(t.rims.back().design)) r.At("design").Fail("one of " + shape::RimDesignNames());
    }
  }

  Reader lights = root.At("lights");
  lights.Object({"head", "tail", "brake", "reverse"});
  // Head and tail lamps may be left out; brake and reverse need at least one each.
  t.headLights = Lamps(lights, "head", 0);
  t.tailLights = Lamps(lights, "tail", 0);
  t.brakeLights = Lamps(lights, "brake", 1);
  t.reverseLights = Lamps(lights, "reverse", 1);

  t.engineSound = root.At("engineSound").String();

  Reader h = root.At("handling");
  h.Object({"mass", "engineForce", "brakeForce", "rollingResistance", "topSpeed", "reverseTopSpeed", "maxSteerAngle",
            "steerSpeed", "suspensionRestLength", "suspensionTravel", "suspensionStiffness", "suspensionDamping",
            "suspensionCompression", "tyreGrip", "rollInfluence", "centerOfMass"});
  // A reference, so the values land directly in the template.
  vehicle::CarSettings& s = t.settings;
  s.mass = h.At("mass").Number(50, 50000);
  s.engineForce = h.At("engineForce").Number(0, 1e6f);
  s.brakeForce = h.At("brakeForce").Number(0, 1e6f);
  s.topSpeed = h.At("topSpeed").Number(1, 400);
  s.reverseTopSpeed = h.At("reverseTopSpeed").Number(1, 400);
  s.maxSteerAngle = h.At("maxSteerAngle").Number(1, 60);
  s.rollingResistance = h.Optional("rollingResistance", 0, 1e5f, s.rollingResistance);
  s.steerSpeed = h.Optional("steerSpeed", 1, 2000, s.steerSpeed);
  s.suspensionRestLength = h.Optional("suspensionRestLength", 0.01f, 2, s.suspensionRestLength);
  s.suspensionTravel = h.Optional("suspensionTravel", 0.01f, 2, s.suspensionTravel);
  s.suspensionStiffness = h.Optional("suspensionStiffness", 1, 1000, s.suspensionStiffness);
  s.suspensionDamping = h.Optional("suspensionDamping", 0, 100, s.suspensionDamping);
  s.suspensionCompression = h.Optional("suspensionCompression", 0, 100, s.suspensionCompression);
  s.tyreGrip = h.Optional("tyreGrip", 0.05f, 20, s.tyreGrip);
  s.rollInfluence = h.Optional("rollInfluence", 0, 1, s.rollInfluence);
  if (h.Has("centerOfMass")) s.centerOfMass = h.At("centerOfMass").Vec3(-10, 10);
  // Copied before Validate so that the settings are judged with the real wheel radius. Validate
  // looks at the settings together, after each has passed its own range.
  s.wheelRadius = t.wheelRadius;
  if (auto problem = s.Validate()) h.Fail(*problem);
  // Read last: the arches need the wheels and the suspension.
  if (root.Has("body")) t.body = ReadBody(root.At("body"), t);
  return t;
}

}  // namespace

// A Bad message already names the file; the JSON library's does not, so it is added. The library
// can still throw during a failed check, for example when dumping a string that is not valid UTF-8
// for the message. Other exceptions pass through.
engine::Result<CarTemplate> ParseCarTemplate(const nlohmann::ordered_json& json, std::string_view file) {
  try {
    return Parse(json, file);
  } catch (const Bad& bad) {
    return engine::Fail(bad.message);
  } catch (const nlohmann::json::exception& e) {
    return engine::Fail(fmt::format("{}: {}", file, e.what()));
  }
}

engine::Result<CarTemplate> ReadCarTemplate(const std::filesystem::path& file) {
  // A template is a few KB; a dozen levels of nesting is all the format has.
  engine::Result<engine::Json> json = engine::ReadJsonFile(file, engine::JsonLimits{size_t{1} << 20, 32});
  if (!json) return engine::Fail(json.error());
  // The temporary path string outlives the call, and the template keeps its own copy.
  return ParseCarTemplate(*json, file.string());
}

}  // namespace scenes::cars
