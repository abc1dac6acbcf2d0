// Physics on Bullet: the world's physics system, body building, transform sync, contact-pair
// events and ray casts.
//
// Index: PhysicsWorld life · registration and attachments · building bodies · the step
// (prepare, write back) · events · ray casts · Collider · Rigidbody · Physics facade.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/core/Log.h"
#include "platform/engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

namespace {
// A new contact begins below this separation; once begun it lasts while Bullet keeps any point
// (up to its breaking threshold of 2 cm), so a car scraping a wall does not flicker.
constexpr float kCollisionBegin = 0.005f;
// Zero means a trigger pair begins once the shapes touch or overlap. At a gap of 0.003 a solid
// pair would already begin (below 0.005), while a trigger pair would not.
constexpr float kTriggerBegin = 0.0f;
// Box contacts sliding along a face can drop out of Bullet's manifold for a step; a contact
// ends only after this many steps in a row without any point.
constexpr int kEndAfterSteps = 3;
// Caps the ray length, so a caller may pass infinity as the distance and the end point still stays
// finite.
constexpr float kMaxRay = 10000.0f;

// Accepts null, so callers can pass what a Ref gives back after its collider is gone.
// DeliverEvents asks this again between callbacks, since game code can change the answer.
bool ObjectLive(const Collider* c) {
  return c && c->enabled() && c->gameObject() && c->gameObject()->activeInHierarchy();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// PhysicsWorld life

PhysicsWorld& PhysicsWorld::Of(World& world) {
  // Creates the system on first use, which is why enabling a collider or body goes through here
  // while plain queries use Find.
  if (PhysicsWorld* p = world.GetSystem<PhysicsWorld>()) return *p;
  return *world.AddSystem(std::make_unique<PhysicsWorld>(world));
}

// Gives null in a world where nothing has needed physics yet; callers must handle that.
PhysicsWorld* PhysicsWorld::Find(World& world) { return world.GetSystem<PhysicsWorld>(); }

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
  // Bullet keeps raw pointers to these helpers, so they are made before the dynamics world and
  // must outlive its use of them.
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                        config_.get());
  // Physics::gravity returns this same value for a world that has no physics system, so the two
  // have to change together.
  dynamics_->setGravity(btVector3(0, -9.81f, 0));
  // Statics never move by themselves; their boxes are refreshed when their transform moves.
  dynamics_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Actions and bodies leave the Bullet world while their objects still exist; the BodyStates are
  // freed last, because the loops below still read them.
  for (ActionEntry& a : actions_) dynamics_->removeAction(a.action);
  actions_.clear();
  for (auto& b : bodies_) RemoveFromWorld(*b);
  for (Collider* c : colliders_) {
    // Colliders and rigidbodies can outlive this system. With system_ null their own destructors
    // and OnDisable do not call back into it.
    c->registered_ = false;
    c->owner_ = nullptr;
    c->system_ = nullptr;
  }
  for (auto& b : bodies_)
    if (Rigidbody* rb = b->rigidbody.get()) {
      rb->body_ = nullptr;
      rb->system_ = nullptr;
    }
  bodies_.clear();
}

// ---------------------------------------------------------------------------------------------
// Registration and attachments

void PhysicsWorld::Register(Collider& c) {
  // A second call does nothing, so a collider is listed once. Each registration takes a fresh id
  // from nextId_, so a collider that was disabled and enabled again shares no pair with its
  // earlier life.
  if (c.registered_) return;
  c.registered_ = true;
  c.system_ = this;
  c.physicsId_ = nextId_++;
  colliders_.push_back(&c);
  attachmentsDirty_ = true;
}

void PhysicsWorld::Unregister(Collider& c) {
  if (!c.registered_) return;
  // Must run before physicsId_ is zeroed below, as the pairs are found by that id. Dropping them
  // here also means no exit event follows for a collider that unregisters.
  ForgetPairsOf(c.physicsId_);
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
  if (BodyState* b = c.owner_) {
    if (b->rigidbody) {
      // A body with a Rigidbody outlives the loss of one collider: the slot is emptied, not
      // erased, so the part_ indices of the other colliders still fit until ResolveAttachments
      // builds the list anew.
      b->shapeDirty = true;
      anyShapeDirty_ = true;
      if (c.part_ >= 0 && c.part_ < static_cast<int>(b->parts.size())) b->parts[c.part_].reset();
    } else {
      // Without a Rigidbody the body existed for this collider alone, so it goes too. DeleteBody
      // frees b, which must not be touched after this.
      DeleteBody(b);
    }
  }
  c.owner_ = nullptr;
  c.registered_ = false;
  c.system_ = nullptr;
  c.physicsId_ = 0;
  attachmentsDirty_ = true;
}

void PhysicsWorld::RebuildShape(BodyState& b) {
  // Rebuilds at once instead of waiting for the next step, so the caller sees the new shape and
  // centre of mass on return. Prepare also handles whatever else was dirty.
  b.shapeDirty = true;
  anyShapeDirty_ = true;
  Prepare();
}

void PhysicsWorld::MarkShapeDirty(Collider& c) {
  // Just sets flags; the shape is built in the next Prepare, so several changes to one collider in
  // a row cost one rebuild. A collider without an owner still gets its attachment looked at again.
  if (BodyState* b = c.owner_) {
    b->shapeDirty = true;
    anyShapeDirty_ = true;
  }
  attachmentsDirty_ = true;  // a trigger flag may have changed
}

void PhysicsWorld::Register(Rigidbody& rb) {
  // body_ doubles as the mark of being registered. Only the BodyState is made here; the Bullet
  // body follows in BuildShape, once the colliders are known.
  if (rb.body_) return;
  BodyState& b = NewBody();
  b.rigidbody = &rb;
  b.object = rb.gameObject();
  movers_.push_back(&b);
  rb.body_ = &b;
  rb.system_ = this;
  attachmentsDirty_ = true;
}

void PhysicsWorld::Unregister(Rigidbody& rb) {
  BodyState* b = rb.body_;
  if (!b) return;
  if (b->body) {
    // Saves the motion before the Bullet body is destroyed. BuildShape hands these values to the
    // next body, so disabling and enabling a Rigidbody keeps its velocity.
    rb.pendingVelocity_ = FromBt(b->body->getLinearVelocity());
    rb.pendingAngularVelocity_ = FromBt(b->body->getAngularVelocity());
  }
  for (Ref<Collider>& part : b->parts)
    if (Collider* c = part.get()) c->owner_ = nullptr;
  for (ActionEntry& a : actions_)
    if (a.owner == &rb) {
      // Bullet holds the raw action pointer, so it is taken out together with its owner. The entry
      // is set to null here and erased after the loop, which keeps the iteration valid.
      dynamics_->removeAction(a.action);
      a.action = nullptr;
    }
  std::erase_if(actions_, [](const ActionEntry& a) { return a.action == nullptr; });
  rb.body_ = nullptr;
  rb.system_ = nullptr;
  // movers_ holds plain pointers, so the entry has to leave before DeleteBody frees the state.
  std::erase(movers_, b);
  DeleteBody(b);
  // The colliders just cut loose need a new home: another Rigidbody above them or a body of their
  // own.
  attachmentsDirty_ = true;
}

BodyState& PhysicsWorld::NewBody() {
  auto owned = std::make_unique<BodyState>();
  owned->id = nextId_++;
  // The index is the state's place in bodies_, which lets DeleteBody find it without a search. The
  // states are held by unique_ptr, so the pointers that colliders and Bullet bodies keep stay
  // valid when the vector grows.
  owned->index = bodies_.size();
  BodyState& b = *owned;
  bodies_.push_back(std::move(owned));
  anyShapeDirty_ = true;
  return b;
}

