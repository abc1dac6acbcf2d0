// The UI kit as a menu screen uses it: widgets made from settings land where the settings say,
// answer taps, refuse bad settings by name, and a scrolling list of level buttons clips,
// scrolls under a finger and still takes taps, all in one draw call.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiKit.h"
#include "platform/engine/ui/UiTesting.h"

namespace engine {
namespace {

namespace kit = engine::ui;
using testing::FindWidget;

// Builds menu widgets from settings in a headless 1920x1080 world and checks their rectangles,
// callbacks and drawing. The fixture sets the screen size and creates a canvas whose root offers
// two parents, the full screen and the safe area. Tests create widgets, step a frame so that they
// are laid out, find them by name, then tap or drag them. Checks of the settings themselves need
// no fixture, and the list tests extend it with a level grid that records which buttons were
// tapped.
class UiKit : public ::testing::Test {
 protected:
  UiKit() {
    hw.world().screen().width = 1920;
    hw.world().screen().height = 1080;
    root = kit::CreateCanvas(hw.world(), {.name = "MenuCanvas"});
  }
  testing::HeadlessWorld hw;
  kit::Root root;
};

TEST_F(UiKit, ButtonsLandWhereTheirAnchorPivotAndPositionSayAndClick) {
  int clicks = 0;
  // Anchor and pivot are both bottom centre, so the left edge is 960 - 420 / 2 = 750 and the
  // bottom edge is 60.
  kit::CreateButton(*root.safeArea, {.name = "PlayButton", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0},
                                     .position = {0, 60}, .size = {420, 130}, .label = "PLAY",
                                     .onClick = [&] { ++clicks; }});
  // No pivot is given, so it follows the anchor: the button's top right corner lies 40 units in
  // from the screen's.
  kit::CreateButton(*root.safeArea, {.name = "Settings", .anchor = {1, 1}, .position = {-40, -40}, .size = {130, 130},
                                     .background = SpriteShape::Circle, .icon = SpriteShape::Gear});
  hw.Step();
  auto play = FindWidget(hw, "PlayButton");
  ASSERT_TRUE(play);
  EXPECT_FLOAT_EQ(play->screenRect.x, 960 - 210);
  EXPECT_FLOAT_EQ(play->screenRect.y, 60);
  EXPECT_FLOAT_EQ(play->screenRect.width, 420);
  auto settings = FindWidget(hw, "Settings");
  ASSERT_TRUE(settings);
  EXPECT_FLOAT_EQ(settings->screenRect.x + settings->screenRect.width, 1920 - 40);  // pivot at the anchor
  EXPECT_FLOAT_EQ(settings->screenRect.y + settings->screenRect.height, 1080 - 40);
  auto gear = FindWidget(hw, "Icon");
  ASSERT_TRUE(gear);
  EXPECT_EQ(gear->sprite, "Gear");
  // The icon takes 0.62 of the button's side by default, here 80.6 pixels.
  EXPECT_NEAR(gear->screenRect.width, 130 * 0.62f, 0.01f);

  ASSERT_TRUE(testing::TapText(hw, "PLAY"));
  EXPECT_EQ(clicks, 1) << "a tap on the label reaches its button";
}

TEST_F(UiKit, SafeAreaKeepsControlsOffTheNotchAndTheShadeCoversIt) {
  // Takes 120 pixels off the left and the right. The canvas already exists by now, so the layout
  // has to pick up the new area on the next step.
  hw.world().screen().safeArea = {120, 0, 1920 - 240, 1080};
  hw.world().screen().safeAreaSet = true;
  // Its parent is the full root, so it starts at x = 0 while the button under the safe area starts
  // at 120.
  kit::CreatePanel(*root.full, {.name = "Shade", .stretch = 0.0f, .rounded = false});
  kit::CreateButton(*root.safeArea, {.name = "Back", .anchor = {0, 1}, .position = {0, 0}, .size = {130, 130}});
  hw.Step();
  EXPECT_FLOAT_EQ(FindWidget(hw, "Shade")->screenRect.x, 0);
  EXPECT_FLOAT_EQ(FindWidget(hw, "Back")->screenRect.x, 120);
}

TEST_F(UiKit, ToggleAndSliderTellTheirListeners) {
  std::vector<bool> toggled;
  std::vector<float> values;
  // Starts on without telling the listener: after the tap the recorded values hold only the tap's
  // false.
  kit::CreateToggle(*root.safeArea, {.name = "Sound", .anchor = {0, 0.5f}, .position = {100, 0}, .isOn = true,
                                     .onValueChanged = [&](bool on) { toggled.push_back(on); }});
  kit::CreateSlider(*root.safeArea, {.name = "Volume", .position = {0, 0}, .size = {600, 110}, .maxValue = 10,
                                     .value = 5, .wholeNumbers = true,
                                     .onValueChanged = [&](float v) { values.push_back(v); }});
  hw.Step();
  EXPECT_TRUE(FindWidget(hw, "Check")) << "the mark shows while on";
  ASSERT_TRUE(testing::Tap(hw, "Sound"));
  EXPECT_EQ(toggled, std::vector<bool>{false});
  EXPECT_FALSE(FindWidget(hw, "Check"));

  auto knob = FindWidget(hw, "Knob");
  ASSERT_TRUE(knob);
  EXPECT_FLOAT_EQ(knob->centre().x, 960) << "value 5 of 0..10 puts the knob in the middle";
  // The slider is 600 wide, so 300 to the right of its middle is the end of its range.
  testing::Drag(hw, knob->centre(), {960 + 300, knob->centre().y});
  // Stops the test if nothing was recorded, since back() on an empty vector is undefined.
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 10);
}

