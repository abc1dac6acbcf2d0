// The demo scene's widgets played as a player would on a 1280x720 window.
#include <gtest/gtest.h>

#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/Ui.h"
#include "platform/engine/ui/UiTesting.h"
#include "scenes/DemoWidgets.h"

namespace engine {
namespace {

// Builds the demo widgets in a headless 1280x720 world and plays them with simulated taps and
// drags. The constructor sets the screen size, adds the widgets and steps one frame, so the tests
// start with visible elements. They look elements up by name, act through the testing helpers and
// read back text, sprites and rectangles.
class DemoWidgets : public ::testing::Test {
 protected:
  DemoWidgets() {
    world().screen().width = 1280;
    world().screen().height = 720;
    scenes::AddDemoWidgets(world());
    hw.Step();
  }
  World& world() { return hw.world(); }
  UiSystem& ui() { return *world().GetSystem<UiSystem>(); }
  // A name that is not visible fails the test but yields an empty element, so callers can read its
  // fields without a check.
  UiElement Seen(std::string_view name) {
    auto e = ui().FindVisible(name);
    EXPECT_TRUE(e) << name;
    return e.value_or(UiElement{});
  }
  testing::HeadlessWorld hw;
};

TEST_F(DemoWidgets, ShowsEveryKindWithLargeTouchTargets) {
  for (const char* name : {"CoinIcon", "CoinText", "PlayButton", "PlayText", "SoundToggle", "SpeakerIcon",
                           "VolumeSlider", "VolumeKnob", "VolumeText", "SteeringWheel"})
    Seen(name);
  EXPECT_EQ(Seen("PlayText").text, "PLAY");
  EXPECT_EQ(Seen("SteeringWheel").sprite, "SteeringWheel");
  // A minimum target of 110 units at a height of 1080 becomes 110 * 2 / 3, about 73.3 pixels, in
  // this window.
  const float scale = 720.0f / 1080.0f;
  int targets = 0;
  for (const UiElement& e : ui().visible()) {
    if (!e.interactable || !e.object || !e.object->GetComponent<Selectable>()) continue;
    ++targets;
    EXPECT_GE(std::min(e.screenRect.width, e.screenRect.height), 110 * scale - 0.01f) << e.name;
    // Inside the window.
    EXPECT_GE(e.screenRect.x, 0) << e.name;
    EXPECT_LE(e.screenRect.x + e.screenRect.width, 1280) << e.name;
  }
  EXPECT_EQ(targets, 3);
}

TEST_F(DemoWidgets, PlayAddsCoinsToggleHidesTheSpeakerSliderSetsVolume) {
  ASSERT_TRUE(testing::TapText(hw, "PLAY"));  // the label passes the tap to its button
  ASSERT_TRUE(testing::Tap(hw, "PlayButton"));
  // Counts both taps above, the one on the label and the one on the button.
  EXPECT_EQ(Seen("CoinText").text, "1020");

  ASSERT_TRUE(testing::Tap(hw, "SoundToggle"));
  EXPECT_FALSE(testing::FindWidget(hw, "SpeakerIcon"));
  ASSERT_TRUE(testing::Tap(hw, "SoundToggle"));
  EXPECT_TRUE(testing::FindWidget(hw, "SpeakerIcon"));

  Rect track = Seen("VolumeSlider").screenRect;
  float y = track.y + track.height / 2;
  // Start and end are fractions of the track, so letting go at 0.8 of its width must read as 80%.
  testing::Drag(hw, {track.x + track.width * 0.2f, y}, {track.x + track.width * 0.8f, y});
  EXPECT_EQ(Seen("VolumeText").text, "Volume 80%");
  EXPECT_NEAR(Seen("VolumeKnob").centre().x, track.x + track.width * 0.8f, 0.5f);
  auto texts = testing::VisibleTexts(hw);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Volume 80%"), texts.end());
  EXPECT_FALSE(testing::Tap(hw, "NoSuchWidget"));
}

}  // namespace
}  // namespace engine
