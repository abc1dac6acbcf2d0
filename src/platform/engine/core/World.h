#pragma once
/// World: owns the scenes, objects, time, routines, delayed calls, backends and systems, and
/// runs one frame per Tick() in this order:
///   1 input poll and app focus changes   2 fixed steps (FixedUpdate, systems' physics step)
///   3 Update   4 routines and delayed calls that are due   5 LateUpdate
///   6 render   7 end-of-frame routines   8 deferred destroys, then a requested scene switch.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/engine/core/Audio.h"
#include "platform/engine/core/Backends.h"
#include "platform/engine/core/Component.h"
#include "platform/engine/core/GameObject.h"
#include "platform/engine/core/Input.h"
#include "platform/engine/core/Prefs.h"
#include "platform/engine/core/Resources.h"
#include "platform/engine/core/Routine.h"
#include "platform/engine/core/Settings.h"
#include "platform/engine/core/Time.h"

namespace engine {

/// A loaded scene: its name, build index and root objects.
class Scene {
 public:
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

 private:
  friend class World;
  friend class GameObject;
  friend class Transform;
  std::string name_;
  int buildIndex_ = -1;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

/// A scene the game can load: its builder makes its objects in the fresh active scene.
struct SceneDef {
  std::string name;
  int buildIndex = -1;
  std::function<void(World&)> build;
  std::vector<std::string> preload;  // resource paths an async load reads ahead
};

/// Progress of an asynchronous scene load: 0 to 0.9 while preparing, then 1 and done.
struct AsyncOperation {
  float progress = 0.0f;
  bool isDone = false;
};

/// Engine-side services that join the frame at fixed points (physics, UI events, audio).
class System {
 public:
  virtual ~System() = default;
  /// After input is polled, before fixed steps.
  virtual void OnFrameBegin(World&) {}
  /// After every component's FixedUpdate of one fixed step.
  virtual void OnFixedStep(World&, float /*dt*/) {}
  /// After LateUpdate, before render.
  virtual void OnLateUpdate(World&) {}
  /// After end-of-frame routines, before deferred destroys.
  virtual void OnFrameEnd(World&) {}
  /// Before the objects of the active scene are destroyed for a scene switch.
  virtual void OnSceneUnload(World&) {}
};

struct UiDrawList;

class World {
 public:
  struct Config {
    std::filesystem::path dataDir;    // required; created when missing
    std::filesystem::path assetsDir;  // defaults to the source tree's assets/
    std::optional<uint64_t> seed;     // random when absent
    bool createDataDir = true;        // false: a tool that only looks leaves a missing dir missing
    Backends backends;
  };

  explicit World(Config config);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world the facades (Time, Input, SceneManager, ...) talk to: the latest one created.
  static World& Current();
  static World* TryCurrent();

  /// One frame.
  void Tick();
  bool quitRequested() const { return quitRequested_; }
  /// Reports an asset the game cannot run without (the shipped settings, a car template that does
  /// not build): logs the one line, keeps the first, and asks the frame loop to stop. The game
  /// then exits with code 2.
  void FailAsset(std::string message);
  /// The first asset failure of this world; empty when every asset was usable.
  const std::string& assetFailure() const { return assetFailure_; }
  void RequestQuit() { quitRequested_ = true; }

  // Objects ---------------------------------------------------------------------------------
  /// A new active object in the active scene, or under `parent`.
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  /// Destroys a GameObject (with its children) or a Component at the end of the frame, or
  /// after `delay` seconds of scaled time.
  void Destroy(Object* object, float delay = 0.0f);
  void DestroyImmediate(Object* object);
  /// Keeps a root object (and its children) across scene loads.
  void DontDestroyOnLoad(GameObject* object);
  bool IsKeptAcrossLoads(const GameObject* object) const;

  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Component* c : components_)
      if (c && (includeInactive || c->isActiveAndEnabled()))
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (c && (includeInactive || c->isActiveAndEnabled()))
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  /// Live components in creation order (entries may be null until compacted).
  const std::vector<Component*>& components() const { return components_; }
  size_t objectCount() const;

