// The marker over the target bay, as the player sees it: from the start of every level, once the
// preview has handed over to the chase camera, it is in the picture and nothing solid stands
// between the camera and it; parking turns it green.
#include <fmt/format.h>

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

/// One level of each template: starter 1-20, arcade 1-15 (16-20 play 11-15 again), career 1-10.
std::vector<Level> EveryTemplate() {
  std::vector<Level> out;
  for (int i = 0; i < 20; ++i) out.push_back({0, i});
  for (int i = 0; i < 15; ++i) out.push_back({1, i});
  for (int i = 0; i < 10; ++i) out.push_back({2, i});
  return out;
}

/// Levels that start with the bay behind or beside the car: the preview has shown it, and the
/// marker comes into view as the car turns. Here the test checks it is out of the picture, so a
/// level that changes is taken off this list.
// Starter 9 and arcade 8 start past the bay, facing away from it: the car backs into it.
bool BayOutOfViewAtStart(const Level& l) {
  return (l.mode == 0 && (l.level == 4 || l.level == 8 || l.level == 10)) || (l.mode == 1 && l.level == 7);
}

class MarkerFromTheStart : public LevelScenario, public ::testing::WithParamInterface<Level> {
 protected:
  BayMarker* marker() const {
    return data() && data()->endPoint ? data()->endPoint->GetComponentInChildren<BayMarker>() : nullptr;
  }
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
  bool anyInPicture = false;
  for (float up : {0.1f, 0.5f, 0.9f, 1.35f, 1.65f}) {
    const Vector3 p = tip + Vector3(0, up, 0);
    const Vector3 screen = camera.WorldToScreenPoint(p);
    const bool inPicture = screen.z > camera.nearClipPlane && screen.x > 0 && screen.x < w && screen.y > 0 && screen.y < h;
    anyInPicture = anyInPicture || inPicture;
    if (!inPicture) {
      why += fmt::format("\n{:.2f} m up: off the picture at {:.0f}, {:.0f} ({:.0f} m away)", up, screen.x, screen.y, screen.z);
      continue;
    }
    EXPECT_LT(screen.z, camera.farClipPlane * 0.8f) << "lost in the fog";
    // The top banner's strip (the middle half of the width, the top 100 px at 720), and every
    // widget the player sees.
    if (screen.x > w * 0.25f && screen.x < w * 0.75f && screen.y > h - h * 100.0f / 720.0f) {
      why += fmt::format("\n{:.2f} m up: under the banner", up);
      continue;
    }
    std::string covered;
    if (engine::UiSystem* ui = world.GetSystem<engine::UiSystem>())
      for (const engine::UiElement& e : ui->visible())
        if (e.color.w > 0.2f && screen.x >= e.screenRect.x && screen.x <= e.screenRect.x + e.screenRect.width &&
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
  if (BayOutOfViewAtStart(GetParam())) {
    EXPECT_FALSE(anyInPicture) << "this level now shows its bay from the start: take it off the list";
    return;
  }
  EXPECT_GE(seen, 2) << why;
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
