/*
 * Runs one game world: it owns scenes, components, routines and delayed calls and drives them
 * frame by frame in Tick. Objects are owned by their scene or parent and are also listed in flat
 * arrays that Tick walks by index; destroying one nulls its slot, and Compact closes the gaps only
 * at the end of a frame. Callbacks may create or destroy things, so the code works on snapshots of
 * Refs or handles and checks them again. Queued destroys and requested scene switches wait until
 * the frame's callbacks have run. The facades at the end forward to g_current.
 */
#include "platform/engine/core/World.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iterator>

#include "platform/engine/core/Files.h"
#include "platform/engine/core/Log.h"

#ifndef PARKING_ASSETS_DIR
#define PARKING_ASSETS_DIR "assets"
#endif

namespace engine {
namespace {
World* g_current = nullptr;
uint64_t g_nextSerial = 1;

// Built on first use, so a hook registered during static initialisation of another source file
// finds the list ready, whatever the order of initialisation.
std::vector<World::LifetimeHook>& LifetimeHooks() {
  static std::vector<World::LifetimeHook> hooks;
  return hooks;
}

void RunLifetimeHooks() {
  for (World::LifetimeHook hook : LifetimeHooks()) hook();
}
}  // namespace

// Nothing filters duplicates: a hook added twice runs twice. The constant result allows a
// registration to be written as the initialiser of a variable.
bool World::AddLifetimeHook(LifetimeHook hook) {
  LifetimeHooks().push_back(hook);
  return true;
}

// One started coroutine. The entry is held by pointer and stays in routines_ after it finishes,
// until RunRoutines erases it, so references to it survive growth of the list.
struct World::RoutineState {
  RoutineId id = 0;
  // Tells whether the component still exists; ownerHandle is what StopRoutines compares.
  Ref<Component> owner;
  handles::Handle ownerHandle;
  Routine::Handle handle;
  // Once set, the coroutine frame has been destroyed and `handle` is empty.
  bool finished = false;
  // Set when a routine must stop but cannot be destroyed yet because it is running; ResumeRoutine
  // finishes the job.
  bool stopRequested = false;
};

// One delayed or repeating call. Cancelling only sets a flag, since the cancel may come from a
// callback while RunInvokes is working through the list.
struct World::Invocation {
  Ref<Component> owner;
  handles::Handle ownerHandle;
  std::string name;
  // Scaled seconds on the time_.time scale, so delayed calls hold while the time scale is 0.
  double due = 0.0;
  // Seconds between calls; 0 or less means the call is made once.
  float repeat = 0.0f;
  // Identifies the entry while the vector moves, and breaks ties between equal due times.
  uint64_t sequence = 0;
  bool cancelled = false;
};

// An asynchronous load in progress. The definition is a copy, so registering scenes meanwhile does
// not affect it.
struct World::PendingLoad {
  SceneDef def;
  std::shared_ptr<AsyncOperation> op;
  size_t step = 0;
  size_t steps = 3;
};

// ---------------------------------------------------------------------------------------------
// Construction

World::World(Config config)
    : dataDir_(std::move(config.dataDir)),
      assetsDir_(config.assetsDir.empty() ? std::filesystem::path(PARKING_ASSETS_DIR) : config.assetsDir),
      backends_(std::move(config.backends)),
      resources_(assetsDir_),
      active_(std::make_unique<Scene>()),
      kept_(std::make_unique<Scene>()) {
  ENGINE_ASSERT(!dataDir_.empty());
  if (config.createDataDir) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    if (ec) Log::Warningf("Cannot create the data directory {}: {}", dataDir_.string(), ec.message());
    // Writes killed before their rename leave temporary files; a later run clears them away.
    Files::RemoveStaleTemporaries(dataDir_);
  }

  // Every backend left empty gets a stand-alone default, so Tick can call them without null
  // checks.
  if (!backends_.clock) backends_.clock = std::make_unique<FixedStepClock>();
  if (!backends_.input) backends_.input = std::make_unique<NullInput>();
  if (!backends_.renderer) backends_.renderer = std::make_unique<NullRenderer>();
  if (!backends_.audio) backends_.audio = std::make_unique<NullAudioDevice>();
  if (!backends_.services) backends_.services = std::make_unique<StubServices>();

  // A given seed makes the generator start the same way each run; otherwise each world draws a new
  // one.
  rng_.seed(config.seed ? *config.seed : std::random_device{}());
  serial_ = g_nextSerial++;
  active_->name_ = "Untitled";
  kept_->name_ = "DontDestroyOnLoad";
  // Set before the lifetime hooks run below, so a hook can already reach this world through
  // Current().
  g_current = this;