  /// While a build scope is open, Awake and OnEnable of new components wait until it closes,
  /// so scene data can set their fields first. Scene builders and Instantiate open one.
  class BuildScope {
   public:
    explicit BuildScope(World& world);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    World& world_;
  };

  // Scenes ----------------------------------------------------------------------------------
  void RegisterScene(SceneDef def);
  const SceneDef* FindScene(std::string_view name) const;
  const SceneDef* FindScene(int buildIndex) const;
  /// Switches at the end of this frame; false (with a warning) when the scene is unknown.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  /// Prepares over several frames, then switches; nullptr when the scene is unknown.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  /// Builds a scene now (start-up and tests); objects kept across loads stay.
  bool LoadSceneNow(std::string_view name);
  const Scene& activeScene() const { return *active_; }
  const Scene& keptScene() const { return *kept_; }

  // Routines and delayed calls ----------------------------------------------------------------
  RoutineId StartRoutine(Component& owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutines(const Component& owner);
  bool IsRoutineRunning(RoutineId id) const;
  size_t routineCount() const;
  void ScheduleInvoke(Component& owner, std::string_view name, float delay, float repeatRate);
  bool IsInvoking(const Component& owner, std::optional<std::string_view> name) const;
  void CancelInvoke(const Component& owner, std::optional<std::string_view> name);

  // Services ----------------------------------------------------------------------------------
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  InputState& input() { return input_; }
  ScreenState& screen() { return screen_; }
  PrefStore& prefs() { return prefs_; }
  Settings& settings() { return settings_; }
  ResourceCache& resources() { return resources_; }
  std::mt19937_64& rng() { return rng_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  const std::filesystem::path& assetsDir() const { return assetsDir_; }
  bool focused() const { return focused_; }
  /// A number no other world of this process has (tells a new world from an old one).
  uint64_t serial() const { return serial_; }

  /// Full-screen overlays (a screen fade, an ad) block pointer input to the UI while they
  /// cover the screen; each blocker is identified by its own key.
  void SetInputBlocker(const void* key, bool blocking);
  bool inputBlocked() const { return !inputBlockers_.empty(); }

  Clock& clock() { return *backends_.clock; }
  InputBackend& inputBackend() { return *backends_.input; }
  Renderer& renderer() { return *backends_.renderer; }
  AudioDevice& audio() { return *backends_.audio; }
  PlatformServices& services() { return *backends_.services; }
  /// Swaps one backend while running (input recording wraps the input backend this way).
  void SetInputBackend(std::unique_ptr<InputBackend> input) { backends_.input = std::move(input); }
  std::unique_ptr<InputBackend> TakeInputBackend() { return std::move(backends_.input); }

  /// The UI's triangles for this frame, published by the UI system for the renderer.
  void SetUiDrawList(const UiDrawList* list) { uiDrawList_ = list; }
  const UiDrawList* uiDrawList() const { return uiDrawList_; }

  /// Systems run in the order they were added. One added during a frame (a canvas created by a
  /// button's listener) joins at the next hook; the frame's loops index, so adding is safe.
  template <class T>
  T* AddSystem(std::unique_ptr<T> system) {
    T* raw = system.get();
    systems_.push_back(std::move(system));
    return raw;
  }
  template <class T>
  T* GetSystem() const {
    for (const auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  /// Per-run state of a subsystem above the core (the ad and analytics SDKs, the renderer's
  /// lists): one T per world, default-made on first use, destroyed with the world after every
  /// object and system, newest first. Keeping such state here rather than in a static means a
  /// new world (the next test, a restart) never sees the last one's.
  template <class T>
  T& Holder() {
    if (T* t = FindHolder<T>()) return *t;
    holders_.emplace_back(std::type_index(typeid(T)), std::make_shared<T>());
    return *static_cast<T*>(holders_.back().second.get());
  }
  /// The world's T, or nullptr when none has been made (or the world is being torn down).
  template <class T>
  T* FindHolder() const {
    for (const auto& [type, holder] : holders_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(holder.get());
    return nullptr;
  }

  /// Runs `hook` at the end of every world's construction (the new world is current) and after
  /// every world's teardown. For process-wide records that must start afresh with each run (the
  /// save record); hooks are registered by static initialisers and hold no state. Returns true
  /// so that a registration can initialise a namespace-scope constant.
  using LifetimeHook = void (*)();
  static bool AddLifetimeHook(LifetimeHook hook);

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  struct RoutineState;
  struct Invocation;
  struct PendingLoad;

  void RegisterObject(GameObject* object);
  void RegisterComponent(Component* component);
  void Awaken(Component* c);
  void EnableHierarchy(GameObject* object);
  void DisableHierarchy(GameObject* object);
  void ComponentEnabledChanged(Component* c);
  void DestroyObjectNow(GameObject* object);
  /// Every root of `scene`, in creation order or from the last one.
  void DestroyRoots(Scene& scene, bool creationOrder);
  void DestroyComponentNow(Component* component);
  void NotifyDestroy(GameObject* object);
  void Unregister(GameObject* object);
  void RunPendingStarts();
  void RunRoutines(bool endOfFrame);
  void ResumeRoutine(RoutineState& r);
  void RunInvokes();
  void RunDeferredDestroys();
  void SwitchScene(const SceneDef& def);
  void AdvanceAsyncLoad();
  void Compact();
  std::vector<std::unique_ptr<GameObject>>& SiblingsOf(GameObject* object);

  std::filesystem::path dataDir_;
  std::filesystem::path assetsDir_;
  Backends backends_;
  TimeState time_;
  InputState input_;
  ScreenState screen_;
  PrefStore prefs_;
  Settings settings_;
  ResourceCache resources_;
  std::mt19937_64 rng_;
  std::vector<std::unique_ptr<System>> systems_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> holders_;
  const UiDrawList* uiDrawList_ = nullptr;
  uint64_t serial_ = 0;
  std::vector<const void*> inputBlockers_;

  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> kept_;
  std::vector<SceneDef> sceneDefs_;
  std::optional<SceneDef> requestedScene_;
  std::unique_ptr<PendingLoad> pendingLoad_;

  std::vector<GameObject*> objects_;
  std::vector<Component*> components_;
  size_t nullObjects_ = 0;
  size_t nullComponents_ = 0;
  std::vector<Ref<Component>> startQueue_;
  int buildDepth_ = 0;
  std::vector<Ref<Component>> awakeQueue_;

  std::vector<std::unique_ptr<RoutineState>> routines_;
  RoutineId nextRoutine_ = 1;
  RoutineId runningRoutine_ = 0;
  std::vector<Invocation> invocations_;
  uint64_t invokeSequence_ = 0;
  struct DelayedDestroy {
    handles::Handle target;
    double due;
  };
  std::vector<DelayedDestroy> destroyQueue_;

  double lastFrameTime_ = 0.0;
  bool firstFrame_ = true;
  bool focused_ = true;
  bool quitRequested_ = false;
  std::string assetFailure_;
  bool ticking_ = false;
  std::vector<InputEvent> events_;
};

/// Facade over the current world's scenes.
class SceneManager {
 public:
  static bool LoadScene(std::string_view name);
  static bool LoadScene(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  static std::string GetActiveSceneName();
  static int GetActiveSceneBuildIndex();
};

// Object-level helpers, as components call them.
void Destroy(Object* object, float delay = 0.0f);
void DestroyImmediate(Object* object);
void DontDestroyOnLoad(GameObject* object);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return World::Current().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return World::Current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace engine
