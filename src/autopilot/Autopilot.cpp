// The autopilot's hands and eyes in a mode scene. Eyes: the widgets the last frame drew, the
// hits-left counter, the car's pose and speed, the movers' poses. Hands: touches only (the
// engine start, the wheel, the pedals, the reverse switch), pushed as input events before the
// frame that reads them. It never moves the car or calls into the game.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
constexpr double kGapSpare = 0.5;  // s kept either side of a mover's gap
constexpr double kPatience = 8.0;  // s waited at a mover before any gap will do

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

/// Where a moving mover's part will be `dt` seconds from now (its state's clip sampled on from
/// the present state time; negative: where it was), as points of its box in the level's frame.
/// Empty when the mover stands still.
std::vector<Vector3> PartPointsAt(const Scene& s, engine::Animator& animator, double dt) {
  std::vector<Vector3> out;
  engine::Transform& arm = animator.transform();
  if (arm.childCount() == 0 || !arm.parent() || !animator.enabled() || animator.speed <= 0.0f) return out;
  engine::Transform& part = *arm.GetChild(0);
  const engine::BoxCollider* box = part.gameObject()->GetComponent<engine::BoxCollider>();
  const engine::AnimatorState* state = nullptr;
  for (const auto& st : animator.states)
    if (st.name == animator.currentState()) state = &st;
  if (!box || !state) return out;
  double at = animator.stateTime() + animator.speed * dt;
  const double length = state->clip.length();
  if (state->clip.loop && length > 0.0) at -= std::floor(at / length) * length;
  const engine::AnimationKey k = state->clip.Sample(static_cast<float>(std::max(at, 0.0)));
  const engine::Matrix4 full = s.level->transform().worldToLocalMatrix() * arm.parent()->localToWorldMatrix() *
                               glm::translate(engine::Matrix4(1.0f), k.position) * glm::mat4_cast(engine::Euler(k.rotation)) *
                               glm::translate(engine::Matrix4(1.0f), part.localPosition()) * glm::mat4_cast(part.localRotation());
  for (const Vector3& q : BoxPoints(box->size)) out.push_back(Vector3(full * engine::Vector4(q, 1.0f)));
  return out;
}

}  // namespace

