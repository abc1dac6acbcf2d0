// Pointer routing as a player meets it: thumbs on two controls at once, sliding off, greyed
// and hidden buttons, overlays that cover the screen, and buttons bound to operations.
#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiFixture;

// Feeds made-up touches and mouse events into the fixture's world, steps it, and checks which
// button receives the press, the release and the click. MakeButton returns a record that holds the
// button pointer and counts of downs, ups and clicks, so a test can tell a missing event from a
// repeated one. A press belongs to the control it began on, and a click needs the release to reach
// that same control. The input calls come before Step and the checks after it, since that is when
// the events are delivered.
class UiRouting : public UiFixture {};

TEST_F(UiRouting, TwoFingersOnTwoButtonsPressBoth) {
  auto gas = MakeButton("Gas", {1700, 200});
  auto brake = MakeButton("Brake", {1400, 200});
  hw.input().TouchDown(0, {1700, 200});
  hw.input().TouchDown(1, {1400, 200});
  hw.Step();
  EXPECT_TRUE(gas->button->isPressed());
  EXPECT_TRUE(brake->button->isPressed());
  // Finger 0 is also mouse button 0: it must not press a second time.
  EXPECT_EQ(gas->downs, 1);
  EXPECT_EQ(brake->downs, 1);

  // Five more frames with both fingers down must not repeat the down event; the total at the end
  // of the test would show it.
  hw.Step(5);  // held
  hw.input().TouchUp(0, {1700, 200});
  hw.Step();
  EXPECT_EQ(gas->clicks, 1);
  EXPECT_FALSE(gas->button->isPressed());
  EXPECT_TRUE(brake->button->isPressed()) << "lifting one finger let go of the other button";
  EXPECT_EQ(brake->ups, 0);

  hw.input().TouchUp(1, {1400, 200});
  hw.Step();
  EXPECT_EQ(brake->clicks, 1);
  // One down and one up for each button, so a repeated press or a second release anywhere in the
  // test breaks the sum.
  EXPECT_EQ(gas->downs + gas->ups + brake->downs + brake->ups, 4);
}

TEST_F(UiRouting, FingerSlidingOffReleasesWithoutAClick) {
  auto gas = MakeButton("Gas", {1700, 200});
  auto brake = MakeButton("Brake", {1400, 200});
  hw.input().TouchDown(3, {1700, 200});
  hw.Step();
  hw.input().TouchMove(3, {1750, 230});  // still on it
  hw.Step();
  EXPECT_TRUE(gas->button->isPressed());
  hw.input().TouchMove(3, {1400, 200});  // onto the other button
  hw.Step();
  EXPECT_FALSE(gas->button->isPressed());
  // The release is reported at the moment the finger leaves, not when it is lifted.
  EXPECT_EQ(gas->ups, 1);
  EXPECT_FALSE(brake->button->isPressed()) << "a finger pressed a button it did not go down on";
  hw.input().TouchMove(3, {1700, 200});  // back again
  hw.Step();
  // Leaving ended the press for good: coming back without lifting does not press the button again,
  // so the lift that follows can't click.
  EXPECT_FALSE(gas->button->isPressed());
  hw.input().TouchUp(3, {1700, 200});
  hw.Step();
  EXPECT_EQ(gas->clicks, 0);
  EXPECT_EQ(gas->ups, 1);
  EXPECT_EQ(brake->downs + brake->clicks, 0);
}

TEST_F(UiRouting, MouseClicksAndDragsOffLikeAFinger) {
  auto play = MakeButton("Play", {960, 540});
  hw.input().MouseDown(0, {960, 540});
  hw.Step();
  EXPECT_TRUE(play->button->isPressed());
  hw.input().MouseUp(0, {960, 540});
  hw.Step();
  EXPECT_EQ(play->clicks, 1);

  hw.input().MouseDown(0, {960, 540});
  hw.Step();
  hw.input().MouseMove({100, 100});
  hw.Step();
  hw.input().MouseUp(0, {100, 100});
  hw.Step();
  EXPECT_EQ(play->clicks, 1);
  // Two ups but one click: the first press was released on the button, the second ended when the
  // mouse was dragged away.
  EXPECT_EQ(play->ups, 2);

  // Other mouse buttons do nothing.
  hw.input().MouseDown(1, {960, 540});
  hw.Step();
  hw.input().MouseUp(1, {960, 540});
  hw.Step();
  EXPECT_EQ(play->downs, 2);
}

TEST_F(UiRouting, QuickTapWithinOneFrameStillClicks) {
  auto play = MakeButton("Play", {960, 540});
  // Press and release both arrive before a step, so code that looked only at whether the finger is
  // down during the frame would miss the tap.
  hw.input().TouchDown(0, {960, 540});
  hw.input().TouchUp(0, {960, 540});
  hw.Step(2);
  EXPECT_EQ(play->downs, 1);
  EXPECT_EQ(play->clicks, 1);
}