  // Nothing may read or write a save file with a key from unusable settings: the owner of the
  // frame loop checks assetFailure() and stops.
  if (Status shipped = settings_.LoadShipped(assetsDir_ / "settings.json"); !shipped) FailAsset(shipped.error());
  // Must follow LoadShipped: the override's kinds are checked against the values already loaded.
  settings_.LoadOverride(dataDir_ / "settings.json");
  prefs_.Open(dataDir_ / "prefs.json");
  RunLifetimeHooks();
}

// Objects go first, while systems, holders and prefs still exist for their OnDisable and OnDestroy
// callbacks. Prefs are flushed after all of these are gone, so changes made during teardown are
// included.
World::~World() {
  ticking_ = true;  // nothing may schedule a scene switch now
  for (Scene* scene : {active_.get(), kept_.get()}) DestroyRoots(*scene, false);
  // A coroutine handle does not own its frame, so each frame still left must be destroyed by hand.
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
  routines_.clear();
  systems_.clear();
  // Newest first: a holder made later may lean on an earlier one.
  while (!holders_.empty()) holders_.pop_back();
  prefs_.Flush();
  // An older world ending while a newer one runs leaves the newer one's state alone.
  if (g_current == this) {
    g_current = nullptr;
    // A write fault a test injected ends with its world, even when the test stopped early.
    Files::SetFaultInjector({});
    // g_current is already null here, so a hook that also runs at this end has to use
    // TryCurrent(); Current() would assert.
    RunLifetimeHooks();
  }
}

void World::FailAsset(std::string message) {
  Log::Error(message);
  if (assetFailure_.empty()) assetFailure_ = std::move(message);  // the first is what the run ends on
  quitRequested_ = true;
}

World& World::Current() {
  ENGINE_ASSERT(g_current != nullptr);
  return *g_current;
}

// Null before the first world is made and after the current one has ended.
World* World::TryCurrent() { return g_current; }

// The keys act as a set, not a counter: blocking twice with one key is undone by a single release.
// The pointer is only compared, never dereferenced.
void World::SetInputBlocker(const void* key, bool blocking) {
  auto it = std::find(inputBlockers_.begin(), inputBlockers_.end(), key);
  if (blocking && it == inputBlockers_.end()) inputBlockers_.push_back(key);
  if (!blocking && it != inputBlockers_.end()) inputBlockers_.erase(it);
}

// Destroyed objects leave null slots until Compact runs: 10 slots with 3 nulls count as 7.
size_t World::objectCount() const { return objects_.size() - nullObjects_; }

// ---------------------------------------------------------------------------------------------
// The frame

