/*
 * Keeps the object tree: each transform stores its pose relative to its parent, and world values
 * are worked out on demand by climbing the parents. World-space setters convert back to local
 * values and stamp the change. Objects are owned by their sibling list, so reparenting moves
 * ownership from one list to another. The active state is cached for a whole subtree and refreshed
 * before the world is told to run enable or disable hooks, so the hooks see the new state.
 */
#include "platform/engine/core/GameObject.h"

#include <algorithm>

#include "platform/engine/core/Log.h"
#include "platform/engine/core/World.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Transform

Matrix4 Transform::localToWorldMatrix() const {
  // Scale applies first, then rotation, then translation: with scale 2, no rotation and position
  // (5,0,0), the point (1,0,0) becomes (7,0,0).
  Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                  glm::scale(Matrix4(1.0f), localScale_);
  if (Transform* p = parent()) return p->localToWorldMatrix() * local;
  return local;
}

namespace {
// Shared by all transforms, so a stamp also orders changes between different objects.
uint64_t g_changeCounter = 0;
}

// Marks this transform alone; children keep their stamps although their world pose moves with it.
void Transform::Touch() { changeStamp_ = ++g_changeCounter; }

uint64_t Transform::currentChangeStamp() { return g_changeCounter; }

Vector3 Transform::position() const {
  if (Transform* p = parent()) return p->TransformPoint(localPosition_);
  return localPosition_;
}

Quaternion Transform::rotation() const {
  if (Transform* p = parent()) return glm::normalize(p->rotation() * localRotation_);
  return localRotation_;
}

// Multiplies scales per axis and ignores rotation, so under a rotated, unevenly scaled parent it
// only approximates the true world scale.
Vector3 Transform::lossyScale() const {
  if (Transform* p = parent()) return p->lossyScale() * localScale_;
  return localScale_;
}

void Transform::SetPosition(const Vector3& p) {
  if (Transform* parentT = parent())
    localPosition_ = parentT->InverseTransformPoint(p);
  else
    localPosition_ = p;
  Touch();
}

// World rotation is parent times local, so local is the parent's inverse times the wanted
// rotation. Normalising stops rounding errors from building up.
void Transform::SetRotation(const Quaternion& r) {
  if (Transform* p = parent())
    localRotation_ = glm::normalize(glm::inverse(p->rotation()) * r);
  else
    localRotation_ = glm::normalize(r);
  Touch();
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
  return Vector3(localToWorldMatrix() * Vector4(p, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return Vector3(glm::inverse(localToWorldMatrix()) * Vector4(p, 1.0f));
}

// In Self space the delta is turned by the object's rotation but not scaled, so its length stays
// in world units.
void Transform::Translate(const Vector3& delta, Space space) {
  if (space == Space::Self)
    SetPosition(position() + rotation() * delta);
  else
    SetPosition(position() + delta);
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::Rotate(const Vector3& eulerDeg, Space space) {
  Quaternion q = Euler(eulerDeg);
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * rotation());
}

// The offset from the point is rotated and added back: position (3,0,0) turned 180 degrees about
// the y axis through (1,0,0) lands at (-1,0,0). The object turns by the same angle.
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angleDeg) {
  Quaternion q = AngleAxis(angleDeg, axis);
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& up) {
  Vector3 d = worldPoint - position();
  // A target this close gives no usable direction, so the rotation is kept.
  if (glm::length(d) < 1e-6f) return;
  SetRotation(LookRotation(d, up));
}

Transform* Transform::parent() const {
  GameObject* p = owner_->parent_;
  return p ? &p->transform_ : nullptr;
}

Transform* Transform::root() const {
  const GameObject* g = owner_;
  while (g->parent_) g = g->parent_;
  return const_cast<Transform*>(&g->transform_);
}

// A transform counts as a child of itself, which lets SetParent reject an object as its own parent
// with the same test.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == other) return true;
  return false;
}

int Transform::childCount() const { return static_cast<int>(owner_->children_.size()); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &owner_->children_[static_cast<size_t>(index)]->transform_;
}

// Each part between slashes names a direct child of the previous match, and an empty path returns
// this transform. The first child with a matching name is taken without backtracking: if two
// children are called "A" and only the second has a "B", "A/B" gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty() && t) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const auto& child : t->owner_->children_)
      if (child->name() == part) {
        next = &child->transform_;
        break;
      }
    t = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(t);
}

