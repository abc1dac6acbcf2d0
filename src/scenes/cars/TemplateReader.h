#pragma once
// The checked JSON reader that the template loaders (cars, levels) share: every member is
// checked against what it may hold, and the first problem throws a Bad naming the file, the JSON
// path and what was expected. Internal to the scenes' template code.
#include <fmt/format.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/core/Math.h"

namespace scenes::cars::detail {

using Json = nlohmann::ordered_json;

struct Bad {
  std::string message;
};

class Reader {
 public:
  Reader(const Json& j, std::string path, std::string_view file) : j_(j), path_(std::move(path)), file_(file) {}

  [[noreturn]] void Fail(std::string_view expected) const {
    throw Bad{fmt::format("{}: {}: expected {}, found {}", file_, path_, expected, Shown())};
  }
  std::string Shown() const {
    std::string s = j_.dump();
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
  }

  /// The object's members must all be among `known` (catches typos that would silently
  /// leave a default in place).
  void Object(std::initializer_list<std::string_view> known) const {
    if (!j_.is_object()) Fail("an object");
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      bool ok = false;
      for (std::string_view k : known) ok = ok || k == it.key();
      if (!ok) throw Bad{fmt::format("{}: {}.{}: unknown member", file_, path_, it.key())};
    }
  }
  bool Has(std::string_view key) const { return j_.is_object() && j_.contains(key); }
  Reader At(std::string_view key) const {
    if (!Has(key)) throw Bad{fmt::format("{}: {}.{}: missing", file_, path_, key)};
    return Reader(j_.at(std::string(key)), path_ + "." + std::string(key), file_);
  }
  Reader At(size_t i) const { return Reader(j_.at(i), fmt::format("{}[{}]", path_, i), file_); }
  size_t Array(size_t min, size_t max) const {
    if (!j_.is_array() || j_.size() < min || j_.size() > max)
      Fail(max == min ? fmt::format("an array of {}", min) : fmt::format("an array of {} to {} entries", min, max));
    return j_.size();
  }

  float Number(float lo, float hi) const {
    if (!j_.is_number()) Fail(fmt::format("a number from {} to {}", lo, hi));
    float v = j_.get<float>();
    if (!std::isfinite(v) || v < lo || v > hi) Fail(fmt::format("a number from {} to {}", lo, hi));
    return v;
  }
  int Integer(int lo, int hi) const {
    if (!j_.is_number_integer()) Fail(fmt::format("a whole number from {} to {}", lo, hi));
    auto v = j_.get<int64_t>();
    if (v < lo || v > hi) Fail(fmt::format("a whole number from {} to {}", lo, hi));
    return static_cast<int>(v);
  }
  bool Bool() const {
    if (!j_.is_boolean()) Fail("true or false");
    return j_.get<bool>();
  }
  std::string String() const {
    if (!j_.is_string() || j_.get<std::string>().empty()) Fail("a non-empty string");
    return j_.get<std::string>();
  }
  engine::Vector3 Vec3(float lo, float hi) const {
    Array(3, 3);
    return {At(size_t{0}).Number(lo, hi), At(1).Number(lo, hi), At(2).Number(lo, hi)};
  }
  /// [r, g, b] or [r, g, b, a], each 0..1.
  engine::Vector4 Colour() const {
    if (!j_.is_array() || j_.size() < 3 || j_.size() > 4) Fail("a colour [r, g, b] or [r, g, b, a] of 0..1");
    engine::Vector4 c{At(size_t{0}).Number(0, 1), At(1).Number(0, 1), At(2).Number(0, 1), 1.0f};
    if (j_.size() == 4) c.w = At(3).Number(0, 1);
    return c;
  }
  float Optional(std::string_view key, float lo, float hi, float fallback) const {
    return Has(key) ? At(key).Number(lo, hi) : fallback;
  }

 private:
  const Json& j_;
  std::string path_;
  std::string_view file_;
};

}  // namespace scenes::cars::detail
