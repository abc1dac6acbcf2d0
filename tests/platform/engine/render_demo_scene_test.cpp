// The demo scene played headless: what the main camera frames, and that it moves.
#include <gtest/gtest.h>

#include <set>

#include "platform/engine/render/Render.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/DemoScene.h"
#include "scenes/Scenes.h"

namespace engine {
namespace {

TEST(DemoScene, FramesTheLotForItsCamera) {
  testing::HeadlessWorld hw;
  scenes::RegisterAll(hw.world());
  ASSERT_TRUE(hw.world().LoadSceneNow(scenes::kDemoScene));
  hw.Step();

  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  ASSERT_NE(Light::Of(hw.world()), nullptr);
  EXPECT_NE(Light::Of(hw.world())->shadows, LightShadows::None);

  // The red crate sits in the middle of the view, the see-through box on screen to its left.
  MeshRenderer* red = nullptr;
  MeshRenderer* glass = nullptr;
  for (MeshRenderer* r : EnabledMeshRenderers(hw.world())) {
    ASSERT_TRUE(r->mesh && r->mesh->IsValid()) << r->gameObject()->name();
    ASSERT_FALSE(r->sharedMaterials().empty()) << r->gameObject()->name();
    if (r->sharedMaterial()->name == "Crate Red") red = r;
    if (r->gameObject()->name() == "See-through Box") glass = r;
  }
  ASSERT_NE(red, nullptr);
  ASSERT_NE(glass, nullptr);
  EXPECT_TRUE(glass->sharedMaterial()->transparent);
  EXPECT_LT(glass->sharedMaterial()->color.w, 1.0f);
  Vector3 middle = cam->WorldToScreenPoint(red->bounds().center());
  EXPECT_NEAR(middle.x, hw.world().screen().width / 2.0f, 40);
  EXPECT_NEAR(middle.y, hw.world().screen().height / 2.0f, 40);
  Vector3 left = cam->WorldToScreenPoint(glass->bounds().center());
  EXPECT_LT(left.x, middle.x);
  EXPECT_GT(left.x, 0);

  // The wheel on its stand turns as time passes.
  Transform* wheel = hw.world().Find("Show Wheel") ? &hw.world().Find("Show Wheel")->transform() : nullptr;
  ASSERT_NE(wheel, nullptr);
  Quaternion before = wheel->rotation();
  hw.StepSeconds(0.5);
  EXPECT_GT(Angle(before, wheel->rotation()), 20.0f);
}

TEST(DemoScene, ExtraCratesShareFourMaterials) {
  testing::HeadlessWorld hw;
  scenes::BuildDemoScene(hw.world(), {1000});
  std::set<const Material*> materials;
  int crates = 0;
  for (MeshRenderer* r : EnabledMeshRenderers(hw.world()))
    if (r->gameObject()->name() == "Extra Crate") {
      ++crates;
      materials.insert(r->sharedMaterial().get());
    }
  EXPECT_EQ(crates, 1000);
  EXPECT_EQ(materials.size(), 4u);
}

}  // namespace
}  // namespace engine
