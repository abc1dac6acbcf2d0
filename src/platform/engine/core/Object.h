#pragma once
/// Object: the base of everything a scene holds, with a generational handle.
/// Ref<T>: a non-owning handle that reads as empty once its target is destroyed.
#include <cstdint>
#include <type_traits>

namespace engine {

class Object;

/// Slot table behind every Ref. A slot's generation grows when its object dies, so an old
/// handle never lands on a newer object that reuses the slot.
namespace handles {
struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 means empty
};
Handle Allocate(Object* object);
void Release(Handle handle);
Object* Resolve(Handle handle);
}  // namespace handles

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  handles::Handle handle() const { return handle_; }

 protected:
  Object();

 private:
  handles::Handle handle_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {
    if (target) handle_ = static_cast<const Object*>(target)->handle();
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  /// The target, or nullptr once it is destroyed.
  T* get() const {
    if (handle_.generation == 0) return nullptr;
    return static_cast<T*>(handles::Resolve(handle_));
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { handle_ = {}; }

  /// The target as U when it is one, else empty.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  handles::Handle handle_;
};

}  // namespace engine