void PhysicsWorld::DeleteBody(BodyState* b) {
  RemoveFromWorld(*b);
  // The owner check matters when a collider has already moved to another body: its new link must
  // survive the deletion of the old one.
  for (Ref<Collider>& part : b->parts)
    if (Collider* c = part.get(); c && c->owner_ == b) c->owner_ = nullptr;
  size_t i = b->index;
  // Fills the hole with the last entry instead of shifting the rest. Deleting B from A, B, C, D
  // gives A, D, C, B, sets D's index to 1 and pops B. The order of bodies_ therefore means
  // nothing, and no loop over it may delete bodies.
  if (i + 1 != bodies_.size()) {
    std::swap(bodies_[i], bodies_.back());
    bodies_[i]->index = i;
  }
  bodies_.pop_back();
}

// Puts every registered collider into the body it belongs to: the nearest enabled Rigidbody
// above it for solid shapes, a body of its own for triggers, meshes and colliders without one.
void PhysicsWorld::ResolveAttachments() {
  // Cleared first, as the work below settles the attachments. Colliders are walked in the order
  // they registered, so a body's part order is the same whenever its set of colliders is.
  attachmentsDirty_ = false;
  for (auto& b : bodies_) b->wanted.clear();
  for (Collider* c : colliders_) {
    Rigidbody* rb = c->isTrigger ? nullptr : c->gameObject()->GetComponentInParent<Rigidbody>();
    // A Rigidbody that is not registered here cannot take parts. The collider then stands alone;
    // the search does not go on to a Rigidbody further up.
    if (rb && (!rb->body_ || rb->system_ != this)) rb = nullptr;
    if (rb && c->kind() == Collider::Kind::Mesh) {
      Log::Warningf("Mesh collider on '{}' is static only; it is left out of the body of '{}'",
                    c->gameObject()->name(), rb->gameObject()->name());
      if (c->owner_ && !c->owner_->rigidbody) DeleteBody(c->owner_);
      c->owner_ = nullptr;
      continue;
    }
    if (rb) {
      // The collider had a body of its own until now. That body must go first, or the same shape
      // would be in the world twice.
      if (c->owner_ && !c->owner_->rigidbody) DeleteBody(c->owner_);
      c->owner_ = rb->body_;
      // The part index is the collider's place in the list, taken before it is added: the first
      // gets 0, the second 1. The compound's children are built in the same order, so a child
      // index from Bullet leads back to the collider.
      c->part_ = static_cast<int>(rb->body_->wanted.size());
      rb->body_->wanted.emplace_back(c);
      continue;
    }
    // On its own.
    BodyState* own = c->owner_;
    // The old owner is some Rigidbody's body, which this collider is leaving. That body notices by
    // itself, since its wanted list comes out shorter than its parts.
    if (own && own->rigidbody) own = nullptr;
    if (!own) {
      own = &NewBody();
      own->object = c->gameObject();
      own->parts.emplace_back(c);
      c->owner_ = own;
      c->part_ = 0;
    }
    // own->trigger is the flag as it was when last built, so a difference means isTrigger was
    // changed since and the Bullet flags and collision group are out of date.
    if (own->trigger != c->isTrigger) {
      own->shapeDirty = true;
      anyShapeDirty_ = true;
    }
  }
  // Only bodies whose set of colliders changed are built again.
  for (auto& b : bodies_)
    if (b->rigidbody && b->wanted != b->parts) {
      // The swap keeps both vectors' memory; the old list left in wanted is cleared at the start
      // of the next pass.
      b->parts.swap(b->wanted);
      b->shapeDirty = true;
      anyShapeDirty_ = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Building bodies

namespace {
std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, const Vector3& scale, BodyState& b) {
  // A mirrored object has negative scale, but sizes must be positive, so the primitive shapes use
  // its absolute value. The mesh case below takes the signed scale to mirror its vertices.
  Vector3 s = glm::abs(scale);
  switch (c.kind()) {
    case Collider::Kind::Box: {
      // Half extents are held to at least 0.001, so a box with a zero side, or a negative one,
      // still gives a shape with volume.
      Vector3 half = glm::max(static_cast<const BoxCollider&>(c).size * s * 0.5f, Vector3(1e-3f));
      return std::make_unique<btBoxShape>(ToBt(half));
    }
    case Collider::Kind::Sphere: {
      // A Bullet sphere cannot be squashed, so the largest axis wins: radius 0.5 under scale (1,
      // 3, 2) gives 1.5.
      float r = static_cast<const SphereCollider&>(c).radius * std::max({s.x, s.y, s.z});
      return std::make_unique<btSphereShape>(std::max(r, 1e-3f));
    }
    case Collider::Kind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      // Direction is 0, 1 or 2 for the x, y or z axis, and other values are clamped because it
      // indexes the scale below.
      int axis = std::clamp(cap.direction, 0, 2);
      float along = s[axis];
      float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
      float r = std::max(cap.radius * across, 1e-3f);
      // Bullet wants the length of the cylinder between the caps, while height covers the whole
      // capsule. Height 2 with radius 0.5 gives 1; height 0.8 with the same radius would go
      // negative, so it becomes 0 and the shape is a sphere.
      float cyl = std::max(cap.height * along - 2.0f * r, 0.0f);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
      return std::make_unique<btCapsuleShape>(r, cyl);
    }
    case Collider::Kind::Mesh: {
      const auto& mesh = static_cast<const MeshCollider&>(c);
      // Integer division drops leftover indices: 7 of them make 2 triangles and the last one is
      // not read.
      size_t tris = mesh.triangles.size() / 3;
      if (tris == 0) return nullptr;
      b.meshVertices.clear();
      // Centre and scale are baked into the vertices, which is why BuildShape gives a mesh a zero
      // offset.
      for (const Vector3& v : mesh.vertices) b.meshVertices.push_back(ToBt((v + c.center) * scale));
      b.meshIndices.clear();
      for (size_t i = 0; i < tris * 3; ++i) {
        uint32_t idx = mesh.triangles[i];
        // A bad index would make Bullet read past the vertex array. Returning null makes
        // BuildShape use an empty, non-solid shape for the whole mesh.
        if (idx >= mesh.vertices.size()) {
          Log::Warningf("Mesh collider on '{}': triangle index {} is past its {} vertices", c.gameObject()->name(),
                        idx, mesh.vertices.size());
          return nullptr;
        }
        b.meshIndices.push_back(static_cast<int>(idx));
      }
      btIndexedMesh im;
      im.m_numTriangles = static_cast<int>(tris);
      // Bullet does not copy these arrays but reads them through the pointers for as long as the
      // shape lives. They are kept in the BodyState for that reason and must not be resized while
      // the shape is in use.
      im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(b.meshIndices.data());
      im.m_triangleIndexStride = 3 * sizeof(int);
      im.m_numVertices = static_cast<int>(b.meshVertices.size());
      im.m_vertexBase = reinterpret_cast<const unsigned char*>(b.meshVertices.data());
      im.m_vertexStride = sizeof(btVector3);
      // This has to match the scalar type inside btVector3, as the vertices are read in place with
      // its stride.
      im.m_vertexType = PHY_FLOAT;
      b.meshArray = std::make_unique<btTriangleIndexVertexArray>();
      b.meshArray->addIndexedMesh(im, PHY_INTEGER);
      return std::make_unique<btBvhTriangleMeshShape>(b.meshArray.get(), true);
    }
  }
  return nullptr;
}

btTransform PoseOf(const Transform& t, const Vector3& offset) {
  Quaternion r = t.rotation();
  // Bullet's body origin is its centre of mass, not the object's origin, so the offset is turned
  // by the rotation and added. An object at (0, 1, 0), unrotated, with offset (0, -0.5, 0) puts
  // the body at (0, 0.5, 0). WriteBack undoes this.
  Vector3 p = t.position() + r * offset;
  return btTransform(ToBt(r), ToBt(p));
}
}  // namespace

// The sole collider's id and trigger flag also go on the Bullet body, beside its user pointer,
// so that the pair collection reads them from memory Bullet has just touched.
void PhysicsWorld::MarkSole(BodyState& b) {
  // BuildShape calls this twice: early, so that an existing body is current even if the build
  // stops halfway, and again after a new body has been made, since the first call then found none.
  if (!b.body) return;
  tagsDirty_ = true;
  // The 64-bit id is split over two int fields, low half first; TagOf joins them again.
  b.body->setUserIndex(static_cast<int>(static_cast<uint32_t>(b.soleId)));
  b.body->setUserIndex2(static_cast<int>(static_cast<uint32_t>(b.soleId >> 32)));
  // Bit 1 says there is a sole collider and bit 2 that it is a trigger, giving 1 or 3. Zero sends
  // CollectPairs down the path that looks at each contact point.
  b.body->setUserIndex3(b.sole ? (b.soleTrigger ? 3 : 1) : 0);
}

