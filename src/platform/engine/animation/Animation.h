#pragma once
/// Animation: keyframed clips of an object's local pose, played by an Animator through states
/// that change on bool parameters. Clips are data (level templates describe them), so this
/// header has no loader: the owner of a format fills AnimationClip and AnimatorState.
///
/// The Animator steps in FixedUpdate, before the physics step of the same fixed step, so a
/// kinematic Rigidbody on the animated object moves with the clip and pushes what it meets; a
/// static collider follows too. Time scale 0 stops fixed steps and therefore the animation.
///
/// A clip may also switch bools of other components (a sign's "parked" flag): its flag keys name
/// a property, and the scene that owns the component binds that name on the Animator.
///
/// Index: AnimationKey · AnimationFlagKey · AnimationClip (Sample, FlagAt) · AnimatorState ·
/// AnimatorTransition · Animator
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/Component.h"
#include "platform/engine/core/Math.h"

namespace engine {

/// One pose of a clip at `time` seconds: local position and local Euler rotation (degrees).
struct AnimationKey {
  float time = 0.0f;
  Vector3 position{0, 0, 0};
  Vector3 rotation{0, 0, 0};
};

/// From `time` seconds on, the bool `property` holds `value` (until the property's next key).
struct AnimationFlagKey {
  float time = 0.0f;
  std::string property;
  bool value = true;
};

/// Keys in rising time order. Between keys the position is interpolated linearly and the
/// rotation spherically; before the first key and after the last one the end poses hold.
struct AnimationClip {
  std::string name;
  /// The poses; a clip of flag keys only leaves the object where it is.
  std::vector<AnimationKey> keys;
  /// Flag keys, in rising time order per property.
  std::vector<AnimationFlagKey> flags;
  /// Starts again at 0 after the last key instead of holding it.
  bool loop = false;

  /// Seconds from 0 to the last pose or flag key (0 for an empty or one-key clip).
  float length() const;
  /// The pose at `time` (wrapped when looping); identity pose for an empty clip.
  AnimationKey Sample(float time) const;
  /// The value of `property` at `time` (wrapped when looping): that of its last key at or before
  /// `time`; empty before its first key or when the clip has none for it.
  std::optional<bool> FlagAt(std::string_view property, float time) const;
  /// Empty when the keys are usable, else what is wrong with them.
  std::optional<std::string> Validate() const;
};

/// A state plays one clip.
struct AnimatorState {
  std::string name;
  AnimationClip clip;
};

/// From state `from` (or from any state when `from` is empty) to state `to` as soon as the bool
/// parameter `parameter` equals `value`. The first matching transition in the list wins; a
/// transition into the state already playing is not taken.
struct AnimatorTransition {
  std::string from;
  std::string to;
  std::string parameter;
  bool value = true;
};

class Animator final : public Component {
 public:
  /// Playback rate: 1 plays clips at their own pace, 0 freezes the pose where it is.
  float speed = 1.0f;
  /// The first state is the one the animator starts in.
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;

  /// Where the clips' flag keys for `property` go: `set` is called with the clip's value each
  /// time it changes, and on entering a state whose clip keys it.
  void BindFlag(std::string property, std::function<void(bool)> set);
  /// Starts `state` again from its beginning (a replay); false for an unknown state.
  bool Play(std::string_view state);

  /// Sets a bool parameter (created on first use; unknown ones read false).
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;

  /// The state playing now ("" before the first step with no states).
  const std::string& currentState() const { return current_; }
  /// Seconds into the current state's clip (scaled by `speed`).
  float stateTime() const { return stateTime_; }
  /// Empty when the states and transitions fit together, else what is wrong.
  std::optional<std::string> Validate() const;

  /// Advances by one fixed step: takes a transition if one applies, then poses the object.
  void FixedUpdate() override;

 private:
  const AnimatorState* Find(std::string_view name) const;
  void Enter(const std::string& state);
  void Pose();
  void ApplyFlags();

  std::map<std::string, bool, std::less<>> parameters_;
  std::map<std::string, std::function<void(bool)>, std::less<>> flagSetters_;
  /// What each bound property was last given; cleared on entering a state.
  std::map<std::string, bool, std::less<>> flagsSet_;
  std::string current_;
  float stateTime_ = 0.0f;
};

}  // namespace engine
