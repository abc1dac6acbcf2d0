// The decorative helpers: the count-up as a player reads it frame by frame, the spinner and the
// scrolling texture against game time, the parking sign's one animation, the object that
// replaces itself and the animation events' calls in order.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiKit.h"
#include "scenes/cars/CarTemplate.h"

namespace {

namespace ui = engine::ui;

/// A world with one canvas; helpers go on objects made in a build scope.
class Decor : public ::testing::Test {
 protected:
  // The component goes on the label's own object, next to its engine::Text, which is where TextOf
  // reads it back. The label starts as "-", which no count ever prints, so a test can tell an
  // untouched label from a written one.
  template <class T>
  T* Make(const std::string& name, engine::GameObject** objectOut = nullptr) {
    engine::World::BuildScope scope(hw.world());
    ui::Root root = ui::CreateCanvas(hw.world(), {.name = name + "Canvas"});
    engine::Text* text = ui::CreateLabel(*root.safeArea, {.name = name, .text = "-"});
    if (objectOut) *objectOut = text->gameObject();
    return text->gameObject()->AddComponent<T>();
  }
  // Needs a component whose object also carries an engine::Text, as Make arranges; the result is
  // not checked for null.
  std::string TextOf(engine::Component* c) { return c->gameObject()->GetComponent<engine::Text>()->text; }

  engine::testing::HeadlessWorld hw;
};

// The cases pin 30 steps for each second of t, each step adding value / (30 * t): 300 over 1 s
// goes up by 10, 90 over 0.5 s takes 15 steps of 6, and 500 goes up by 16.67, so it first reads
// "17". The delay d moves the start and changes neither the step nor their number.
TEST_F(Decor, SmoothCountShowsEachStepAndEndsOnTheValue) {
  struct Case {
    float t, value, d;
    int steps;         // frames that show a new number
    std::string first; // the first number shown
  } cases[] = {{1, 300, 0, 30, "10"}, {1, 500, 0, 30, "17"}, {0.5f, 90, 0, 15, "6"}, {1, 300, 0.5f, 30, "10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t << ", " << c.value << ", " << c.d);
    hw.Restart();
    auto* count = Make<frontend::SmoothCount>("Count");
    hw.Step();
    count->StartSmoothCount(c.t, c.value, c.d);
    std::vector<std::string> shown;
    // At 60 frames a second this is 2 s, enough for the longest case, 0.5 s of delay and 1 s of
    // counting, with frames to spare that would reveal a count running past its value.
    for (int i = 0; i < 120; ++i) {
      hw.Step();
      // Keeps a text only when it differs from the last one kept, so a number held over several
      // frames counts as one step. Until the first number appears the comparison is with "-", so
      // frames spent in the delay add nothing.
      if (shown.empty() ? TextOf(count) != "-" : TextOf(count) != shown.back()) shown.push_back(TextOf(count));
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), c.first);
    EXPECT_EQ(shown.back(), fmt::format("{:.0f}", c.value)) << "not 517 for 500: it lands on the value";
    EXPECT_EQ(static_cast<int>(shown.size()), c.steps);
    // With a whole step of 10 no rounding gets in the way, so the full run 10, 20, ... 300 can be
    // compared and a skipped step shows up.
    if (c.value == 300) {
      for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], std::to_string(10 * (i + 1)));
    }
  }
}

// The parts share one label and depend on their order: "-" has to survive the zero and the
// negative count, and the 750 left by the third count is what the delayed one is measured against.
TEST_F(Decor, SmoothCountWaitsItsDelayAndTheZeroCases) {
  engine::GameObject* object = nullptr;
  auto* count = Make<frontend::SmoothCount>("Count", &object);
  object->SetActive(false);
  count->StartSmoothCount(1, 0, 0);
  EXPECT_TRUE(object->activeSelf()) << "the count shows its object";
  hw.Step(40);
  EXPECT_EQ(TextOf(count), "-") << "nothing to count: no step";
  count->StartSmoothCount(1, -5, 0);
  hw.Step(40);
  EXPECT_EQ(TextOf(count), "-");
  count->StartSmoothCount(0, 750, 0);
  hw.Step();
  EXPECT_EQ(TextOf(count), "750") << "no duration: the value at once, not inf";
  // The delay is 1 s: after 0.9 s the old text must stand, and at 1.1 s the count is 0.1 s in,
  // long enough for its first steps of 2.
  count->StartSmoothCount(1, 60, 1.0f);
  hw.StepSeconds(0.9);
  EXPECT_EQ(TextOf(count), "750") << "scaled delay not over";
  hw.StepSeconds(0.2);
  EXPECT_NE(TextOf(count), "750");
}

TEST_F(Decor, RotatorAndParallaxFollowScaledTime) {
  engine::GameObject* object = nullptr;
  engine::World& w = hw.world();
  frontend::Rotator* spin = nullptr;
  frontend::Parallax* scroll = nullptr;
  {
    engine::World::BuildScope scope(w);
    object = w.CreateGameObject("Sign");
    spin = object->AddComponent<frontend::Rotator>();
    spin->dir = {0, 1, 0};
    spin->speed = 90;
    auto* r = object->AddComponent<engine::MeshRenderer>();
    r->SetSharedMaterial(engine::Material::Create("Stripes", {1, 1, 1, 1}));
    scroll = object->AddComponent<frontend::Parallax>();
    scroll->start = 0.25f;
  }
  hw.Step();
  hw.StepSeconds(2.0);
  const float turned = object->transform().localEulerAngles().y;
  // Adding 360 before fmod folds a negative angle into the same range, so -180 and 180 both pass.
  EXPECT_NEAR(std::fmod(turned + 360.0f, 360.0f), 180.0f, 2.0f);
  EXPECT_NEAR(scroll->currentOffset().x, 0.25f + 1.0f, 0.02f) << "one full width in 2 s at 0.5";
  EXPECT_NEAR(object->GetComponent<engine::MeshRenderer>()->material()->mainTextureOffset.x, scroll->currentOffset().x, 1e-6f);
  // From here both values are compared exactly: with time stopped, even one small increment in the
  // second that follows would be an error.
  engine::Time::SetTimeScale(0);
  const float before = scroll->currentOffset().x;
  const float angle = object->transform().localEulerAngles().y;
  hw.StepSeconds(1.0);
  EXPECT_EQ(scroll->currentOffset().x, before) << "a pause stops it";
  EXPECT_EQ(object->transform().localEulerAngles().y, angle);
  // The checks above are EXPECTs, which do not leave the test when they fail, so the scale is put
  // back in either case.
  engine::Time::SetTimeScale(1);
}