void PhysicsWorld::BuildShape(BodyState& b) {
  b.shapeDirty = false;
  b.sole = b.parts.size() == 1 ? b.parts[0].get() : nullptr;
  b.soleId = b.sole ? b.sole->physicsId_ : 0;
  b.soleTrigger = b.sole && b.sole->isTrigger;
  MarkSole(b);
  // The body must be out of the world while its shape is swapped, because Bullet would otherwise
  // keep contacts and a broadphase box made for the old shape.
  RemoveFromWorld(b);
  GameObject* object = b.object;
  if (!object) return;
  Transform& t = object->transform();
  b.childShapes.clear();
  std::unique_ptr<btCollisionShape> shape;
  b.solid = true;
  b.trigger = false;
  if (Rigidbody* rb = b.rigidbody.get()) {
    b.offset = rb->centerOfMass_;
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
    Quaternion bodyRot = t.rotation();
    Vector3 bodyPos = t.position();
    // Child poses are wanted in the body's frame, so world positions are taken relative to the
    // body and turned back by its inverse rotation.
    Quaternion inv = glm::inverse(bodyRot);
    for (Ref<Collider>& part : b.parts) {
      Collider* c = part.get();
      std::unique_ptr<btCollisionShape> child = c ? MakeShape(*c, c->transform().lossyScale(), b) : nullptr;
      if (!child) child = std::make_unique<btEmptyShape>();  // keeps part indices stable
      btTransform local = btTransform::getIdentity();
      if (c) {
        Transform& ct = c->transform();
        Vector3 world = ct.TransformPoint(c->center);
        // The offset is subtracted because children are placed around the centre of mass. With the
        // body unrotated at (2, 0, 0), a collider centre at (2, 1, 0) and an offset of (0, 0.25,
        // 0), the child lands at (0, 0.75, 0).
        local.setOrigin(ToBt(inv * (world - bodyPos) - b.offset));
        local.setRotation(ToBt(inv * ct.rotation()));
      }
      compound->addChildShape(local, child.get());
      b.childShapes.push_back(std::move(child));
    }
    // A Rigidbody without colliders still falls and takes forces, but it touches nothing and rays
    // pass through it.
    if (b.parts.empty()) b.solid = false;
    shape = std::move(compound);
  } else {
    Collider* c = b.parts.empty() ? nullptr : b.parts[0].get();
    if (!c) return;
    b.trigger = c->isTrigger;
    // The offset is in the object's rotated frame with scale already applied, as PoseOf adds only
    // rotation and position.
    b.offset = c->kind() == Collider::Kind::Mesh ? Vector3(0) : c->center * t.lossyScale();
    shape = MakeShape(*c, t.lossyScale(), b);
    if (!shape) {
      shape = std::make_unique<btEmptyShape>();
      b.solid = false;
    }
  }
  b.shape = std::move(shape);
  if (!b.body) {
    // Starts with mass 0 and no motion state: ApplySettings sets the real mass, and poses are
    // copied by ReadPose and WriteBack instead of through Bullet's callbacks.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.shape.get());
    b.body = std::make_unique<btRigidBody>(info);
    // The way back from Bullet: contacts and rays find the BodyState through this pointer, so the
    // state must not move in memory.
    b.body->setUserPointer(&b);
    if (Rigidbody* rb = b.rigidbody.get()) {
      // Given to a newly made body alone. A later rebuild reuses the Bullet body, which still has
      // its own velocity.
      b.body->setLinearVelocity(ToBt(rb->pendingVelocity_));
      b.body->setAngularVelocity(ToBt(rb->pendingAngularVelocity_));
    }
  } else {
    b.body->setCollisionShape(b.shape.get());
  }
  MarkSole(b);
  b.body->setWorldTransform(PoseOf(t, b.offset));
  b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
  // The body now agrees with the transform, so the next Prepare will not take older changes for a
  // new move.
  b.syncedStamp = Transform::currentChangeStamp();
  ApplySettings(b);
  if (object->activeInHierarchy()) AddToWorld(b);
}

