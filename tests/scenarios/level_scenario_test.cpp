// Levels of the mode scenes played headless as a player would: every action is a touch on the
// screen (the engine start, the wheel and pedals, the panels' buttons), and the checks are on
// what is drawn, what is heard, what is sent and what is on disk.
#include <fmt/format.h>

#include "frontend/Frontend.h"
#include "level_player.h"

namespace levelscenario {
namespace {

// Preview to interface --------------------------------------------------------------------------

TEST_F(LevelScenario, ThePreviewLeadsToTheEngineStartAndTheEngineToTheControls) {
  Open(0, 0);
  ASSERT_EQ(world.activeScene().name(), "StarterMode");
  // The save counts levels from 0 and the object names count from 1, so index 0 is "Starter 1";
  // likewise the reset test opens index 2 and gets "Starter 3".
  EXPECT_EQ(manager()->LevelObject->name(), "Starter 1");
  // From the start: the pause button and the level's own hit allowance.
  EXPECT_TRUE(Shows("PauseButton"));
  EXPECT_TRUE(ShowsText("HITS LEFT"));
  EXPECT_EQ(TextOf("HitsText"), "5");
  EXPECT_FALSE(Shows("EngineStartButton")) << "the preview flies first";
  // 5.5 s is 330 frames, on top of the two that Open steps, so this stops short of the handover.
  // The wait below then has 60 frames to see it, which pins the moment from both sides.
  StepSeconds(5.5);
  EXPECT_FALSE(Shows("EngineStartButton"));
  EXPECT_FALSE(Shows("GasPedal"));

  ASSERT_TRUE(WaitFor([&] { return Shows("EngineStartButton"); }, 1.0)) << "handover at 6 s";
  for (const char* name : {"SoundBtn", "MusicBtn", "VibrationBtn", "SeatBeltButton", "SteeringChoice", "ButtonsChoice"})
    EXPECT_TRUE(Shows(name)) << name;
  EXPECT_FALSE(Shows("GasPedal")) << "the controls wait for the engine";

  ASSERT_TRUE(Tap("EngineStartButton"));
  EXPECT_EQ(Played("engine_start"), 1);
  // The delay is bracketed: nothing after 0.6 s, and the pedals within at most 0.6 s more. A pedal
  // shown at once or one that comes much too late both fail.
  StepSeconds(0.6);
  EXPECT_FALSE(Shows("GasPedal")) << "a second of game time first";
  ASSERT_TRUE(WaitFor([&] { return Shows("GasPedal"); }, 0.6));
  EXPECT_FALSE(Shows("EngineStartButton"));
  EXPECT_TRUE(Shows("SteeringWheel")) << "the saved scheme: the wheel";
  EXPECT_FALSE(Shows("TurnLeft"));
  EXPECT_TRUE(controller()->engineSound->isPlaying());

  // The other scheme, the sound switch: on screen and saved.
  ASSERT_TRUE(Tap("ButtonsChoice"));
  EXPECT_TRUE(Shows("TurnLeft"));
  EXPECT_FALSE(Shows("SteeringWheel"));
  // OnDisk reads and parses the save file anew on each call, so this proves that the tap itself
  // wrote the choice, not just that the value in memory changed.
  EXPECT_EQ(OnDisk()["currentControlType"], 1);
  EXPECT_FALSE(Shows("Off"));
  ASSERT_TRUE(Tap("SoundBtn"));
  EXPECT_TRUE(Shows("Off")) << "the sound switch shows off";
  EXPECT_EQ(OnDisk()["sound"], 0);
  ASSERT_TRUE(Tap("SteeringChoice"));
  EXPECT_TRUE(Shows("SteeringWheel"));

  // The belt fastens on screen; the horn sounds only while the sound is on.
  EXPECT_EQ(engine::testing::FindWidget(hw, "SeatBeltButton")->sprite, "Ring");
  ASSERT_TRUE(Tap("SeatBeltButton"));
  EXPECT_EQ(engine::testing::FindWidget(hw, "SeatBeltButton")->sprite, "Circle");
  ASSERT_TRUE(Tap("HornButton"));
  // Played counts the sounds recorded since the world was made, so 0 means the horn has not
  // sounded at all, and the 1 below belongs to the second tap alone.
  EXPECT_EQ(Played("Sounds/horn"), 0) << "sound is off";
  ASSERT_TRUE(Tap("SoundBtn"));
  ASSERT_TRUE(Tap("HornButton"));
  EXPECT_EQ(Played("Sounds/horn"), 1);
}

// Layout ----------------------------------------------------------------------------------------

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  // The comparisons are strict, so boxes that only share an edge do not overlap: with a from x 0
  // to 10 and b starting at x 10, b.x < a.x + a.width is 10 < 10, which is false.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/// What the main camera shows of `g` and its children: the box around their drawn corners.
engine::Rect OnScreen(const engine::GameObject& g) {
  // The camera is used unchecked below, so the scene must have a main camera whenever g has a mesh
  // renderer under it.
  const engine::Camera* cam = engine::Camera::main();
  // The box starts inside out, so the first corner sets all four edges. If no renderer is found it
  // stays that way, with a width and height of -2e9, and Overlap is then false against anything on
  // screen; a caller that expects no overlap needs a separate check that the object is in the
  // picture.
  engine::Rect out{1e9f, 1e9f, 0, 0};
  float x1 = -1e9f, y1 = -1e9f;
  for (const engine::MeshRenderer* m : g.GetComponentsInChildren<engine::MeshRenderer>()) {
    const engine::Bounds b = m->bounds();
    // The three low bits of i choose min or max for x, y and z, which gives the eight corners of
    // the bounds. For example i = 5 is binary 101: max x, min y, max z.
    for (int i = 0; i < 8; ++i) {
      const Vector3 p = cam->WorldToScreenPoint({i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z});
      out.x = std::min(out.x, p.x), out.y = std::min(out.y, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  }
  // x1 and y1 hold the far edges while the corners are gathered; they become a size only here,
  // once the near edges are final.
  out.width = x1 - out.x;
  out.height = y1 - out.y;
  return out;
}

TEST_F(LevelScenario, ViewTurnsTheCarCameraToTheTopViewAndBack) {
  Open(0, 0);
  EXPECT_FALSE(Shows("ViewButton")) << "with the driving controls, after the engine start";
  ASSERT_TRUE(StartEngine());
  auto* rig = world.FindObjectOfType<vehicle::CarCamera>();
  ASSERT_TRUE(rig);
  ASSERT_EQ(rig->view(), vehicle::CarCamera::View::Chase);
  ASSERT_TRUE(Tap("ViewButton"));
  EXPECT_EQ(rig->view(), vehicle::CarCamera::View::Top);
  // view() already reports the top view right after the tap; the camera gets 1.5 s to arrive
  // before its position is compared.
  StepSeconds(1.5);
  const Vector3 car = controller()->transform().position(), eye = rig->transform().position();
  // Nearly the same x and z as the car, with at least 10 more in y below, means that the camera
  // stands straight above it and not just high up behind.
  EXPECT_NEAR(eye.x, car.x, 0.1f);
  EXPECT_NEAR(eye.z, car.z, 0.1f);
  EXPECT_GT(eye.y, car.y + 10.0f) << "from above";
  ASSERT_TRUE(Tap("ViewButton"));
  EXPECT_EQ(rig->view(), vehicle::CarCamera::View::Chase);
}

// Parked in the top view, zoomed right in: the bay fills the middle of the screen and the
// "PARKED!" label stands beside it, as in the test drive; back in the chase view it is at the top.
TEST_F(LevelScenario, InTheTopViewParkedStandsOffTheBay) {
  // The size is set before the scene opens, and the limits further down (720 * 0.4, 720 * 0.5 and
  // 1280.5) are written for exactly this screen.
  world.screen().width = 1280;
  world.screen().height = 720;
  Open(0, 0);
  ASSERT_TRUE(StartEngine());
  ASSERT_TRUE(Tap("ViewButton"));
  for (int i = 0; i < 10; ++i) {
    hw.input().Push({engine::InputEvent::Type::MouseWheel, 0, 0.0f, 2.0f});
    Step();
  }
  auto* rig = world.FindObjectOfType<vehicle::CarCamera>();
  ASSERT_TRUE(rig);
  ASSERT_EQ(rig->view(), vehicle::CarCamera::View::Top);
  // The ten wheel events must have brought the zoom to its limit. That is the hardest case for the
  // label, as the bay is then at its largest on screen.
  ASSERT_FLOAT_EQ(rig->topZoom, rig->topZoomMax);
  ASSERT_TRUE(Park());
  ASSERT_TRUE(WaitFor([&] { return ShowsText("PARKED!"); }, 0.8)) << "the parking sign starts the label";

  // The bay's painted fill as drawn by the camera above.
  engine::Transform* fill = data()->endPoint->transform().Find("Bay/Fill");
  ASSERT_TRUE(fill);
  // The bounds are in world space, so they can go straight to the camera's projection below.
  const engine::Bounds b = fill->gameObject()->GetComponent<engine::MeshRenderer>()->bounds();
  const engine::Camera* cam = engine::Camera::main();
  ASSERT_TRUE(cam);
  engine::Rect bay{1e9f, 1e9f, 0, 0};
  float x1 = -1e9f, y1 = -1e9f;
  // The fill is taken as flat: the four corners of its top face are enough, where OnScreen needs
  // eight for a solid object.
  for (float x : {b.min.x, b.max.x})
    for (float z : {b.min.z, b.max.z}) {
      const Vector3 p = cam->WorldToScreenPoint({x, b.max.y, z});
      bay.x = std::min(bay.x, p.x), bay.y = std::min(bay.y, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  bay.width = x1 - bay.x;
  bay.height = y1 - bay.y;
  // More than 288 of the 720 pixels. Without this the overlap check below would also pass for a
  // bay that is tiny or out of the picture.
  ASSERT_GT(bay.height, 720.0f * 0.4f) << "zoomed in, the bay fills much of the height";
  const auto label = engine::testing::FindWidget(hw, "ParkingSprite");
  ASSERT_TRUE(label);
  EXPECT_FALSE(Overlap(label->screenRect, bay)) << "PARKED! covers the bay";
  // The half pixel allows for rounding in the layout; the label still has to end at the right edge
  // of the 1280 pixel screen.
  EXPECT_LE(label->screenRect.x + label->screenRect.width, 1280.5f);

  // Back in the chase view it stays in the upper half, off the marker over the bay.
  rig->SetView(vehicle::CarCamera::View::Chase);
  // The camera gets a second to travel back, since both the label's place and the marker's
  // projection are judged in the chase view.
  StepSeconds(1.0);
  const auto chase = engine::testing::FindWidget(hw, "ParkingSprite");
  ASSERT_TRUE(chase);
  // Screen y grows upwards, so a lower edge above 360 puts the whole label in the upper half.
  EXPECT_GT(chase->screenRect.y, 720.0f * 0.5f);
  EXPECT_FALSE(Overlap(chase->screenRect, OnScreen(*data()->endPoint->transform().Find("BayMarker")->gameObject())))
      << "PARKED! covers the marker";
}

// Parking turns the level's sign through its animation, green, and the sign shows "PARKED!" at
// the top of the screen, once: a replay of the animation flips the sign again but no second
// label.
struct ParkedCase {
  // Used as the test's name suffix, so it has to be unique within a suite and made of letters and
  // digits, as gtest demands.
  const char* name;
  // Both count from 0, one less than the number in the name: "Starter9" is mode 0, level 8.
  int mode, level;
};

// gtest builds a new fixture for each case, so each one has its own world, driver and ad network,
// and Open resets the save data that the tests share.
class ParkedInALevel : public LevelScenario, public ::testing::WithParamInterface<ParkedCase> {};

TEST_P(ParkedInALevel, ShowsParkedOnceThroughTheSign) {
  world.screen().width = 1280;
  world.screen().height = 720;
  Open(GetParam().mode, GetParam().level);
  {
    ASSERT_TRUE(StartEngine());
    // The sign, its animation and the bay marker are all looked up below the level's end point, so
    // the test follows whichever bay the level has.
    engine::GameObject* spot = data()->endPoint.get();
    ASSERT_TRUE(spot);
    auto* sign = spot->GetComponentInChildren<frontend::ChangedSprite>(true);
    ASSERT_TRUE(sign) << "the sign carries its parked flag";
    auto* animation = spot->GetComponentInChildren<engine::Animator>(true);
    ASSERT_TRUE(animation);
    EXPECT_FALSE(ShowsText("PARKED!"));
    EXPECT_FALSE(sign->TEST);
    engine::Transform* boardAt = sign->transform().Find("Board");
    auto* board = boardAt ? boardAt->gameObject()->GetComponent<engine::MeshRenderer>() : nullptr;
    ASSERT_TRUE(board);
    // Reads the material again on each call, so it notices a swapped material as well as a
    // recoloured one. Green must lead both red and blue by more than 0.3: (0.1, 0.6, 0.2) passes,
    // while white and blue do not.
    auto green = [&] {
      const engine::Vector4 c = board->sharedMaterial()->color;
      return c.y > c.x + 0.3f && c.y > c.z + 0.3f;
    };
    EXPECT_FALSE(green()) << "the sign's board is blue until the car parks";

    ASSERT_TRUE(Park());
    // Park returns in the frame in which the handler counts the car as parked. The flag must still
    // be down then, because the sign's animation raises it a little later.
    EXPECT_FALSE(sign->TEST) << "a beat after the car stops, not at once";
    // The label is awaited first; by the time it is on screen the flag and the green board below
    // must already be there.
    ASSERT_TRUE(WaitFor([&] { return ShowsText("PARKED!"); }, 0.8));
    EXPECT_TRUE(sign->TEST);
    EXPECT_TRUE(green()) << "the sign's board turns green with the bay";
    const auto label = engine::testing::FindWidget(hw, "ParkingSprite");
    ASSERT_TRUE(label);
    engine::Transform* marker = spot->transform().Find("BayMarker");
    ASSERT_TRUE(marker);
    const engine::Rect shaft = OnScreen(*marker->gameObject());
    // The marker's top edge is above the bottom of the screen. This also rejects the inside-out
    // box that OnScreen gives when nothing is found, which would pass the overlap check below
    // unnoticed.
    EXPECT_GT(shaft.y + shaft.height, 0.0f) << "the green marker over the bay is in the picture";
    EXPECT_FALSE(Overlap(label->screenRect, shaft)) << "PARKED! covers the marker over the bay";
    EXPECT_GE(label->screenRect.x, 0.0f);
    EXPECT_LE(label->screenRect.x + label->screenRect.width, 1280.5f);
    EXPECT_GT(label->screenRect.y, 720.0f * 0.5f) << "in the upper half, clear of the car";
    EXPECT_LE(label->screenRect.y + label->screenRect.height, 720.5f);

    // The label put away and the animation played again: the sign goes off and on, the label
    // stays away.
    handler()->ParkingSprite->SetActive(false);
    ASSERT_TRUE(animation->Play("Parked"));
    // Two frames let the restarted animation put the flag back down. Only after that does the wait
    // below prove a second rise and not the first one still standing.
    Step(2);
    EXPECT_FALSE(sign->TEST) << "the replay starts from the beginning";
    EXPECT_TRUE(WaitFor([&] { return sign->TEST; }, 0.5));
    // The flag is up again; ten more frames give a second label the time to appear before its
    // absence is checked.
    Step(10);
    EXPECT_FALSE(ShowsText("PARKED!")) << "the parking animation started twice";
    // The text check above looks at what is drawn; this one looks at the label's own switch, so a
    // label that was turned on but not drawn would be caught too.
    EXPECT_FALSE(handler()->ParkingSprite->activeSelf());
  }
}

// The first level of each of the three modes, since each mode has its own scene.
INSTANTIATE_TEST_SUITE_P(Levels, ParkedInALevel,
                         ::testing::Values(ParkedCase{"Starter1", 0, 0}, ParkedCase{"Arcade1", 1, 0},
                                           ParkedCase{"Career1", 2, 0}),
                         [](const ::testing::TestParamInfo<ParkedCase>& i) { return std::string(i.param.name); });

// On the levels that start with the bay behind the car, the arrow points back at it from beside
// the car, never over its bumper: at the start and while backing towards the bay in reverse.
class ArrowOnAReversingLevel : public LevelScenario, public ::testing::WithParamInterface<ParkedCase> {
 protected:
  /// The car's outline on screen.
  engine::Rect CarOnScreen() { return OnScreen(*car()); }
};

TEST_P(ArrowOnAReversingLevel, StandsClearOfTheCar) {
  world.screen().width = 1280;
  world.screen().height = 720;
  Open(GetParam().mode, GetParam().level);
  ASSERT_TRUE(StartEngine());
  // Counts the frames in which the arrow was on screen. The check skips frames without it, so a
  // level that never showed the arrow would pass if this were not tested at the end.
  int pointed = 0;
  // An ASSERT in here leaves only the lambda, not the test: the loops go on and later frames are
  // still checked, though the test already counts as failed.
  auto check = [&](const char* when) {
    const auto arrow = engine::testing::FindWidget(hw, "BayPointerArrow");
    if (!arrow) return;
    ++pointed;
    const engine::Rect body = CarOnScreen();
    // Guards the overlap check: a car out of the picture gives a box that overlaps nothing, and
    // the test would pass without having compared anything.
    ASSERT_GT(body.width, 50.0f) << "the car is in the picture";
    EXPECT_FALSE(Overlap(arrow->screenRect, body))
        << when << ": the arrow at (" << arrow->screenRect.x << ", " << arrow->screenRect.y << ") covers the car at ("
        << body.x << ", " << body.y << ", " << body.width << " x " << body.height << ")";
  };
  // Half a second at 60 frames a second, checked frame by frame so that a brief overlap while the
  // arrow settles is caught as well.
  for (int i = 0; i < 30; ++i) {
    Step();
    check("at the start");
  }
  // Taken before the car moves; both serve as the reference for the distance backed up at the end.
  const Vector3 from = car()->transform().position(), ahead = car()->transform().forward();
  ASSERT_TRUE(Tap("ReverseButton"));
  ASSERT_TRUE(d.GripWheel());
  // The pedal is held anew before each of the 90 frames, 1.5 s in all, and the arrow is compared
  // with the car after each one.
  for (int i = 0; i < 90; ++i) {
    d.Hold("GasPedal");
    Step();
    check("backing up");
  }
  d.Lift();
  EXPECT_GT(pointed, 0) << "the bay is behind: the arrow shows";
  // The dot product is the way travelled along the heading at the start, negative when backwards:
  // from z 0 to z -2 while facing +z gives -2. Without it a car that stood still would also pass.
  EXPECT_LT(glm::dot(car()->transform().position() - from, ahead), -0.5f) << "the car backed up";
}

// Levels chosen for a bay that lies behind the car at the start. A level without that would fail
// on the count of frames with the arrow.
INSTANTIATE_TEST_SUITE_P(Levels, ArrowOnAReversingLevel,
                         ::testing::Values(ParkedCase{"Starter9", 0, 8}, ParkedCase{"Starter15", 0, 14},
                                           ParkedCase{"Starter18", 0, 17}, ParkedCase{"Arcade8", 1, 7},
                                           ParkedCase{"Arcade11", 1, 10}),
                         [](const ::testing::TestParamInfo<ParkedCase>& i) { return std::string(i.param.name); });

TEST_F(LevelScenario, EveryControlIsInTheSafeAreaAndClearOfTheBannerFrom16By9To21By9) {
  struct Case {
    const char* name;
    int width, height;
    float inset;  // a notch's inset at the left and right, pixels
  } cases[] = {{"16:9", 1280, 720, 0}, {"16:9 large", 1920, 1080, 0}, {"21:9 with a notch", 2520, 1080, 110}};
  Open(0, 0);
  // Queued after Open because the banner's id is read from the ad service, which the boot scene
  // starts. The scripted network shows no ad that was not queued.
  net->QueueLoad(monetisation::AdsManager::Instance->topCenterBannerID, ads::LoadOutcome::Fill(), 10);
  ASSERT_TRUE(StartEngine());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::ScreenState& screen = world.screen();
    screen.width = c.width;
    screen.height = c.height;
    // The notch is cut from both sides: 2520 wide with an inset of 110 leaves 2300, starting at x
    // 110. The full height stays usable.
    screen.safeArea = {c.inset, 0, c.width - 2 * c.inset, static_cast<float>(c.height)};
    screen.safeAreaSet = c.inset > 0;
    // The new size takes effect in the layout over the next frames, so the elements are not
    // measured before then.
    Step(3);
    // Looked up again for each screen, because the banner's rectangle belongs to the size it was
    // laid out for.
    auto banner = net->screen().FindBanner(monetisation::AdsManager::Instance->topCenterBannerID);
    ASSERT_TRUE(banner) << "the top banner shows";
    // Everything a thumb presses, and the hits left, in the safe area and clear of the banner.
    std::vector<engine::UiElement> checked;
    for (const engine::UiElement& e : world.GetSystem<engine::UiSystem>()->visible()) {
      // A control as a whole: the graphic on the object that takes the pointer.
      if (e.sortOrder != 10 || e.kind != engine::UiElement::Kind::Image || !e.object) continue;
      // The hits panel takes no touch and has no Selectable, so it is let in by name; it has to
      // stay readable, clear of the banner and the notch.
      if (!e.object->GetComponent<engine::Selectable>() && e.name != "HitsPanel") continue;
      const engine::Rect& r = e.screenRect;
      EXPECT_GE(r.x, screen.safeArea.x - 0.5f) << e.name;
      EXPECT_LE(r.x + r.width, screen.safeArea.x + screen.safeArea.width + 0.5f) << e.name;
      EXPECT_GE(r.y, -0.5f) << e.name;
      EXPECT_LE(r.y + r.height, c.height + 0.5f) << e.name;
      EXPECT_FALSE(Overlap(r, banner->rect)) << e.name << " under the banner";
      // A copy is kept, as the pairs are compared after the loop over the visible elements has
      // ended.
      checked.push_back(e);
    }
    // Keeps the checks from passing on an empty list, for instance if the sort order or the names
    // in the filter above no longer match the scene.
    EXPECT_GE(checked.size(), 12u);
    // No control lies on another: each touch lands on one.
    for (size_t i = 0; i < checked.size(); ++i)
      for (size_t j = i + 1; j < checked.size(); ++j) {
        EXPECT_FALSE(Overlap(checked[i].screenRect, checked[j].screenRect)) << checked[i].name << " and " << checked[j].name;
      }
  }
}

TEST_F(LevelScenario, EachPanelsButtonsSitOnItsCardClearOfTheBannerAndOfEachOther) {
  Open(0, 0);
  net->QueueLoad(monetisation::AdsManager::Instance->topCenterBannerID, ads::LoadOutcome::Fill(), 10);
  StepSeconds(1.0);
  auto banner = net->screen().FindBanner(monetisation::AdsManager::Instance->topCenterBannerID);
  ASSERT_TRUE(banner);
  GameHandler* h = handler();
  // The panels are switched on directly, without playing up to each one, and off again at the end
  // of each round, so that no two are ever measured together.
  for (engine::GameObject* panel : {h->PausePanel.get(), h->LevelFailedPanel.get(), h->SkipLevelPanel.get(),
                                    h->LevelCompletePanel.get()}) {
    ASSERT_NE(panel, nullptr);
    SCOPED_TRACE(panel->name());
    panel->SetActive(true);
    Step();
    std::optional<engine::UiElement> card;
    std::vector<engine::UiElement> buttons;
    for (const engine::UiElement& e : world.GetSystem<engine::UiSystem>()->visible()) {
      // The level's own interface can be visible at the same time; only elements below the panel
      // in the hierarchy count.
      if (!e.object || !e.object->transform().IsChildOf(&panel->transform())) continue;
      if (e.name == "Card") card = e;
      if (e.kind == engine::UiElement::Kind::Image && e.object->GetComponent<engine::Button>()) buttons.push_back(e);
    }
    ASSERT_TRUE(card);
    EXPECT_FALSE(Overlap(card->screenRect, banner->rect)) << "the card's top is under the banner";
    // At least two, so that a panel whose buttons were not found cannot pass the loops below.
    EXPECT_GE(buttons.size(), 2u);
    const engine::Rect& c = card->screenRect;
    for (size_t i = 0; i < buttons.size(); ++i) {
      const engine::Rect& r = buttons[i].screenRect;
      // Edges may coincide here, unlike in Overlap: a button flush with the card's edge still sits
      // on it.
      EXPECT_TRUE(r.x >= c.x && r.y >= c.y && r.x + r.width <= c.x + c.width && r.y + r.height <= c.y + c.height)
          << buttons[i].name << " hangs off the card";
      for (size_t j = i + 1; j < buttons.size(); ++j)
        EXPECT_FALSE(Overlap(r, buttons[j].screenRect)) << buttons[i].name << " and " << buttons[j].name;
    }
    panel->SetActive(false);
  }
}

// Parking ---------------------------------------------------------------------------------------

TEST_F(LevelScenario, DrivingIntoTheBayCompletesTheLevelOnceAndSavesTheReward) {
  Open(0, 0);
  ASSERT_TRUE(StartEngine());
  // Drops what the start of the scene has sent, so that the list compared at the end can be exact.
  events.events.clear();
  ASSERT_TRUE(Park()) << "the car reached the bay at z " << car()->transform().position().z;
  EXPECT_EQ(handler()->hitRemaning, 5) << "a straight drive touches nothing";
  // Shows tells what was drawn in the last frame, so the parking becomes visible to it only after
  // one more.
  Step();
  // The interface goes at once; the finger still holds where the gas pedal was.
  EXPECT_FALSE(Shows("PauseButton"));
  EXPECT_FALSE(Shows("GasPedal"));
  EXPECT_FALSE(Shows("HitsText"));
  EXPECT_EQ(Played("Sounds/park"), 1);
  // 0.8 s without the panel, then at most 0.4 s until it comes: together they bracket the one
  // second delay.
  StepSeconds(0.8);
  EXPECT_FALSE(Shows("LevelCompletePanel")) << "a second after parking";
  EXPECT_LT(glm::length(car()->GetComponent<engine::Rigidbody>()->velocity()), 0.3f) << "the car stands";
  ASSERT_TRUE(WaitFor([&] { return Shows("LevelCompletePanel"); }, 0.4));
  EXPECT_TRUE(ShowsText("LEVEL COMPLETE!"));
  EXPECT_EQ(Played("level_complete"), 1);

  // std::stoi throws when the text is no number, as with the "<not on screen>" that TextOf returns
  // for a missing widget; so these are read only once the panel shows.
  const int reward = std::stoi(TextOf("RewardText")), tip = std::stoi(TextOf("TipText"));
  EXPECT_GE(reward, 1000);
  EXPECT_LT(reward, 1500);
  EXPECT_GE(tip, 100);
  EXPECT_LT(tip, 500);
  EXPECT_EQ(TextOf("TotalText"), std::to_string(reward + tip));
  // This text shows what the video would add, not the doubled sum: with a reward of 1200 and a tip
  // of 300 it reads 1500, and the total becomes 3000 after the video.
  EXPECT_EQ(TextOf("Reward2xText"), std::to_string(reward + tip));
  auto disk = OnDisk();
  EXPECT_EQ(disk["UserCoins"], reward + tip);
  // The unlocked level is an index from 0, so 1 means that the second level is open.
  EXPECT_EQ(disk["StarterModeLevelUnlocked"], 1);
  StepSeconds(3.0);
  // Comparing the whole list catches a repeated event, an extra one and a wrong order in one go;
  // the 3 s before it give a second completion time to happen.
  EXPECT_EQ(events.events, (std::vector<std::string>{"LevelComplete", "Mode0 Level0 Completed"})) << "once";
  EXPECT_EQ(OnDisk()["UserCoins"], reward + tip);
  SaveRecording("starter1_complete");
}

TEST_F(LevelScenario, TheScriptedVideoDoublesTheRewardAndNextOpensLevelTwoOnce) {
  Open(0, 0);
  net->QueueLoad(monetisation::AdsManager::Instance->rewardedAdID, ads::LoadOutcome::Fill());
  ASSERT_TRUE(StartEngine());
  ASSERT_TRUE(Park());
  ASSERT_TRUE(WaitFor([&] { return Shows("DoubleRewardButton"); }, 1.5));
  // The sum before the video, read from the screen because the reward differs from run to run; the
  // later checks are relative to it.
  const int total = std::stoi(TextOf("TotalText"));

  ASSERT_TRUE(Tap("DoubleRewardButton"));
  ASSERT_TRUE(WaitFor([&] { return !net->shows().empty(); }, 1.5)) << "the video shows";
  EXPECT_EQ(OnDisk()["UserCoins"], total) << "nothing before the reward";
  // The reward has to be earned before the video closes. Closing alone pays nothing, as the skip
  // test shows with a video left early.
  net->EarnReward();
  net->Close();
  StepSeconds(1.0);
  EXPECT_EQ(TextOf("TotalText"), std::to_string(2 * total));
  EXPECT_EQ(OnDisk()["UserCoins"], 2 * total);

  // Next, tapped twice: one level on, not two.
  ASSERT_TRUE(Tap("NextButton"));
  Tap("NextButton");
  EXPECT_EQ(OnDisk()["CurrentLevel"], 1);
  // manager() is fetched anew at each poll, since the old scene goes away in between and the
  // handler may be missing for a while.
  ASSERT_TRUE(WaitFor([&] { return manager() && manager()->LevelObject && manager()->LevelObject->name() == "Starter 2"; }, 2.0));
  StepSeconds(1.0);
  // Checked again a second later, so that an advance caused late by the second tap would show as
  // level index 2.
  EXPECT_EQ(OnDisk()["CurrentLevel"], 1);
  EXPECT_EQ(TextOf("HitsText"), "4") << "level 2's allowance, from the start";
  EXPECT_FALSE(Shows("LevelCompletePanel"));
  EXPECT_EQ(OnDisk()["UserCoins"], 2 * total);
}

// Hits to failure --------------------------------------------------------------------------------

/// The cone of the level nearest to (x, z).
engine::GameObject* ConeNear(levelplay::LevelData& level, float x, float z) {
  engine::GameObject* best = nullptr;
  float bestDistance = 1e9f;
  for (levelplay::OnHit* hit : level.gameObject()->GetComponentsInChildren<levelplay::OnHit>()) {
    // rfind with position 0 matches only at the start of the name, so this is a test for the
    // prefix "cone".
    if (hit->gameObject()->name().rfind("cone", 0) != 0) continue;
    const Vector3 p = hit->transform().position();
    // The distance is measured on the ground; the height is left out. On equal distances the first
    // cone found stays, and with no cone at all the result is null.
    const float dist = std::hypot(p.x - x, p.z - z);
    if (dist < bestDistance) {
      bestDistance = dist;
      best = hit->gameObject();
    }
  }
  return best;
}

TEST_F(LevelScenario, HittingConesFlashesThemPulsesTheCounterAndFailsTheLevelOnce) {
  Open(0, 0);
  ASSERT_TRUE(StartEngine());
  events.events.clear();
  auto* pulse = world.FindObjectOfType<levelplay::CounterPulse>();
  ASSERT_NE(pulse, nullptr);
  EXPECT_FALSE(pulse->pulsing()) << "the allowance shown at the start does not pulse";

  // A zigzag through the two lines of cones, one cone after the other.
  const float zigzag[][2] = {{3.5f, -12.0f}, {-3.5f, -6.67f}, {3.5f, -1.33f}, {-3.5f, 4.0f}, {3.5f, 9.33f}};
  // The test's own count, lowered once per cone. Comparing the handler's count with it for
  // equality catches a hit that is counted twice.
  int left = 5;
  for (const auto& at : zigzag) {
    SCOPED_TRACE(testing::Message() << "cone at " << at[0] << ", " << at[1]);
    engine::GameObject* cone = ConeNear(*data(), at[0], at[1]);
    ASSERT_NE(cone, nullptr);
    // The place is copied before the drive, so the aim stays where the cone stood even if the hit
    // moves it.
    const Vector3 aim = cone->transform().position();
    const int sounds = Played("Sounds/hit");
    // Drive ends in the first frame in which a hit is missing, or fails after 10 s; the count, the
    // sound and the pulse are thus read right after the hit.
    ASSERT_TRUE(Drive([&] { return aim; }, 10.0f, 10.0, [&] { return handler()->hitRemaning < left; }));
    --left;
    Step();
    EXPECT_EQ(handler()->hitRemaning, left);
    EXPECT_EQ(TextOf("HitsText"), std::to_string(left));
    EXPECT_EQ(Played("Sounds/hit"), sounds + 1);
    EXPECT_TRUE(pulse->pulsing());
    EXPECT_GT(pulse->transform().localScale().x, 1.0f) << "the counter swells";
    // Watched for the first hit only, since the waiting takes game time in which the car goes on.
    if (left == 4) {
      // The cone blinks red half a second after the hit, then takes its own paint again.
      auto* look = cone->GetComponent<engine::MeshRenderer>();
      // Remembered before the blink starts; it is what the cone must wear again afterwards.
      const engine::MaterialPtr own = look->sharedMaterial();
      ASSERT_TRUE(WaitFor([&] { return look->sharedMaterial() == handler()->redMat; }, 0.7));
      // One frame more in place of the usual thirty, so the recording ends close to the moment the
      // cone turns red.
      SaveRecording("starter1_hit", 1);
      EXPECT_TRUE(WaitFor([&] { return look->sharedMaterial() == own; }, 0.7));
      EXPECT_FALSE(pulse->pulsing()) << "a short pulse";
      EXPECT_FLOAT_EQ(pulse->transform().localScale().x, 1.0f);
    }
  }
  EXPECT_TRUE(Shows("LevelFailedPanel"));
  EXPECT_TRUE(ShowsText("LEVEL FAILED"));
  EXPECT_EQ(Played("level_failed"), 1);
  EXPECT_EQ(Sent("LevelFailed"), 1);
  SaveRecording("starter1_failed");

  // The failed panel covers the controls: the car rolls on into what is left.
  StepSeconds(4.0);
  EXPECT_EQ(Sent("LevelFailed"), 1) << "fails once";
  EXPECT_EQ(Played("level_failed"), 1);
  auto disk = OnDisk();
  EXPECT_EQ(disk["UserCoins"], 0) << "nothing saved";
  EXPECT_EQ(disk["StarterModeLevelUnlocked"], 0);

  ASSERT_TRUE(Tap("FailedRestartButton"));
  // A missing handler means the scene is being replaced, and failed still belongs to the old one.
  // Only a handler that has not failed, together with a full counter, shows that the level really
  // began again.
  ASSERT_TRUE(WaitFor([&] { return handler() && !handler()->failed && TextOf("HitsText") == "5"; }, 2.0))
      << "the same level again";
  EXPECT_FALSE(Shows("LevelFailedPanel"));
  EXPECT_EQ(OnDisk()["CurrentLevel"], 0);
}

// The first level of each mode ----------------------------------------------------------------------

/// Cones of the level in a zigzag: alternately right and left of the way, at least 4 m apart.
std::vector<Vector3> Zigzag(levelplay::LevelData& level) {
  std::vector<Vector3> cones;
  for (levelplay::OnHit* hit : level.gameObject()->GetComponentsInChildren<levelplay::OnHit>())
    if (hit->gameObject()->name().rfind("cone", 0) == 0) cones.push_back(hit->transform().position());
  // Ordered along z, the way the car drives, so the loop below can pick each next cone further
  // ahead.
  std::sort(cones.begin(), cones.end(), [](const Vector3& a, const Vector3& b) { return a.z < b.z; });
  std::vector<Vector3> out;
  float side = 1.0f, lastZ = -1e9f;
  for (const Vector3& c : cones)
    if (c.x * side > 0.0f && c.z > lastZ + 4.0f) {
      // The side changes only when a cone is taken. With cones at (3.5, -12), (-3.5, -12) and
      // (-3.5, -6.67), the first is taken, the second is not more than 4 m further on, and the
      // third is, as -6.67 > -8. A cone at x 0 is on neither side and is never taken.
      out.push_back(c);
      side = -side;
      lastZ = c.z;
    }
  return out;
}

// One row per mode: the name goes into the test's name and the recording's file name, and scene is
// the scene that Open must end up in.
struct ModeLevel {
  int mode;
  const char* name;
  const char* scene;
};

class FirstLevels : public LevelScenario, public ::testing::WithParamInterface<ModeLevel> {};

TEST_P(FirstLevels, CanBeParkedByDriving) {
  const ModeLevel& m = GetParam();
  Open(m.mode, 0);
  ASSERT_EQ(world.activeScene().name(), m.scene);
  ASSERT_TRUE(StartEngine());
  // Park drives straight for the bay with no steering around obstacles, so this also demands that
  // the first level of each mode can be solved that way.
  ASSERT_TRUE(Park()) << "the car reached z " << car()->transform().position().z;
  ASSERT_TRUE(WaitFor([&] { return Shows("LevelCompletePanel"); }, 1.2));
  const int total = std::stoi(TextOf("TotalText"));
  EXPECT_EQ(OnDisk()["UserCoins"], total);
  EXPECT_EQ(Sent(fmt::format("Mode{} Level0 Completed", m.mode)), 1);
  StepSeconds(1.0);
  SaveRecording(fmt::format("{}1_complete", m.name));
}

TEST_P(FirstLevels, FailWhenTheHitsRunOut) {
  const ModeLevel& m = GetParam();
  Open(m.mode, 0);
  ASSERT_TRUE(StartEngine());
  // Read from the running level, because the allowance may differ between the modes' first levels.
  const int allowance = handler()->hitRemaning;
  EXPECT_EQ(TextOf("HitsText"), std::to_string(allowance));
  for (const Vector3& cone : Zigzag(*data())) {
    if (handler()->failed) break;
    const int left = handler()->hitRemaning;
    // The result is ignored on purpose: a cone that is missed costs at most 10 s and the next one
    // is tried. What counts is whether the level has failed after the loop.
    Drive([&] { return cone; }, 10.0f, 10.0, [&] { return handler()->hitRemaning < left; });
  }
  // Holds only if the zigzag has at least as many cones within reach as the level allows hits,
  // which matters when a level is laid out anew.
  ASSERT_TRUE(handler()->failed) << handler()->hitRemaning << " hits left of " << allowance;
  Step();
  EXPECT_TRUE(Shows("LevelFailedPanel"));
  EXPECT_EQ(TextOf("HitsText"), "0");
  EXPECT_EQ(Sent("LevelFailed"), 1);
  EXPECT_EQ(OnDisk()["UserCoins"], 0);
  StepSeconds(1.0);
  SaveRecording(fmt::format("{}1_failed", m.name));
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstLevels,
                         ::testing::Values(ModeLevel{0, "starter", "StarterMode"}, ModeLevel{1, "arcade", "ArcadeMode"},
                                           ModeLevel{2, "career", "CarrerMode"}),
                         [](const auto& row) { return std::string(row.param.name); });

// Pause -------------------------------------------------------------------------------------------

TEST_F(LevelScenario, PauseHoldsThePreviewAndTheEngineStartUntilResumed) {
  Open(0, 0);
  StepSeconds(1.0);
  ASSERT_TRUE(Tap("PauseButton"));
  EXPECT_TRUE(Shows("PausePanel"));
  EXPECT_TRUE(ShowsText("PAUSED"));
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  // The cross-promotion links open the two store pages of the settings.
  ASSERT_TRUE(Tap("Cross1Button"));
  ASSERT_TRUE(Tap("Cross2Button"));
  EXPECT_EQ(hw.services().openedUrls,
            (std::vector<std::string>{world.settings().GetString("crossPromoUrl"), world.settings().GetString("crossPromoUrl2")}));
  // With the second already played this is 9 s, well past the 6 s handover, so a preview that ran
  // on during the pause would show the button here.
  StepSeconds(8.0);
  EXPECT_FALSE(Shows("EngineStartButton")) << "the preview stands still";
  ASSERT_TRUE(Tap("ResumeButton"));
  EXPECT_FALSE(Shows("PausePanel"));
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  // About 5 s of preview have now been played, still short of 6; the wait below covers the rest.
  StepSeconds(4.0);
  EXPECT_FALSE(Shows("EngineStartButton")) << "the pause postponed the handover";
  ASSERT_TRUE(WaitFor([&] { return Shows("EngineStartButton"); }, 1.5));

  ASSERT_TRUE(Tap("EngineStartButton"));
  ASSERT_TRUE(Tap("PauseButton"));
  // Three times the one second that the engine start needs: had it counted real time, the pedals
  // would be there.
  StepSeconds(3.0);
  EXPECT_FALSE(Shows("GasPedal")) << "the engine start waits in game time";
  ASSERT_TRUE(Tap("ResumeButton"));
  StepSeconds(0.5);
  EXPECT_FALSE(Shows("GasPedal"));
  EXPECT_TRUE(WaitFor([&] { return Shows("GasPedal"); }, 1.0));
}

TEST_F(LevelScenario, AConesGuardStandsStillWhilePaused) {
  Open(0, 0);
  ASSERT_TRUE(StartEngine());
  engine::GameObject* cone = ConeNear(*data(), 3.5f, -12.0f);
  const Vector3 aim = cone->transform().position();
  ASSERT_TRUE(Drive([&] { return aim; }, 10.0f, 10.0, [&] { return handler()->hitRemaning < 5; }));
  auto* guard = cone->GetComponent<levelplay::OnHit>();
  EXPECT_TRUE(guard->colided);
  d.Hold("BrakePedal");
  ASSERT_TRUE(Tap("PauseButton"));
  // Longer than the 3 s for which the guard stays up, so a guard timed by real time would have
  // dropped by now.
  StepSeconds(5.0);
  EXPECT_TRUE(guard->colided) << "paused: no game time passes";
  ASSERT_TRUE(Tap("ResumeButton"));
  StepSeconds(2.0);
  EXPECT_TRUE(guard->colided) << "about 2 s of game time since the hit";
  // 2 s and 1.2 s make 3.2 s of game time since the pause ended, just over the guard's 3 s.
  StepSeconds(1.2);
  EXPECT_FALSE(guard->colided) << "3 s of game time since the hit";
}

// Skip ---------------------------------------------------------------------------------------------

TEST_F(LevelScenario, TheSkipPanelOpensFromThePauseAndItsVideoSkipsTheLevel) {
  Open(0, 0);
  net->QueueLoad(monetisation::AdsManager::Instance->rewardedAdID, ads::LoadOutcome::Fill());
  StepSeconds(10.5);  // the video loads 8 s into the game
  ASSERT_TRUE(Tap("PauseButton"));
  ASSERT_TRUE(Tap("SkipButton"));
  EXPECT_TRUE(ShowsText("SKIP THIS LEVEL?"));
  ASSERT_TRUE(Tap("NoThanksButton"));
  EXPECT_FALSE(Shows("SkipLevelPanel"));
  EXPECT_TRUE(Shows("PausePanel"));

  ASSERT_TRUE(Tap("SkipButton"));
  ASSERT_TRUE(Tap("WatchSkipVideoButton"));
  ASSERT_TRUE(WaitFor([&] { return !net->shows().empty(); }, 1.5)) << "the video shows, also while paused";
  net->Close();  // left early: no skip
  StepSeconds(1.0);
  // Index 0 is still saved: a video closed before its reward leaves the level as it was.
  EXPECT_EQ(OnDisk()["CurrentLevel"], 0);
  EXPECT_TRUE(Shows("SkipLevelPanel"));

  // The first fill was used up by the video just shown; without another one the scripted network
  // has nothing to play at the second try.
  net->QueueLoad(monetisation::AdsManager::Instance->rewardedAdID, ads::LoadOutcome::Fill());
  StepSeconds(1.0);
  ASSERT_TRUE(Tap("WatchSkipVideoButton"));
  // shows() keeps the earlier video in its list, so the second one is recognised by the count of
  // two, not by the list being non-empty.
  ASSERT_TRUE(WaitFor([&] { return net->shows().size() == 2; }, 1.5));
  net->EarnReward();
  net->Close();
  ASSERT_TRUE(WaitFor([&] { return manager() && manager()->LevelObject && manager()->LevelObject->name() == "Starter 2"; }, 3.0));
  auto disk = OnDisk();
  EXPECT_EQ(disk["CurrentLevel"], 1);
  EXPECT_EQ(disk["StarterModeLevelUnlocked"], 1);
  EXPECT_EQ(disk["UserCoins"], 0) << "a skip pays nothing";
  // The skip came out of the pause, where time stands still; the next level must not start frozen.
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

// Reset -------------------------------------------------------------------------------------------

TEST_F(LevelScenario, ResetFromThePausePanelPutsTheCarBackAndRaisesTheBarrier) {
  Open(0, 2);
  ASSERT_EQ(manager()->LevelObject->name(), "Starter 3");
  ASSERT_EQ(data()->objects.size(), 1u);
  engine::Animator* barrier = data()->objects[0].get();
  // Copied before the drive, to measure both how far the car got and how exactly it came back.
  const Vector3 start = data()->startPoint->transform().position();
  ASSERT_TRUE(StartEngine());
  // Straight on into the barrier's approach: it comes down.
  ASSERT_TRUE(Drive([&] { return data()->endPoint->transform().position(); }, 10.0f, 15.0,
                    [&] { return barrier->GetBool("active"); }));
  EXPECT_TRUE(barrier->enabled());
  // The car is braked first, so that the pause and the reset start from a car that is all but
  // standing near the barrier.
  d.Hold("BrakePedal");
  StepSeconds(1.0);
  d.Lift();
  // Makes sure there is something to reset: a car that had hardly left the start point would pass
  // the check below without any reset.
  ASSERT_GT(glm::length(car()->transform().position() - start), 5.0f);

  ASSERT_TRUE(Tap("PauseButton"));
  ASSERT_TRUE(Tap("ResetButton"));
  // Checked while still paused, so the reset has to move the car itself and not leave it to the
  // next running frames.
  EXPECT_LT(glm::length(car()->transform().position() - start), 0.01f) << "back on the start point";
  EXPECT_FALSE(barrier->GetBool("active"));
  ASSERT_TRUE(Tap("ResumeButton"));
  StepSeconds(0.5);
  // Looser than before, as half a second of driving physics has passed; a car that had kept its
  // old speed would have rolled further than this allows.
  EXPECT_LT(glm::length(car()->transform().position() - start), 0.5f);
  EXPECT_TRUE(Shows("GasPedal")) << "driving goes on";
}

}  // namespace
}  // namespace levelscenario
