// The prop kit as the levels use it: every kind fills its box and no more, shares one mesh per
// kind and size, blinks red where it reads as itself; parked cars come from the car templates,
// seeded; and every shipped level, dressed, stays within a few draw batches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "platform/engine/render/Render.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/levels/LevelTemplate.h"
#include "scenes/props/Props.h"

namespace {

using engine::Vector3;
using engine::Vector4;
using scenes::props::PropKind;

Vector3 SizeOf(const engine::Mesh& m) { return m.bounds().size(); }

TEST(PropKit, EveryKindFillsItsBoxSharesItsMeshAndPaintsItsFirstSlot) {
  engine::testing::HeadlessWorld hw;
  auto& kit = scenes::props::PropKit::For(hw.world());
  for (size_t i = 0; i < static_cast<size_t>(PropKind::Count); ++i) {
    const auto kind = static_cast<PropKind>(i);
    SCOPED_TRACE(std::string(scenes::props::kPropKindNames[i]));
    for (Vector3 size : {scenes::props::DefaultSize(kind), scenes::props::DefaultSize(kind) * 1.5f}) {
      const Vector4 red{0.9f, 0.1f, 0.1f, 1};
      scenes::props::PropLook look = kit.Look(kind, size, red, 7);
      ASSERT_TRUE(look.mesh);
      ASSERT_TRUE(look.mesh->IsValid());
      EXPECT_EQ(static_cast<size_t>(look.mesh->subMeshCount()), look.materials.size()) << "a material for every slot";
      // Within the box the collider takes (a hair over for bevels and window sills), and
      // filling most of it: what the player sees is what they hit.
      const engine::Bounds b = look.mesh->bounds();
      Vector3 slack = Vector3(0.12f) + size * 0.02f;
      if (kind == PropKind::ParkedCar) slack.y = size.y * 0.2f;  // a model may stand a little taller than its box
      for (int a = 0; a < 3; ++a) {
        EXPECT_LE(-b.min[a], size[a] * 0.5f + slack[a]) << "axis " << a;
        EXPECT_LE(b.max[a], size[a] * 0.5f + slack[a]) << "axis " << a;
      }
      EXPECT_GT(SizeOf(*look.mesh).x, size.x * 0.6f);
      EXPECT_GT(SizeOf(*look.mesh).z, size.z * 0.6f);
      EXPECT_NEAR(b.min.y, -size.y * 0.5f, 0.05f) << "standing on the ground";
      if (kind == PropKind::ParkedCar)
        EXPECT_EQ(look.materials[0]->color * look.tint, red) << "a parked car wears its paint as its renderer's tint";
      else
        EXPECT_EQ(look.materials[0]->color, red) << "the first slot wears the prop's colour";
      // Drawn in its place from afar with the same materials: the same slots, the same box;
      // each twin down the chain coarser and further out than the one before.
      for (const engine::Mesh* near = look.mesh.get(); near->far; near = near->far.get()) {
        const engine::Mesh& far = *near->far;
        SCOPED_TRACE(far.name + " from " + std::to_string(near->farDistance) + " m");
        ASSERT_TRUE(far.IsValid());
        EXPECT_EQ(far.subMeshCount(), look.mesh->subMeshCount());
        EXPECT_LT(far.indices.size(), near->indices.size()) << "coarser";
        EXPECT_GT(near->farDistance, near == look.mesh.get() ? 10.0f : look.mesh->farDistance) << "near the car every prop is drawn whole";
        const engine::Bounds fb = far.bounds();
        for (int a = 0; a < 3; ++a) {
          EXPECT_NEAR(fb.min[a], b.min[a], size[a] * 0.1f) << "axis " << a;
          EXPECT_NEAR(fb.max[a], b.max[a], size[a] * 0.1f) << "axis " << a;
        }
      }
      EXPECT_EQ(kit.Look(kind, size, red, 7).mesh, look.mesh) << "one mesh per kind and size";
      EXPECT_EQ(kit.Look(kind, size, red, 7).materials[0], look.materials[0]) << "one material per colour";
    }
  }
}

TEST(PropKit, ParkedCarsAreTheGaragesCarsInPaintsPickedBySeed) {
  engine::testing::HeadlessWorld hw;
  auto& kit = scenes::props::PropKit::For(hw.world());
  ASSERT_GE(kit.carModels(), 6);
  const Vector3 bay = scenes::props::DefaultSize(PropKind::ParkedCar);
  std::set<const engine::Mesh*> models;
  std::set<std::tuple<float, float, float>> paints;
  std::set<const engine::Material*> paintMaterials;
  for (uint32_t seed = 0; seed < 40; ++seed) {
    scenes::props::PropLook look = kit.Look(PropKind::ParkedCar, bay, std::nullopt, seed);
    models.insert(look.mesh.get());
    paints.insert({look.tint.x, look.tint.y, look.tint.z});
    paintMaterials.insert(look.materials[0].get());
    EXPECT_EQ(kit.Look(PropKind::ParkedCar, bay, std::nullopt, seed).tint, look.tint) << "the same seed, the same paint";
    ASSERT_EQ(look.materials.size(), 3u) << "paint, glass and tyres, rims";
    EXPECT_EQ(kit.Look(PropKind::ParkedCar, bay, std::nullopt, seed).mesh, look.mesh) << "the same seed, the same car";
  }
  EXPECT_GE(models.size(), 3u) << "a row of cars is not one car repeated";
  EXPECT_GE(paints.size(), 20u) << "forty cars, hardly a paint repeated";
  EXPECT_EQ(paintMaterials.size(), 1u) << "every paint one material, so a row of cars stays one draw";
  // A long car's bay gets a long car: the model is fitted to the box, not squeezed.
  scenes::props::PropLook big = kit.Look(PropKind::ParkedCar, {2.0f, 1.6f, 5.5f}, std::nullopt, 3);
  EXPECT_GT(SizeOf(*big.mesh).z, 5.0f);
}

TEST(PropKit, LevelSeedsAreStable) {
  // The same name and index give the same car on every run and machine (FNV-1a).
  EXPECT_EQ(scenes::props::PropSeed("Starter 4", 3), scenes::props::PropSeed("Starter 4", 3));
  EXPECT_NE(scenes::props::PropSeed("Starter 4", 3), scenes::props::PropSeed("Starter 4", 4));
  EXPECT_NE(scenes::props::PropSeed("Starter 4", 3), scenes::props::PropSeed("Starter 5", 3));
}

// Every shipped level as the renderer batches it: one instanced draw per (mesh, sub-mesh,
// material) for colour, and one per shadow-casting mesh (the depth pass draws a mesh whole,
// whatever its materials; one with a see-through part goes part by part). The GL figures (with the sky, the
// bay's see-through fill and the interface) are BM_LevelFrame's in bench/render_bench.cpp.
TEST(PropKit, EveryDressedLevelDrawsInAFewBatches) {
  int worst = 0;
  std::string worstLevel;
  for (const char* mode : {"Starter", "Arcade", "Career"})
    for (int n = 1; n <= 20; ++n) {
      const std::filesystem::path file = std::filesystem::path(PARKING_ASSETS_DIR) / "Levels" / mode / ("Level" + std::to_string(n) + ".json");
      if (!std::filesystem::exists(file)) continue;
      SCOPED_TRACE(file.string());
      engine::testing::HeadlessWorld hw;
      std::ifstream in(file);
      auto t = scenes::levels::ParseLevelTemplate(nlohmann::ordered_json::parse(in), file.string());
      ASSERT_TRUE(t) << t.error();
      engine::GameObject* level = scenes::levels::BuildLevel(hw.world(), *t);
      level->SetActive(true);
      std::set<std::tuple<const engine::Mesh*, int, const engine::Material*>> colour, shadow;
      std::set<const engine::Mesh*> shadowWhole;
      size_t decor = 0;
      for (engine::MeshRenderer* r : level->GetComponentsInChildren<engine::MeshRenderer>(false)) {
        bool anyClear = false;
        for (int s = 0; s < r->mesh->subMeshCount(); ++s) {
          const auto& m = r->sharedMaterials();
          const engine::Material* mat = m[std::min(static_cast<size_t>(s), m.size() - 1)].get();
          colour.insert({r->mesh.get(), s, mat});
          anyClear = anyClear || mat->transparent;
          if (r->castShadows && !mat->transparent) shadow.insert({r->mesh.get(), s, mat});
        }
        if (r->castShadows && !anyClear) shadowWhole.insert(r->mesh.get());
        if (r->gameObject()->name().rfind("Decor", 0) == 0) ++decor;
      }
      EXPECT_GT(decor, 10u) << "dressed";
      // A mesh drawn whole in the depth pass takes the place of its parts there.
      for (const auto& [mesh, part, mat] : std::set(shadow))
        if (shadowWhole.count(mesh)) shadow.erase({mesh, part, mat});
      const int batches = static_cast<int>(colour.size() + shadow.size() + shadowWhole.size());
      if (batches > worst) worst = batches, worstLevel = file.filename().string() + " of " + mode;
      EXPECT_LE(batches, 72) << "four parked-car looks, one tree, a colour per building size";
    }
  std::printf("most batches: %d (%s)\n", worst, worstLevel.c_str());
}

}  // namespace