void PhysicsWorld::ApplySettings(BodyState& b) {
  btRigidBody& body = *b.body;
  const bool wasKinematic = body.isKinematicObject();
  // Strips the three flags that depend on the settings, so a body that changes kind does not keep
  // a stale one. Each branch then adds back what it needs.
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  bool wasIn = b.inWorld;
  // Group and mask are fixed when a body is added, and they depend on the kinematic and trigger
  // state, so the body is taken out and added again around the change.
  if (wasIn) RemoveFromWorld(b);
  if (Rigidbody* rb = b.rigidbody.get()) {
    if (rb->kinematic_) {
      body.setMassProps(0, btVector3(0, 0, 0));
      // Comes after setMassProps, which marks a body of mass 0 as static; writing the saved flags
      // puts that right.
      body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setActivationState(DISABLE_DEACTIVATION);
    } else {
      btVector3 inertia(0, 0, 0);
      if (b.solid) b.shape->calculateLocalInertia(rb->mass_, inertia);
      else inertia = btVector3(1, 1, 1) * (0.1f * rb->mass_);
      body.setMassProps(rb->mass_, inertia);
      body.setCollisionFlags(flags);
      // Bullet's plain setActivationState leaves DISABLE_DEACTIVATION in place, so a body that was
      // kinematic would never sleep again without the forced version.
      if (wasKinematic) body.forceActivationState(ACTIVE_TAG);
    }
    // Bullet scales velocity by (1 - damping)^dt; this makes drag a decay rate in 1/s.
    body.setDamping(1.0f - std::exp(-rb->drag_), 1.0f - std::exp(-rb->angularDrag_));
    // setMassProps changes just the local inertia; the world-space tensor used for torques has to
    // be computed again from it.
    body.updateInertiaTensor();
    body.setFriction(0.6f);
  } else {
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT |
                           (b.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    body.setFriction(0.6f);
  }
  if (wasIn) AddToWorld(b);
}

void PhysicsWorld::AddToWorld(BodyState& b) {
  if (b.inWorld || !b.body) return;
  watchesDirty_ = true;
  tagsDirty_ = true;
  // Bullet pairs two bodies only if each one's mask contains the other's group. So dynamic bodies
  // meet everything solid and triggers, a kinematic body meets dynamic ones and triggers, and
  // static against kinematic or trigger against trigger gives no contacts.
  int group, mask;
  Rigidbody* rb = b.rigidbody.get();
  if (!b.solid) {
    group = kDynamic;
    mask = 0;
  } else if (rb && rb->kinematic_) {
    group = kKinematic;
    mask = kDynamic | kTrigger;
  } else if (rb) {
    group = kDynamic;
    mask = kDynamic | kStatic | kKinematic | kTrigger;
  } else if (b.trigger) {
    group = kTrigger;
    mask = kDynamic | kKinematic;
  } else {
    group = kStatic;
    mask = kDynamic;
  }
  dynamics_->addRigidBody(b.body.get(), group, mask);
  // addRigidBody gives a dynamic body the world's gravity, so a body that does not use gravity has
  // to be set to zero after it, not before.
  if (rb && !rb->kinematic_) b.body->setGravity(rb->useGravity_ ? dynamics_->getGravity() : btVector3(0, 0, 0));
  b.inWorld = true;
}

void PhysicsWorld::RemoveFromWorld(BodyState& b) {
  // Safe to call for a body that was never built or is already out; DeleteBody and the destructor
  // rely on that.
  if (!b.inWorld) return;
  watchesDirty_ = true;
  tagsDirty_ = true;
  dynamics_->removeRigidBody(b.body.get());
  b.inWorld = false;
}

BodyState* PhysicsWorld::Build(Rigidbody& rb) {
  if (!rb.body_) return nullptr;
  // Brings the body up to date when it or the attachments changed. Moved transforms alone do not
  // trigger this, so reading a velocity stays cheap.
  if (attachmentsDirty_ || rb.body_->shapeDirty) Prepare();
  return rb.body_;
}

BodyState* PhysicsWorld::BodyOf(const Rigidbody& rb) {
  return rb.system_ ? rb.system_->Build(const_cast<Rigidbody&>(rb)) : nullptr;
}

Collider* PhysicsWorld::PartCollider(const BodyState& b, int part) {
  // A part out of range, such as the -1 Bullet uses for no child, falls back to the first part.
  // The result can still be null when there are no parts or the collider is gone.
  if (part < 0 || part >= static_cast<int>(b.parts.size())) part = 0;
  return b.parts.empty() ? nullptr : b.parts[part].get();
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::Prepare() { Prepare(0.0f); }

void PhysicsWorld::Prepare(float stepDt) {
  // The order matters: attachments decide which shapes are dirty, building shapes puts bodies in
  // and out of the world, and that makes the watch lists stale. Poses are compared last, against
  // lists that are then current.
  if (attachmentsDirty_) ResolveAttachments();
  if (anyShapeDirty_) {
    anyShapeDirty_ = false;
    // Building may swap entries; walk by index over a stable snapshot.
    std::vector<BodyState*> dirty;
    for (auto& b : bodies_)
      if (b->shapeDirty) dirty.push_back(b.get());
    for (BodyState* b : dirty) BuildShape(*b);
  }
  if (watchesDirty_) RebuildWatches();
  // Bodies share a few parents (a level root): each parent's chain is read once per run.
  const Transform* parent = nullptr;
  uint64_t parentStamp = 0;
  // Tells whether the object's world pose may have changed since its last sync, through its own
  // transform or one above it. With synced at 40, a parent chain stamped 45 counts as moved. A
  // changed transform also has its parent read again, in case it was reparented.
  auto moved = [&](Watch& w) {
    if (w.transform->changeStamp() > w.synced) {
      w.parent = w.transform->parent();
      return true;
    }
    if (!w.parent) return false;
    // The cached stamp holds for the whole pass because reading poses into Bullet does not alter a
    // transform. The more watches in a row share a parent, the fewer chains are read.
    if (w.parent != parent) {
      parent = w.parent;
      parentStamp = parent->hierarchyChangeStamp();
    }
    return parentStamp > w.synced;
  };
  for (MoverWatch& m : moverWatches_) {
    if (moved(m.watch)) {
      ReadPose(*m.watch.body, stepDt);
      m.watch.synced = m.watch.body->syncedStamp;
      continue;
    }
    btRigidBody* rb = m.rb;
    if (stepDt > 0.0f && rb->isKinematicObject() && !rb->getLinearVelocity().isZero()) {
      // A kinematic body that stopped moving must stop pushing.
      rb->setLinearVelocity(btVector3(0, 0, 0));
      rb->setAngularVelocity(btVector3(0, 0, 0));
    }
  }
  for (Watch& w : watches_) {
    if (moved(w)) {
      ReadPose(*w.body, stepDt);
      w.synced = w.body->syncedStamp;
    }
  }
}

// The lists hold raw pointers into bodies and transforms, so AddToWorld and RemoveFromWorld mark
// them stale and they are built again before use. Last sync stamps come from the bodies, so a
// rebuild does not lose a pending move.
void PhysicsWorld::RebuildWatches() {
  watchesDirty_ = false;
  watches_.clear();
  for (auto& b : bodies_)
    if (b->inWorld && !b->rigidbody) {
      const Transform& t = b->object->transform();
      watches_.push_back({&t, t.parent(), b.get(), b->syncedStamp});
    }
  // Grouping by parent puts siblings next to each other, which is what makes the cached parent
  // stamp in Prepare pay off.
  std::stable_sort(watches_.begin(), watches_.end(), [](const Watch& x, const Watch& y) { return x.parent < y.parent; });
  // Movers keep the order they registered in: a body under another body is written back after it.
  moverWatches_.clear();
  for (BodyState* b : movers_)
    if (b->inWorld) {
      const Transform& t = b->object->transform();
      moverWatches_.push_back({{&t, t.parent(), b, b->syncedStamp}, b->body.get()});
    }
}

// Game code moved the object: the body follows (a teleport for a dynamic body). A kinematic body
// moved before a step also gets the velocity of that move, so what it pushes is carried along.
void PhysicsWorld::ReadPose(BodyState& b, float stepDt) {
  btTransform pose = PoseOf(b.object->transform(), b.offset);
  if (stepDt > 0.0f && b.body->isKinematicObject()) {
    btVector3 linear, angular;
    // The old pose is read from the body here, so this must come before setWorldTransform below. A
    // move of 0.1 m over a step of 0.02 s comes out as 5 m/s.
    btTransformUtil::calculateVelocity(b.body->getWorldTransform(), pose, stepDt, linear, angular);
    b.body->setLinearVelocity(linear);
    b.body->setAngularVelocity(angular);
  }
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.syncedStamp = Transform::currentChangeStamp();
  if (b.rigidbody) {
    // A sleeping body would otherwise stay where it was put, hanging in the air with nothing under
    // it.
    b.body->activate(true);
  } else {
    // A static box moved: its broadphase box follows now, not in every step.
    dynamics_->updateSingleAabb(b.body.get());
  }
}

void PhysicsWorld::WriteBack() {
  if (watchesDirty_) RebuildWatches();
  for (MoverWatch& m : moverWatches_) {
    // A sleeping body has not moved, and a kinematic one is led by its transform, so neither is
    // written.
    if (!m.rb->isActive() || m.rb->isKinematicObject()) continue;
    BodyState* b = m.watch.body;
    const btTransform& pose = m.rb->getWorldTransform();
    Quaternion r = FromBt(pose.getRotation());
    // Undoes PoseOf: the body origin is the centre of mass, and the object's position lies the
    // rotated offset away from it.
    Vector3 p = FromBt(pose.getOrigin()) - r * b->offset;
    b->object->transform().SetPositionAndRotation(p, r);
    // Writing the transform raises its change stamp. Recording the new stamp keeps the next
    // Prepare from taking the simulation's own move for one by game code and waking the body
    // again.
    b->syncedStamp = m.watch.synced = Transform::currentChangeStamp();
  }
}

void PhysicsWorld::OnFixedStep(World&, float dt) {
  // One step runs in a fixed order: take in what game code changed, simulate, write poses back,
  // collect pairs, then call game code. Callbacks come last, so they see transforms that already
  // match the step.
  Prepare(dt);
  for (ActionEntry& a : actions_)
    if (!a.owner) {
      // The owner is gone without having unregistered its action, so the action is withdrawn
      // before Bullet would run it.
      dynamics_->removeAction(a.action);
      a.action = nullptr;
    }
  std::erase_if(actions_, [](const ActionEntry& a) { return a.action == nullptr; });
  // With 0 as the substep limit Bullet simulates exactly one step of dt, instead of saving up time
  // and cutting it into its own fixed steps.
  dynamics_->stepSimulation(dt, 0);
  ++steps_;
  WriteBack();
  CollectPairs();
  DeliverEvents();
}

void PhysicsWorld::AddAction(btActionInterface* action, Rigidbody& owner) {
  // The action stays the caller's: it is stored as a plain pointer, not deleted here, and must
  // live until it is removed or its owner unregisters.
  dynamics_->addAction(action);
  actions_.push_back({action, &owner});
}

void PhysicsWorld::RemoveAction(btActionInterface* action) {
  for (ActionEntry& a : actions_)
    if (a.action == action) {
      dynamics_->removeAction(action);
      a.action = nullptr;
    }
  std::erase_if(actions_, [](const ActionEntry& a) { return a.action == nullptr; });
}

// ---------------------------------------------------------------------------------------------
// Events

void PhysicsWorld::ForgetPairsOf(uint64_t id) {
  std::erase_if(pairs_, [id](const PairKey& k) { return k.a == id || k.b == id; });
}

// Reads Bullet's contact manifolds into one record per touching collider pair, sorted. Most
// bodies have one collider (every static, most movable props): their manifold is one pair,
// found without looking at its points' shape parts. Resting pairs stay cheap that way. Bullet
// keeps its manifolds in the same order from step to step, so last step's sorting order is
// tried first and the records are sorted afresh only when it no longer fits.
void PhysicsWorld::CollectPairs() {
  unsorted_.clear();
  auto add = [this](const btPersistentManifold* m, Collider* c0, Collider* c1, float d) {
    // The lower id goes first, so colliders 7 and 3 give the pair (3, 7) whichever way round
    // Bullet lists them. flipped remembers that a belongs to body1.
    bool flipped = c0->physicsId_ > c1->physicsId_;
    uint64_t a = flipped ? c1->physicsId_ : c0->physicsId_;
    uint64_t b = flipped ? c0->physicsId_ : c1->physicsId_;
    // Points of one manifold nearly always share a pair: extend the record just made.
    if (!unsorted_.empty() && unsorted_.back().manifold == m && unsorted_.back().a == a && unsorted_.back().b == b) {
      unsorted_.back().minDistance = std::min(unsorted_.back().minDistance, d);
      return;
    }
    // Filled in place: a record built on the stack and copied in costs more than the rest.
    PairRecord& r = unsorted_.emplace_back();
    r.a = a;
    r.b = b;
    r.ca = flipped ? c1 : c0;
    r.cb = flipped ? c0 : c1;
    r.trigger = c0->isTrigger || c1->isTrigger;
    r.minDistance = d;
    r.manifold = m;
    r.flipped = flipped;
  };
  if (tagsDirty_) {
    RebuildTags();
    slots_.clear();  // a body pointer may now name another body
  }
  // What a Bullet body carries for the pairs, from the packed copy when it is current for that
  // body (the copy is small and stays in cache; the body's own fields are a miss per body).
  auto tagOf = [this](const btCollisionObject* o) {
    const int w = o->getWorldArrayIndex();
    // The entry is used only if it names the same object, so an index that has since passed to
    // another body cannot give a wrong tag.
    if (w >= 0 && static_cast<size_t>(w) < tags_.size() && tags_[static_cast<size_t>(w)].object == o)
      return tags_[static_cast<size_t>(w)];
    return TagOf(o);
  };
  const int n = dispatcher_->getNumManifolds();
  // Grows and does not shrink; leftover slots are harmless, as each is checked against its
  // manifold and both bodies before use.
  if (slots_.size() < static_cast<size_t>(n)) slots_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // The tags of a manifold's bodies, kept by its place in Bullet's list while it holds the
    // same two bodies: most steps read no body at all.
    ManifoldSlot& slot = slots_[static_cast<size_t>(i)];
    if (slot.manifold != m || slot.t0.object != o0 || slot.t1.object != o1) slot = {m, tagOf(o0), tagOf(o1)};
    const BodyTag& t0 = slot.t0;
    const BodyTag& t1 = slot.t1;
    if (!t0.body || !t1.body) continue;
    // 1: one solid collider, 3: one trigger collider (MarkSole); anything else: look closer.
    const int sole0 = t0.sole, sole1 = t1.sole;
    if ((sole0 == 1 || sole0 == 3) && (sole1 == 1 || sole1 == 3)) {
      // One pair per manifold, from what the Bullet bodies carry: no collider, body state or
      // point is read. The colliders are looked up only for a pair that may begin.
      const uint64_t id0 = t0.soleId, id1 = t1.soleId;
      if (id0 == id1) continue;
      const bool flipped = id0 > id1;
      PairRecord& r = unsorted_.emplace_back();
      r.a = flipped ? id1 : id0;
      r.b = flipped ? id0 : id1;
      // Bit 2 marks a trigger in either code: 1 and 3 give a trigger pair, 1 and 1 a solid one.
      r.trigger = ((sole0 | sole1) & 2) != 0;
      // NaN stands for a distance not yet worked out. ClosestDistance fills it in when something
      // asks, which resting pairs do not.
      r.minDistance = std::numeric_limits<float>::quiet_NaN();
      r.manifold = m;
      r.flipped = flipped;
      continue;
    }
    BodyState* b0 = t0.body;
    BodyState* b1 = t1.body;
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // For a Rigidbody the shape is a compound and the index names its child, the same as the
      // part number. For a lone collider the index may be a mesh triangle, so part 0 is used
      // instead.
      Collider* c0 = b0->sole ? b0->sole : PartCollider(*b0, b0->rigidbody ? pt.m_index0 : 0);
      Collider* c1 = b1->sole ? b1->sole : PartCollider(*b1, b1->rigidbody ? pt.m_index1 : 0);
      if (!c0 || !c1 || c0 == c1) continue;
      add(m, c0, c1, pt.getDistance());
    }
  }

  auto before = [](const PairRecord& x, const PairRecord& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };
  bool fits = order_.size() == unsorted_.size();
  // Checks last step's order against the new records by comparing neighbours, one pass instead of
  // a sort. Equal neighbours are fine; they are merged below.
  for (size_t k = 1; fits && k < order_.size(); ++k) fits = !before(unsorted_[order_[k]], unsorted_[order_[k - 1]]);
  if (!fits) {
    order_.resize(unsorted_.size());
    for (size_t k = 0; k < order_.size(); ++k) order_[k] = static_cast<uint32_t>(k);
    std::sort(order_.begin(), order_.end(), [&](uint32_t x, uint32_t y) { return before(unsorted_[x], unsorted_[y]); });
  }
  // One record per pair: a pair can span several manifolds (compound parts against a mesh).
  current_.clear();
  for (uint32_t k : order_) {
    PairRecord& r = unsorted_[k];
    // Sorting has put records of the same pair side by side, so comparing with the last one kept
    // is enough. The closest distance of the two survives.
    if (!current_.empty() && current_.back().a == r.a && current_.back().b == r.b) {
      current_.back().minDistance = std::min(ClosestDistance(current_.back()), ClosestDistance(r));
    } else {
      current_.push_back(r);
    }
  }
}

