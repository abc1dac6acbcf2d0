// Car appearance: the saved paint and rims on a car model, the rim switch, the red blink of a hit
// obstacle (which keeps the obstacle's own material even when blinks overlap), and the helpers.
#include <gtest/gtest.h>

#include "levelplay/LevelPlay.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "state/SaveData.h"

namespace {

using levelplay::CarCustomization;
using state::SaveData;

class AppearanceTest : public ::testing::Test {
 protected:
  // The save data is one static object shared by all tests in the program, so each test starts by
  // replacing it with a fresh one.
  AppearanceTest() { SaveData::Instance = SaveData(); }

  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  engine::MeshPtr mesh = engine::Mesh::Box();
  // Every shape starts with this one material. The tests compare material pointers, so they can
  // tell it from another material of the same colour.
  engine::MaterialPtr own = engine::Material::Create("Own", {1, 1, 1, 1});
  std::vector<engine::MaterialPtr> paints;
  engine::GameObject* body = nullptr;

  engine::GameObject* Shape(const char* name, engine::Transform* parent = nullptr) {
    return engine::CreateShape(world, name, mesh, own, {0, 0, 0}, {0, 0, 0}, parent);
  }
  /// A car with eight paints and three rim sets; set 2 has an extra wheel.
  CarCustomization* Car(int id) {
    engine::World::BuildScope scope(world);
    engine::GameObject* car = world.CreateGameObject("Car");
    auto* c = car->AddComponent<CarCustomization>();
    body = Shape("Body", &car->transform());
    c->CarBody = body;
    c->DefaultPaint = own;
    for (int i = 0; i < 8; ++i) {
      // The list is only ever added to here, so a test that builds several cars must clear it
      // first, or paints[n] would point at a material of the first car.
      paints.push_back(engine::Material::Create("Paint" + std::to_string(i), {0.1f * i, 0, 0, 1}));
      c->paint.push_back({paints.back()});
    }
    for (int i = 0; i < 4; ++i) c->DefaultTire.emplace_back(Shape("Tire", &car->transform()));
    for (int r = 0; r < 3; ++r) {
      levelplay::Rims set;
      set.FRight = Shape("FR", &car->transform());
      set.FLeft = Shape("FL", &car->transform());
      set.RRight = Shape("RR", &car->transform());
      set.RLeft = Shape("RL", &car->transform());
      if (r == 1) {
        set.hasExtraWheel = true;
        set.ExtraWheel.emplace_back(Shape("Spare", &car->transform()));
      }
      // The four wheels start hidden, so a set that shows later was switched on by the component.
      // The extra wheel is left active, so for the other rims the component has to hide it.
      for (auto* w : {&set.FRight, &set.FLeft, &set.RRight, &set.RLeft}) (*w)->SetActive(false);
      c->rims.push_back(set);
    }
    c->id = id;
    return c;
  }
  // A set counts as shown only when all four of its wheels are active.
  std::vector<bool> Shown(const CarCustomization& c) {
    std::vector<bool> out;
    for (const auto& r : c.rims) out.push_back(r.FRight->activeSelf() && r.FLeft->activeSelf() && r.RRight->activeSelf() && r.RLeft->activeSelf());
    return out;
  }
  engine::MaterialPtr BodyPaint() { return body->GetComponent<engine::MeshRenderer>()->sharedMaterial(); }
};

TEST_F(AppearanceTest, TheSavedPaintAndRimAreAppliedOnTheFirstFrame) {
  // Saved rim numbers count from 1 and paints from 0: rim 2 shows rims[1], while paint 3 is
  // paints[3]. Paint 8, one past the eight paints, keeps the car's own, and so does 12. Rim 9 has
  // no set and shows none, while a car without a record still gets the first set.
  struct Case {
    const char* name;
    bool hasRecord;
    int paintNo, rimNo;
    int bodyPaint;  // -1: the car's own paint
    std::vector<bool> rims;
  } cases[] = {
      {"factory paint, rim 1", true, 8, 1, -1, {true, false, false}},
      {"paint 3, rim 2", true, 3, 2, 3, {false, true, false}},
      {"paint 0, rim 3", true, 0, 3, 0, {false, false, true}},
      {"rim past the sets", true, 8, 9, -1, {false, false, false}},
      {"paint off the list", true, 12, 1, -1, {true, false, false}},
      {"no record", false, 0, 0, -1, {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveData::Instance.CarsData.clear();
    // The record takes the rim number before the paint number, the reverse of the order in Case.
    if (c.hasRecord) SaveData::Instance.CarsData.emplace_back(true, c.rimNo, c.paintNo, std::vector<bool>(3, true), std::vector<bool>(8, true));
    // Cars of earlier cases stay in the world, but paints and body now refer to the newest one
    // only.
    paints.clear();
    CarCustomization* car = Car(0);
    hw.Step();
    EXPECT_EQ(BodyPaint(), c.bodyPaint < 0 ? own : paints[c.bodyPaint]);
    // The chosen paint also replaces DefaultPaint, so after start-up that field no longer holds
    // the factory material unless no paint applied.
    EXPECT_EQ(car->DefaultPaint, c.bodyPaint < 0 ? own : paints[c.bodyPaint]);
    EXPECT_EQ(Shown(*car), c.rims);
    EXPECT_EQ(car->rims[1].ExtraWheel[0]->activeSelf(), c.rims[1]);
    for (const auto& t : car->DefaultTire) EXPECT_TRUE(t->activeSelf()) << "left as they are";
  }
  EXPECT_TRUE(hw.log().Contains("Working", engine::LogLevel::Info)) << "paint 0 logs";
}

TEST_F(AppearanceTest, RimZeroShowsTheDefaultTiresAndHidesEverySet) {
  CarCustomization* car = Car(5);
  hw.Step();
  // Only the renderers are turned off and the objects stay active, so ChangeRims(0) has to turn
  // the renderers themselves back on.
  for (const auto& t : car->DefaultTire) t->GetComponent<engine::MeshRenderer>()->SetEnabled(false);
  car->ChangeRims(0);
  EXPECT_EQ(Shown(*car), (std::vector<bool>{false, false, false}));
  for (const auto& t : car->DefaultTire) EXPECT_TRUE(t->GetComponent<engine::MeshRenderer>()->enabled());
  // The number counts from 1 here as well, so 2 shows rims[1], and currentRim keeps the number as
  // passed.
  car->ChangeRims(2);
  EXPECT_EQ(car->currentRim, 2);
  EXPECT_EQ(Shown(*car), (std::vector<bool>{false, true, false}));
  // Valid ids run from 0 to 7, so these two are the nearest wrong ones on either side.
  car->changeMat(-1);
  car->changeMat(8);
  EXPECT_EQ(BodyPaint(), own) << "ids off the list change nothing";
}

TEST_F(AppearanceTest, OverlappingBlinksKeepTheObstaclesOwnMaterial) {
  engine::GameObject* handlerObj = world.CreateGameObject("Handler");
  auto* handler = handlerObj->AddComponent<levelplay::GameHandler>();
  handler->redMat = engine::Material::Create("Red", {1, 0, 0, 1});
  engine::GameObject* cone = Shape("Cone");
  hw.Step();
  auto* r = cone->GetComponent<engine::MeshRenderer>();
  cone->AddComponent<levelplay::ChangeColor>();
  // The wait is just over the half second before the first red flash, so the next blink begins
  // while the cone is red.
  hw.StepSeconds(0.6);
  EXPECT_EQ(r->sharedMaterial(), handler->redMat) << "red after half a second";
  // At this moment the renderer holds the red material. A blink that simply copied it would later
  // restore red and leave the obstacle red for good.
  auto* second = cone->AddComponent<levelplay::ChangeColor>();  // a second hit while red
  hw.Step();
  EXPECT_EQ(second->orgMat, own) << "the second blink took the obstacle's own material, not the red";
  bool backToOwn = false;
  // With two blinks running, the moment of the change is not fixed, so the loop looks at each step
  // and stops at the first one that shows the own material.
  for (int i = 0; i < 240 && !backToOwn; ++i) {
    hw.Step();
    backToOwn = r->sharedMaterial() == own;
  }
  EXPECT_TRUE(backToOwn) << "between the red flashes the obstacle shows its own material";
}

TEST_F(AppearanceTest, HelpersIgnoreIdsOffTheirArrays) {
  engine::GameObject* player = Shape("Player");
  // The picker is never handed this loader. The tag is what the test gives the player to be found
  // by.
  player->SetTag("Player");
  auto* loader = player->AddComponent<levelplay::ColorLoader>();
  loader->mat = engine::Material::Create("Tint", {1, 1, 1, 1});
  loader->Colors = {{1, 0, 0, 1}, {0, 1, 0, 1}};
  loader->CarID = "0";
  auto* picker = world.CreateGameObject("Picker")->AddComponent<levelplay::ColorPicker>();
  picker->Colors = {{1, 0, 0, 1}, {0, 1, 0, 1}};
  hw.Step();
  picker->SetColor(1);
  // The preference key is "CarColor" followed by the loader's CarID. The fallback of -1 tells a
  // missing key from a stored 0.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("CarColor0", -1), 1);
  EXPECT_EQ(loader->mat->color, engine::Vector4(0, 1, 0, 1));
  picker->SetColor(5);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("CarColor0", -1), 1) << "an id off the list is ignored";

  auto* change = world.CreateGameObject("M")->AddComponent<levelplay::MaterialChnage>();
  std::vector<engine::GameObject*> parts;
  for (int i = 0; i < 6; ++i) {
    parts.push_back(Shape("Part"));
    change->BodyParts.emplace_back(parts.back());
  }
  auto a = engine::Material::Create("A", {1, 1, 1, 1}), b = engine::Material::Create("B", {1, 1, 1, 1});
  // Each paint holds two materials: part 4 takes the second and the other parts the first. Paint 1
  // therefore puts b on part 4 and a on the other five.
  change->bodyPaints = {{{own}, {own}}, {{a}, {b}}};
  change->ChangeMat(1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(parts[i]->GetComponent<engine::MeshRenderer>()->sharedMaterial(), i == 4 ? b : a);
  change->ChangeMat(7);  // off the list: nothing
  EXPECT_EQ(parts[0]->GetComponent<engine::MeshRenderer>()->sharedMaterial(), a);

  auto* rename = world.CreateGameObject("N")->AddComponent<levelplay::ChangeName>();
  rename->obj = {parts[0], parts[1]};
  rename->name = "Wheel";
  // Each object gets the name followed by its index in the list, so the second one becomes
  // "Wheel1".
  rename->changeName();
  EXPECT_EQ(parts[1]->name(), "Wheel1");
}

}  // namespace