// A front button drawn over a back button at the same place, in some state.
struct CoverCase {
  const char* name;
  // Puts the front button into the state under test, before the tap is made.
  std::function<void(Button& front)> set;
  // Also the expected number of downs, since a front button that doesn't click must not see the
  // press either.
  int frontClicks;
  // Zero here and in frontClicks means that the front button swallowed the tap without reacting.
  int backClicks;
};

// What blocks is the visible image with raycastTarget set, not the ability to react: a front
// button that is switched off still covers the one behind it, while a hidden one does not.
TEST_F(UiRouting, TopmostTargetTakesThePointer) {
  const CoverCase cases[] = {
      {"front enabled", [](Button&) {}, 1, 0},
      {"front not interactable blocks", [](Button& b) { b.interactable = false; }, 0, 0},
      {"front component disabled blocks", [](Button& b) { b.SetEnabled(false); }, 0, 0},
      {"front hidden lets through", [](Button& b) { b.gameObject()->SetActive(false); }, 0, 1},
      {"front not a raycast target lets through",
       [](Button& b) { b.gameObject()->GetComponent<Image>()->raycastTarget = false; }, 0, 1},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto back = MakeButton("Back", {600, 600});
    // Made second at the same place, so it is drawn later and lies on top.
    auto front = MakeButton("Front", {600, 600});
    c.set(*front->button);
    Tap({600, 600});
    EXPECT_EQ(front->clicks, c.frontClicks);
    EXPECT_EQ(front->downs, c.frontClicks);
    EXPECT_EQ(back->clicks, c.backClicks);
    // Both buttons go at once, so the next case starts with an empty spot instead of tapping on
    // leftovers.
    world().DestroyImmediate(back->button->gameObject());
    world().DestroyImmediate(front->button->gameObject());
  }
}

TEST_F(UiRouting, DisabledButtonLooksGreyedAndTakesNothing) {
  auto shop = MakeButton("Shop", {960, 540});
  shop->button->interactable = false;
  hw.Step();
  auto seen = ui().FindVisible("Shop");
  ASSERT_TRUE(seen);
  EXPECT_FALSE(seen->interactable);
  EXPECT_EQ(seen->color, shop->button->disabledColor);
  Tap({960, 540});
  shop->button->Click();  // a programmatic click obeys the same rule
  EXPECT_EQ(shop->downs + shop->ups + shop->clicks, 0);
}

TEST_F(UiRouting, ButtonTurnedOffWhileHeldLetsGo) {
  auto gas = MakeButton("Gas", {1700, 200});
  hw.input().TouchDown(0, {1700, 200});
  hw.Step();
  gas->button->interactable = false;
  hw.Step();
  EXPECT_EQ(gas->ups, 1);
  EXPECT_FALSE(gas->button->isPressed());
  // Turned on again before the lift, so the missing click shows that the press itself was dropped,
  // not that the button was off at the release.
  gas->button->interactable = true;
  hw.input().TouchUp(0, {1700, 200});
  hw.Step();
  EXPECT_EQ(gas->clicks, 0);
}

TEST_F(UiRouting, OverlayBlocksInputAndLetsGoOfHeldButtons) {
  auto gas = MakeButton("Gas", {1700, 200});
  auto play = MakeButton("Play", {960, 540});
  hw.input().TouchDown(0, {1700, 200});
  hw.Step();
  // The address of this variable names the blocker: the same pointer is passed again to lift it.
  int fade = 0;
  world().SetInputBlocker(&fade, true);
  hw.Step();
  EXPECT_FALSE(gas->button->isPressed());
  EXPECT_EQ(gas->ups, 1);
  Tap({960, 540}, 1);
  EXPECT_EQ(play->downs, 0);
  // Finger 0 lifts while the blocker is still up. Gas had its up event when the blocker came on,
  // so this lift must not turn into a click.
  hw.input().TouchUp(0, {1700, 200});
  hw.Step();
  world().SetInputBlocker(&fade, false);
  Tap({960, 540}, 1);
  EXPECT_EQ(play->clicks, 1);
  EXPECT_EQ(gas->clicks, 0);
}

