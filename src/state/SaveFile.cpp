/*
 * Turns the save record into indented JSON and back, and computes the digest that goes with it.
 * Two member lists drive everything: a visitor is called with each name and field, and Writer,
 * Checker and Reader are the three visitors. Reading takes two walks, first checking the whole
 * document and then assigning, so refused text changes nothing in the record. The digest hashes
 * text made by the same writer, which ties its value to the member names, the defaults and the
 * layout of the file.
 */
#include "state/SaveFile.h"

#include <sha2.h>

#include <fmt/format.h>

#include "platform/engine/core/World.h"
#include "platform/engine/core/Json.h"

namespace state {
namespace {

using engine::Json;

// The save file nests four deep (record, CarsData, entry, list); leave room for unknown members.
constexpr int kMaxDepth = 16;

// Every member in declaration order, which is the order of the file and of the hashed text.
// The reader, the validator and the writer all walk these two lists, so they cannot drift apart.
template <class Record, class Visit>
void VisitMembers(Record& r, Visit&& visit) {
  // Renaming, adding or moving a member here changes the hashed text too, so the same progress
  // would then give another digest than one already stored. A member of a new type needs an
  // overload in Writer and Checker and an Assign in Reader.
  visit("UserCoins", r.UserCoins);
  visit("LevelUnlockedOpen", r.LevelUnlockedOpen);
  visit("LevelUnlockedClose", r.LevelUnlockedClose);
  visit("PrivacyPolicy", r.PrivacyPolicy);
  visit("CurrentLevelOpen", r.CurrentLevelOpen);
  visit("CurrentLevelClose", r.CurrentLevelClose);
  visit("CurrentLevel", r.CurrentLevel);
  visit("CurrentMode", r.CurrentMode);
  visit("CurrentCar", r.CurrentCar);
  visit("ArcadeModeLevelUnlocked", r.ArcadeModeLevelUnlocked);
  visit("StarterModeLevelUnlocked", r.StarterModeLevelUnlocked);
  visit("CarrerModeLevelUnlocked", r.CarrerModeLevelUnlocked);
  visit("currentControlType", r.currentControlType);
  visit("sound", r.sound);
  visit("music", r.music);
  visit("vibration", r.vibration);
  visit("CarsData", r.CarsData);
  visit("hashedSaveData", r.hashedSaveData);
}

// Car is deduced as const for Writer and Checker and as mutable for Reader, so one list serves all
// three.
template <class Car, class Visit>
void VisitCarMembers(Car& c, Visit&& visit) {
  visit("unlocked", c.unlocked);
  visit("rimNo", c.rimNo);
  visit("paintNo", c.paintNo);
  visit("rimsUnlocked", c.rimsUnlocked);
  visit("PaintUnlocked", c.PaintUnlocked);
}

// Writing ------------------------------------------------------------------------------------

struct Writer {
  Json& out;
  void operator()(const char* name, int32_t v) const { out[name] = v; }
  void operator()(const char* name, bool v) const { out[name] = v; }
  void operator()(const char* name, const std::vector<bool>& v) const {
    Json list = Json::array();
    // The loop variable is a real bool, because vector<bool> hands out proxy objects instead of
    // references to its elements.
    for (bool b : v) list.push_back(b);
    out[name] = std::move(list);
  }
  // Written as a string even when there is no digest, since Checker would refuse a JSON null here
  // on the next load.
  void operator()(const char* name, const std::optional<std::string>& v) const { out[name] = v.value_or(""); }
  void operator()(const char* name, const std::vector<CarData>& cars) const {
    Json list = Json::array();
    for (const CarData& car : cars) {
      Json entry = Json::object();
      // The nested Writer fills entry, which must outlive it because Writer only holds a
      // reference.
      VisitCarMembers(car, Writer{entry});
      list.push_back(std::move(entry));
    }
    out[name] = std::move(list);
  }
};

// Checking -----------------------------------------------------------------------------------

// Records the first member that does not fit, as "/CarsData/2/rimNo: expected ...".
struct Checker {
  const Json& in;
  std::string path;
  // Shared by reference with the nested Checkers, so a failure inside a car entry also stops the
  // outer walk.
  std::string& error;

  // Null means either that the member is absent, which is allowed, or that an error is already
  // recorded. The second case makes the remaining visits do nothing and keeps the first message.
  const Json* Member(const char* name) const {
    if (!error.empty()) return nullptr;
    auto it = in.find(name);
    return it == in.end() ? nullptr : &*it;
  }
  void Fail(const std::string& where, const char* expected) const { error = where + ": expected " + expected; }

