#pragma once
/// Inside the physics backend: the Bullet objects behind Rigidbody and Collider, and the
/// world's physics system. Only platform/engine/physics (and its benchmark, which compares it
/// with Bullet alone) includes this; the vehicle package goes through RaycastVehicle (Physics.h).
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "platform/engine/core/GameObject.h"
#include "platform/engine/core/World.h"
#include "platform/engine/physics/Physics.h"

namespace engine::physics_detail {

/// Broadphase groups: statics never test against statics, triggers only against movers.
enum Group : int { kDynamic = 1, kStatic = 2, kKinematic = 4, kTrigger = 8 };

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

/// True when `from` lies inside the box body `box` (a btBoxShape).
bool RayStartsInBox(const btCollisionObject& box, const btVector3& from);
/// Cuts the segment from→to with the box body `box` exactly (slabs in the box's own frame):
/// true when it enters the box before `fraction`, which then becomes the entry fraction, with
/// `normal` the face's world normal. Bullet's own box ray test is iterative and drifts on large
/// boxes; rays from inside are left to it.
bool CutBox(const btCollisionObject& box, const btVector3& from, const btVector3& to, btScalar& fraction,
            btVector3& normal);

/// One Bullet body: a Rigidbody with the colliders that make its shape, or one static or
/// trigger collider on its own.
struct BodyState {
  uint64_t id = 0;
  // The object whose transform the body follows. A body lives only while its collider or
  // Rigidbody is registered, which ends before the object dies, so the raw pointer is safe.
  GameObject* object = nullptr;
  Ref<Rigidbody> rigidbody;              // empty for a collider on its own
  std::vector<Ref<Collider>> parts;      // by child index of the shape
  std::vector<Ref<Collider>> wanted;     // scratch while attachments are resolved
  // The body's only collider, or nullptr when it has several (or none). Set when the shape is
  // built; every change of `parts` marks the shape for a rebuild, which runs before the next
  // step, so during a step's pair collection it is never stale.
  Collider* sole = nullptr;
  uint64_t soleId = 0;       // its physics id and trigger flag, kept beside it for the pairs
  bool soleTrigger = false;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> childShapes;
  std::vector<btVector3> meshVertices;   // kept alive for a mesh shape
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  Vector3 offset{0, 0, 0};  // body origin in the object's frame (centre of mass or collider centre)
  uint64_t syncedStamp = 0;  // the object's transform change stamp last read or written
  bool trigger = false;
  bool solid = true;         // has something to collide with
  bool inWorld = false;
  bool shapeDirty = true;
  size_t index = 0;          // in PhysicsWorld::bodies_
};

/// The physics of one world: a System installed by the first collider or body that wakes.
class PhysicsWorld final : public System {
 public:
  static PhysicsWorld& Of(World& world);
  static PhysicsWorld* Find(World& world);

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  btDiscreteDynamicsWorld& dynamics() { return *dynamics_; }
  World& world() { return world_; }
  uint64_t steps() const { return steps_; }

  void OnFixedStep(World& world, float dt) override;

  void Register(Collider& c);
  void Unregister(Collider& c);
  void MarkShapeDirty(Collider& c);
  /// Builds the body's shape again now (its centre of mass moved).
  void RebuildShape(BodyState& b);
  void Register(Rigidbody& rb);
  void Unregister(Rigidbody& rb);
  /// The body of `rb`, built now if needed; nullptr when `rb` is not registered.
  BodyState* Build(Rigidbody& rb);
  static BodyState* BodyOf(const Rigidbody& rb);
  /// The body of `rb` as it stands, without building anything (nullptr when it has none).
  static BodyState* ExistingBodyOf(const Rigidbody& rb) { return rb.body_; }
  void ApplySettings(BodyState& b);

  /// Builds what changed and reads transforms that moved since the last step.
  void Prepare();
  /// The same before a step of `stepDt` seconds (kinematic bodies get their move's velocity).
  void Prepare(float stepDt);

  bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
               int layerMask, bool hitTriggers);
  /// The closest solid body along from→to that is not `exclude` (triggers are never hit).
  const btRigidBody* CastSolidRay(const btVector3& from, const btVector3& to, const btCollisionObject* exclude,
                                  btVector3& point, btVector3& normal, btScalar& fraction);

  /// Steps `action` with the world while the body of `owner` lives.
  void AddAction(btActionInterface* action, Rigidbody& owner);
  void RemoveAction(btActionInterface* action);

