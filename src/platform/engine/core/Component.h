#pragma once
/// Component: the base of every behaviour. Hooks are called by the world in the order of
/// docs/architecture.md ("The frame"); fields that scene data sets are public, references to scene objects are Refs.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/core/Object.h"
#include "platform/engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;
class World;

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  /// Enabling or disabling calls OnEnable / OnDisable when the object is active.
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Lifecycle hooks, all optional.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
  /// The app went to the background (true) or came back (false).
  virtual void OnApplicationPause(bool /*paused*/) {}

  /// Starts a timed routine owned by this component; it runs at once up to its first wait.
  /// Refused (0) when the object is inactive.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

  /// Calls the named operation after `delay` seconds of scaled time (and then every `repeatRate`
  /// seconds when it is above 0). The name must be in this component's operation table.
  void Invoke(std::string_view name, float delay);
  void InvokeRepeating(std::string_view name, float delay, float repeatRate);
  bool IsInvoking() const;
  bool IsInvoking(std::string_view name) const;
  void CancelInvoke();
  void CancelInvoke(std::string_view name);

  /// Runs a named operation now (delayed calls and UI bindings use this). False if unknown.
  bool CallOperation(std::string_view name);
  bool HasOperation(std::string_view name) const;

 protected:
  Component() = default;
  /// Adds an operation that may be called by name.
  void DefineOperation(std::string name, std::function<void()> operation);

 private:
  friend class World;
  friend class GameObject;

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool onEnabled_ = false;  // OnEnable ran without a matching OnDisable yet
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyQueued_ = false;
  size_t worldIndex_ = 0;
  std::map<std::string, std::function<void()>, std::less<>> operations_;
};

}  // namespace engine