void World::Tick() {
  ticking_ = true;
  // With more than one world alive, the one that ticks becomes current, so the facades used by its
  // callbacks reach it.
  g_current = this;

  // Time.
  double now = backends_.clock->FrameTime();
  // The first frame has no predecessor, so its delta is the clock's whole reading. A clock that
  // steps back gives 0 instead of a negative delta.
  double unscaled = firstFrame_ ? now : now - lastFrameTime_;
  if (unscaled < 0) unscaled = 0;
  firstFrame_ = false;
  lastFrameTime_ = now;
  time_.unscaledDeltaTime = static_cast<float>(unscaled);
  time_.realtimeSinceStartup = now;
  time_.unscaledTime += unscaled;
  // The clamp comes before the scale: a 0.5 s hitch at time scale 0.5 gives min(0.5, 0.333) * 0.5,
  // about 0.167. The unscaled values above keep the full 0.5.
  time_.deltaTime = std::min(time_.unscaledDeltaTime, time_.maximumDeltaTime) * time_.timeScale;
  time_.time += time_.deltaTime;
  ++time_.frameCount;

  // 1. Input and focus.
  events_.clear();
  backends_.input->Poll(events_);
  input_.BeginFrame(events_, time_.unscaledDeltaTime, screen_);
  // Sampled once, so a blocker set or released by a later callback does not change this frame's
  // answer.
  inputBlockedAtPoll_ = !inputBlockers_.empty();
  if (input_.quitRequested()) quitRequested_ = true;
  // Each change is delivered separately, so leaving and returning within one frame still produces
  // both calls.
  for (bool background : input_.focusChanges()) {
    focused_ = !background;
    // The count is taken before the loop, so components made by a callback are not visited in this
    // pass. Indexes stay valid because destroying only nulls a slot. Disabled components are told
    // too, as long as they have had Awake.
    for (size_t i = 0, n = components_.size(); i < n; ++i)
      if (Component* c = components_[i]; c && c->awoken_) c->OnApplicationPause(background);
    // A phone may end an app in the background without another frame: write what changed now.
    if (background) prefs_.Flush();
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFrameBegin(*this);

  // 2. Fixed steps.
  RunPendingStarts();
  // fixedTime trails time; the gap is the fixed-step accumulator.
  double& acc = time_.fixedTime;
  // With time 0.05, fixedTime 0 and a step of 0.02, this runs two steps and leaves 0.01 for later
  // frames. The small tolerance lets a gap that rounding left just short of a step count as a
  // whole one.
  while (time_.time - acc >= time_.fixedDeltaTime - 1e-7) {
    acc += time_.fixedDeltaTime;
    // Makes Time::deltaTime() and Time::time() report fixed-step values to the callbacks below.
    time_.inFixedStep = true;
    for (size_t i = 0, n = components_.size(); i < n; ++i)
      if (Component* c = components_[i]; c && c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFixedStep(*this, time_.fixedDeltaTime);
    time_.inFixedStep = false;
  }

  // 3. Update.
  RunPendingStarts();
  // A component created or first enabled during this loop is not updated now; it gets Start in the
  // next frame's first start pass.
  for (size_t i = 0, n = components_.size(); i < n; ++i)
    if (Component* c = components_[i]; c && c->started_ && c->isActiveAndEnabled()) c->Update();

  // 4. Routines and delayed calls.
  RunRoutines(false);
  // Runs after the routines, so a call that a routine has just scheduled with no delay is made in
  // this same frame.
  RunInvokes();

  // 5. LateUpdate.
  for (size_t i = 0, n = components_.size(); i < n; ++i)
    if (Component* c = components_[i]; c && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnLateUpdate(*this);
  backends_.audio->Update(time_.unscaledDeltaTime);

  // 6. Render.
  backends_.renderer->Render(*this);

  // 7. End of frame.
  RunRoutines(true);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFrameEnd(*this);

  // 8. Destroys, then a scene switch.
  RunDeferredDestroys();
  ticking_ = false;
  // A direct request wins over an asynchronous load and drops it. Both members are cleared before
  // the switch, so a load requested while the new scene is being built is kept for the next frame.
  if (requestedScene_) {
    SceneDef def = std::move(*requestedScene_);
    requestedScene_.reset();
    pendingLoad_.reset();
    SwitchScene(def);
  } else {
    AdvanceAsyncLoad();
  }
  Compact();
  prefs_.MaybeFlush(time_.realtimeSinceStartup);
}

void World::RunPendingStarts() {
  // Components made during Start also start in this pass.
  for (int pass = 0; pass < 16 && !startQueue_.empty(); ++pass) {
    // Swapped out because Start may add to startQueue_, which would invalidate the loop; the
    // additions form the next pass. Whatever remains after 16 passes waits for the next call, so
    // components that keep creating others cannot hang the frame.
    std::vector<Ref<Component>> queue;
    queue.swap(startQueue_);
    for (Ref<Component>& ref : queue) {
      Component* c = ref.get();
      if (!c) continue;
      // Cleared before the test below; otherwise a component skipped here could not be queued by
      // Awaken again.
      c->startQueued_ = false;
      if (c->started_ || !c->isActiveAndEnabled()) continue;  // queued again on its next OnEnable
      // Set before the call, so disabling and enabling itself inside Start does not queue a second
      // Start.
      c->started_ = true;
      c->Start();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Objects and lifecycle

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
  auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject* raw = object.get();
  if (parent) {
    GameObject* p = parent->gameObject();
    // A child is owned by its parent and takes over its active state; only a root is entered in a
    // scene here. SiblingsOf relies on the same split.
    raw->parent_ = p;
    raw->activeInHierarchy_ = p->activeInHierarchy_;
    p->children_.push_back(std::move(object));
  } else {
    raw->scene_ = active_.get();
    active_->roots_.push_back(std::move(object));
  }
  RegisterObject(raw);
  return raw;
}

void World::RegisterObject(GameObject* object) {
  // The stored index lets Unregister clear the slot without a search; Compact must rewrite it
  // whenever it moves entries.
  object->worldIndex_ = objects_.size();
  objects_.push_back(object);
}

void World::RegisterComponent(Component* c) {
  c->worldIndex_ = components_.size();
  components_.push_back(c);
  if (!c->gameObject_->activeInHierarchy_) return;  // Awake waits for the first activation
  // Inside a BuildScope the callbacks wait until the outermost scope ends; elsewhere Awake and
  // OnEnable run before this call returns.
  if (buildDepth_ > 0)
    awakeQueue_.push_back(Ref<Component>(c));
  else
    Awaken(c);
}

// Brings a component as far as its state allows: Awake once, then OnEnable if it is enabled and
// active, then a place in the start queue. Each flag is set before its callback, so a nested call
// does not repeat it, and the Ref is tested afterwards because the callback may have destroyed the
// component. Calling it on a component that is already enabled does nothing.
void World::Awaken(Component* c) {
  Ref<Component> ref(c);
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
    if (!ref) return;
  }
  if (c->enabled_ && !c->onEnabled_ && c->gameObject_->activeInHierarchy_) {
    c->onEnabled_ = true;
    c->OnEnable();
    if (!ref) return;
    if (!c->started_ && !c->startQueued_) {
      c->startQueued_ = true;
      startQueue_.push_back(ref);
    }
  }
}

World::BuildScope::BuildScope(World& world) : world_(world) { ++world_.buildDepth_; }

World::BuildScope::~BuildScope() {
  // Only the outermost scope drains the queue. The depth is 0 by then, so components that an Awake
  // callback adds are awoken at once instead of being queued.
  if (--world_.buildDepth_ > 0) return;
  // Awake and OnEnable in creation order, now that scene data has set the fields.
  for (size_t i = 0; i < world_.awakeQueue_.size(); ++i) {
    // Looked up by index each time, since a callback that opens its own BuildScope can add to this
    // queue and clear it.
    Component* c = world_.awakeQueue_[i].get();
    if (c && c->gameObject_->activeInHierarchy_) world_.Awaken(c);
  }
  world_.awakeQueue_.clear();
}

namespace {
// Lists a parent's components before those of its children. The result is a snapshot of Refs, so
// callbacks may change the hierarchy while a caller walks it. With activeOnly, an inactive object
// cuts off its whole subtree.
void CollectComponents(GameObject* object, std::vector<Ref<Component>>& out, bool activeOnly) {
  if (activeOnly && !object->activeInHierarchy()) return;
  for (const auto& c : object->components()) out.emplace_back(c.get());
  for (const auto& child : object->children()) CollectComponents(child.get(), out, activeOnly);
}
}  // namespace

void World::EnableHierarchy(GameObject* object) {
  std::vector<Ref<Component>> list;
  CollectComponents(object, list, true);
  for (Ref<Component>& ref : list) {
    Component* c = ref.get();
    // Tested again because an earlier callback in this loop may have destroyed the component or
    // switched its object off.
    if (!c || !c->gameObject_->activeInHierarchy_) continue;
    if (buildDepth_ > 0)
      awakeQueue_.push_back(ref);
    else
      Awaken(c);
  }
}

void World::DisableHierarchy(GameObject* object) {
  // The flags are already off: collect every component below, whatever its own state.
  std::vector<Ref<Component>> list;
  CollectComponents(object, list, false);
  for (Ref<Component>& ref : list) {
    Component* c = ref.get();
    if (!c || c->gameObject_->activeInHierarchy_) continue;
    // Deactivating an object stops the routines of all its components, including disabled ones;
    // disabling a single component does not. Delayed calls are left in place in both cases.
    StopRoutines(*c);
    if (c->onEnabled_) {
      c->onEnabled_ = false;
      c->OnDisable();
    }
  }
}

void World::ComponentEnabledChanged(Component* c) {
  // Nothing to do yet for an inactive or unawoken component: Awaken reads enabled_ when its turn
  // comes.
  if (!c->gameObject_->activeInHierarchy_ || !c->awoken_) return;
  if (c->enabled_) {
    Awaken(c);
  } else if (c->onEnabled_) {
    c->onEnabled_ = false;
    c->OnDisable();
  }
}

// The list that owns the object; removing its entry there without moving it out first deletes the
// object.
std::vector<std::unique_ptr<GameObject>>& World::SiblingsOf(GameObject* object) {
  if (object->parent_) return object->parent_->children_;
  return object->scene_->roots_;
}

// Two passes, so every OnDisable in the subtree has run before the first OnDestroy. A component
// that never had Awake gets no OnDestroy, and clearing the flags before the calls prevents a
// second round if a callback destroys the same object.
void World::NotifyDestroy(GameObject* object) {
  std::vector<Ref<Component>> list;
  CollectComponents(object, list, false);
  for (Ref<Component>& ref : list) {
    if (Component* c = ref.get(); c && c->onEnabled_) {
      c->onEnabled_ = false;
      c->OnDisable();
    }
  }
  for (Ref<Component>& ref : list) {
    Component* c = ref.get();
    if (!c) continue;
    // Each of these walks every routine or delayed call: skip them when there are none.
    if (!routines_.empty()) StopRoutines(*c);
    if (!invocations_.empty()) CancelInvoke(*c, std::nullopt);
    if (c->awoken_) {
      c->awoken_ = false;
      c->OnDestroy();
    }
  }
}

// Nulls the slots of the whole subtree instead of erasing them, because this can happen inside one
// of Tick's index loops.
void World::Unregister(GameObject* object) {
  for (const auto& c : object->components_) {
    if (components_[c->worldIndex_] == c.get()) {
      components_[c->worldIndex_] = nullptr;
      ++nullComponents_;
    }
  }
  for (const auto& child : object->children_) Unregister(child.get());
  if (objects_[object->worldIndex_] == object) {
    objects_[object->worldIndex_] = nullptr;
    ++nullObjects_;
  }
}

void World::DestroyObjectNow(GameObject* object) {
  Ref<GameObject> ref(object);
  NotifyDestroy(object);
  if (!ref) return;  // a callback destroyed it already
  // Must come before the object is deleted, or the flat arrays would keep pointers to freed
  // memory.
  Unregister(object);
  // From the back: a scene is torn down from its last root, so each removal is found at once
  // and erases nothing in front of it (searching from the front made unloads quadratic).
  auto& siblings = SiblingsOf(object);
  auto it = std::find_if(siblings.rbegin(), siblings.rend(), [&](const auto& p) { return p.get() == object; });
  ENGINE_ASSERT(it != siblings.rend());
  std::unique_ptr<GameObject> owned = std::move(*it);
  // A reverse iterator's base() is one place further on, so next(it).base() is the element itself:
  // for A, B, C with `it` at B, it.base() is C and next(it).base() is B.
  siblings.erase(std::next(it).base());
  // Deleted only after the entry has left the list, so destructors do not run in the middle of the
  // erase.
  owned.reset();
}

void World::DestroyRoots(Scene& scene, bool creationOrder) {
  // Destroyed one by one from the back of the list, so each removal costs the same; reversing
  // first gives creation order. Objects made by a callback meanwhile are appended and go too.
  if (creationOrder) std::reverse(scene.roots_.begin(), scene.roots_.end());
  while (!scene.roots_.empty()) DestroyObjectNow(scene.roots_.back().get());
}

void World::DestroyComponentNow(Component* c) {
  Ref<Component> ref(c);
  if (c->onEnabled_) {
    c->onEnabled_ = false;
    c->OnDisable();
  }
  // OnDisable may itself have destroyed the component; the same test follows OnDestroy below.
  if (!ref) return;
  StopRoutines(*c);
  CancelInvoke(*c, std::nullopt);
  if (c->awoken_) {
    c->awoken_ = false;
    c->OnDestroy();
    if (!ref) return;
  }
  if (components_[c->worldIndex_] == c) {
    components_[c->worldIndex_] = nullptr;
    ++nullComponents_;
  }
  auto& list = c->gameObject_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; });
  if (it != list.end()) {
    // Takes ownership out of the list first; the component is deleted at the end of this block,
    // after the erase.
    std::unique_ptr<Component> owned = std::move(*it);
    list.erase(it);
  }
}

void World::Destroy(Object* object, float delay) {
  if (!object) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) go->destroyQueued_ = true;
  if (auto* c = dynamic_cast<Component*>(object); c && delay <= 0) c->destroyQueued_ = true;
  if (dynamic_cast<Transform*>(object)) {
    Log::Error("Destroying a Transform is not allowed; destroy its GameObject");
    return;
  }
  // Stores a handle, not the pointer, so an object that goes earlier by another route simply no
  // longer resolves. The deadline is in scaled time; a negative delay counts as none.
  destroyQueue_.push_back({object->handle(), time_.time + std::max(0.0f, delay)});
}

void World::DestroyImmediate(Object* object) {
  if (!object) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyObjectNow(go);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    DestroyComponentNow(c);
  } else {
    Log::Error("Destroying a Transform is not allowed; destroy its GameObject");
  }
}