int Transform::GetSiblingIndex() const {
  auto& siblings = owner_->world_->SiblingsOf(owner_);
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == owner_) return static_cast<int>(i);
  return -1;
}

void Transform::SetSiblingIndex(int index) {
  auto& siblings = owner_->world_->SiblingsOf(owner_);
  int from = GetSiblingIndex();
  if (from < 0) return;
  // The index is the final position, after removal: moving A to 2 in [A,B,C] leaves [B,C], then
  // inserts at the end for [B,C,A].
  int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
  auto owned = std::move(siblings[static_cast<size_t>(from)]);
  siblings.erase(siblings.begin() + from);
  siblings.insert(siblings.begin() + to, std::move(owned));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* self = owner_;
  GameObject* target = newParent ? newParent->owner_ : nullptr;
  if (target == self->parent_) return;
  if (newParent && newParent->IsChildOf(this)) {
    Log::Error("SetParent would make an object its own ancestor");
    return;
  }
  World& world = *self->world_;
  // Taken before relinking, because these getters climb the current parent chain.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  // Also read before the move: an object that becomes a root stays in the scene its old root
  // belonged to.
  Scene* scene = self->scene();

  auto& from = world.SiblingsOf(self);
  auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == self; });
  ENGINE_ASSERT(it != from.end());
  // Ownership must leave the list before the erase, or erasing the entry would destroy the object.
  std::unique_ptr<GameObject> owned = std::move(*it);
  from.erase(it);
  if (target) {
    self->parent_ = target;
    // The scene pointer is kept on roots; scene() climbs to the root to read it.
    self->scene_ = nullptr;
    target->children_.push_back(std::move(owned));
  } else {
    self->parent_ = nullptr;
    self->scene_ = scene;
    scene->roots_.push_back(std::move(owned));
  }
  if (worldPositionStays) {
    // Must follow the relinking, since the setters convert through the new parent.
    SetPosition(worldPos);
    SetRotation(worldRot);
    // Dividing by the new parent's scale keeps the world scale: 6 under a parent of 2 becomes 3.
    // An axis where the parent's scale is 0 takes the world value undivided.
    Vector3 ps = target ? target->transform_.lossyScale() : Vector3(1.0f);
    localScale_ = Vector3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                          ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
  }
  // Needed even when the local values are kept, because the world pose may differ under the new
  // parent.
  Touch();
  // The cached flag still reflects the old parent here, so comparing it with the refreshed one
  // shows whether hooks are due.
  bool was = self->activeInHierarchy_;
  self->RefreshHierarchyFlags();
  bool now = self->activeInHierarchy_;
  if (was != now) {
    if (now)
      world.EnableHierarchy(self);
    else
      world.DisableHierarchy(self);
  }
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() {
  // Children first, then components, each unregistered by the world before this runs.
  children_.clear();
  components_.clear();
}

Scene* GameObject::scene() const {
  const GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return g->scene_;
}

// An object's own flag is set before its children's, because each child reads its parent's cached
// flag.
void GameObject::RefreshHierarchyFlags() {
  activeInHierarchy_ = activeSelf_ && (parent_ ? parent_->activeInHierarchy_ : true);
  for (const auto& child : children_) child->RefreshHierarchyFlags();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  bool now = active && parentActive;
  // Under an inactive parent only activeSelf_ changes. No hook runs now, and the stored choice
  // takes effect when the parent becomes active.
  if (now == activeInHierarchy_) return;
  // Update the cached flags below, then run the hooks.
  RefreshHierarchyFlags();
  if (now)
    world_->EnableHierarchy(this);
  else
    world_->DisableHierarchy(this);
}

// The owner link is set before registration so that the world receives a component that can
// already reach its object. The raw pointer stays valid because moving the unique_ptr does not
// move the component.
void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(component));
  world_->RegisterComponent(raw);
}

GameObject* GameObject::Find(std::string_view name) { return World::Current().Find(name); }
GameObject* GameObject::FindWithTag(std::string_view tag) { return World::Current().FindWithTag(tag); }
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  return World::Current().FindGameObjectsWithTag(tag);
}

}  // namespace engine
