/*
 * Samples poses and bool flags from keyframed clips and steps an animator through named states.
 * Each fixed step settles on a state, takes at most one transition, advances the state's time,
 * writes the sampled pose to the transform and then hands changed flag values to the bound
 * setters. Sampling counts on the key order that the Validate methods check, and does not check it
 * itself.
 */
#include "platform/engine/animation/Animation.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/engine/core/GameObject.h"
#include "platform/engine/core/Time.h"

namespace engine {

float AnimationClip::length() const {
  float end = keys.empty() ? 0.0f : keys.back().time;
  // Flags rise only within one property, so the latest can stand anywhere in the list and all are
  // scanned.
  for (const AnimationFlagKey& f : flags) end = std::max(end, f.time);
  return end;
}

std::optional<bool> AnimationClip::FlagAt(std::string_view property, float time) const {
  if (loop && length() > 0.0f) time = Mathf::Repeat(time, length());
  std::optional<bool> value;
  // The last match in list order wins, which is the latest one only while the property's keys rise
  // in time. Without looping, keys at 0 (true) and 2 (false) give true at 1.5 and false at 2.
  for (const AnimationFlagKey& f : flags)
    if (f.property == property && f.time <= time) value = f.value;
  return value;
}

AnimationKey AnimationClip::Sample(float time) const {
  if (keys.empty()) return {};
  if (keys.size() == 1 || time <= keys.front().time) return keys.front();
  if (loop && length() > 0.0f) time = Mathf::Repeat(time, length());
  // A flag key can make the clip longer than its poses: with poses at 0 and 1 and a flag at 2, a
  // looping clip holds the last pose from 1 to 2. This return also keeps the search below inside
  // the array.
  if (time >= keys.back().time) return keys.back();
  size_t i = 1;
  while (keys[i].time < time) ++i;
  const AnimationKey& a = keys[i - 1];
  const AnimationKey& b = keys[i];
  float span = b.time - a.time;
  float t = span > 0.0f ? (time - a.time) / span : 1.0f;
  AnimationKey out;
  out.time = time;
  out.position = engine::Lerp(a.position, b.position, t);
  out.rotation = EulerAngles(engine::Slerp(Euler(a.rotation), Euler(b.rotation), t));
  return out;
}

std::optional<std::string> AnimationClip::Validate() const {
  if (keys.empty() && flags.empty()) return "at least one key";
  for (size_t i = 1; i < keys.size(); ++i)
    if (!(keys[i].time > keys[i - 1].time)) return fmt::format("key times rising (key {} is not after key {})", i, i - 1);
  if (!keys.empty() && keys.front().time < 0.0f) return "a first key at time 0 or later";
  for (size_t i = 0; i < flags.size(); ++i) {
    if (flags[i].property.empty()) return fmt::format("a property name on every flag key (flag key {} has none)", i);
    if (flags[i].time < 0.0f) return fmt::format("flag key times of 0 or later (flag key {})", i);
    for (size_t j = 0; j < i; ++j)
      if (flags[j].property == flags[i].property && !(flags[i].time > flags[j].time))
        return fmt::format("flag key times rising per property (flag key {} is not after flag key {})", i, j);
  }
  return std::nullopt;
}

void Animator::BindFlag(std::string property, std::function<void(bool)> set) {
  // Forgets what the old setter was given, so the new one gets the current value on the next step
  // even if it has not changed.
  flagsSet_.erase(property);
  flagSetters_[std::move(property)] = std::move(set);
}

bool Animator::Play(std::string_view state) {
  const AnimatorState* s = Find(state);
  if (!s) return false;
  Enter(s->name);
  return true;
}

void Animator::SetBool(std::string_view name, bool value) {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) parameters_.emplace(std::string(name), value);
  else it->second = value;
}

bool Animator::GetBool(std::string_view name) const {
  auto it = parameters_.find(name);
  return it != parameters_.end() && it->second;
}

std::optional<std::string> Animator::Validate() const {
  for (size_t i = 0; i < states.size(); ++i) {
    if (auto bad = states[i].clip.Validate()) return fmt::format("state \"{}\": {}", states[i].name, *bad);
    for (size_t j = 0; j < i; ++j)
      if (states[j].name == states[i].name) return fmt::format("state names that differ (\"{}\" twice)", states[i].name);
  }
  for (const AnimatorTransition& t : transitions) {
    if (!t.from.empty() && !Find(t.from)) return fmt::format("a transition from a known state, not \"{}\"", t.from);
    if (!Find(t.to)) return fmt::format("a transition to a known state, not \"{}\"", t.to);
    if (t.parameter.empty()) return "a parameter name on every transition";
  }
  return std::nullopt;
}

const AnimatorState* Animator::Find(std::string_view name) const {
  for (const AnimatorState& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

void Animator::Enter(const std::string& state) {
  current_ = state;
  stateTime_ = 0.0f;
  // A state entered (again) writes its flags afresh, even a value the last one left.
  flagsSet_.clear();
}

void Animator::FixedUpdate() {
  if (states.empty()) return;
  // The list is public and may change between steps, so a name no longer in it falls back to the
  // first state.
  if (current_.empty() || !Find(current_)) Enter(states.front().name);
  for (const AnimatorTransition& t : transitions) {
    if (!t.from.empty() && t.from != current_) continue;
    if (t.to == current_ || GetBool(t.parameter) != t.value) continue;
    Enter(t.to);
    // One transition a step: a chain from A to B to C takes two steps even when both conditions
    // hold.
    break;
  }
  stateTime_ += Time::fixedDeltaTime() * speed;
  Pose();
  ApplyFlags();
}

void Animator::ApplyFlags() {
  const AnimatorState* s = Find(current_);
  if (!s || s->clip.flags.empty()) return;
  for (auto& [property, set] : flagSetters_) {
    std::optional<bool> v = s->clip.FlagAt(property, stateTime_);
    if (!v || !set) continue;
    auto it = flagsSet_.find(property);
    if (it != flagsSet_.end() && it->second == *v) continue;
    flagsSet_[property] = *v;
    // The setter may reach into this animator's object: nothing here is used after it.
    set(*v);
  }
}

void Animator::Pose() {
  const AnimatorState* s = Find(current_);
  // An empty pose list would sample as the identity pose and move the object to its parent's
  // origin.
  if (!s || s->clip.keys.empty()) return;
  AnimationKey k = s->clip.Sample(stateTime_);
  Transform& t = transform();
  // Writing only on change keeps a resting pose from waking the physics body every step.
  if (t.localPosition() != k.position) t.SetLocalPosition(k.position);
  Quaternion r = Euler(k.rotation);
  // q and -q are the same rotation, so the absolute dot product is near 1 whenever nothing has
  // turned.
  if (std::fabs(glm::dot(t.localRotation(), r)) < 1.0f - 1e-7f) t.SetLocalRotation(r);
}

}  // namespace engine
