// The autopilot's hands and eyes in a mode scene. Eyes: the widgets the last frame drew, the
// hits-left counter, the car's pose and speed, the movers' poses. Hands: touches only (the
// engine start, the wheel, the pedals, the reverse switch), pushed as input events before the
// frame that reads them. It never moves the car or calls into the game.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "autopilot/Autopilot.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/animation/Animation.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/ui/Ui.h"
#include "platform/vehicle/Vehicle.h"
#include "scenes/levels/LevelTemplate.h"
#include "state/SaveData.h"

namespace autopilot {
namespace {

using engine::InputEvent;
using engine::Vector2;
using engine::Vector3;

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;
constexpr int kWheelFinger = 0;
constexpr int kPedalFinger = 1;
constexpr int kTapFinger = 2;

float HeadingOf(const engine::Transform& t) {
  const Vector3 f = t.forward();
  return std::atan2(f.x, f.z);
}

/// Points over an upright box's volume (its ends, middle and edges), for testing what it covers.
std::vector<Vector3> BoxPoints(const Vector3& size) {
  std::vector<Vector3> out;
  for (int i = 0; i <= 12; ++i)
    for (int c = 0; c < 4; ++c)
      out.push_back({size.x * (static_cast<float>(i) / 12.0f - 0.5f), size.y * ((c & 1) ? 0.5f : -0.5f),
                     size.z * ((c & 2) ? 0.5f : -0.5f)});
  return out;
}

bool Inside(const Box2& b, float x, float z, float grow) {
  const float dx = x - b.x, dz = z - b.z;
  const float across = dx * std::cos(b.heading) - dz * std::sin(b.heading);
  const float along = dx * std::sin(b.heading) + dz * std::cos(b.heading);
  return std::fabs(across) <= b.halfWidth + grow && std::fabs(along) <= b.halfLength + grow;
}

struct Scene {
  levelplay::GameHandler* handler = nullptr;
  levelplay::LevelManager* manager = nullptr;
  engine::GameObject* level = nullptr;
  engine::GameObject* car = nullptr;
};

Scene Look(engine::World&) {
  Scene s;
  s.handler = levelplay::GameHandler::Instance.get();
  if (!s.handler) return s;
  s.manager = s.handler->gameObject()->GetComponent<levelplay::LevelManager>();
  if (!s.manager) return s;
  s.level = s.manager->LevelObject.get();
  s.car = s.manager->currentCar.get();
  return s;
}

/// The car's collider centre in the level's own frame.
Pose2 CarPose(const Scene& s) {
  const engine::Transform& t = s.car->transform();
  const engine::BoxCollider* box = s.car->GetComponent<engine::BoxCollider>();
  const Vector3 centre = t.TransformPoint(box ? box->center : Vector3(0, 0, 0));
  const Vector3 local = s.level->transform().InverseTransformPoint(centre);
  return {local.x, local.z, std::remainder(HeadingOf(t) - HeadingOf(s.level->transform()), 2 * kPi)};
}

}  // namespace

std::optional<Problem> ProblemFromScene(engine::World& world) {
  const Scene s = Look(world);
  if (!s.level || !s.car) return std::nullopt;
  const int n = levelplay::TemplateNumber(state::SaveData::Instance.CurrentMode, state::SaveData::Instance.CurrentLevel,
                                          s.manager->currentLevel);
  auto resource = engine::Resources::Load(s.manager->StarterModeLevelPath + std::to_string(n));
  if (!resource || !resource->data) return std::nullopt;
  engine::Result<scenes::levels::LevelTemplate> parsed = scenes::levels::ParseLevelTemplate(*resource->data, resource->file.string());
  if (!parsed) return std::nullopt;
  const scenes::levels::LevelTemplate& t = *parsed;

  Problem p;
  p.minX = -t.groundSize.x * 0.5f;
  p.maxX = t.groundSize.x * 0.5f;
  p.minZ = -t.groundSize.y * 0.5f;
  p.maxZ = t.groundSize.y * 0.5f;

  // The car as it was built: its collider from above, its axles and full lock.
  const engine::BoxCollider* box = s.car->GetComponent<engine::BoxCollider>();
  const vehicle::CarController* controller = s.car->GetComponent<vehicle::CarController>();
  if (!box || !controller) return std::nullopt;
  p.car.width = box->size.x;
  p.car.length = box->size.z;
  float front = -1e9f, rear = 1e9f;
  for (const vehicle::Wheel& w : controller->wheels) {
    front = std::max(front, w.position.z);
    rear = std::min(rear, w.position.z);
  }
  if (front > rear) {
    p.car.wheelBase = front - rear;
    p.car.rearAxleBack = box->center.z - rear;
  }
  p.car.maxSteer = controller->settings.maxSteerAngle * kDeg;
  const float carTop = box->center.y + box->size.y * 0.5f;

  for (const auto& o : t.obstacles)
    p.obstacles.push_back({o.pose.position.x, o.pose.position.z, o.size.x * 0.5f, o.size.z * 0.5f, o.pose.yaw * kDeg});

  // A mover's area: where its part comes lower than the car's roof in any pose of any state.
  for (const auto& a : t.animated) {
    const engine::Quaternion yaw = engine::Euler(0, a.body.pose.yaw, 0);
    float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
    const std::vector<Vector3> points = BoxPoints(a.body.size);
    for (const engine::AnimatorState& st : a.states)
      for (int i = 0; i <= 24; ++i) {
        const engine::AnimationKey k = st.clip.Sample(st.clip.length() * static_cast<float>(i) / 24.0f);
        const engine::Quaternion r = engine::Euler(k.rotation);
        for (const Vector3& q : points) {
          const Vector3 w = a.body.pose.position + yaw * (k.position + r * (Vector3(a.body.size.x * 0.5f, 0, 0) + q));
          if (w.y > carTop + 0.3f) continue;
          x0 = std::min(x0, w.x);
          x1 = std::max(x1, w.x);
          z0 = std::min(z0, w.z);
          z1 = std::max(z1, w.z);
        }
      }
    if (x1 >= x0) p.movers.push_back({(x0 + x1) * 0.5f, (z0 + z1) * 0.5f, (x1 - x0) * 0.5f, (z1 - z0) * 0.5f, 0.0f});
    else p.movers.push_back({a.body.pose.position.x, a.body.pose.position.z, 0.0f, 0.0f, 0.0f});
    if (a.body.kind == scenes::levels::ObstacleKind::Barrier || a.body.kind == scenes::levels::ObstacleKind::BoomBarrier)
      p.obstacles.push_back({a.body.pose.position.x, a.body.pose.position.z, 0.15f, 0.15f, 0.0f});  // the post
  }

  p.start = CarPose(s);
  p.goal = {t.endPoint.position.x, t.endPoint.position.z, t.endPoint.yaw * kDeg};
  return p;
}

int Report::ExitCode() const {
  return result == "complete" && completions == 1 && !failedSeen && hits < allowed ? 0 : 1;
}

std::string Report::Json() const {
  static const char* const kModes[] = {"starter", "arcade", "career"};
  nlohmann::ordered_json j;
  j["mode"] = mode >= 0 && mode < 3 ? kModes[mode] : "?";
  j["index"] = index;
  j["template"] = templ;
  j["car"] = car;
  j["result"] = result;
  j["parkSeconds"] = std::round(parkSeconds * 100.0) / 100.0;
  j["hits"] = hits;
  j["allowed"] = allowed;
  j["driven"] = std::round(static_cast<double>(driven) * 10.0) / 10.0;
  j["reverseMoves"] = reverseMoves;
  j["planLength"] = std::round(static_cast<double>(planLength) * 10.0) / 10.0;
  j["planMs"] = std::round(planMilliseconds * 10.0) / 10.0;
  j["completions"] = completions;
  return j.dump();
}

// ---------------------------------------------------------------------------------------------

struct AutopilotInput::Impl {
  enum class Phase { WaitEngineStart, WaitControls, Drive, Ended };
  Phase phase = Phase::WaitEngineStart;
  std::vector<InputEvent> pending;  // to push this frame

