#pragma once
/// The one shape of a runtime failure: a value or a message a person can act on (the file, the
/// JSON path, what was expected). Programming errors are asserts, never a Result.
///
///   Result<Config> LoadConfig(path);       // value or error
///   Status Save(path);                     // nothing or error
///   if (!r) Log::Warning(r.error());
#include <string>
#include <utility>
#include <variant>

#include "platform/engine/core/Log.h"

namespace engine {

/// The failure half of a Result; made with Fail("...").
struct Error {
  std::string message;
};

/// An Error carrying `message`; converts to any Result.
inline Error Fail(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  /// The value; asserts that there is one.
  T& value() & {
    ENGINE_ASSERT(ok());
    return std::get<0>(state_);
  }
  const T& value() const& {
    ENGINE_ASSERT(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    ENGINE_ASSERT(ok());
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  /// The value, or `fallback` when this is an error.
  T value_or(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }

  /// The message; empty when this holds a value.
  const std::string& error() const {
    static const std::string kNone;
    return ok() ? kNone : std::get<1>(state_).message;
  }

 private:
  std::variant<T, Error> state_;
};

/// Success or a message: Result without a value.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.message)), ok_(false) {}  // NOLINT: implicit on purpose

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  /// The message; empty on success.
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool ok_ = true;
};

using Status = Result<void>;

}  // namespace engine