  /// Collider of a body's shape part (nullptr if gone).
  static Collider* PartCollider(const BodyState& b, int part);

 private:
  struct PairRecord {
    uint64_t a = 0, b = 0;  // collider ids, a < b
    Collider* ca = nullptr;
    Collider* cb = nullptr;
    bool trigger = false;
    // The closest point's distance; NaN until asked for (ClosestDistance), since only a pair
    // that may begin needs it.
    float minDistance = 0.0f;
    const btPersistentManifold* manifold = nullptr;
    bool flipped = false;  // manifold body0 holds cb
  };
  struct PairKey {
    uint64_t a, b;
    Ref<Collider> ca, cb;
    bool trigger;
    int missing = 0;  // steps in a row without contact
  };
  struct Event {
    bool enter;
    bool trigger;
    Ref<Collider> a, b;
    Collision forA, forB;
  };

  void ResolveAttachments();
  void BuildShape(BodyState& b);
  void AddToWorld(BodyState& b);
  void RemoveFromWorld(BodyState& b);
  BodyState& NewBody();
  void DeleteBody(BodyState* b);
  void ReadPose(BodyState& b, float stepDt);
  void WriteBack();
  void CollectPairs();
  static float ClosestDistance(PairRecord& r);
  // A record of two single-collider bodies carries ids only until the colliders are needed.
  static void ResolveColliders(PairRecord& r);
  void MarkSole(BodyState& b);
  // What the pair collection needs of a Bullet body (its user pointer and indices), packed by
  // the body's index in the Bullet world. Rebuilt whenever a body enters or leaves the world or
  // its sole collider changes; an entry is used only when it names the same Bullet body.
  struct BodyTag {
    const btCollisionObject* object = nullptr;
    BodyState* body = nullptr;
    uint64_t soleId = 0;
    int sole = 0;
  };
  static BodyTag TagOf(const btCollisionObject* o);
  void RebuildTags();
  std::vector<BodyTag> tags_;
  bool tagsDirty_ = true;
  // The tags of each manifold's two bodies, by the manifold's index in Bullet's list; an entry
  // holds while the same manifold sits there with the same bodies, and all are dropped when the
  // tags are rebuilt (a freed body's address may then belong to another).
  struct ManifoldSlot {
    const btPersistentManifold* manifold = nullptr;
    BodyTag t0, t1;
  };
  std::vector<ManifoldSlot> slots_;
  void DeliverEvents();
  void ForgetPairsOf(uint64_t colliderId);
  Collision Describe(const PairRecord& p, bool forA) const;

  World& world_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

  std::vector<std::unique_ptr<BodyState>> bodies_;
  std::vector<BodyState*> movers_;  // bodies of Rigidbodies, for the write-back
  // Bodies in the world, packed for the before-step scan of moved transforms: the object's
  // transform and its parent (valid while the transform's own stamp is unchanged, since
  // re-parenting takes a new stamp), and the body's synced stamp (only this scan, the
  // write-back and a rebuild, which rebuilds the watches, change it). Bodies without a
  // Rigidbody are sorted by parent; movers keep the order of movers_.
  struct Watch {
    const Transform* transform;
    const Transform* parent;
    BodyState* body;
    uint64_t synced;
  };
  struct MoverWatch {
    Watch watch;
    btRigidBody* rb;
  };
  std::vector<Watch> watches_;
  std::vector<MoverWatch> moverWatches_;
  bool watchesDirty_ = true;
  void RebuildWatches();
  std::vector<Collider*> colliders_;
  bool attachmentsDirty_ = false;
  bool anyShapeDirty_ = false;
  uint64_t nextId_ = 1;
  uint64_t steps_ = 0;

  struct ActionEntry {
    btActionInterface* action;
    Ref<Rigidbody> owner;
  };
  std::vector<ActionEntry> actions_;

  std::vector<PairKey> pairs_;        // touching after the last step, sorted by (a, b)
  std::vector<PairRecord> current_;   // this step's touching pairs, sorted by (a, b)
  std::vector<PairRecord> unsorted_;  // scratch: the same in Bullet's manifold order
  std::vector<uint32_t> order_;       // the sorting order of unsorted_ found last
  std::vector<PairKey> begun_;        // scratch
  std::vector<PairKey> nextPairs_;    // scratch
  std::vector<Event> events_;         // scratch
};

}  // namespace engine::physics_detail
