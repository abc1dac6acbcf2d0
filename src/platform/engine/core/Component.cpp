/*
 * Ties a component to its game object and world. Timed routines and delayed calls are forwarded to
 * the world with the component as their owner, while named operations live in a table here that
 * maps a name to a callable. The forwarding calls go through gameObject_ unchecked, so they need
 * an attached component; SetEnabled, isActiveAndEnabled and CallOperation also work before that.
 */
#include "platform/engine/core/Component.h"

#include "platform/engine/core/Log.h"
#include "platform/engine/core/World.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }

// Setting the current value again does nothing, so the world hears of real changes only. Before
// attachment just the flag is stored.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (gameObject_) gameObject_->world().ComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

RoutineId Component::StartCoroutine(Routine routine) { return world().StartRoutine(*this, std::move(routine)); }
void Component::StopCoroutine(RoutineId id) { world().StopRoutine(id); }
void Component::StopAllCoroutines() { world().StopRoutines(*this); }

void Component::Invoke(std::string_view name, float delay) { world().ScheduleInvoke(*this, name, delay, 0.0f); }
void Component::InvokeRepeating(std::string_view name, float delay, float repeatRate) {
  world().ScheduleInvoke(*this, name, delay, repeatRate);
}
bool Component::IsInvoking() const { return world().IsInvoking(*this, std::nullopt); }
bool Component::IsInvoking(std::string_view name) const { return world().IsInvoking(*this, name); }
void Component::CancelInvoke() { world().CancelInvoke(*this, std::nullopt); }
void Component::CancelInvoke(std::string_view name) { world().CancelInvoke(*this, name); }

// Defining a name a second time replaces the earlier operation.
void Component::DefineOperation(std::string name, std::function<void()> operation) {
  operations_[std::move(name)] = std::move(operation);
}

// The map's transparent comparator lets a string_view be looked up without building a std::string.
bool Component::HasOperation(std::string_view name) const { return operations_.find(name) != operations_.end(); }

bool Component::CallOperation(std::string_view name) {
  auto it = operations_.find(name);
  if (it == operations_.end()) {
    Log::Errorf("No operation '{}' on '{}'", name, gameObject_ ? gameObject_->name() : std::string("?"));
    return false;
  }
  auto operation = it->second;  // the call may redefine the table
  operation();
  return true;
}

}  // namespace engine