TEST(UiKitSettings, BadSettingsAreRefusedNamingTheField) {
  // Each row breaks one rule and is validated while the table is built; the error text must
  // contain the row's field so that a caller can tell which setting to mend.
  struct Case {
    const char* what;
    Status status;
    const char* field;
  } cases[] = {
      {"no name", kit::LabelSettings{.name = "", .text = "x"}.Validate(), "name"},
      {"anchor past the edge", kit::ButtonSettings{.anchor = {1.5f, 0}}.Validate(), "anchor"},
      {"no size", kit::ImageSettings{.size = {0, 100}}.Validate(), "size"},
      {"no font size", kit::LabelSettings{.fontSize = -2}.Validate(), "fontSize"},
      {"shape and sprite", kit::ImageSettings{.shape = SpriteShape::Coin, .sprite = MakeSprite(SpriteShape::Coin, 8)}.Validate(),
       "shape and sprite"},
      {"empty range", kit::SliderSettings{.minValue = 1, .maxValue = 1, .value = 1}.Validate(), "minValue"},
      {"value outside", kit::SliderSettings{.value = 2}.Validate(), "value"},
      {"icon too big", kit::ButtonSettings{.iconScale = 1.5f}.Validate(), "iconScale"},
      {"colour not a number", kit::PanelSettings{.color = {std::nanf(""), 0, 0, 1}}.Validate(), "color"},
      {"negative spacing", kit::ListSettings{.spacing = -1}.Validate(), "spacing"},
      {"horizontal item without width", kit::ListSettings{.layout = kit::ListLayout::Horizontal, .itemSize = {0, 100}}.Validate(),
       "itemSize"},
      {"canvas blend", kit::CanvasSettings{.matchWidthOrHeight = 2}.Validate(), "matchWidthOrHeight"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.status) << c.what;
    EXPECT_NE(c.status.error().find(c.field), std::string::npos) << c.what << ": " << c.status.error();
  }
  // The defaults work as they are; a stretched widget needs no size.
  EXPECT_TRUE(kit::LabelSettings{}.Validate());
  EXPECT_TRUE(kit::ImageSettings{}.Validate());
  EXPECT_TRUE(kit::PanelSettings{}.Validate());
  EXPECT_TRUE(kit::ButtonSettings{}.Validate());
  EXPECT_TRUE(kit::ToggleSettings{}.Validate());
  EXPECT_TRUE(kit::SliderSettings{}.Validate());
  EXPECT_TRUE(kit::ListSettings{}.Validate());
  EXPECT_TRUE(kit::CanvasSettings{}.Validate());
  EXPECT_TRUE((kit::PanelSettings{.size = {0, 0}, .stretch = 10.0f}.Validate()));
}

