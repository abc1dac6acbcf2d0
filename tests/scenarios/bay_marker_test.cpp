// The marker over the target bay, as the player sees it: from the start of every level, once the
// preview has handed over to the chase camera, it is in the picture with nothing solid between
// the camera and it, or an arrow clear of the controls points the way to it until it is; parking
// turns it green.
#include <fmt/format.h>

#include <set>

#include "level_player.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/render/Render.h"
#include "scenes/levels/Ground.h"

namespace levelscenario {
namespace {

using scenes::levels::BayMarker;

struct Level {
  int mode;
  int level;  // 0-based, as on the level buttons
};

void PrintTo(const Level& l, std::ostream* os) { *os << levelplay::ModeScene(l.mode) << " level " << l.level + 1; }

/// One level of each template the modes play (arcade levels past 15 play 11-15 again), as the
/// game itself numbers them: a level added or redesigned is checked without a word here.
std::vector<Level> EveryTemplate() {
  std::vector<Level> out;
  for (int mode = 0; mode < 3; ++mode) {
    std::set<int> seen;
    for (int i = 0; i < levelplay::LevelCount(mode); ++i)
      if (seen.insert(levelplay::TemplateNumber(mode, i, i)).second) out.push_back({mode, i});
  }
  return out;
}

class MarkerFromTheStart : public LevelScenario, public ::testing::WithParamInterface<Level> {
 protected:
  BayMarker* marker() const {
    return data() && data()->endPoint ? data()->endPoint->GetComponentInChildren<BayMarker>() : nullptr;
  }

  /// The arrow as drawn: inside the safe area, on no other widget, pointing at the marker (or,
  /// with the marker behind the camera, to its side of the picture).
  void CheckArrow(const engine::Camera& camera) {
    auto arrow = engine::testing::FindWidget(hw, "BayPointerArrow");
    ASSERT_TRUE(arrow);
    const engine::Rect r = arrow->screenRect;
    const auto& size = world.screen();
    EXPECT_GE(r.x, 0.0f);
    EXPECT_GE(r.y, 0.0f);
    EXPECT_LE(r.x + r.width, static_cast<float>(size.width));
    EXPECT_LE(r.y + r.height, static_cast<float>(size.height));
    for (const engine::UiElement& e : world.GetSystem<engine::UiSystem>()->visible()) {
      if (e.name.rfind("BayPointer", 0) == 0 || e.color.w < 0.05f || e.screenRect.width >= static_cast<float>(size.width) - 1.0f)
        continue;
      const engine::Rect& o = e.screenRect;
      EXPECT_FALSE(r.x < o.x + o.width && r.x + r.width > o.x && r.y < o.y + o.height && r.y + r.height > o.y)
          << "the arrow lies on " << e.name;
    }
    const float turn = engine::EulerAngles(arrow->object->transform().localRotation()).z * engine::Mathf::Deg2Rad;
    const engine::Vector2 points{-std::sin(turn), std::cos(turn)};
    const Vector3 head = Head();
    const engine::Vector4 view = camera.worldToCameraMatrix() * engine::Vector4(head, 1.0f);
    engine::Vector2 way{view.x, view.y};
    if (-view.z > camera.nearClipPlane) {
      const Vector3 s = camera.WorldToScreenPoint(head);
      way = engine::Vector2(s.x, s.y) - arrow->centre();
    }
    EXPECT_GT(glm::dot(points, glm::normalize(way)), 0.85f)
        << "the arrow points at (" << points.x << ", " << points.y << "), the marker lies towards (" << way.x << ", "
        << way.y << ")";
  }
  /// The middle of the marker's head.
  Vector3 Head() const { return marker()->transform().position() + Vector3(0, 0.5f, 0); }
};

TEST_P(MarkerFromTheStart, TheChaseCameraSeesTheMarkerOverTheBay) {
  Open(GetParam().mode, GetParam().level);
  // The engine start shows at the handover: the chase camera is the one in front from then on.
  ASSERT_TRUE(WaitFor([&] { return Shows("EngineStartButton"); }, 8.0));
  StepSeconds(0.5);
  std::vector<engine::Camera*> cameras = engine::Camera::allCameras(world);
  ASSERT_FALSE(cameras.empty());
  const engine::Camera& camera = *cameras.back();
  BayMarker* m = marker();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->showsParked());