PhysicsWorld::BodyTag PhysicsWorld::TagOf(const btCollisionObject* o) {
  BodyTag t;
  t.object = o;
  t.body = static_cast<BodyState*>(o->getUserPointer());
  // Going through uint32_t first stops a negative int from filling the upper half with ones and
  // spoiling the id.
  t.soleId = static_cast<uint64_t>(static_cast<uint32_t>(o->getUserIndex())) |
             (static_cast<uint64_t>(static_cast<uint32_t>(o->getUserIndex2())) << 32);
  t.sole = o->getUserIndex3();
  return t;
}

void PhysicsWorld::RebuildTags() {
  tagsDirty_ = false;
  const btCollisionObjectArray& objects = dynamics_->getCollisionObjectArray();
  tags_.resize(static_cast<size_t>(objects.size()));
  // An object's place here equals its world array index, which is how CollectPairs looks it up.
  // Adding or removing a body shifts places, hence tagsDirty_.
  for (int k = 0; k < objects.size(); ++k) tags_[static_cast<size_t>(k)] = TagOf(objects[k]);
}

void PhysicsWorld::ResolveColliders(PairRecord& r) {
  // Records from the one-collider path leave this empty. They come from bodies with a sole
  // collider, so reading sole from both is valid.
  if (r.ca) return;
  Collider* c0 = static_cast<const BodyState*>(r.manifold->getBody0()->getUserPointer())->sole;
  Collider* c1 = static_cast<const BodyState*>(r.manifold->getBody1()->getUserPointer())->sole;
  r.ca = r.flipped ? c1 : c0;
  r.cb = r.flipped ? c0 : c1;
}

float PhysicsWorld::ClosestDistance(PairRecord& r) {
  if (!std::isnan(r.minDistance)) return r.minDistance;
  // A manifold without points gives infinity, which is above either begin limit and so starts
  // nothing.
  float d = std::numeric_limits<float>::infinity();
  for (int k = 0; k < r.manifold->getNumContacts(); ++k) d = std::min(d, r.manifold->getContactPoint(k).getDistance());
  r.minDistance = d;
  return d;
}