TEST(UiKitSettings, CreatingFromBadSettingsAssertsWithTheWidgetsName) {
  testing::HeadlessWorld hw;
  kit::Root root = kit::CreateCanvas(hw.world(), {});
  std::string failed;
  // Throwing leaves CreateButton at the failed assert, so the test can catch it and no code after
  // the assert runs with the bad size.
  AssertHandler previous = SetAssertHandler([&](const char* expr, const char*, int) {
    failed = expr;
    throw std::runtime_error("assert");
  });
  EXPECT_THROW(kit::CreateButton(*root.safeArea, {.name = "BuyButton", .size = {-1, 130}}), std::runtime_error);
  // Put back before the checks, because the handler refers to the local string and must not
  // outlive this test.
  SetAssertHandler(previous);
  EXPECT_FALSE(failed.empty());
  EXPECT_TRUE(hw.log().Contains("BuyButton", LogLevel::Error));
  EXPECT_TRUE(hw.log().Contains("size", LogLevel::Error));
}

// A level-select grid: 30 buttons, five a row, in a list that shows two rows and a half.
class UiKitList : public UiKit {
 protected:
  // Fills a list with buttons numbered from 1, each in a slot of its own. The list decides the
  // slot's place and size, and the button only follows it.
  kit::ListView* MakeLevels(kit::ListLayout layout, int count) {
    kit::ListView* list = kit::CreateList(*root.safeArea, {.name = "Levels", .size = {1220, 600}, .layout = layout,
                                                          .itemSize = {220, 200}, .spacing = 20, .padding = 20});
    for (int i = 0; i < count; ++i) {
      RectTransform* slot = list->AddItem(fmt::format("Slot{}", i + 1));
      // A stretch of 0 fills the slot to its edges, so no size is given. The callback copies i, as
      // the loop variable has moved on by the time of a tap.
      kit::CreateButton(slot->transform(), {.name = fmt::format("Level{}", i + 1), .stretch = 0.0f,
                                            .label = fmt::format("{}", i + 1), .fontSize = 80,
                                            .onClick = [this, i] { tapped.push_back(i + 1); }});
    }
    return list;
  }
  std::vector<int> tapped;
};

TEST_F(UiKitList, GridFillsRowsClipsWhatIsOutsideAndDrawsInOneCall) {
  kit::ListView* list = MakeLevels(kit::ListLayout::Grid, 30);
  hw.Step();
  // 1220 units hold five 220-unit columns with 20 between and 20 around.
  auto first = FindWidget(hw, "Level1"), fifth = FindWidget(hw, "Level5"), sixth = FindWidget(hw, "Level6");
  ASSERT_TRUE(first && fifth && sixth);
  // A column starts 220 + 20 = 240 after the one before, and Level5 is four columns on from
  // Level1.
  EXPECT_FLOAT_EQ(fifth->screenRect.x - first->screenRect.x, 4 * 240);
  EXPECT_FLOAT_EQ(sixth->screenRect.x, first->screenRect.x);
  // Screen y grows upward, so the first row has the larger y; rows are 200 + 20 apart.
  EXPECT_FLOAT_EQ(first->screenRect.y - sixth->screenRect.y, 220);
  // Rows 1 and 2 show whole, row 3 in part (cut at the list's bottom edge), the rest not at all.
  float listBottom = 540 - 300;
  auto eleventh = FindWidget(hw, "Level11");
  ASSERT_TRUE(eleventh);
  // The list spans y 240 to 840. Row 3 has its top at 840 - 20 - 2 * 220 = 380 and would reach
  // down to 180, so it is cut at 240 and 140 of its height is left.
  EXPECT_FLOAT_EQ(eleventh->screenRect.y, listBottom);
  EXPECT_LT(eleventh->screenRect.height, 200);
  // Row 4 would have its top at 840 - 20 - 3 * 220 = 160, already below the list.
  EXPECT_FALSE(FindWidget(hw, "Level16"));
  EXPECT_FALSE(FindWidget(hw, "Level30"));
  // Draw list y runs down from the top of the screen, so the list's bottom edge at 240 becomes 840
  // and no vertex may lie past it.
  for (const UiVertex& v : hw.world().uiDrawList()->vertices) EXPECT_LE(v.y, 1080 - listBottom + 0.01f);
  // Backgrounds, labels and clipping together must not split the batch.
  EXPECT_EQ(hw.world().renderer().stats().uiDrawCalls, 1);
  // Thirty buttons make six rows: 40 of padding, 1200 of items and 100 of gaps are 1340, which
  // less the 600 in view leaves 740.
  EXPECT_FLOAT_EQ(list->maxScrollOffset(), 2 * 20 + 6 * 200 + 5 * 20 - 600);
}