void World::RunDeferredDestroys() {
  if (destroyQueue_.empty()) return;
  std::vector<DelayedDestroy> due;
  // Moves what is due behind what is not and keeps the request order. At time 5, entries due at 5,
  // 7 and 4.5 leave 7 in the queue and are destroyed as 5, then 4.5.
  auto split = std::stable_partition(destroyQueue_.begin(), destroyQueue_.end(),
                                     [&](const DelayedDestroy& d) { return d.due > time_.time; });
  due.assign(split, destroyQueue_.end());
  // Trimmed before any callback runs, so a Destroy made from OnDestroy joins the queue and waits
  // for the next frame's run.
  destroyQueue_.erase(split, destroyQueue_.end());
  for (const DelayedDestroy& d : due) {
    Object* object = handles::Resolve(d.target);
    if (!object) continue;
    if (auto* go = dynamic_cast<GameObject*>(object))
      DestroyObjectNow(go);
    else if (auto* c = dynamic_cast<Component*>(object))
      DestroyComponentNow(c);
  }
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  if (object->parent_) {
    Log::Warning("DontDestroyOnLoad only works for root GameObjects; keeping its root");
    object = object->transform().root()->gameObject();
  }
  if (object->scene_ == kept_.get()) return;
  auto& roots = object->scene_->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& p) { return p.get() == object; });
  ENGINE_ASSERT(it != roots.end());
  // Only ownership of the root moves; its address and its children stay as they are, so existing
  // pointers to them remain good.
  kept_->roots_.push_back(std::move(*it));
  roots.erase(it);
  object->scene_ = kept_.get();
}

