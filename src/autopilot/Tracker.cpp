// The tracker: pure pursuit on the rear axle, mirrored when reversing, with a speed plan that
// comes to a stop at each change of direction and before each mover's area until it is clear.
#include <algorithm>
#include <cmath>

#include "autopilot/Autopilot.h"

namespace autopilot {
namespace {

constexpr float kPi = 3.14159265358979f;

float Wrap(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

}  // namespace

Tracker::Tracker(std::vector<Waypoint> path, CarShape car, TrackerSettings settings)
    : path_(std::move(path)), car_(car), s_(settings) {
  along_.assign(path_.size(), 0.0f);
  for (size_t i = 1; i < path_.size(); ++i)
    along_[i] = along_[i - 1] + std::hypot(path_[i].pose.x - path_[i - 1].pose.x, path_[i].pose.z - path_[i - 1].pose.z);
  if (path_.size() < 2) return;
  // The point where the direction changes ends one stretch and starts the next.
  Stretch cur{0, 0, path_[1].reverse};
  for (size_t i = 1; i < path_.size(); ++i) {
    if (path_[i].reverse != cur.reverse) {
      cur.last = i - 1;
      stretches_.push_back(cur);
      cur = {i - 1, i, path_[i].reverse};
    }
    cur.last = i;
  }
  stretches_.push_back(cur);

  // The speed plan: cruise, less in turns and where the room round the car is small, braking
  // in time for a stop at each change of direction.
  limit_.assign(path_.size(), 0.0f);
  for (size_t i = 0; i < path_.size(); ++i) {
    // The turn over a couple of metres: the pursuit smooths out the plan's short wiggles.
    const size_t a = i > 10 ? i - 10 : 0, b = std::min(i + 10, path_.size() - 1);
    const float run = along_[b] - along_[a];
    const float turn = run > 1e-3f ? std::fabs(Wrap(path_[b].pose.heading - path_[a].pose.heading)) / run : 0.0f;
    const float lock = std::clamp(std::atan(car_.wheelBase * turn) / std::max(car_.maxSteer, 0.1f), 0.0f, 1.0f);
    float cruise = path_[b].reverse ? s_.reverseCruise : s_.cruise;
    // Through a mover's path, and its run-up, as briskly as the line allows: the gap it leaves
    // is short.
    if (!path_[i].reverse && lock < 0.3f) {
      bool crossing = false;
      for (size_t k = i; k < path_.size() && along_[k] <= along_[i] + s_.runUp + 0.4f && !crossing; ++k)
        crossing = path_[k].mover >= 0 && path_[k].reverse == path_[i].reverse;
      if (crossing) cruise = std::max(cruise, s_.crossCruise);
    }
    // Little room matters where the car turns (the tracker lags there); on the straight the
    // car holds its line.
    const float tight = lock > 0.3f ? s_.tightSpeed + s_.roomSpeed * path_[i].clearance : cruise;
    limit_[i] = std::min(cruise * (1.0f - s_.turnSlowdown * lock), tight);
  }
  for (size_t k = 0; k + 1 < stretches_.size(); ++k) limit_[stretches_[k].last] = 0.0f;
  limit_.back() = std::min(limit_.back(), s_.arrive);
  for (size_t i = path_.size() - 1; i-- > 0;)
    limit_[i] = std::min(limit_[i], std::sqrt(limit_[i + 1] * limit_[i + 1] + 2.0f * s_.deceleration * (along_[i + 1] - along_[i])));
}

Command Tracker::Update(const Pose2& car, float speed, bool reversing, const std::function<bool(int)>& moverClear) {
  Command out;
  if (stretches_.empty()) {
    out.finished = true;
    out.pedal = Command::Pedal::Brake;
    return out;
  }
  const bool lastStretch = stretch_ + 1 == static_cast<int>(stretches_.size());
  const Stretch& st = stretches_[static_cast<size_t>(stretch_)];
  out.reverse = st.reverse;

  // Progress: the nearest point ahead of the last one, within a short window.
  nearest_ = std::clamp(nearest_, st.first, st.last);
  float bestD = 1e9f;
  size_t best = nearest_;
  for (size_t i = nearest_; i <= st.last && along_[i] <= along_[nearest_] + 6.0f; ++i) {
    const float d = std::hypot(path_[i].pose.x - car.x, path_[i].pose.z - car.z);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  nearest_ = best;
  crossTrack_ = bestD;

  const float sign = st.reverse ? -1.0f : 1.0f;
  const Pose2& end = path_[st.last].pose;
  // How far the stretch's end still lies ahead in the direction of travel: along the path while
  // it is far (a U-turn ends facing back, behind the car as the crow flies), then straight at it.
  const float left = along_[st.last] - along_[nearest_];
  const float toEndStraight = ((end.x - car.x) * std::sin(end.heading) + (end.z - car.z) * std::cos(end.heading)) * sign;
  const bool nearEnd = left < 1.5f;
  const float toEnd = nearEnd ? toEndStraight : left;
  const float progressSpeed = speed * sign;

  if (!lastStretch && (stopping_ || (nearEnd && toEnd < 0.2f))) {
    stopping_ = true;
    if (std::fabs(speed) < 0.05f) {
      ++stretch_;
      stopping_ = false;
      nearest_ = stretches_[static_cast<size_t>(stretch_)].first;
      return Update(car, speed, reversing, moverClear);
    }
  }
  if (lastStretch && nearEnd && toEnd < -0.6f) out.finished = true;

  // The first mover's area still ahead on this stretch, unless it was let through.
  float stopAt = lastStretch ? 1e9f : std::max(toEnd, 0.0f);
  for (size_t i = nearest_; i <= st.last; ++i) {
    const int m = path_[i].mover;
    if (m < 0 || m == crossed_) continue;
    // Short of the area by a run-up, so that the car crosses it at speed when it goes.
    const float before = along_[i] - along_[nearest_] - 0.4f;
    const float hold = before - s_.runUp;
    if (hold < 2.0f) {
      if (moverClear && moverClear(m)) {
        crossed_ = m;
        break;
      }
      out.waiting = hold < 0.3f;
    }
    stopAt = std::min(stopAt, std::max(hold, 0.0f));
    break;
  }

  // Pure pursuit: a point a lookahead away along the stretch (past its end, straight on).
  const float ld = std::clamp(s_.lookaheadMin + s_.lookaheadGain * std::fabs(speed), s_.lookaheadMin, s_.lookaheadMax);
  const float rb = car_.rearAxleBack;
  const float rx = car.x - std::sin(car.heading) * rb, rz = car.z - std::cos(car.heading) * rb;
  auto rear = [&](size_t i, float& x, float& z) {
    x = path_[i].pose.x - std::sin(path_[i].pose.heading) * rb;
    z = path_[i].pose.z - std::cos(path_[i].pose.heading) * rb;
  };
  float tx = 0, tz = 0;
  size_t j = nearest_;
  for (; j <= st.last; ++j) {
    rear(j, tx, tz);
    if (std::hypot(tx - rx, tz - rz) >= ld) break;
  }
  if (j > st.last) {
    rear(st.last, tx, tz);
    const float beyond = ld - std::hypot(tx - rx, tz - rz);
    if (beyond > 0) {
      tx += std::sin(end.heading) * sign * beyond;
      tz += std::cos(end.heading) * sign * beyond;
    }
  }
  const float facing = st.reverse ? car.heading + kPi : car.heading;
  const float alpha = Wrap(std::atan2(tx - rx, tz - rz) - facing);
  const float curvature = 2.0f * std::sin(alpha) / ld;
  float delta = std::atan(car_.wheelBase * curvature);
  if (st.reverse) delta = -delta;
  out.steer = std::clamp(delta / car_.maxSteer, -1.0f, 1.0f);

  // Speed: what still lets the car stop where it must, slower in tight turns.
  float target = std::min({limit_[nearest_], std::sqrt(2.0f * s_.deceleration * std::max(stopAt - 0.1f, 0.0f))});
  if (lastStretch && !out.waiting) target = std::max(target, s_.arrive);
  // Creeping on to a stop that the speed plan would stall short of.
  if (!lastStretch && !stopping_ && !out.waiting && toEnd > 0.2f) target = std::max(target, 0.5f);

  if (stopping_ || out.waiting || out.finished || reversing != st.reverse) out.pedal = Command::Pedal::Brake;
  else if (progressSpeed < -0.3f) out.pedal = Command::Pedal::Brake;
  else if (progressSpeed < target - 0.25f) out.pedal = Command::Pedal::Gas;
  else if (progressSpeed > target + 0.5f) out.pedal = Command::Pedal::Brake;
  else out.pedal = Command::Pedal::None;
  return out;
}

}  // namespace autopilot