  void operator()(const char* name, const int32_t&) const {
    if (const Json* v = Member(name); v && !engine::IsInt32(*v)) Fail(path + "/" + name, "an integer within 32 bits");
  }
  void operator()(const char* name, const bool&) const {
    if (const Json* v = Member(name); v && !v->is_boolean()) Fail(path + "/" + name, "true or false");
  }
  void operator()(const char* name, const std::optional<std::string>&) const {
    if (const Json* v = Member(name); v && !v->is_string()) Fail(path + "/" + name, "a string");
  }
  void operator()(const char* name, const std::vector<bool>&) const {
    const Json* v = Member(name);
    if (!v) return;
    if (!v->is_array()) return Fail(path + "/" + name, "an array of true or false");
    for (size_t i = 0; i < v->size(); ++i)
      if (!(*v)[i].is_boolean()) return Fail(fmt::format("{}/{}/{}", path, name, i), "true or false");
  }
  void operator()(const char* name, const std::vector<CarData>&) const {
    const Json* v = Member(name);
    if (!v) return;
    if (!v->is_array()) return Fail(path + "/" + name, "an array of car entries");
    // Only the types of its members matter, as they select the overloads; its values are never
    // read.
    static const CarData shape;
    for (size_t i = 0; i < v->size() && error.empty(); ++i) {
      std::string where = fmt::format("{}/{}/{}", path, name, i);
      if (!(*v)[i].is_object()) return Fail(where, "an object");
      VisitCarMembers(shape, Checker{(*v)[i], where, error});
    }
  }
};

// Reading (after a successful check) ---------------------------------------------------------

struct Reader {
  const Json& in;
  template <class T>
  void operator()(const char* name, T& field) const {
    // An absent member leaves the field as it was, so what the caller's record held beforehand
    // shows through.
    auto it = in.find(name);
    if (it != in.end()) Assign(*it, field);
  }
  // The narrowing loses nothing because Checker has already held the value to 32 bits.
  static void Assign(const Json& v, int32_t& f) { f = static_cast<int32_t>(v.get<int64_t>()); }
  static void Assign(const Json& v, bool& f) { f = v.get<bool>(); }
  static void Assign(const Json& v, std::optional<std::string>& f) { f = v.get<std::string>(); }
  static void Assign(const Json& v, std::vector<bool>& f) {
    f.clear();
    for (const Json& b : v) f.push_back(b.get<bool>());
  }
  static void Assign(const Json& v, std::vector<CarData>& f) {
    // The file's list replaces the current one, so references into the old entries do not survive
    // a read.
    f.clear();
    for (const Json& entry : v) {
      CarData car;  // a fresh entry: members the file lacks take the empty entry's values
      VisitCarMembers(car, Reader{entry});
      f.push_back(std::move(car));
    }
  }
};

}  // namespace

std::string WriteSaveText(const SaveData& record) {
  Json out = Json::object();
  VisitMembers(record, Writer{out});
  // The indent of 4 is part of the hashed bytes as well as of the file's look.
  return engine::DumpJson(out, 4);
}

engine::Status ReadSaveText(std::string_view text, SaveData& record) {
  engine::Result<Json> doc = engine::ParseJson(text, "", engine::JsonLimits{kMaxSaveFileBytes, kMaxDepth});
  // The caller names the file; the reader says what is wrong with the text.
  if (!doc) return engine::Fail(doc.error());
  if (!doc->is_object()) return engine::Fail("expected one JSON object");
  std::string error;
  // The const view lets this walk look at the field types without being able to change the record.
  VisitMembers(std::as_const(record), Checker{*doc, "", error});
  if (!error.empty()) return engine::Fail(error);
  VisitMembers(record, Reader{*doc});
  return {};
}

// Hashes the text with the key's bytes directly after it, then writes the digest in upper-case hex
// without padding. Bytes 0x0A and 0xF0 become "AF0", so the result can be shorter than 64
// characters, and anything compared with it must be formatted the same way.
std::string DigestText(std::string_view text, std::string_view key) {
  std::string bytes;
  bytes.reserve(text.size() + key.size());
  bytes.append(text).append(key);
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA2_CTX context;
  SHA256Init(&context);
  SHA256Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  SHA256Final(digest, &context);
  std::string out;
  for (uint8_t byte : digest) out += fmt::format("{:X}", byte);
  return out;
}

// ClassObject carries over six members and leaves the others at a new record's values, yet all of
// them appear in the hashed text. Coins therefore change the digest and the sound setting does
// not, but a different default for sound would.
std::string ProjectionDigest(const SaveData& record, std::string_view key) {
  return DigestText(WriteSaveText(record.ClassObject()), key);
}

std::string ConfiguredHashKey() {
  // There may be no world yet, as when the static record is constructed; the key is then empty.
  engine::World* world = engine::World::TryCurrent();
  return world ? world->settings().GetString("saveHashKey") : std::string();
}

}  // namespace state