  // Hands.
  bool tapDown = false;
  Vector2 tapAt{0, 0};
  bool gripped = false;
  Vector2 wheelCentre{0, 0};
  float wheelRadius = 0.0f;
  float pointer = 90.0f;
  std::string held;   // the pedal under the pedal finger
  Vector2 heldAt{0, 0};
  bool liftedThisFrame = false;

  // What the run has seen.
  double engineStartedAt = -1.0;
  double endedAt = -1.0;
  double stillSince = -1.0;
  bool parkedSeen = false;
  bool completeShown = false;
  bool lastReverse = false;
  Vector3 lastPosition{0, 0, 0};
  bool havePosition = false;
  int replans = 0;

  Problem problem;
  std::optional<Tracker> tracker;
  std::vector<Waypoint> path;

  void Touch(InputEvent::Type type, int finger, Vector2 at) { pending.push_back({type, finger, at.x, at.y}); }
};

AutopilotInput::AutopilotInput(Settings settings, std::unique_ptr<engine::InputBackend> inner)
    : impl_(std::make_unique<Impl>()), settings_(settings), inner_(std::move(inner)) {
  report_.mode = settings.mode;
  report_.index = settings.index;
  report_.car = settings.car;
}

AutopilotInput::~AutopilotInput() = default;

void AutopilotInput::Poll(std::vector<engine::InputEvent>& out) {
  if (inner_) inner_->Poll(out);
  if (!world_ || done_) return;
  Impl& m = *impl_;
  engine::World& world = *world_;
  const double now = world.time().time;
  engine::UiSystem* ui = world.GetSystem<engine::UiSystem>();
  auto shows = [&](std::string_view name) { return ui ? ui->FindVisible(name) : std::nullopt; };
  m.pending.clear();

  // A tap is down one frame and up the next.
  if (m.tapDown) {
    m.Touch(InputEvent::Type::TouchUp, kTapFinger, m.tapAt);
    m.tapDown = false;
    out.insert(out.end(), m.pending.begin(), m.pending.end());
    return;
  }
  auto tap = [&](const engine::UiElement& e) {
    m.tapAt = e.centre();
    m.Touch(InputEvent::Type::TouchDown, kTapFinger, m.tapAt);
    m.tapDown = true;
  };
  auto lift = [&] {
    if (m.held.empty()) return;
    m.Touch(InputEvent::Type::TouchUp, kPedalFinger, m.heldAt);
    m.held.clear();
  };
  auto hold = [&](const std::string& pedal) {
    if (m.held == pedal) return;
    if (!m.held.empty()) {
      lift();  // the thumb leaves one pedal a frame before it lands on the other
      return;
    }
    if (auto p = shows(pedal)) {
      m.held = pedal;
      m.heldAt = p->centre();
      m.Touch(InputEvent::Type::TouchDown, kPedalFinger, m.heldAt);
    }
  };
  auto turnWheel = [&](float degrees) {
    const float target = 90.0f - std::clamp(degrees, -195.0f, 195.0f);
    if (std::fabs(m.pointer - target) < 0.05f) return;
    m.pointer += std::clamp(target - m.pointer, -12.0f, 12.0f);
    const float r = m.pointer * kDeg;
    m.Touch(InputEvent::Type::TouchMove, kWheelFinger, m.wheelCentre + Vector2(std::cos(r), std::sin(r)) * m.wheelRadius);
  };
  auto end = [&](const std::string& result) {
    if (m.phase == Impl::Phase::Ended) return;
    report_.result = result;
    m.phase = Impl::Phase::Ended;
    m.endedAt = now;
    lift();
    if (m.gripped) {
      const float r = m.pointer * kDeg;
      m.Touch(InputEvent::Type::TouchUp, kWheelFinger, m.wheelCentre + Vector2(std::cos(r), std::sin(r)) * m.wheelRadius);
      m.gripped = false;
    }
  };

  const Scene scene = Look(world);

  // What every phase watches: the hits left, the panels, the spot taking the car.
  if (auto hits = shows("HitsText")) {
    const int left = std::atoi(hits->text.c_str());
    if (report_.allowed == 0 && m.phase == Impl::Phase::WaitEngineStart) report_.allowed = left;
    if (report_.allowed > 0) report_.hits = std::max(report_.hits, report_.allowed - left);
  }
  const bool complete = shows("NextButton").has_value();
  if (complete && !m.completeShown) ++report_.completions;
  m.completeShown = complete;
  if (shows("FailedRestartButton")) report_.failedSeen = true;
  if (m.engineStartedAt >= 0 && !m.parkedSeen && !shows("PauseButton") && !report_.failedSeen) {
    m.parkedSeen = true;
    report_.parkSeconds = now - m.engineStartedAt;
  }
  if (scene.car && m.engineStartedAt >= 0) {
    const Vector3 p = scene.car->transform().position();
    if (m.havePosition) report_.driven += glm::length(Vector2(p.x - m.lastPosition.x, p.z - m.lastPosition.z));
    m.lastPosition = p;
    m.havePosition = true;
  }
  if (scene.manager) report_.templ = levelplay::TemplateNumber(state::SaveData::Instance.CurrentMode,
                                                               state::SaveData::Instance.CurrentLevel, scene.manager->currentLevel);
  if (m.phase != Impl::Phase::Ended) {
    if (report_.failedSeen) end("failed");
    else if (report_.completions > 0) end("complete");
    else if (m.engineStartedAt >= 0 && now - m.engineStartedAt > settings_.timeLimit) end("timeout");
    else if (now > settings_.timeLimit + 30.0 && m.engineStartedAt < 0) end("no level");
  }

  switch (m.phase) {
    case Impl::Phase::WaitEngineStart:
      if (auto b = shows("EngineStartButton")) {
        tap(*b);
        m.engineStartedAt = now;
        m.phase = Impl::Phase::WaitControls;
      }
      break;
    case Impl::Phase::WaitControls: {
      auto wheel = shows("SteeringWheel");
      if (!wheel || !shows("GasPedal")) break;
      std::optional<Problem> problem = ProblemFromScene(world);
      if (!problem) {
        end("no level");
        break;
      }
      m.problem = *problem;
      Plan plan = FindPath(m.problem);
      report_.planMilliseconds += plan.milliseconds;
      report_.planLength = plan.length;
      if (!plan.found) {
        std::fprintf(stderr, "autopilot: %s\n", plan.reason.c_str());
        end("unreachable");
        break;
      }
      m.path = plan.points;
      m.tracker.emplace(plan.points, m.problem.car);
      m.wheelCentre = wheel->centre();
      m.wheelRadius = wheel->screenRect.height * 0.4f;
      m.pointer = 90.0f;
      m.Touch(InputEvent::Type::TouchDown, kWheelFinger, m.wheelCentre + Vector2(0, m.wheelRadius));
      m.gripped = true;
      m.phase = Impl::Phase::Drive;
      break;
    }
    case Impl::Phase::Drive: {
      if (!scene.car || !scene.level || !m.tracker) {
        end("no level");
        break;
      }
      const Pose2 car = CarPose(scene);
      const engine::Rigidbody* body = scene.car->GetComponent<engine::Rigidbody>();
      const float speed = body ? glm::dot(body->velocity(), scene.car->transform().forward()) : 0.0f;
      const bool reversing = shows("ReverseOn").has_value();
      if (reversing && !m.lastReverse) ++report_.reverseMoves;
      m.lastReverse = reversing;

      // A mover may be crossed when, driving on from here, the car would meet none of its
      // part's poses of the next seconds.
      auto moverClear = [&](int mover) {
        auto* data = scene.level->GetComponent<levelplay::LevelData>();
        if (!data || mover >= static_cast<int>(data->objects.size())) return true;
        engine::Animator* animator = data->objects[static_cast<size_t>(mover)].get();
        if (!animator) return true;
        engine::Transform& arm = animator->transform();
        if (arm.childCount() == 0) return true;
        engine::Transform& part = *arm.GetChild(0);
        const engine::BoxCollider* partBox = part.gameObject()->GetComponent<engine::BoxCollider>();
        if (!partBox || !arm.parent()) return true;
        const std::vector<Vector3> points = BoxPoints(partBox->size);
        const engine::Matrix4 pivot = arm.parent()->localToWorldMatrix();
        const engine::Matrix4 toLevel = scene.level->transform().worldToLocalMatrix();
        const engine::AnimatorState* state = nullptr;
        for (const auto& st : animator->states)
          if (st.name == animator->currentState()) state = &st;
        const bool moving = state && animator->enabled() && animator->speed > 0.0f;
        // Where the car would be: from a standing start at a modest pull, up to the crossing speed.
        size_t near = 0;
        float bestD = 1e9f;
        for (size_t i = 0; i < m.path.size(); ++i) {
          const float d = std::hypot(m.path[i].pose.x - car.x, m.path[i].pose.z - car.z);
          if (d < bestD) {
            bestD = d;
            near = i;
          }
        }
        const float carTop = 2.2f;
        for (float tau = 0.0f; tau <= 6.0f; tau += 0.1f) {
          const float a = 1.5f, vmax = 4.0f, tv = vmax / a;
          const float s = tau < tv ? 0.5f * a * tau * tau : 0.5f * a * tv * tv + vmax * (tau - tv);
          size_t i = near;
          float run = 0.0f;
          while (i + 1 < m.path.size() && run < s) {
            run += std::hypot(m.path[i + 1].pose.x - m.path[i].pose.x, m.path[i + 1].pose.z - m.path[i].pose.z);
            ++i;
          }
          if (m.path[i].mover != mover && i > near && m.path[i - 1].mover != mover && run > 1.0f) {
            // Past the area (or not yet in it and far off): past it once the path has left it.
            bool ahead = false;
            for (size_t k = i; k < m.path.size() && k < i + 40; ++k) ahead = ahead || m.path[k].mover == mover;
            if (!ahead) break;
          }
          engine::Matrix4 armLocal = engine::Matrix4(1.0f);
          if (moving) {
            const engine::AnimationKey k = state->clip.Sample(animator->stateTime() + animator->speed * tau);
            armLocal = glm::translate(engine::Matrix4(1.0f), k.position) * glm::mat4_cast(engine::Euler(k.rotation));
          } else {
            armLocal = glm::translate(engine::Matrix4(1.0f), arm.localPosition()) * glm::mat4_cast(arm.localRotation());
          }
          const engine::Matrix4 partLocal =
              glm::translate(engine::Matrix4(1.0f), part.localPosition()) * glm::mat4_cast(part.localRotation());
          const engine::Matrix4 full = toLevel * pivot * armLocal * partLocal;
          const Pose2& at = m.path[i].pose;
          const Box2 carBox{at.x, at.z, m.problem.car.width * 0.5f, m.problem.car.length * 0.5f, at.heading};
          for (const Vector3& q : points) {
            const engine::Vector4 w = full * engine::Vector4(q, 1.0f);
            if (w.y < carTop && Inside(carBox, w.x, w.z, 0.45f)) return false;
          }
        }
        return true;
      };

      Command c = m.tracker->Update(car, speed, reversing, moverClear);
      turnWheel(c.steer * 200.0f);
      if (c.reverse != reversing) {
        // The gear is changed standing, with the brake held.
        hold("BrakePedal");
        if (std::fabs(speed) < 0.1f && m.held == "BrakePedal")
          if (auto r = shows("ReverseButton")) tap(*r);
        break;
      }
      switch (c.pedal) {
        case Command::Pedal::Gas: hold("GasPedal"); break;
        case Command::Pedal::Brake: hold("BrakePedal"); break;
        case Command::Pedal::None: lift(); break;
      }
      // Stuck against something unseen: plan again from here, a few times at most.
      if (c.pedal == Command::Pedal::Gas && std::fabs(speed) < 0.05f) {
        if (m.stillSince < 0) m.stillSince = now;
        if (now - m.stillSince > 4.0 && m.replans < 3) {
          ++m.replans;
          m.stillSince = -1;
          m.problem.start = car;
          Plan plan = FindPath(m.problem);
          report_.planMilliseconds += plan.milliseconds;
          if (plan.found) {
            m.path = plan.points;
            m.tracker.emplace(plan.points, m.problem.car);
          }
        }
      } else {
        m.stillSince = -1;
      }
      break;
    }
    case Impl::Phase::Ended:
      if (now - m.endedAt >= settings_.linger) done_ = true;
      break;
  }
  out.insert(out.end(), m.pending.begin(), m.pending.end());
}

}  // namespace autopilot