TEST_F(UiKitList, ADragThatStartsOnAButtonScrollsWithoutClickingAndATapStillClicks) {
  kit::ListView* list = MakeLevels(kit::ListLayout::Grid, 30);
  hw.Step();
  // Found before the scroll and used again after it: scrolling moves the columns up but not
  // sideways, so its x still holds.
  auto seventh = FindWidget(hw, "Level7");
  ASSERT_TRUE(seventh);
  // Up by 300 units: the content follows the finger.
  testing::Drag(hw, seventh->centre(), seventh->centre() + Vector2{0, 300}, 10);
  EXPECT_TRUE(tapped.empty()) << "a scroll is not a click";
  EXPECT_NEAR(list->scrollOffset(), 300, 0.5f);
  hw.Step();
  // Row 1 spans y 620 to 820 and moves to 920 to 1120, wholly above the list's top at 840.
  EXPECT_FALSE(FindWidget(hw, "Level1")) << "row 1 scrolled out of the list";
  auto sixteenth = FindWidget(hw, "Level16");
  ASSERT_TRUE(sixteenth);
  // Row 4 has moved to y 260 to 460, so this button is now in full view and can be tapped.
  ASSERT_TRUE(testing::Tap(hw, "Level16"));
  EXPECT_EQ(tapped, std::vector<int>{16});

  // What scrolled past the list's top edge is cut off: a tap there, above the list, reaches
  // no button although Level7's rect reaches it.
  testing::TapAt(hw, {seventh->centre().x, 880});
  // Level7 was at y 400 to 600 and is now at 700 to 900, so 880 falls on its uncut rect but above
  // the list's top at 840.
  EXPECT_EQ(tapped, std::vector<int>{16});

  // Scrolling stops at the ends.
  list->SetScrollOffset(1e6f);
  // Offsets out of range are clamped, not refused: 1e6 becomes 740 and -50 becomes 0.
  EXPECT_FLOAT_EQ(list->scrollOffset(), list->maxScrollOffset());
  list->SetScrollOffset(-50);
  EXPECT_FLOAT_EQ(list->scrollOffset(), 0);
}

TEST_F(UiKitList, HorizontalAndVerticalListsRunAlongTheirAxis) {
  kit::ListView* row = kit::CreateList(*root.safeArea, {.name = "Modes", .anchor = {0.5f, 1}, .pivot = Vector2{0.5f, 1},
                                                        .size = {1200, 300}, .layout = kit::ListLayout::Horizontal,
                                                        .itemSize = {600, 260}});
  // An item width of 0 is accepted here because the list is vertical and gives its items their
  // width; a horizontal list refuses it.
  kit::ListView* column = kit::CreateList(*root.safeArea, {.name = "Cars", .anchor = {0.5f, 0}, .pivot = Vector2{0.5f, 0},
                                                           .size = {600, 450}, .itemSize = {0, 120}, .spacing = 10});
  for (int i = 0; i < 3; ++i) {
    kit::CreateLabel(row->AddItem()->transform(), {.name = fmt::format("Mode{}", i), .stretch = 0.0f, .text = "Mode"});
    kit::CreateLabel(column->AddItem()->transform(), {.name = fmt::format("Car{}", i), .stretch = 0.0f, .text = "Car"});
  }
  hw.Step();
  auto m0 = FindWidget(hw, "Mode0"), m1 = FindWidget(hw, "Mode1");
  ASSERT_TRUE(m0 && m1);
  // 600 of item width plus the 20 of spacing a list has when none is given.
  EXPECT_FLOAT_EQ(m1->screenRect.x - m0->screenRect.x, 620);
  EXPECT_FLOAT_EQ(m1->screenRect.y, m0->screenRect.y);
  // It would start 20 + 2 * 620 = 1260 from the row's left edge, and the row is 1200 wide.
  EXPECT_FALSE(FindWidget(hw, "Mode2")) << "the third card starts past the row's right edge";
  auto c0 = FindWidget(hw, "Car0"), c1 = FindWidget(hw, "Car1");
  ASSERT_TRUE(c0 && c1);
  // 120 of item height plus 10 of spacing, with later items lower on the screen.
  EXPECT_FLOAT_EQ(c0->screenRect.y - c1->screenRect.y, 130);
  EXPECT_FLOAT_EQ(c0->screenRect.width, 600 - 2 * 20) << "items without a width span the list";
  // The content is 3 * 120 + 2 * 10 + 2 * 20 = 420 in a list 450 high, so the limit is 0 and not
  // -30.
  EXPECT_FLOAT_EQ(column->maxScrollOffset(), 0) << "three cars fit";
}

}  // namespace
}  // namespace engine