  // Points up the arrow from its tip to the top of its shaft: a player finds it when a good part
  // of it shows, so at least two of the five must be in the picture, clear of the interface and
  // of anything solid.
  const Vector3 tip = m->transform().position();
  const Vector3 eye = camera.transform().position();
  const auto& size = world.screen();
  const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
  int seen = 0;
  std::string why;
  for (float up : {0.1f, 0.5f, 0.9f, 1.35f, 1.65f}) {
    const Vector3 p = tip + Vector3(0, up, 0);
    const Vector3 screen = camera.WorldToScreenPoint(p);
    const bool inPicture = screen.z > camera.nearClipPlane && screen.x > 0 && screen.x < w && screen.y > 0 && screen.y < h;
    if (!inPicture) {
      why += fmt::format("\n{:.2f} m up: off the picture at {:.0f}, {:.0f} ({:.0f} m away)", up, screen.x, screen.y, screen.z);
      continue;
    }
    EXPECT_LT(screen.z, camera.farClipPlane * 0.8f) << "lost in the fog";
    // The top banner's strip (the middle half of the width, the top 100 px at 720), and every
    // widget the player sees but the arrow that points at the marker.
    if (screen.x > w * 0.25f && screen.x < w * 0.75f && screen.y > h - h * 100.0f / 720.0f) {
      why += fmt::format("\n{:.2f} m up: under the banner", up);
      continue;
    }
    std::string covered;
    if (engine::UiSystem* ui = world.GetSystem<engine::UiSystem>())
      for (const engine::UiElement& e : ui->visible())
        if (e.color.w > 0.2f && e.name.rfind("BayPointer", 0) != 0 && screen.x >= e.screenRect.x && screen.x <= e.screenRect.x + e.screenRect.width &&
            screen.y >= e.screenRect.y && screen.y <= e.screenRect.y + e.screenRect.height)
          covered = e.name;
    if (!covered.empty()) {
      why += fmt::format("\n{:.2f} m up: under the widget {}", up, covered);
      continue;
    }
    const Vector3 to = p - eye;
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(world, eye, glm::normalize(to), hit, glm::length(to))) {
      why += fmt::format("\n{:.2f} m up: behind {} at {:.1f} m of {:.1f}", up,
                         hit.collider ? hit.collider->gameObject()->name() : "?", hit.distance, glm::length(to));
      continue;
    }
    ++seen;
  }
  // The arrow follows a change of sight after a short hold (the camera may just have settled).
  const double hold = 0.3;
  if (seen >= 2) {
    EXPECT_TRUE(WaitFor([&] { return !Shows("BayPointerArrow"); }, hold)) << "the marker is in sight, yet the arrow points";
    return;
  }
  // Out of sight: the arrow shows the way, and goes once the car has turned towards the bay.
  ASSERT_TRUE(WaitFor([&] { return Shows("BayPointerArrow"); }, hold))
      << "the marker is out of sight and nothing points to it:" << why;
  CheckArrow(camera);
  // Starter 9 and arcade 8 start in a dead end past the bay, facing away from it: the way there
  // is backwards, which this forward drive cannot take.
  const Level l = GetParam();
  if ((l.mode == 0 && l.level == 8) || (l.mode == 1 && l.level == 7)) return;
  ASSERT_TRUE(StartEngine());
  ASSERT_TRUE(Drive([&] { return data()->endPoint->transform().position(); }, 8.0f, 25.0,
                    [&] { return !Shows("BayPointerArrow"); }))
      << "the arrow still shows on the way to the bay";
  const engine::Camera& now = *engine::Camera::allCameras(world).back();
  const Vector3 s = now.WorldToScreenPoint(m->transform().position() + Vector3(0, 0.9f, 0));
  EXPECT_TRUE(s.z > 0 && s.x > 0 && s.x < w && s.y > 0 && s.y < h) << "the arrow went with the marker not in the picture";
}

INSTANTIATE_TEST_SUITE_P(Levels, MarkerFromTheStart, ::testing::ValuesIn(EveryTemplate()),
                         [](const ::testing::TestParamInfo<Level>& i) {
                           return fmt::format("{}{}", levelplay::ModeScene(i.param.mode), i.param.level + 1);
                         });

TEST_F(LevelScenario, ParkingTurnsTheMarkerGreen) {
  Open(0, 0);
  ASSERT_TRUE(StartEngine());
  BayMarker* m = data()->endPoint->GetComponentInChildren<BayMarker>();
  ASSERT_NE(m, nullptr);
  const engine::Vector4 idle = m->material->color;
  ASSERT_TRUE(Park());
  Step(2);
  EXPECT_TRUE(m->showsParked());
  EXPECT_EQ(m->material->color, m->parkedColour);
  EXPECT_NE(idle, m->parkedColour);
  // It keeps bobbing and turning while the level completes.
  const Vector3 before = m->transform().position();
  StepSeconds(0.3);
  EXPECT_NE(m->transform().position().y, before.y);
}

}  // namespace
}  // namespace levelscenario