Collision PhysicsWorld::Describe(const PairRecord& p, bool forA) const {
  Collision c;
  Collider* other = forA ? p.cb : p.ca;
  c.collider = other;
  c.gameObject = other->gameObject();
  c.rigidbody = other->attachedRigidbody();
  if (!p.manifold) return c;
  // The manifold's normal points from its body1 to its body0.
  const btCollisionObject* selfBody = p.manifold->getBody0();
  // Without a flip a is body0; with one it is body1. So asking for a in a flipped pair gives
  // false, and self is body1.
  bool selfIsBody0 = (forA != p.flipped);
  if (!selfIsBody0) selfBody = p.manifold->getBody1();
  float sign = selfIsBody0 ? 1.0f : -1.0f;
  btVector3 impulse(0, 0, 0);
  for (int k = 0; k < p.manifold->getNumContacts(); ++k) {
    const btManifoldPoint& pt = p.manifold->getContactPoint(k);
    ContactPoint cp;
    cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
    // Bullet's normal points towards body0, so it is negated when self is body1; the reported
    // normal then points at self.
    cp.normal = FromBt(pt.m_normalWorldOnB) * sign;
    cp.separation = pt.getDistance();
    c.contacts.push_back(cp);
    impulse += pt.m_normalWorldOnB * (pt.getAppliedImpulse() * sign);
  }
  c.impulse = FromBt(impulse);
  if (!c.contacts.empty()) {
    // The solver has already run: take back each side's share of the impulse to report the
    // velocity at which they met.
    btVector3 at = ToBt(c.contacts[0].point);
    const btRigidBody* sb = btRigidBody::upcast(selfBody);
    const btRigidBody* ob = btRigidBody::upcast(selfIsBody0 ? p.manifold->getBody1() : p.manifold->getBody0());
    // The impulse is the one self received, so it is subtracted here and added for the other side,
    // which got the opposite. For a self of 2 kg and an impulse of 10, that takes 5 m/s off.
    // Static bodies have inverse mass 0 and are unchanged.
    btVector3 vs = sb ? sb->getVelocityInLocalPoint(at - sb->getCenterOfMassPosition()) - impulse * sb->getInvMass()
                      : btVector3(0, 0, 0);
    btVector3 vo = ob ? ob->getVelocityInLocalPoint(at - ob->getCenterOfMassPosition()) + impulse * ob->getInvMass()
                      : btVector3(0, 0, 0);
    c.relativeVelocity = FromBt(vo - vs);
  }
  return c;
}

// Compares this step's touching pairs with the last step's: new ones begin, missing ones end.
// The list of touching pairs is kept in place while no pair begins or ends, which is most steps.
void PhysicsWorld::DeliverEvents() {
  events_.clear();
  begun_.clear();
  bool ended = false;
  size_t i = 0, j = 0;
  auto less = [](uint64_t a1, uint64_t b1, uint64_t a2, uint64_t b2) { return a1 != a2 ? a1 < a2 : b1 < b2; };
  // Walks two lists sorted by (a, b) in step. With (1,4) and (2,5) from before and (2,5) and (3,6)
  // now, the first is missing, the second goes on and the third is new.
  while (i < pairs_.size() || j < current_.size()) {
    bool havePrev = i < pairs_.size();
    bool haveCur = j < current_.size();
    if (haveCur && (!havePrev || less(current_[j].a, current_[j].b, pairs_[i].a, pairs_[i].b))) {
      PairRecord& r = current_[j++];
      float begin = r.trigger ? kTriggerBegin : kCollisionBegin;
      // Not close enough yet. Nothing is stored, so the pair counts as new again in the next step
      // and gets another chance.
      if (ClosestDistance(r) > begin) continue;
      ResolveColliders(r);
      if (!ObjectLive(r.ca) || !ObjectLive(r.cb)) continue;
      // Goes to a separate list because pairs_ is still being walked; the merge below puts it in
      // its sorted place.
      begun_.push_back({r.a, r.b, r.ca, r.cb, r.trigger, 0});
      Event e{true, r.trigger, r.ca, r.cb, {}, {}};
      if (r.trigger) {
        e.forA.collider = r.cb;
        e.forB.collider = r.ca;
      } else {
        // Both descriptions are made now, before a callback runs, since callbacks may change
        // velocities or remove the bodies whose contacts are read.
        e.forA = Describe(r, true);
        e.forB = Describe(r, false);
      }
      events_.push_back(std::move(e));
    } else if (havePrev && (!haveCur || less(pairs_[i].a, pairs_[i].b, current_[j].a, current_[j].b))) {
      PairKey& k = pairs_[i++];
      // With a limit of 3, the first miss stores 1, the second stores 2 and the third ends the
      // pair. Touching again in between sets the count back to 0.
      if (k.missing + 1 < kEndAfterSteps) {
        ++k.missing;
        continue;
      }
      Event e{false, k.trigger, k.ca, k.cb, {}, {}};
      if (Collider* ca = k.ca.get(); ca && k.cb) {
        Collider* cb = k.cb.get();
        e.forA.collider = cb;
        e.forA.gameObject = cb->gameObject();
        e.forA.rigidbody = cb->attachedRigidbody();
        e.forB.collider = ca;
        e.forB.gameObject = ca->gameObject();
        e.forB.rigidbody = ca->attachedRigidbody();
      }
      events_.push_back(std::move(e));
      k.a = k.b = 0;  // ended: no collider has id 0
      ended = true;
    } else {
      pairs_[i].missing = 0;
      ++i;
      ++j;
    }
  }
  if (ended || !begun_.empty()) {
    // Both lists are sorted by (a, b): merge the begun pairs into what remains.
    nextPairs_.clear();
    size_t keep = 0;
    for (PairKey& k : begun_) {
      // Ended pairs have a set to 0, so they sort before whatever begins and are passed over and
      // dropped here.
      for (; keep < pairs_.size() && less(pairs_[keep].a, pairs_[keep].b, k.a, k.b); ++keep)
        if (pairs_[keep].a != 0) nextPairs_.push_back(std::move(pairs_[keep]));
      nextPairs_.push_back(std::move(k));
    }
    for (; keep < pairs_.size(); ++keep)
      if (pairs_[keep].a != 0) nextPairs_.push_back(std::move(pairs_[keep]));
    pairs_.swap(nextPairs_);
  }

  // pairs_ is settled before the first callback, so a callback that disables a collider can erase
  // from it without disturbing the comparison above.
  std::vector<Ref<Component>> receivers;
  auto deliver = [&](Collider* self, Collider* other, const Event& e, const Collision& info) {
    receivers.clear();
    GameObject* objects[2] = {self->gameObject(), nullptr};
    // A collider on a child object reports both to its own object and to the Rigidbody's. The
    // check stops components from being called twice when the two are the same object.
    if (Rigidbody* rb = self->attachedRigidbody(); rb && rb->gameObject() != objects[0]) objects[1] = rb->gameObject();
    for (GameObject* g : objects)
      if (g)
        for (const auto& comp : g->components()) receivers.emplace_back(comp.get());
    Ref<Collider> selfRef(self), otherRef(other);
    for (Ref<Component>& r : receivers) {
      // A callback may have deactivated or destroyed either side: stop delivering then.
      if (!ObjectLive(selfRef.get()) || !ObjectLive(otherRef.get())) return;
      Component* comp = r.get();
      if (!comp || !comp->isActiveAndEnabled()) continue;
      if (e.trigger) {
        if (e.enter) comp->OnTriggerEnter(*otherRef);
        else comp->OnTriggerExit(*otherRef);
      } else {
        if (e.enter) comp->OnCollisionEnter(info);
        else comp->OnCollisionExit(info);
      }
    }
  };
  for (const Event& e : events_) {
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!ObjectLive(a) || !ObjectLive(b)) continue;
    deliver(a, b, e, e.forA);
    // Looked up again: the callbacks for the first side may have destroyed or disabled either
    // collider, and then the second side is not told.
    a = e.a.get();
    b = e.b.get();
    if (!ObjectLive(a) || !ObjectLive(b)) continue;
    deliver(b, a, e, e.forB);
  }
  events_.clear();
}