// The sign is given only its two images; the object it has to switch on belongs to the handler.
// The image follows TEST in both directions, while the switching on happens at the first true only
// and is remembered in oneTime.
TEST_F(Decor, ChangedSpriteStartsTheParkingAnimationOnce) {
  engine::World& w = hw.world();
  levelplay::GameHandler* handler = nullptr;
  engine::GameObject* sprite = nullptr;
  frontend::ChangedSprite* sign = nullptr;
  engine::UiSystem& uis = engine::UiSystem::Ensure(w);
  {
    engine::World::BuildScope scope(w);
    handler = w.CreateGameObject("GameController")->AddComponent<levelplay::GameHandler>();
    sprite = w.CreateGameObject("ParkingSprite");
    sprite->SetActive(false);
    handler->ParkingSprite = sprite;
    ui::Root root = ui::CreateCanvas(w, {.name = "SignCanvas"});
    engine::Image* image = ui::CreateImage(*root.safeArea, {.name = "Sign"});
    sign = image->gameObject()->AddComponent<frontend::ChangedSprite>();
    sign->parked = uis.sprite(engine::SpriteShape::Check);
    sign->noParked = uis.sprite(engine::SpriteShape::Cross);
  }
  // Looks the sprite up anew at each call, so it gives what the last frame left there.
  auto image = [&] { return sign->gameObject()->GetComponent<engine::Image>()->sprite; };
  hw.Step();
  EXPECT_EQ(image(), sign->noParked);
  EXPECT_FALSE(sprite->activeSelf());
  int plays = 0;
  // The false in the middle makes the second true a fresh change from off to on, which must not
  // start the animation again; the last true repeats a state already held.
  for (bool on : {true, false, true, true}) {
    sign->TEST = on;
    hw.Step();
    EXPECT_EQ(image(), on ? sign->parked : sign->noParked);
    if (sprite->activeSelf()) {
      ++plays;
      sprite->SetActive(false);  // so a second start would show again
    }
  }
  EXPECT_EQ(plays, 1);
  EXPECT_TRUE(sign->oneTime);
}

TEST_F(Decor, ReplaceItselfSwapsAtOnceAndAnimationEventsCallInOrder) {
  scenes::cars::RegisterCarKind();
  engine::World& w = hw.world();
  std::vector<std::string> calls;
  struct Recorder : engine::Component {
    // A local struct cannot use the test's local variables, so it reaches the list through this
    // pointer. The operations read it only when they run, which is why it can be set after
    // AddComponent has run the constructor.
    std::vector<std::string>* calls = nullptr;
    Recorder() {
      DefineOperation("First", [this] { calls->push_back("First"); });
      DefineOperation("Second", [this] { calls->push_back("Second"); });
    }
  };
  frontend::ReplaceItself* swap = nullptr;
  frontend::AnimationEventHandler* events = nullptr;
  Recorder* recorder = nullptr;
  {
    engine::World::BuildScope scope(w);
    engine::GameObject* old = w.CreateGameObject("Crate");
    old->transform().SetPosition({2, 0, 3});
    old->transform().SetEulerAngles({0, 30, 0});
    swap = old->AddComponent<frontend::ReplaceItself>();
    swap->obj = engine::Resources::Load("Cars/Car1");
    swap->posOffset = {0, 1, 0};
    swap->rotOffset = {0, 90, 0};
    recorder = w.CreateGameObject("Recorder")->AddComponent<Recorder>();
    recorder->calls = &calls;
    events = w.CreateGameObject("Animated")->AddComponent<frontend::AnimationEventHandler>();
  }
  hw.Step();
  // Taken before replace(), because swap is a plain pointer to a component on the object about to
  // go and must not be used afterwards. The Ref can still be asked, and reads false once its
  // object is destroyed.
  engine::Ref<engine::GameObject> oldRef = swap->gameObject();
  engine::GameObject* copy = swap->replace();
  ASSERT_TRUE(copy);
  EXPECT_FALSE(oldRef) << "gone at once, not at the end of the frame";
  // The old position (2, 0, 3) plus posOffset (0, 1, 0).
  EXPECT_NEAR(glm::distance(copy->transform().position(), engine::Vector3(2, 1, 3)), 0.0f, 1e-4f);
  EXPECT_NEAR(copy->transform().eulerAngles().y, 30.0f, 0.01f) << "its own rotation; rotOffset is not applied";

  // The order differs from that of the definitions and repeats a name, so calling by definition
  // order or calling each operation once would both fail. No frame is stepped before the check:
  // Action() makes the calls itself.
  events->Event = {{recorder, "Second"}, {recorder, "First"}, {recorder, "Second"}};
  events->Action();
  EXPECT_EQ(calls, (std::vector<std::string>{"Second", "First", "Second"}));
}

}  // namespace