bool World::IsKeptAcrossLoads(const GameObject* object) const {
  if (!object) return false;
  // The root's scene decides for the whole tree, so climb to it first.
  const GameObject* root = object;
  while (root->parent_) root = root->parent_;
  return root->scene_ == kept_.get();
}

// Walks the list in registration order and returns the first match; inactive objects are not
// found.
GameObject* World::Find(std::string_view name) const {
  for (GameObject* g : objects_)
    if (g && g->activeInHierarchy_ && g->name_ == name) return g;
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (GameObject* g : objects_)
    if (g && g->activeInHierarchy_ && g->tag_ == tag) return g;
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (GameObject* g : objects_)
    if (g && g->activeInHierarchy_ && g->tag_ == tag) out.push_back(g);
  return out;
}

// Called at the end of Tick, when no index loop over these arrays is running. Both conditions must
// hold, which keeps the cost rare: 65 nulls among 259 slots trigger it (260 > 259), 65 among 260
// do not. Order is preserved, so callbacks keep running in registration order.
void World::Compact() {
  if (nullComponents_ > 64 && nullComponents_ * 4 > components_.size()) {
    size_t j = 0;
    for (Component* c : components_)
      if (c) {
        c->worldIndex_ = j;
        components_[j++] = c;
      }
    components_.resize(j);
    nullComponents_ = 0;
  }
  if (nullObjects_ > 64 && nullObjects_ * 4 > objects_.size()) {
    size_t j = 0;
    for (GameObject* g : objects_)
      if (g) {
        g->worldIndex_ = j;
        objects_[j++] = g;
      }
    objects_.resize(j);
    nullObjects_ = 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Scenes

void World::RegisterScene(SceneDef def) {
  // A scene with the same name is replaced in place, which keeps names unique in the list.
  auto it = std::find_if(sceneDefs_.begin(), sceneDefs_.end(), [&](const SceneDef& d) { return d.name == def.name; });
  if (it != sceneDefs_.end())
    *it = std::move(def);
  else
    sceneDefs_.push_back(std::move(def));
}

// The pointer leads into sceneDefs_ and may dangle after the next RegisterScene, which is why the
// loaders copy the definition.
const SceneDef* World::FindScene(std::string_view name) const {
  for (const SceneDef& d : sceneDefs_)
    if (d.name == name) return &d;
  return nullptr;
}

const SceneDef* World::FindScene(int buildIndex) const {
  for (const SceneDef& d : sceneDefs_)
    if (d.buildIndex == buildIndex) return &d;
  return nullptr;
}

bool World::LoadScene(std::string_view name) {
  const SceneDef* def = FindScene(name);
  if (!def) {
    Log::Errorf("Scene '{}' couldn't be loaded because it is not registered", name);
    return false;
  }
  // Only recorded here; Tick does the switch at the end of the frame. A second request before then
  // replaces the first.
  requestedScene_ = *def;
  return true;
}

bool World::LoadScene(int buildIndex) {
  const SceneDef* def = FindScene(buildIndex);
  if (!def) {
    Log::Errorf("Scene with build index {} couldn't be loaded because it is not registered", buildIndex);
    return false;
  }
  requestedScene_ = *def;
  return true;
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(std::string_view name) {
  const SceneDef* def = FindScene(name);
  if (!def) {
    Log::Errorf("Scene '{}' couldn't be loaded because it is not registered", name);
    return nullptr;
  }
  pendingLoad_ = std::make_unique<PendingLoad>();
  pendingLoad_->def = *def;
  pendingLoad_->op = std::make_shared<AsyncOperation>();
  // At least three steps, so progress moves gradually even with little to preload: no assets gives
  // 0.3, 0.6, 0.9, and five assets give steps of 0.18.
  pendingLoad_->steps = std::max<size_t>(3, def->preload.size());
  return pendingLoad_->op;
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(int buildIndex) {
  const SceneDef* def = FindScene(buildIndex);
  if (!def) {
    Log::Errorf("Scene with build index {} couldn't be loaded because it is not registered", buildIndex);
    return nullptr;
  }
  // Goes on by name, which RegisterScene keeps unique, so it finds a single definition.
  return LoadSceneAsync(def->name);
}

bool World::LoadSceneNow(std::string_view name) {
  const SceneDef* def = FindScene(name);
  if (!def) {
    Log::Errorf("Scene '{}' couldn't be loaded because it is not registered", name);
    return false;
  }
  // Copied because callbacks during the switch may register scenes and move the list that `def`
  // points into.
  SceneDef copy = *def;
  // Switches inside this call, so pointers to objects of the old active scene are dead once it
  // returns.
  SwitchScene(copy);
  return true;
}

void World::AdvanceAsyncLoad() {
  if (!pendingLoad_) return;
  PendingLoad& load = *pendingLoad_;
  if (load.step < load.steps) {
    if (load.step < load.def.preload.size()) resources_.Load(load.def.preload[load.step]);
    ++load.step;
    load.op->progress = 0.9f * static_cast<float>(load.step) / static_cast<float>(load.steps);
    // The last step stops at 0.9; the switch itself happens on the next call, one frame later.
    return;
  }
  // Taken out of the member first, so the new scene's build can start another asynchronous load
  // without it being lost here.
  std::unique_ptr<PendingLoad> done = std::move(pendingLoad_);
  SwitchScene(done->def);
  // Reported only after the new scene has been built and awoken.
  done->op->progress = 1.0f;
  done->op->isDone = true;
}

void World::SwitchScene(const SceneDef& def) {
  // Systems are told while the old scene's objects still exist. Objects in kept_ are not touched
  // by the switch.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnSceneUnload(*this);
  DestroyRoots(*active_, true);
  active_ = std::make_unique<Scene>();
  active_->name_ = def.name;
  active_->buildIndex_ = def.buildIndex;
  if (def.build) {
    // Holds back Awake and OnEnable until build has returned, so they see fields that build sets
    // after adding a component. active_ is already the new scene, so new roots land there.
    BuildScope scope(*this);
    def.build(*this);
  }
}

// ---------------------------------------------------------------------------------------------
// Routines

RoutineId World::StartRoutine(Component& owner, Routine routine) {
  if (!routine) return 0;
  if (!owner.gameObject_->activeInHierarchy_) {
    Log::Warningf("Coroutine couldn't be started because the game object '{}' is inactive",
                  owner.gameObject_->name());
    return 0;
  }
  auto state = std::make_unique<RoutineState>();
  state->id = nextRoutine_++;
  state->owner = Ref<Component>(&owner);
  state->ownerHandle = owner.handle();
  state->handle = routine.Release();
  RoutineState* raw = state.get();
  routines_.push_back(std::move(state));
  // Runs the routine up to its first wait before returning. The id may therefore belong to a
  // routine that has already finished.
  ResumeRoutine(*raw);
  return raw->id;
}

void World::ResumeRoutine(RoutineState& r) {
  // Saved because a routine can start another one: when routine 3 starts routine 4, the value goes
  // 3, 4 and back to 3.
  RoutineId previous = runningRoutine_;
  runningRoutine_ = r.id;
  r.handle.resume();
  runningRoutine_ = previous;
  if (auto error = r.handle.promise().error) {
    r.handle.promise().error = nullptr;
    try {
      // The promise kept the exception; rethrowing it here is the way to read its message. Only
      // this routine ends, and the frame goes on.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      Log::Errorf("A routine stopped on an exception: {}", e.what());
    } catch (...) {
      Log::Error("A routine stopped on an exception");
    }
    r.stopRequested = true;
  }
  // Control is back from resume(), so the coroutine is suspended and its frame may be destroyed.
  if (r.handle.done() || r.stopRequested) {
    r.finished = true;
    r.handle.destroy();
    r.handle = {};
  }
}

void World::RunRoutines(bool endOfFrame) {
  // Routines started during this pass lie beyond n and are first checked in the next pass.
  for (size_t i = 0, n = routines_.size(); i < n; ++i) {
    RoutineState* r = routines_[i].get();
    if (r->finished) continue;
    if (!r->owner) {
      StopRoutine(r->id);
      continue;
    }
    const RoutineWait& w = r->handle.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case WaitKind::None: ready = !endOfFrame; break;
      // A 0.35 s wait begun at time 2.0 stores 2.35 and ends in the first normal pass at or after
      // that, so it may last up to a frame longer.
      case WaitKind::ScaledSeconds: ready = !endOfFrame && time_.time >= w.until; break;
      case WaitKind::RealSeconds: ready = !endOfFrame && time_.realtimeSinceStartup >= w.until; break;
      // The frame comparison matters for a routine that begins waiting before this frame's routine
      // pass: a wait from frame 7 is first met in frame 8.
      case WaitKind::NextFrame: ready = !endOfFrame && time_.frameCount > w.frame; break;
      case WaitKind::EndOfFrame: ready = endOfFrame; break;
      // An empty predicate counts as met, so it cannot hold a routine forever.
      case WaitKind::Predicate: ready = !endOfFrame && (!w.predicate || w.predicate()); break;
    }
    if (ready) ResumeRoutine(*r);
  }
  // Entries are removed only after the loop, so its indexes hold throughout.
  std::erase_if(routines_, [](const auto& r) { return r->finished; });
}

void World::StopRoutine(RoutineId id) {
  for (auto& r : routines_) {
    if (r->id != id || r->finished) continue;
    if (id == runningRoutine_ || r->stopRequested) {
      // A running coroutine must not be destroyed from inside itself, so it is only marked.
      r->stopRequested = true;  // destroyed once it suspends
    } else {
      r->finished = true;
      if (r->handle) r->handle.destroy();
      r->handle = {};
    }
    return;
  }
}

void World::StopRoutines(const Component& owner) {
  handles::Handle h = owner.handle();
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineState* r = routines_[i].get();
    if (!r->finished && r->ownerHandle.index == h.index && r->ownerHandle.generation == h.generation)
      StopRoutine(r->id);
  }
}

// An unknown id, a finished routine and one asked to stop all give false, which is what releases a
// WaitForRoutine.
bool World::IsRoutineRunning(RoutineId id) const {
  for (const auto& r : routines_)
    if (r->id == id) return !r->finished && !r->stopRequested;
  return false;
}

size_t World::routineCount() const {
  return static_cast<size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const auto& r) { return !r->finished; }));
}

