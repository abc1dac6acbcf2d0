/*
 * Keeps one process-wide table that maps handles to live objects. The Object constructor takes a
 * slot and the destructor gives it back, raising the slot's generation so that older handles stop
 * resolving.
 */
#include "platform/engine/core/Object.h"

#include <vector>

namespace engine {
namespace handles {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never handed out
  std::vector<uint32_t> free;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

Handle Allocate(Object* object) {
  Table& t = table();
  uint32_t index;
  // Reuses the slot freed last before growing the table.
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(Slot{});
  }
  t.slots[index].object = object;
  return Handle{index, t.slots[index].generation};
}

void Release(Handle handle) {
  Table& t = table();
  if (handle.index == 0 || handle.index >= t.slots.size()) return;
  Slot& slot = t.slots[handle.index];
  if (slot.generation != handle.generation) return;
  slot.object = nullptr;
  // Generation 0 marks an empty handle, so a counter that wraps skips to 1.
  if (++slot.generation == 0) slot.generation = 1;
  t.free.push_back(handle.index);
}

Object* Resolve(Handle handle) {
  const Table& t = table();
  if (handle.index >= t.slots.size()) return nullptr;
  const Slot& slot = t.slots[handle.index];
  // After slot 5 is released at generation 1, handle {5, 1} meets generation 2 and gives nullptr.
  return slot.generation == handle.generation ? slot.object : nullptr;
}

}  // namespace handles

Object::Object() : handle_(handles::Allocate(this)) {}
Object::~Object() { handles::Release(handle_); }

}  // namespace engine