// ---------------------------------------------------------------------------------------------
// Ray casts

bool RayStartsInBox(const btCollisionObject& obj, const btVector3& from) {
  const auto* box = static_cast<const btBoxShape*>(obj.getCollisionShape());
  // Works in the box's own frame, where the test is one comparison per axis. The caller must pass
  // an object whose shape is a box; a point exactly on the face counts as inside.
  const btVector3 a = obj.getWorldTransform().invXform(from);
  const btVector3 half = box->getHalfExtentsWithMargin();
  return std::fabs(a.x()) <= half.x() && std::fabs(a.y()) <= half.y() && std::fabs(a.z()) <= half.z();
}

bool CutBox(const btCollisionObject& obj, const btVector3& from, const btVector3& to, btScalar& fraction,
            btVector3& normal) {
  const auto* box = static_cast<const btBoxShape*>(obj.getCollisionShape());
  const btTransform& pose = obj.getWorldTransform();
  const btVector3 a = pose.invXform(from);
  const btVector3 d = pose.invXform(to) - a;
  const btVector3 half = box->getHalfExtentsWithMargin();
  // The part of the ray inside the box, as fractions of its length, starting as the whole ray.
  // Each axis narrows it, and the ray misses once enter passes leave.
  btScalar enter = 0, leave = 1;
  int axis = -1;
  btScalar side = 0;
  for (int i = 0; i < 3; ++i) {
    // The ray runs along this pair of faces. It can hit only if it starts between them, and
    // dividing by the tiny step is avoided.
    if (std::fabs(d[i]) < btScalar(1e-12)) {
      if (std::fabs(a[i]) > half[i]) return false;
      continue;
    }
    // For a half size of 1 and a ray from x = -5 to 5, a is -5 and d is 10, so the ray enters at
    // 0.4 and leaves at 0.6. The hit is at x = -1 with the normal pointing to -x.
    btScalar near = (-half[i] - a[i]) / d[i], far = (half[i] - a[i]) / d[i];
    if (near > far) std::swap(near, far);
    if (near > enter) {
      enter = near;
      axis = i;
      side = d[i] > 0 ? btScalar(-1) : btScalar(1);
    }
    leave = std::min(leave, far);
    if (enter > leave) return false;
  }
  // No axis means the ray did not enter through a face in front of it. fraction comes in as the
  // closest hit so far, so a box further away leaves it and the normal untouched.
  if (axis < 0 || !(enter < fraction)) return false;
  btVector3 local(0, 0, 0);
  local[axis] = side;
  fraction = enter;
  normal = pose.getBasis() * local;
  return true;
}

namespace {
// Bullet casts rays at convex shapes by an iterative search whose error grows with the shape:
// on a 400 m ground slab a ray can land 4 cm off, on a 2 km one it can miss, and the normal
// tilts by a few 1e-4. Wheels resting on such a slab then bounce on noise and the car wanders
// off its line. Boxes are the large shapes of a level, so they are cut exactly instead (slabs
// in the box's frame); everything else goes through Bullet.
struct LayerRayCallback final : btCollisionWorld::ClosestRayResultCallback {
  LayerRayCallback(const btVector3& from, const btVector3& to, int mask, bool triggers,
                   const btCollisionObject* exclude)
      : ClosestRayResultCallback(from, to), layerMask(mask), hitTriggers(triggers), excluded(exclude) {}
  // Replaces Bullet's own group and mask test, so the choice rests on the solid flag, triggers and
  // layers here.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == excluded) return false;
    auto* b = static_cast<const BodyState*>(obj->getUserPointer());
    if (!b || !b->solid) return false;
    if (b->trigger && !hitTriggers) return false;
    int layer = b->object->layer();
    // The range check keeps the shift valid. Layer 3 passes if the mask has the bit with value 8.
    if (layer < 0 || layer >= 32 || (layerMask & (1 << layer)) == 0) return false;
    if (obj->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE && !StartsInside(*obj)) {
      // Returning false hides the box from Bullet; CutBoxes must be called after rayTest or it
      // would be missed. A box under a Rigidbody sits in a compound, so its type differs and
      // Bullet handles it. The list is mutable because this method is const.
      boxes.push_back(obj);
      return false;
    }
    return true;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound Bullet reports the child's index in this field, which becomes the part
    // number. For a lone mesh it is a triangle, and callers ignore it.
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  // A ray starting inside a box is left to Bullet, which has its own answer for that.
  bool StartsInside(const btCollisionObject& obj) const { return RayStartsInBox(obj, m_rayFromWorld); }
  // Cuts the ray with the boxes set aside, keeping the closest of those and Bullet's own hit.
  void CutBoxes() {
    for (const btCollisionObject* obj : boxes)
      if (CutBox(*obj, m_rayFromWorld, m_rayToWorld, m_closestHitFraction, m_hitNormalWorld)) {
        m_collisionObject = obj;
        m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, m_closestHitFraction);
        part = 0;
      }
  }
  int layerMask;
  bool hitTriggers;
  const btCollisionObject* excluded;
  int part = 0;
  mutable std::vector<const btCollisionObject*> boxes;
};
}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                           int layerMask, bool hitTriggers) {
  float len = glm::length(direction);
  // Written as negated comparisons so that NaN is refused along with zero and negative values.
  if (!(len > 0.0f) || !(maxDistance > 0.0f)) return false;
  // Takes in moves made since the last step, so a ray cast right after moving an object sees it in
  // its new place.
  Prepare();
  float dist = std::min(maxDistance, kMaxRay);
  btVector3 from = ToBt(origin);
  btVector3 to = ToBt(origin + direction / len * dist);
  LayerRayCallback cb(from, to, layerMask, hitTriggers, nullptr);
  dynamics_->rayTest(from, to, cb);
  cb.CutBoxes();
  if (!cb.hasHit()) return false;
  auto* b = static_cast<const BodyState*>(cb.m_collisionObject->getUserPointer());
  hit.point = FromBt(cb.m_hitPointWorld);
  hit.normal = FromBt(cb.m_hitNormalWorld.normalized());
  // The fraction is of the clamped length: 0.25 on a ray of 20 is a distance of 5, whatever the
  // length of direction.
  hit.distance = cb.m_closestHitFraction * dist;
  hit.collider = PartCollider(*b, b->rigidbody ? cb.part : 0);
  hit.rigidbody = b->rigidbody.get();
  return true;
}

const btRigidBody* PhysicsWorld::CastSolidRay(const btVector3& from, const btVector3& to,
                                              const btCollisionObject* exclude, btVector3& point, btVector3& normal,
                                              btScalar& fraction) {
  // Takes all layers and leaves triggers out. Unlike Raycast it does not call Prepare, so it sees
  // the bodies where they were last synced. The out values are written only on a hit; null means
  // nothing was hit.
  LayerRayCallback cb(from, to, Layers::AllLayers, false, exclude);
  dynamics_->rayTest(from, to, cb);
  cb.CutBoxes();
  if (!cb.hasHit()) return nullptr;
  point = cb.m_hitPointWorld;
  normal = cb.m_hitNormalWorld.normalized();
  fraction = cb.m_closestHitFraction;
  return btRigidBody::upcast(cb.m_collisionObject);
}

}  // namespace engine::physics_detail