// ---------------------------------------------------------------------------------------------
// Delayed calls

void World::ScheduleInvoke(Component& owner, std::string_view name, float delay, float repeatRate) {
  // Checked when scheduling, so a misspelt name is reported at once and not when the call falls
  // due.
  if (!owner.HasOperation(name)) {
    Log::Errorf("Trying to Invoke method: {} couldn't be called.", name);
    return;
  }
  Invocation inv;
  inv.owner = Ref<Component>(&owner);
  inv.ownerHandle = owner.handle();
  inv.name = std::string(name);
  inv.due = time_.time + std::max(0.0f, delay);
  inv.repeat = repeatRate;
  inv.sequence = invokeSequence_++;
  invocations_.push_back(std::move(inv));
}

namespace {
bool SameHandle(handles::Handle a, handles::Handle b) { return a.index == b.index && a.generation == b.generation; }
}  // namespace

bool World::IsInvoking(const Component& owner, std::optional<std::string_view> name) const {
  // A one-shot call is marked cancelled before it is made, so it no longer counts while its own
  // callback runs.
  for (const Invocation& inv : invocations_)
    if (!inv.cancelled && SameHandle(inv.ownerHandle, owner.handle()) && (!name || inv.name == *name)) return true;
  return false;
}

void World::CancelInvoke(const Component& owner, std::optional<std::string_view> name) {
  for (Invocation& inv : invocations_)
    if (SameHandle(inv.ownerHandle, owner.handle()) && (!name || inv.name == *name)) inv.cancelled = true;
}