// The game (a camera drag) reads only the pointers the UI did not take: each finger on its own,
// from its press on a button, a greyed-out one or a plain image up to its release.
TEST_F(UiRouting, PointersTheUiTookAreNotTheGamesUntilReleased) {
  auto gas = MakeButton("Gas", {1700, 200});
  auto grey = MakeButton("Locked", {1400, 200});
  grey->button->interactable = false;
  // Anchor and pivot are both at the bottom-left, so the image spans x 100 to 300 and y 900 to
  // 1100, and the touch at {200, 1000} lands on it.
  MakeImage("Backdrop", {0, 0}, {100, 900}, {200, 200});
  hw.Step();
  auto free = [&](int id) { return EventSystem::PointerFreeForGame(world(), id); };
  hw.input().TouchDown(0, {1700, 200});  // the first finger: mouse button 0 too
  hw.input().TouchDown(1, {960, 540});   // the open scene
  hw.input().TouchDown(2, {1400, 200});
  hw.input().TouchDown(3, {200, 1000});
  hw.Step();
  EXPECT_FALSE(free(0));
  EXPECT_FALSE(EventSystem::PrimaryPointerFreeForGame(world()));
  EXPECT_TRUE(free(1));
  EXPECT_FALSE(free(2)) << "a greyed-out button still owns the finger";
  EXPECT_FALSE(free(3)) << "so does an image";
  // Moves the four fingers to x 960, 970, 980 and 990 at y 540, all over the open scene, so only
  // the place where each press began can tell them apart.
  for (int f = 0; f < 4; ++f) hw.input().TouchMove(f, Vector2{960, 540} + Vector2{10.0f * f, 0});
  hw.Step();
  EXPECT_FALSE(free(0)) << "sliding off the button does not hand the finger to the game";
  EXPECT_TRUE(free(1));
  for (int f = 0; f < 4; ++f) hw.input().TouchUp(f, Vector2{960, 540} + Vector2{10.0f * f, 0});
  hw.Step(2);
  hw.input().TouchDown(0, {960, 540});
  hw.Step();
  EXPECT_TRUE(free(0)) << "the next press is the game's again";
  EXPECT_TRUE(EventSystem::PrimaryPointerFreeForGame(world()));
  hw.input().TouchUp(0, {960, 540});
  hw.Step(2);
  hw.input().MouseDown(0, {1700, 200});
  hw.Step();
  EXPECT_FALSE(EventSystem::PrimaryPointerFreeForGame(world())) << "the mouse on a button";
  // One down from finger 0 at the start and one from the mouse; the touch on the open scene in
  // between added none.
  EXPECT_EQ(gas->downs, 2);
  int fade = 0;
  hw.input().MouseUp(0, {1700, 200});
  hw.Step();
  world().SetInputBlocker(&fade, true);
  hw.input().MouseDown(0, {960, 540});
  hw.Step();
  EXPECT_FALSE(EventSystem::PrimaryPointerFreeForGame(world())) << "nothing is the game's under a fade";
}

TEST_F(UiRouting, HigherSortOrderCanvasIsOnTop) {
  auto play = MakeButton("Play", {960, 540});
  auto* overlay = world().CreateGameObject("Overlay")->AddComponent<Canvas>();
  overlay->sortOrder = 2000;
  auto* shade = world().CreateGameObject("Shade", &overlay->gameObject()->transform())->AddComponent<RectTransform>();
  shade->Stretch();
  // See-through, but still a raycast target over the whole screen, so it takes the tap meant for
  // Play.
  shade->gameObject()->AddComponent<Image>()->color = {0, 0, 0, 0.6f};
  // Created last but sorted first: drawn under the overlay, and gets no pointer.
  auto* low = world().CreateGameObject("Low")->AddComponent<Canvas>();
  low->sortOrder = -5;
  world().CreateGameObject("LowBg", &low->gameObject()->transform())->AddComponent<RectTransform>()->Stretch();
  Tap({960, 540});
  EXPECT_EQ(play->downs, 0);
  const auto& seen = ui().visible();
  ASSERT_FALSE(seen.empty());
  // The visible list runs from back to front, so its last entry is the topmost one.
  EXPECT_EQ(seen.back().name, "Shade");
  EXPECT_EQ(seen.back().sortOrder, 2000);
  overlay->gameObject()->SetActive(false);
  Tap({960, 540});
  EXPECT_EQ(play->clicks, 1);
}

// A component that offers three named operations, each of which adds a line to the log, so a test
// can check both the order and the number of calls.
class Controls : public Component {
 public:
  // Defined in the constructor, so the names can be bound as soon as AddComponent returns.
  Controls() {
    DefineOperation("PlayGame", [this] { log.push_back("PlayGame"); });
    DefineOperation("TurnLeftPointerDown", [this] { log.push_back("left down"); });
    DefineOperation("TurnLeftPointerUp", [this] { log.push_back("left up"); });
  }
  std::vector<std::string> log;
};