// =============================================================================================
namespace engine {

using physics_detail::BodyState;
using physics_detail::FromBt;
using physics_detail::PhysicsWorld;
using physics_detail::ToBt;

// Collider ------------------------------------------------------------------------------------

Collider::~Collider() {
  if (system_) system_->Unregister(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // Null for a collider on its own and, after enabling, until the attachments have been resolved.
  if (owner_ && owner_->rigidbody) return owner_->rigidbody.get();
  return nullptr;
}

void Collider::Rebuild() {
  // To be called after changing a collider's fields, which Bullet does not see by itself. The new
  // shape appears at the next Prepare.
  if (system_) system_->MarkShapeDirty(*this);
}

void Collider::OnEnable() { PhysicsWorld::Of(world()).Register(*this); }

void Collider::OnDisable() {
  if (system_) system_->Unregister(*this);
}

// Rigidbody -----------------------------------------------------------------------------------

Rigidbody::~Rigidbody() {
  if (system_) system_->Unregister(*this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Of(world()).Register(*this); }

void Rigidbody::OnDisable() {
  if (system_) system_->Unregister(*this);
}

BodyState* Rigidbody::Body() const {
  // Builds what is pending first, so a setter called right after enabling finds a real body. Null
  // means disabled or not built, and callers then rely on the pending values.
  BodyState* b = PhysicsWorld::BodyOf(*this);
  return b && b->body ? b : nullptr;
}

void Rigidbody::SetMass(float kg) {
  // Zero, negative, NaN and infinite masses become 1, because Bullet would take a mass of 0 as a
  // body that cannot move.
  mass_ = kg > 0.0f && std::isfinite(kg) ? kg : 1.0f;
  if (kg <= 0.0f || !std::isfinite(kg)) Log::Warningf("Rigidbody on '{}': mass must be above 0, got {}", gameObject()->name(), kg);
  if (BodyState* b = Body()) system_->ApplySettings(*b);
}

Vector3 Rigidbody::velocity() const {
  if (BodyState* b = Body()) return FromBt(b->body->getLinearVelocity());
  return pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
  // Stored even when a body exists; if there is none yet, the value is handed over when the body
  // is first built.
  pendingVelocity_ = v;
  if (BodyState* b = Body()) {
    b->body->setLinearVelocity(ToBt(v));
    // Setting a zero velocity does not wake a sleeping body, so stopping something each frame lets
    // it stay asleep.
    if (glm::length(v) > 0) b->body->activate(true);
  }
}

Vector3 Rigidbody::angularVelocity() const {
  if (BodyState* b = Body()) return FromBt(b->body->getAngularVelocity());
  return pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  pendingAngularVelocity_ = w;
  if (BodyState* b = Body()) {
    b->body->setAngularVelocity(ToBt(w));
    if (glm::length(w) > 0) b->body->activate(true);
  }
}

void Rigidbody::SetKinematic(bool kinematic) {
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  // The change alters mass, flags and collision group together, which is why the whole set is
  // applied again.
  if (BodyState* b = Body()) system_->ApplySettings(*b);
}

void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  // A body outside the world gets its gravity in AddToWorld, which reads useGravity_, so storing
  // the flag is enough there.
  if (BodyState* b = Body(); b && b->inWorld && !kinematic_)
    b->body->setGravity(use ? system_->dynamics().getGravity() : btVector3(0, 0, 0));
}

void Rigidbody::SetDrag(float drag) {
  drag_ = std::max(drag, 0.0f);
  if (BodyState* b = Body()) system_->ApplySettings(*b);
}

void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = std::max(drag, 0.0f);
  if (BodyState* b = Body()) system_->ApplySettings(*b);
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
  centerOfMass_ = local;
  // The centre of mass shifts the place of every child in the compound, so new settings alone
  // would not do.
  if (BodyState* b = Body()) system_->RebuildShape(*b);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  BodyState* b = Body();
  if (!b || kinematic_ || !b->inWorld) return;
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: b->body->applyCentralForce(f); break;
    // Bullet takes forces and impulses, so the two modes that ignore mass multiply by it first. A
    // VelocityChange of 3 on 2 kg becomes an impulse of 6, which Bullet divides back to 3 m/s.
    case ForceMode::Acceleration: b->body->applyCentralForce(f * mass_); break;
    case ForceMode::Impulse: b->body->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b->body->applyCentralImpulse(f * mass_); break;
  }
  b->body->activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& localForce, ForceMode mode) {
  AddForce(transform().rotation() * localForce, mode);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  BodyState* b = Body();
  if (!b || kinematic_ || !b->inWorld) return;
  btVector3 t = ToBt(torque);
  // Mass-independent modes scale by the inertia, so the same number gives the same spin.
  btVector3 inertia = b->body->getLocalInertia();
  btMatrix3x3 basis = b->body->getWorldTransform().getBasis();
  // Turns the wanted spin into the body's frame, where inertia is one number per axis, multiplies
  // and turns it back. A spin of 3 about an axis of inertia 2 asks for 6.
  auto scaled = [&](const btVector3& w) { return basis * ((basis.transpose() * w) * inertia); };
  switch (mode) {
    case ForceMode::Force: b->body->applyTorque(t); break;
    case ForceMode::Acceleration: b->body->applyTorque(scaled(t)); break;
    case ForceMode::Impulse: b->body->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b->body->applyTorqueImpulse(scaled(t)); break;
  }
  b->body->activate(true);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
  BodyState* b = Body();
  if (!b || kinematic_ || !b->inWorld) return;
  btVector3 f = ToBt(force);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) f *= mass_;
  // Bullet wants the arm from the centre of mass, not a world point. Forces off that centre also
  // make the body turn.
  btVector3 rel = ToBt(worldPoint) - b->body->getCenterOfMassPosition();
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
    b->body->applyForce(f, rel);
  else
    b->body->applyImpulse(f, rel);
  b->body->activate(true);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
  BodyState* b = Body();
  if (!b) return pendingVelocity_;
  return FromBt(b->body->getVelocityInLocalPoint(ToBt(worldPoint) - b->body->getCenterOfMassPosition()));
}

Vector3 Rigidbody::position() const { return transform().position(); }
Quaternion Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::MovePosition(const Vector3& p) {
  transform().SetPosition(p);
  // A dynamic body is moved at once. A kinematic one is left for the step's own Prepare: syncing
  // it here, with a step time of 0, would use up the move before a velocity could be worked out
  // from it.
  if (BodyState* b = Body(); b && !kinematic_) system_->Prepare();
}

void Rigidbody::MoveRotation(const Quaternion& r) {
  transform().SetRotation(r);
  if (BodyState* b = Body(); b && !kinematic_) system_->Prepare();
}

bool Rigidbody::IsSleeping() const {
  BodyState* b = Body();
  return b && b->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
  if (BodyState* b = Body(); b && !kinematic_) {
    // Cleared first so that the body does not carry on with its old motion when something wakes
    // it.
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->setActivationState(ISLAND_SLEEPING);
  }
}

void Rigidbody::WakeUp() {
  if (BodyState* b = Body(); b && !kinematic_) b->body->activate(true);
}

// Physics facade ------------------------------------------------------------------------------

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, bool hitTriggers) {
  return Raycast(World::Current(), origin, direction, hit, maxDistance, layerMask, hitTriggers);
}

bool Physics::Raycast(World& world, const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, int layerMask, bool hitTriggers) {
  PhysicsWorld* p = PhysicsWorld::Find(world);
  return p && p->Raycast(origin, direction, hit, maxDistance, layerMask, hitTriggers);
}

Vector3 Physics::gravity(World& world) {
  PhysicsWorld* p = PhysicsWorld::Find(world);
  return p ? FromBt(p->dynamics().getGravity()) : Vector3(0, -9.81f, 0);
}

void Physics::SetGravity(World& world, const Vector3& g) {
  PhysicsWorld& p = PhysicsWorld::Of(world);
  p.dynamics().setGravity(ToBt(g));
  // Bullet's setGravity passes over sleeping bodies. This loop gives the new value to those that
  // use gravity and wakes them, so a body at rest reacts when the pull changes direction.
  for (int i = 0; i < p.dynamics().getNumCollisionObjects(); ++i) {
    btRigidBody* body = btRigidBody::upcast(p.dynamics().getCollisionObjectArray()[i]);
    auto* b = body ? static_cast<BodyState*>(body->getUserPointer()) : nullptr;
    if (b && b->rigidbody && b->rigidbody->useGravity() && !b->rigidbody->isKinematic()) {
      body->setGravity(ToBt(g));
      body->activate(true);
    }
  }
}

uint64_t Physics::stepCount(World& world) {
  PhysicsWorld* p = PhysicsWorld::Find(world);
  // Counts finished fixed steps; a world without physics has done none.
  return p ? p->steps() : 0;
}

}  // namespace engine
