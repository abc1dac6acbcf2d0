// Reading a level template: every member is checked against what it may hold, unknown members
// are refused, and the first problem stops the load with the file, the JSON path and what was
// expected.
#include "scenes/levels/LevelTemplate.h"

#include <algorithm>
#include <set>

#include "scenes/cars/TemplateReader.h"

namespace scenes::levels {
namespace {

using cars::detail::Bad;
using cars::detail::Json;
using cars::detail::Reader;
using engine::Vector3;

// Positions stay within 500 of the origin on each axis, and a ground side within twice that, 1000,
// so the half extent of the largest ground lands exactly on the position limit.
constexpr float kFar = 500.0f;  // no level reaches further from its origin

Pose ReadPose(const Reader& r) {
  r.Object({"position", "yaw"});
  Pose p;
  p.position = r.At("position").Vec3(-kFar, kFar);
  if (r.Has("yaw")) p.yaw = r.At("yaw").Number(-360, 360);
  return p;
}

// The index of the matching name is cast straight to the enum, so kObstacleKindNames must keep the
// order of ObstacleKind. Version 1 sees just the first kVersion1Kinds names, so a new kind belongs
// after those.
ObstacleKind ReadKind(const Reader& r, int version) {
  std::string k = r.String();
  const size_t known = version == 1 ? kVersion1Kinds : std::size(kObstacleKindNames);
  for (size_t i = 0; i < known; ++i)
    if (k == kObstacleKindNames[i]) return static_cast<ObstacleKind>(i);
  std::string names;
  for (size_t i = 0; i < known; ++i) names += fmt::format("{}\"{}\"", i ? ", " : "", kObstacleKindNames[i]);
  // A kind that exists but is too new for a version 1 file gets its own message, so the level's
  // author learns to raise the version rather than hunt for a typo.
  if (version == 1 && props::FindPropKind(k)) r.Fail(fmt::format("one of {} (version 1 of the format; \"{}\" needs version 2)", names, k));
  // No return follows, so this relies on Fail throwing; ParseLevelTemplate catches the Bad it
  // raises.
  r.Fail("one of " + names);
}

/// The members an obstacle and an animated obstacle share.
Obstacle ReadObstacleCommon(const Reader& r, int version) {
  // The allowed members differ between the two callers, so each calls Object with its own list
  // before coming here. The kind is read first because the default size depends on it.
  Obstacle o;
  o.kind = ReadKind(r.At("kind"), version);
  o.pose.position = r.At("position").Vec3(-kFar, kFar);
  if (r.Has("yaw")) o.pose.yaw = r.At("yaw").Number(-360, 360);
  o.size = r.Has("size") ? r.At("size").Vec3(0.05f, 100) : props::DefaultSize(o.kind);
  if (r.Has("color")) o.color = r.At("color").Colour();
  if (r.Has("onHit")) o.onHit = r.At("onHit").Bool();
  return o;
}

bool Flag(const Reader& r, std::string_view key, bool fallback) {
  return r.Has(key) ? r.At(key).Bool() : fallback;
}

// Gives the centre first and the size second. Both are Vector3, so a caller that swaps them still
// compiles.
std::pair<Vector3, Vector3> ReadBox(const Reader& r) {
  r.Object({"center", "size"});
  return {r.At("center").Vec3(-kFar, kFar), r.At("size").Vec3(0.1f, 200)};
}

// `r` is the state's whole object, whose members ReadAnimated has already checked, so Object is
// not called here.
engine::AnimationClip ReadClip(const Reader& r, std::string name) {
  engine::AnimationClip clip;
  clip.name = std::move(name);
  clip.loop = Flag(r, "loop", false);
  Reader keys = r.At("keys");
  // At least one key is needed: BuildLevel samples the first state's clip at time 0 to pose the
  // arm.
  size_t n = keys.Array(1, 64);
  for (size_t i = 0; i < n; ++i) {
    Reader k = keys.At(i);
    k.Object({"time", "position", "rotation"});
    engine::AnimationKey key;
    key.time = k.At("time").Number(0, 600);
    // Times must strictly increase: keys at 0, 1.5 and 1.5 fail on the third. The first key may
    // start later than 0.
    if (i > 0 && !(key.time > clip.keys.back().time)) k.At("time").Fail("a time after the key before");
    // Each key starts from the AnimationKey defaults, so a position or rotation left out does not
    // carry over from the key before.
    if (k.Has("position")) key.position = k.At("position").Vec3(-50, 50);
    if (k.Has("rotation")) key.rotation = k.At("rotation").Vec3(-360, 360);
    clip.keys.push_back(key);
  }
  return clip;
}

AnimatedObstacle ReadAnimated(const Reader& r, int version) {
  r.Object({"kind", "position", "yaw", "size", "color", "onHit", "stopOnCollision", "enabled", "speed", "states",
            "transitions", "trigger"});
  AnimatedObstacle a;
  a.body = ReadObstacleCommon(r, version);
  a.body.stopOnCollision = Flag(r, "stopOnCollision", false);
  a.enabled = Flag(r, "enabled", false);
  if (r.Has("speed")) a.speed = r.At("speed").Number(0, 10);
  Reader states = r.At("states");
  // One state is the minimum because BuildLevel takes states.front() for the arm's starting pose,
  // which also makes the order of the states matter.
  size_t ns = states.Array(1, 8);
  std::set<std::string> names;
  for (size_t i = 0; i < ns; ++i) {
    Reader s = states.At(i);
    s.Object({"name", "loop", "keys"});
    std::string name = s.At("name").String();
    // The set both catches duplicates and serves the transitions below as the list of valid
    // targets, so the states have to be read before them.
    if (!names.insert(name).second) s.At("name").Fail("a name no other state has");
    a.states.push_back({name, ReadClip(s, name)});
  }
  if (r.Has("transitions")) {
    Reader ts = r.At("transitions");
    size_t nt = ts.Array(0, 16);
    for (size_t i = 0; i < nt; ++i) {
      Reader t = ts.At(i);
      t.Object({"from", "to", "parameter", "value"});
      engine::AnimatorTransition tr;
      // Without "from" the transition keeps the default `from` and skips the name check; "to" is
      // checked either way.
      if (t.Has("from")) {
        tr.from = t.At("from").String();
        if (!names.count(tr.from)) t.At("from").Fail("the name of a state of this obstacle");
      }
      tr.to = t.At("to").String();
      if (!names.count(tr.to)) t.At("to").Fail("the name of a state of this obstacle");
      tr.parameter = t.At("parameter").String();
      tr.value = Flag(t, "value", true);
      a.transitions.push_back(tr);
    }
  }
  // This box is in level space, not relative to the obstacle: BuildLevel hangs the approach volume
  // on the level's root.
  if (r.Has("trigger")) a.trigger = ReadBox(r.At("trigger"));
  return a;
}

LevelTemplate Parse(const Json& json, std::string_view file) {
  Reader root(json, "$", file);
  root.Object({"kind", "version", "name", "hitAllowance", "ground", "bounds", "startPoint", "endPoint", "parking",
               "obstacles", "animated", "transparent", "cameraZones", "decor"});
  if (root.At("kind").String() != kLevelKind) root.At("kind").Fail("\"level\"");
  // Read before the rest because it decides which kinds are known and which form decor may take.
  const int version = static_cast<int>(root.At("version").Integer(1, 1000));
  if (version > kLevelTemplateVersion)
    root.At("version").Fail(fmt::format("a version from 1 to {} (the ones this game reads)", kLevelTemplateVersion));

  LevelTemplate t;
  t.file = std::string(file);
  t.version = version;
  t.name = root.At("name").String();
  if (root.Has("hitAllowance")) t.hitAllowance = root.At("hitAllowance").Integer(1, 99);

  Reader ground = root.At("ground");
  ground.Object({"size", "color"});
  {
    Reader size = ground.At("size");
    size.Array(2, 2);
    // The second number is the extent along z. The typed zero selects the index form of At, since
    // a bare 0 is also a null pointer constant.
    t.groundSize = {size.At(size_t{0}).Number(10, 2 * kFar), size.At(1).Number(10, 2 * kFar)};
  }
  if (ground.Has("color")) t.groundColor = ground.At("color").Colour();

  if (root.Has("bounds")) {
    Reader bounds = root.At("bounds");
    bounds.Object({"height", "color"});
    // A height of 0 is valid and means no boundary walls, as BuildLevel adds them just for heights
    // above 0.
    t.boundsHeight = bounds.At("height").Number(0, 10);
    if (bounds.Has("color")) t.boundsColor = bounds.At("color").Colour();
  }

  t.startPoint = ReadPose(root.At("startPoint"));
  t.endPoint = ReadPose(root.At("endPoint"));
  const float hx = t.groundSize.x * 0.5f, hz = t.groundSize.y * 0.5f;
  // The ground is centred on the origin, so a 40 wide one accepts x from -20 to 20, edges
  // included. The first letter tells the two keys apart, so another key here needs a different
  // test.
  for (const char* key : {"startPoint", "endPoint"}) {
    const Pose& p = key[0] == 's' ? t.startPoint : t.endPoint;
    if (std::fabs(p.position.x) > hx || std::fabs(p.position.z) > hz)
      root.At(key).At("position").Fail("a point on the ground (within half the ground's size of the origin)");
  }

  if (root.Has("parking")) {
    Reader parking = root.At("parking");
    parking.Object({"size", "triggerSize"});
    // The bay size comes first because the trigger is checked against it or derived from it. With
    // no "triggerSize", a 4 by 8 bay gets a trigger 1.5 wide, 2 high and 2.64 long.
    if (parking.Has("size")) {
      Reader size = parking.At("size");
      size.Array(2, 2);
      t.baySize = {size.At(size_t{0}).Number(1.5f, 20), size.At(1).Number(2.5f, 30)};
    }
    if (parking.Has("triggerSize")) {
      t.parkingTrigger = parking.At("triggerSize").Vec3(0.1f, 30);
      if (t.parkingTrigger.x > t.baySize.x || t.parkingTrigger.z > t.baySize.y)
        parking.At("triggerSize").Fail("a volume that fits in the bay ($.parking.size)");
    } else {
      // The car's centre must be well inside the lines before the volume sees it.
      t.parkingTrigger = {t.baySize.x * 0.375f, 2.0f, t.baySize.y * 0.33f};
    }
  }

  if (root.Has("obstacles")) {
    Reader list = root.At("obstacles");
    size_t n = list.Array(0, 2000);
    for (size_t i = 0; i < n; ++i) {
      Reader o = list.At(i);
      o.Object({"kind", "position", "yaw", "size", "color", "dynamic", "mass", "onHit"});
      Obstacle ob = ReadObstacleCommon(o, version);
      // Cones are dynamic unless the file says otherwise; other kinds are static unless it says
      // so.
      ob.dynamic = Flag(o, "dynamic", ob.kind == ObstacleKind::Cone);
      if (o.Has("mass")) {
        // Refused rather than ignored, since BuildLevel uses the mass just for obstacles that get
        // a rigid body.
        if (!ob.dynamic) o.At("mass").Fail("no mass on a static obstacle (\"dynamic\": true first)");
        ob.mass = o.At("mass").Number(0.1f, 5000);
      } else if (ob.kind == ObstacleKind::Cone) {
        ob.mass = 3.0f;
      }
      t.obstacles.push_back(ob);
    }
  }
  if (root.Has("animated")) {
    Reader list = root.At("animated");
    size_t n = list.Array(0, 64);
    for (size_t i = 0; i < n; ++i) t.animated.push_back(ReadAnimated(list.At(i), version));
  }
  if (root.Has("transparent")) {
    Reader list = root.At("transparent");
    size_t n = list.Array(0, 64);
    for (size_t i = 0; i < n; ++i) {
      Reader s = list.At(i);
      s.Object({"center", "size", "color", "volume"});
      SeeThrough st;
      // BuildLevel uses this centre as it stands, without the half-height lift it gives to
      // obstacles and decor.
      st.position = s.At("center").Vec3(-kFar, kFar);
      st.size = s.At("size").Vec3(0.05f, 200);
      if (s.Has("color")) st.color = s.At("color").Colour();
      // The volume is separate from the visible box, so the area that triggers the see-through
      // effect can differ from the roof itself.
      auto volume = ReadBox(s.At("volume"));
      st.volumeCenter = volume.first;
      st.volumeSize = volume.second;
      t.transparent.push_back(st);
    }
  }
  if (root.Has("cameraZones")) {
    Reader list = root.At("cameraZones");
    size_t n = list.Array(0, 64);
    for (size_t i = 0; i < n; ++i) {
      auto box = ReadBox(list.At(i));
      t.cameraZones.push_back({box.first, box.second});
    }
  }
  if (root.Has("decor")) {
    Reader list = root.At("decor");
    size_t n = list.Array(0, 2000);
    for (size_t i = 0; i < n; ++i) {
      Reader d = list.At(i);
      Decor dec;
      // In a version 1 file a "kind" falls through to the shape form below, whose member list
      // refuses it.
      if (version >= 2 && d.Has("kind")) {
        // A prop of the kit: its size and colour default to its kind's.
        d.Object({"kind", "position", "size", "yaw", "color"});
        dec.kind = ReadKind(d.At("kind"), version);
        dec.position = d.At("position").Vec3(-kFar, kFar);
        dec.size = d.Has("size") ? d.At("size").Vec3(0.05f, 200) : props::DefaultSize(*dec.kind);
        if (d.Has("yaw")) dec.yaw = d.At("yaw").Number(-360, 360);
        // Remembered separately so that BuildLevel can pass no colour at all and leave the choice
        // to the prop kit.
        dec.colorGiven = d.Has("color");
        if (dec.colorGiven) dec.color = d.At("color").Colour();
        t.decor.push_back(dec);
        continue;
      }
      d.Object({"shape", "position", "size", "yaw", "color"});
      std::string shape = d.At("shape").String();
      if (shape == "box") dec.shape = DecorShape::Box;
      else if (shape == "cylinder") dec.shape = DecorShape::Cylinder;
      else if (shape == "cone") dec.shape = DecorShape::Cone;
      else if (shape == "plane") dec.shape = DecorShape::Plane;
      else d.At("shape").Fail("one of \"box\", \"cylinder\", \"cone\", \"plane\"");
      dec.position = d.At("position").Vec3(-kFar, kFar);
      // Zero is let through here for the sake of planes. A size of 3, 0, 6 passes as a plane,
      // whose height counts as 1 in the check below, but fails as a box.
      dec.size = d.At("size").Vec3(0, 500);
      // A plane has no height; every other shape needs all three.
      if (std::min({dec.size.x, dec.size.z, dec.shape == DecorShape::Plane ? 1.0f : dec.size.y}) < 0.01f)
        d.At("size").Fail(dec.shape == DecorShape::Plane ? "a width and depth of at least 0.01" : "extents of at least 0.01");
      if (d.Has("yaw")) dec.yaw = d.At("yaw").Number(-360, 360);
      dec.color = d.At("color").Colour();
      t.decor.push_back(dec);
    }
  }
  return t;
}

}  // namespace

// Turns the exceptions used inside the reader into a Result, so neither kind caught here reaches
// the caller.
engine::Result<LevelTemplate> ParseLevelTemplate(const nlohmann::ordered_json& json, std::string_view file) {
  try {
    return Parse(json, file);
  } catch (const Bad& bad) {
    return engine::Fail(bad.message);
  } catch (const nlohmann::json::exception& e) {
    // The JSON library's own message does not know the file, so its name is put in front.
    return engine::Fail(fmt::format("{}: {}", file, e.what()));
  }
}

}  // namespace scenes::levels