TEST_F(UiRouting, ButtonCallsABoundOperationByName) {
  auto play = MakeButton("Play", {960, 540});
  auto* menu = world().CreateGameObject("Menu")->AddComponent<Controls>();
  // An unknown name is refused at bind time with false and a warning that names it.
  EXPECT_FALSE(play->button->BindOperation(menu, "NoSuchThing"));
  EXPECT_TRUE(hw.log().Contains("NoSuchThing", LogLevel::Warning));
  EXPECT_TRUE(play->button->BindOperation(menu, "PlayGame"));
  Tap({960, 540});
  EXPECT_EQ(menu->log, std::vector<std::string>{"PlayGame"});
  // The bound operation runs besides the ordinary listeners and does not replace them.
  EXPECT_EQ(play->clicks, 1);
  // The binding stays on the button after its target is gone, and the next tap warns instead of
  // calling into the destroyed component.
  world().DestroyImmediate(menu->gameObject());
  // Cleared so that the warning checked below can only come from the tap.
  hw.log().Clear();
  Tap({960, 540});
  EXPECT_TRUE(hw.log().Contains("PlayGame", LogLevel::Warning));
}

TEST_F(UiRouting, HeldButtonCallsItsPointerDownAndUpOperations) {
  auto left = MakeButton("TurnLeft", {200, 200});
  auto* input = world().CreateGameObject("InputSystem")->AddComponent<Controls>();
  ASSERT_TRUE(left->button->BindOperation(input, "TurnLeftPointerDown", ButtonEvent::PointerDown));
  ASSERT_TRUE(left->button->BindOperation(input, "TurnLeftPointerUp", ButtonEvent::PointerUp));
  hw.input().TouchDown(1, {200, 200});
  hw.Step(10);
  EXPECT_EQ(input->log, std::vector<std::string>{"left down"});
  hw.input().TouchMove(1, {600, 200});  // thumb slides off: the turn stops
  hw.Step();
  EXPECT_EQ(input->log, (std::vector<std::string>{"left down", "left up"}));
  hw.input().TouchUp(1, {600, 200});
  hw.Step();
  // The slide already sent the up operation, so the lift adds no third entry.
  EXPECT_EQ(input->log.size(), 2u);
  EXPECT_EQ(left->clicks, 0);
}

TEST_F(UiRouting, ListenerMayDestroyItsOwnButton) {
  auto close = MakeButton("Close", {960, 540});
  Button* b = close->button;
  b->onClick.AddListener([this, b] { world().DestroyImmediate(b->gameObject()); });
  // The record is held by the local variable and not by the button, so the counts can still be
  // read after the button is destroyed.
  auto* counter = close.get();
  Tap({960, 540});
  EXPECT_EQ(counter->clicks, 1);
  EXPECT_FALSE(ui().FindVisible("Close"));
  hw.Step();
}

TEST_F(UiRouting, PointerUpListenerMayDestroyTheButtonBeforeItsClick) {
  auto pedal = MakeButton("Pedal", {960, 540});
  Button* b = pedal->button;
  // On release the up event goes out before the click, so a button destroyed here must get no
  // click.
  b->onPointerUp.AddListener([this, b] { world().DestroyImmediate(b->gameObject()); });
  auto* counter = pedal.get();
  Tap({960, 540});
  EXPECT_EQ(counter->ups, 1);
  EXPECT_EQ(counter->clicks, 0);
}

TEST_F(UiRouting, ButtonDestroyedWhileHeldIsForgotten) {
  auto gas = MakeButton("Gas", {1700, 200});
  hw.input().TouchDown(0, {1700, 200});
  hw.Step();
  auto* events = world().GetSystem<EventSystem>();
  ASSERT_TRUE(events);
  EXPECT_EQ(events->pressedCount(), 1);
  world().Destroy(gas->button->gameObject());
  hw.Step(2);
  // The count falls to zero although finger 0 is still down; the lift below then has no button to
  // notify.
  EXPECT_EQ(events->pressedCount(), 0);
  hw.input().TouchUp(0, {1700, 200});
  hw.Step();
}

TEST_F(UiRouting, PressedButtonShowsItsPressedLook) {
  auto play = MakeButton("Play", {960, 540}, {400, 200});
  hw.Step();
  auto before = ui().FindVisible("Play");
  hw.input().TouchDown(0, {960, 540});
  hw.Step();
  auto pressed = ui().FindVisible("Play");
  ASSERT_TRUE(before && pressed);
  EXPECT_EQ(pressed->color, play->button->pressedColor);
  // Compared with the width before the press, so the check holds whatever pressedScale is; the
  // unmoved centre shows that the button shrinks or grows about its middle.
  EXPECT_NEAR(pressed->screenRect.width, before->screenRect.width * play->button->pressedScale, 0.01f);
  EXPECT_NEAR(pressed->centre().x, before->centre().x, 0.01f);
  hw.input().TouchUp(0, {960, 540});
  hw.Step(2);
  EXPECT_EQ(ui().FindVisible("Play")->color, play->button->normalColor);
}

}  // namespace
}  // namespace engine