Problem ProblemFromTemplate(const scenes::levels::LevelTemplate& t, const CarShape& car) {
  Problem p;
  p.minX = -t.groundSize.x * 0.5f;
  p.maxX = t.groundSize.x * 0.5f;
  p.minZ = -t.groundSize.y * 0.5f;
  p.maxZ = t.groundSize.y * 0.5f;
  p.car = car;
  const float carTop = car.height - 0.3f;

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
    // Its cycle once the car has set it going (the looping state): where its part is low, when.
    std::vector<Box2> cycle;
    for (const engine::AnimatorState& st : a.states) {
      if (!st.clip.loop) continue;
      constexpr int kSamples = 48;
      for (int i = 0; i < kSamples; ++i) {
        const engine::AnimationKey k = st.clip.Sample(st.clip.length() * static_cast<float>(i) / kSamples);
        const engine::Quaternion r = engine::Euler(k.rotation);
        float cx0 = 1e9f, cx1 = -1e9f, cz0 = 1e9f, cz1 = -1e9f;
        for (const Vector3& q : points) {
          const Vector3 w = a.body.pose.position + yaw * (k.position + r * (Vector3(a.body.size.x * 0.5f, 0, 0) + q));
          if (w.y > carTop + 0.1f) continue;
          cx0 = std::min(cx0, w.x);
          cx1 = std::max(cx1, w.x);
          cz0 = std::min(cz0, w.z);
          cz1 = std::max(cz1, w.z);
        }
        if (cx1 >= cx0) cycle.push_back({(cx0 + cx1) * 0.5f, (cz0 + cz1) * 0.5f, (cx1 - cx0) * 0.5f, (cz1 - cz0) * 0.5f, 0.0f});
        else cycle.push_back({0.0f, 0.0f, -1.0f, -1.0f, 0.0f});
      }
    }
    p.moverCycles.push_back(std::move(cycle));
    if (a.trigger) {
      const auto& [centre, size] = *a.trigger;
      p.moverStarts.push_back({centre.x, centre.z, size.x * 0.5f, size.z * 0.5f, 0.0f});
    } else {
      p.moverStarts.push_back({0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    }
    if (a.body.kind == scenes::levels::ObstacleKind::Barrier || a.body.kind == scenes::levels::ObstacleKind::BoomBarrier)
      p.obstacles.push_back({a.body.pose.position.x, a.body.pose.position.z, 0.15f, 0.15f, 0.0f});  // the post
  }

  p.goal = {t.endPoint.position.x, t.endPoint.position.z, t.endPoint.yaw * kDeg};
  p.bay = {p.goal.x, p.goal.z, t.baySize.x * 0.5f, t.baySize.y * 0.5f, p.goal.heading};
  // A parallel spot: something stands just beyond both ends of the bay (parked cars, a kerb),
  // so the car comes in from its long side, and backs in as a driver does.
  auto closed = [&](float end) {
    const float x = p.goal.x + std::sin(p.goal.heading) * end, z = p.goal.z + std::cos(p.goal.heading) * end;
    for (const Box2& o : p.obstacles)
      if (Inside(o, x, z, 0.3f)) return true;
    return false;
  };
  p.backIntoBay = closed(p.bay.halfLength + 0.6f) && closed(-p.bay.halfLength - 0.6f);
  // The shuffles there are driven at full lock, where the car strays most from its line.
  if (p.backIntoBay) p.settings.margin = 0.35f;
  // Where the set-up spawns the car: its root on the start point, its collider ahead of it.
  const float h = t.startPoint.yaw * kDeg;
  p.start = {t.startPoint.position.x + std::sin(h) * car.colliderAhead, t.startPoint.position.z + std::cos(h) * car.colliderAhead, h};
  return p;
}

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

  // The car as it was built: its collider from above, its axles and full lock.
  CarShape car;
  const engine::BoxCollider* box = s.car->GetComponent<engine::BoxCollider>();
  const vehicle::CarController* controller = s.car->GetComponent<vehicle::CarController>();
  if (!box || !controller) return std::nullopt;
  car.width = box->size.x;
  car.length = box->size.z;
  float front = -1e9f, rear = 1e9f;
  for (const vehicle::Wheel& w : controller->wheels) {
    front = std::max(front, w.position.z);
    rear = std::min(rear, w.position.z);
  }
  if (front > rear) {
    car.wheelBase = front - rear;
    car.rearAxleBack = box->center.z - rear;
  }
  car.maxSteer = controller->settings.maxSteerAngle * kDeg;
  car.height = box->center.y + box->size.y * 0.5f + 0.3f;
  car.colliderAhead = box->center.z;
  Problem p = ProblemFromTemplate(t, car);
  p.start = CarPose(s);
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
  if (!moverSlack.empty()) {
    j["moverSlack"] = nlohmann::json::array();
    for (double slack : moverSlack) j["moverSlack"].push_back(std::round(slack * 100.0) / 100.0);
  }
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
  double firstLookAt = -1.0;  // the game's clock runs from its start, not from this level's
  double stillSince = -1.0;
  bool parkedSeen = false;
  bool completeShown = false;
  bool lastReverse = false;
  Vector3 lastPosition{0, 0, 0};
  bool havePosition = false;
  int replans = 0;
  static constexpr int kReplans = 6;
  double waitingSince = -1.0;
  bool backingOff = false;
  Pose2 backedFrom;
  // Where the car stood when it was first seen stuck: a car creeping against a pillar at a few
  // centimetres a second (its speed flickering round the threshold) is stuck all the same.
  Pose2 stillFrom;
  // PARKING_AUTOPILOT_TRACE: what the autopilot sees and does, on stderr: "1" twice a game
  // second, "f" ten times, "m" also every mover check that says not yet.
  const char* traceMode = std::getenv("PARKING_AUTOPILOT_TRACE");
  bool trace = traceMode != nullptr;
  double traceEvery = traceMode && traceMode[0] == 'f' ? 0.1 : 0.5;
  bool traceMovers = traceMode && traceMode[0] == 'm';
  double tracedAt = -1.0;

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
  if (m.firstLookAt < 0) m.firstLookAt = now;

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
    else if (now - m.firstLookAt > settings_.timeLimit + 30.0 && m.engineStartedAt < 0) end("no level");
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
      report_.moverSlack.assign(m.problem.movers.size(), -1.0);
      Plan plan = FindPathOrTighter(m.problem);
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

      // How much time the car has to spare where it crosses a moving part's path: the smallest
      // shift of the part's clip, earlier or later, that would make it touch the car as it
      // stands now (2 s and more counts as 2).
      if (auto* data = scene.level->GetComponent<levelplay::LevelData>()) {
        const Box2 carBox{car.x, car.z, m.problem.car.width * 0.5f, m.problem.car.length * 0.5f, car.heading};
        const Box2 reach{car.x, car.z, carBox.halfWidth + 0.5f, carBox.halfLength + 0.5f, car.heading};
        for (size_t i = 0; i < data->objects.size() && i < m.problem.movers.size(); ++i) {
          engine::Animator* animator = data->objects[i].get();
          const Box2& area = m.problem.movers[i];
          if (!animator || area.halfWidth <= 0.0f || !Inside(reach, area.x, area.z, std::hypot(area.halfWidth, area.halfLength))) continue;
          if (PartPointsAt(scene, *animator, 0.0).empty()) continue;
          const float roof = m.problem.car.height - 0.3f;  // its roof, without the planner's room
          auto touches = [&](double dt) {
            for (const Vector3& q : PartPointsAt(scene, *animator, dt))
              if (q.y < roof && Inside(carBox, q.x, q.z, 0.0f)) return true;
            return false;
          };
          // Only where the car stands in the part's path: some moment of the 10 s round now meets it.
          bool inPath = false;
          for (int k = 0; k <= 40 && !inPath; ++k) inPath = touches(0.25 * k - 5.0);
          if (!inPath) continue;
          double spare = 2.0;
          for (int k = 0; k <= 40 && spare >= 2.0; ++k)
            if (touches(0.05 * k) || touches(-0.05 * k)) spare = 0.05 * k;
          if (report_.moverSlack.size() < m.problem.movers.size()) report_.moverSlack.resize(m.problem.movers.size(), -1.0);
          double& least = report_.moverSlack[i];
          if (least < 0.0 || spare < least) least = spare;
        }
      }

      // A mover may be crossed when, driving on from here as the speed plan goes, the car would
      // meet none of its part's poses: checked for a brisk and a softer pull away round what
      // the cars do (the gas comes in over half a second, then about 3 m/s²).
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
        const engine::Matrix4 partLocal =
            glm::translate(engine::Matrix4(1.0f), part.localPosition()) * glm::mat4_cast(part.localRotation());
        const engine::AnimatorState* state = nullptr;
        for (const auto& st : animator->states)
          if (st.name == animator->currentState()) state = &st;
        const engine::AnimatorState* cycle = nullptr;
        for (const auto& st : animator->states)
          if (st.clip.loop) cycle = &st;
        const bool moving = state && animator->enabled() && animator->speed > 0.0f;
        const bool waitsForCar = !animator->enabled() && cycle && static_cast<size_t>(mover) < m.problem.moverStarts.size() &&
                                 m.problem.moverStarts[static_cast<size_t>(mover)].halfWidth > 0.0f;
        auto partMatrix = [&](double tau, double startsAt) {
          engine::Matrix4 armLocal;
          if (moving) {
            const engine::AnimationKey k = state->clip.Sample(static_cast<float>(animator->stateTime() + animator->speed * tau));
            armLocal = glm::translate(engine::Matrix4(1.0f), k.position) * glm::mat4_cast(engine::Euler(k.rotation));
          } else if (waitsForCar && tau >= startsAt) {
            const engine::AnimationKey k = cycle->clip.Sample(static_cast<float>(tau - startsAt));
            armLocal = glm::translate(engine::Matrix4(1.0f), k.position) * glm::mat4_cast(engine::Euler(k.rotation));
          } else {
            armLocal = glm::translate(engine::Matrix4(1.0f), arm.localPosition()) * glm::mat4_cast(arm.localRotation());
          }
          return toLevel * pivot * armLocal * partLocal;
        };
        const std::vector<Waypoint>& path = m.tracker->path();
        const std::vector<float>& limits = m.tracker->limits();
        const size_t near = m.tracker->nearest();
        const float carTop = m.problem.car.height;
        const float margin = m.problem.settings.moverMargin;
        const float sign = path[near].reverse ? -1.0f : 1.0f;
        // A gap that leaves the car half a second either way, as a careful player waits for;
        // after a long wait (a mover whose gaps are all narrower) any gap that fits will do.
        const double pad = m.waitingSince >= 0.0 && now - m.waitingSince > kPatience ? 0.0 : kGapSpare;
        for (float pull : {3.3f, 2.5f}) {
          size_t i = near;
          const float v0 = std::max(speed * sign, 0.0f);
          float v = v0, run = 0.0f;
          double startsAt = 1e9;
          constexpr float kDt = 0.05f;
          for (int n = 0; n * kDt <= 9.0f; ++n) {
            const float tau = static_cast<float>(n) * kDt;
            // Past the area: gone through it, and it lies nowhere in the next few metres.
            if (i > near && path[i].mover != mover && path[i - 1].mover != mover) {
              bool ahead = false;
              for (size_t k = i; k < path.size() && k < i + 30 && !ahead; ++k) ahead = path[k].mover == mover;
              if (!ahead) {
                bool before = false;
                for (size_t k = near; k < i && !before; ++k) before = path[k].mover == mover;
                if (before) break;
              }
            }
            const Pose2& at = path[i].pose;
            const Box2 carBox{at.x, at.z, m.problem.car.width * 0.5f, m.problem.car.length * 0.5f, at.heading};
            if (waitsForCar && startsAt > 1e8) {
              const Box2& zone = m.problem.moverStarts[static_cast<size_t>(mover)];
              if (Inside(zone, at.x, at.z, 0.0f)) startsAt = tau;
            }
            if (n % 2 == 0)
              for (double early : {0.0, -pad, pad}) {
                if (early != 0.0 && pad <= 0.0) break;
                const engine::Matrix4 full = partMatrix(std::max(tau + early, 0.0), startsAt);
                for (const Vector3& q : points) {
                  const engine::Vector4 w = full * engine::Vector4(q, 1.0f);
                  if (w.y < carTop && Inside(carBox, w.x, w.z, margin)) {
                    if (m.traceMovers)
                      std::fprintf(stderr, "autopilot: mover %d meets the car in %.2f s (%+.1f s) at %.2f %.2f (pull %.1f, moving %d, starts %.1f, part %.2f %.2f %.2f)\n", mover, tau, early, at.x, at.z, pull, moving, startsAt, w.x, w.y, w.z);
                    return false;
                  }
                }
              }
            // The car moves on: up to what the plan allows here, not slower than a crawl.
            const float a = std::min(pull, v0 < 0.3f ? 5.5f * tau : pull);
            v = std::min(v + a * kDt, std::max(limits[i] - 0.2f, 0.8f));
            run += v * kDt;
            while (i + 1 < path.size() && run >= 0.0f) {
              const float step = std::hypot(path[i + 1].pose.x - path[i].pose.x, path[i + 1].pose.z - path[i].pose.z);
              if (run < step) break;
              run -= step;
              ++i;
            }
          }
        }
        return true;
      };

      Command c = m.tracker->Update(car, speed, reversing, moverClear);
      if (m.trace && now - m.tracedAt >= m.traceEvery) {
        m.tracedAt = now;
        std::fprintf(stderr, "autopilot %.1f s: car %.2f %.2f %.0f deg, %.2f m/s, %s; stretch %d/%d, off path %.2f m, steer %.2f, %s%s, hits %d\n",
                     now, car.x, car.z, car.heading / kDeg, speed, reversing ? "R" : "D", m.tracker->stretch() + 1,
                     m.tracker->stretches(), m.tracker->crossTrack(), c.steer,
                     c.pedal == Command::Pedal::Gas ? "gas" : c.pedal == Command::Pedal::Brake ? "brake" : "coast",
                     c.waiting ? ", waiting" : "", report_.hits);
      }

      // Plans again from where the car is: movers that froze are solid now; a car touching
      // something first backs off a little.
      auto replan = [&](const char* why) {
        ++m.replans;
        m.stillSince = -1;
        m.waitingSince = -1;
        Problem again = m.problem;
        again.start = car;
        auto* data = scene.level->GetComponent<levelplay::LevelData>();
        for (size_t i = 0; data && i < data->objects.size() && i < again.movers.size(); ++i) {
          engine::Animator* a = data->objects[i].get();
          if (!a || !a->enabled() || a->speed > 0.0f || a->transform().childCount() == 0) continue;
          engine::Transform& part = *a->transform().GetChild(0);
          const engine::BoxCollider* box = part.gameObject()->GetComponent<engine::BoxCollider>();
          if (!box) continue;
          const Vector3 centre = scene.level->transform().InverseTransformPoint(part.TransformPoint(box->center));
          if (centre.y > m.problem.car.height) continue;
          again.obstacles.push_back({centre.x, centre.z, box->size.x * 0.5f, box->size.z * 0.5f,
                                     std::remainder(HeadingOf(part) - HeadingOf(scene.level->transform()), 2 * kPi)});
          again.movers[i] = {};
          if (i < again.moverCycles.size()) again.moverCycles[i].clear();
        }
        Plan plan = FindPathOrTighter(again);
        // Pressed against something: the margin may not fit where the car stands.
        for (float margin : {0.15f, 0.05f}) {
          if (plan.found) break;
          again.settings.margin = margin;
          plan = FindPath(again);
        }
        report_.planMilliseconds += plan.milliseconds;
        if (m.trace) std::fprintf(stderr, "autopilot %.1f s: plans again (%s): %s\n", now, why, plan.found ? "found" : plan.reason.c_str());
        if (plan.found) {
          m.tracker.emplace(plan.points, again.car);
          m.path = plan.points;
        }
        return plan.found;
      };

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
      // Stuck against something with the gas held: back off a car's length, then plan again.
      if (c.pedal == Command::Pedal::Gas && std::fabs(speed) < 0.3f &&
          (m.stillSince < 0 || std::hypot(car.x - m.stillFrom.x, car.z - m.stillFrom.z) < 0.4f)) {
        if (m.stillSince < 0) {
          m.stillSince = now;
          m.stillFrom = car;
        }
        if (now - m.stillSince > 2.0 && m.replans < Impl::kReplans) {
          if (m.backingOff) {
            m.backingOff = false;
            replan("stuck backing off");
          } else {
            // Straight back the way it came, about a metre and a half.
            std::vector<Waypoint> back;
            const bool rev = !c.reverse;
            const float d = rev ? -1.0f : 1.0f;
            for (int i = 0; i <= 8; ++i) {
              const float s = d * 0.2f * static_cast<float>(i);
              back.push_back({{car.x + std::sin(car.heading) * s, car.z + std::cos(car.heading) * s, car.heading}, rev, -1});
            }
            m.tracker.emplace(back, m.problem.car);
            m.path = back;
            m.backingOff = true;
            m.backedFrom = car;
            m.stillSince = -1;
            ++m.replans;
          }
        }
      } else {
        m.stillSince = -1;
      }
      if (m.backingOff && (std::hypot(car.x - m.backedFrom.x, car.z - m.backedFrom.z) > 1.2f || c.finished) && std::fabs(speed) < 0.3f) {
        m.backingOff = false;
        replan("backed off");
      } else if (m.backingOff && std::hypot(car.x - m.backedFrom.x, car.z - m.backedFrom.z) > 1.2f) {
        hold("BrakePedal");
      }
      // Waiting far longer than any mover's cycle: it froze across the way.
      if (c.waiting) {
        if (m.waitingSince < 0) m.waitingSince = now;
        if (now - m.waitingSince > 15.0 && m.replans < Impl::kReplans) replan("waited long");
      } else {
        m.waitingSince = -1;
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