void World::RunInvokes() {
  std::vector<std::pair<double, uint64_t>> due;
  for (const Invocation& inv : invocations_)
    if (!inv.cancelled && inv.due <= time_.time) due.emplace_back(inv.due, inv.sequence);
  std::sort(due.begin(), due.end());
  for (const auto& [when, sequence] : due) {
    // Found again by sequence each time, because an earlier callback may have made the vector
    // reallocate or cancelled this entry.
    auto it = std::find_if(invocations_.begin(), invocations_.end(),
                           [&, seq = sequence](const Invocation& inv) { return inv.sequence == seq; });
    if (it == invocations_.end() || it->cancelled) continue;
    Component* owner = it->owner.get();
    // A copy, since the callback may schedule more calls and move the entry that holds the
    // original.
    std::string name = it->name;
    if (!owner) {
      it->cancelled = true;
      continue;
    }
    if (it->repeat > 0.0f)
      it->due += it->repeat;
    else
      it->cancelled = true;
    owner->CallOperation(name);  // may add or cancel invocations; `it` is not used after this
  }
  std::erase_if(invocations_, [](const Invocation& inv) { return inv.cancelled; });
}

// ---------------------------------------------------------------------------------------------
// Facades

bool SceneManager::LoadScene(std::string_view name) { return World::Current().LoadScene(name); }
bool SceneManager::LoadScene(int buildIndex) { return World::Current().LoadScene(buildIndex); }
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  return World::Current().LoadSceneAsync(name);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  return World::Current().LoadSceneAsync(buildIndex);
}
std::string SceneManager::GetActiveSceneName() { return World::Current().activeScene().name(); }
int SceneManager::GetActiveSceneBuildIndex() { return World::Current().activeScene().buildIndex(); }

void Destroy(Object* object, float delay) { World::Current().Destroy(object, delay); }
void DestroyImmediate(Object* object) { World::Current().DestroyImmediate(object); }
void DontDestroyOnLoad(GameObject* object) { World::Current().DontDestroyOnLoad(object); }

float Time::deltaTime() {
  const TimeState& t = World::Current().time();
  return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return World::Current().time().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return World::Current().time().fixedDeltaTime; }
float Time::time() {
  const TimeState& t = World::Current().time();
  // Kept as double in TimeState and narrowed only here, so rounding to float does not build up
  // over a long run.
  return static_cast<float>(t.inFixedStep ? t.fixedTime : t.time);
}
float Time::unscaledTime() { return static_cast<float>(World::Current().time().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(World::Current().time().realtimeSinceStartup); }
float Time::timeScale() { return World::Current().time().timeScale; }
// Takes effect at the next Tick, as this frame's deltaTime is already computed. At 0, scaled waits
// and delayed calls hold while Update is still called.
void Time::SetTimeScale(float scale) { World::Current().time().timeScale = std::max(0.0f, scale); }
int Time::frameCount() { return World::Current().time().frameCount; }

}  // namespace engine
