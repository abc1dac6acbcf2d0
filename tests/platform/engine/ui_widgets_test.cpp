// Toggle, Slider, Image fills and slicing, Text layout, and the sprites made in code.
#include <cstdlib>

#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiFixture;

// Checks widget values and listener calls, and the geometry and textures that widgets produce.
// Most tests build widgets on the fixture's canvas, step the world so that layout and drawing run,
// then read the visible list or the draw list. The screen is 1920x1080 at scale 1, so one canvas
// unit is one pixel. Draw-list vertices count y from the top, while rects and pointers count it
// from the bottom, which is why y is turned over as 1080 - y before comparing. The atlas and
// sprite tests read texture bytes directly instead.
class UiWidgets : public UiFixture {};

TEST_F(UiWidgets, ToggleFlipsOnTapAndTellsListenersOnlyOfChanges) {
  auto* bg = MakeImage("Music", {0.5f, 0.5f}, {0, 0}, {110, 110});
  auto* check = MakeImage("Check", {0.5f, 0.5f}, {0, 0}, {80, 80}, &bg->transform());
  // The tick covers the middle of the box, where the taps land; with this off, the box that
  // carries the toggle is what gets hit.
  check->raycastTarget = false;
  auto* toggle = bg->gameObject()->AddComponent<Toggle>();
  toggle->checkGraphic = check;
  // Gives a known starting state, set silently and before the listener is added, so the list of
  // changes begins empty.
  toggle->SetIsOnWithoutNotify(false);
  std::vector<bool> changes;
  toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });

  hw.Step();
  EXPECT_FALSE(ui().FindVisible("Check"));
  Tap({960, 540});
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(ui().FindVisible("Check"));
  Tap({960, 540});
  toggle->SetIsOn(false);  // already off: no news
  toggle->SetIsOnWithoutNotify(true);
  // Only the two taps are in the list: setting the value it already has and the silent set both
  // add nothing.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  toggle->interactable = false;
  Tap({960, 540});
  // The silent set left it on, so a tap that got through would show up as off.
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(changes.size(), 2u);
}

// A slider from 0 to 10 on a track 1000 pixels wide, so 100 pixels are one unit of value: a touch
// at x 710 is 250 pixels in and gives 2.5.
class UiSlider : public UiFixture {
 protected:
  void SetUp() override {
    auto* track = MakeImage("Volume", {0.5f, 0.5f}, {0, 0}, {1000, 110});  // x 460..1460
    auto* fill = MakeImage("Fill", {0, 0}, {0, 0}, {0, 0}, &track->transform());
    auto* frt = fill->gameObject()->GetComponent<RectTransform>();
    // Pinned to the left edge and stretched over the track's height, with the pivot on the left,
    // so the fill grows to the right only.
    frt->anchorMin = {0, 0};
    frt->anchorMax = {0, 1};
    frt->pivot = {0, 0.5f};
    fill->raycastTarget = false;
    auto* knob = MakeImage("Knob", {0, 0.5f}, {0, 0}, {110, 110}, &track->transform());
    // With the pivot in the middle, the centre of the knob marks the value, and the drag test
    // compares that centre with the finger.
    knob->gameObject()->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
    slider = track->gameObject()->AddComponent<Slider>();
    slider->fillRect = frt;
    slider->handleRect = knob->gameObject()->GetComponent<RectTransform>();
    slider->minValue = 0;
    slider->maxValue = 10;
    // Records only the changes that are announced; SetValueWithoutNotify leaves no entry.
    slider->onValueChanged.AddListener([this](float v) { values.push_back(v); });
  }
  Slider* slider = nullptr;
  std::vector<float> values;
};

TEST_F(UiSlider, DragSetsTheValueAndTheFillAndKnobFollow) {
  hw.input().TouchDown(0, {710, 540});  // a quarter of the way
  hw.Step();
  EXPECT_NEAR(slider->value(), 2.5f, 1e-4f);
  // Only x counts once the drag has begun: (1210 - 460) / 1000 * 10 = 7.5, although the finger is
  // far above the track.
  hw.input().TouchMove(0, {1210, 900});  // three quarters, and well above the track
  hw.Step();
  EXPECT_NEAR(slider->value(), 7.5f, 1e-4f);
  hw.Step();
  auto fill = ui().FindVisible("Fill");
  auto knob = ui().FindVisible("Knob");
  ASSERT_TRUE(fill && knob);
  // A value of 7.5 out of 10 covers 0.75 of the 1000-pixel track.
  EXPECT_NEAR(fill->screenRect.width, 750, 0.01f);
  EXPECT_NEAR(knob->centre().x, 1210, 0.01f);
  hw.input().TouchMove(0, {5000, 540});  // past the end
  hw.Step();
  hw.input().TouchUp(0, {5000, 540});
  hw.Step();
  EXPECT_FLOAT_EQ(slider->value(), 10.0f);
  // The lift happens at the same place as the last move, so the value does not change and no
  // fourth entry appears.
  EXPECT_EQ(values, (std::vector<float>{2.5f, 7.5f, 10.0f}));
}

TEST_F(UiSlider, ValuesAreCleanedBeforeListenersSeeThem) {
  struct Case {
    bool whole;
    // Out-of-range numbers are held to 0..10, so 12 becomes 10, but infinity goes to 0 like
    // not-a-number and not to the maximum.
    float set, expected;
  } cases[] = {{false, -3, 0}, {false, 12, 10}, {false, 4.25f, 4.25f}, {true, 4.4f, 4}, {true, 4.6f, 5},
               {false, NAN, 0}, {false, INFINITY, 0}};
  for (const Case& c : cases) {
    slider->wholeNumbers = c.whole;
    // None of the expected results is 5.5, so each case is a real change and must notify exactly
    // once.
    slider->SetValueWithoutNotify(5.5f);
    values.clear();
    slider->SetValue(c.set);
    EXPECT_FLOAT_EQ(slider->value(), c.expected) << c.set;
    ASSERT_EQ(values.size(), 1u) << c.set;
    EXPECT_FLOAT_EQ(values[0], c.expected);
  }
  values.clear();
  // Setting the current value again is not a change, so listeners stay quiet.
  slider->SetValue(slider->value());
  EXPECT_TRUE(values.empty());
}

TEST_F(UiWidgets, FillAmountCoversTheRightShare) {
  struct Case {
    const char* name;
    Image::FillMethod method;
    // Where the fill starts, read according to the method. In these cases horizontal uses 0 for
    // left and 1 for right, vertical 0 for bottom, and radial 0 for bottom, 1 for right and 2 for
    // top.
    int origin;
    bool clockwise;
    // The share is of the rect's area. The radial eighth is the triangle under the diagonal of the
    // top-right quarter: 100 * 50 / 2 = 2500, which is 0.125 of 20000, while its bounds are still
    // the whole quarter.
    float amount, share;
    Rect bounds;  // screen pixels, origin bottom-left
  } cases[] = {
      {"horizontal from left", Image::FillMethod::Horizontal, 0, true, 0.3f, 0.3f, {860, 490, 60, 100}},
      {"horizontal from right", Image::FillMethod::Horizontal, 1, true, 0.3f, 0.3f, {1000, 490, 60, 100}},
      {"vertical from bottom", Image::FillMethod::Vertical, 0, true, 0.5f, 0.5f, {860, 490, 200, 50}},
      {"radial quarter from top clockwise", Image::FillMethod::Radial360, 2, true, 0.25f, 0.25f, {960, 540, 100, 50}},
      {"radial quarter from top anticlockwise", Image::FillMethod::Radial360, 2, false, 0.25f, 0.25f, {860, 540, 100, 50}},
      {"radial three quarters from bottom", Image::FillMethod::Radial360, 0, true, 0.75f, 0.75f, {860, 490, 200, 100}},
      {"radial eighth from right", Image::FillMethod::Radial360, 1, false, 0.125f, 0.125f, {960, 540, 100, 50}},
      {"full", Image::FillMethod::Radial360, 0, true, 1.0f, 1.0f, {860, 490, 200, 100}},
  };
  // Centred on the screen, so the full image spans x 860 to 1060 and y 490 to 590.
  auto* img = MakeImage("Timer", {0.5f, 0.5f}, {0, 0}, {200, 100});
  img->type = Image::Type::Filled;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->SetFillAmount(c.amount);
    hw.Step();
    const UiDrawList& list = *world().uiDrawList();
    // Area and bounds are both needed: the area alone would accept a fill that starts from the
    // wrong side.
    EXPECT_NEAR(testing::DrawnArea(list), c.share * 200 * 100, 1.0f);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const UiVertex& v : list.vertices) {
      minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
      minY = std::min(minY, 1080 - v.y), maxY = std::max(maxY, 1080 - v.y);
    }
    EXPECT_NEAR(minX, c.bounds.x, 0.01f);
    EXPECT_NEAR(minY, c.bounds.y, 0.01f);
    EXPECT_NEAR(maxX - minX, c.bounds.width, 0.01f);
    EXPECT_NEAR(maxY - minY, c.bounds.height, 0.01f);
  }
  // A negative amount counts as an empty fill, and an empty fill is left out of the visible list.
  img->SetFillAmount(-1);
  hw.Step();
  EXPECT_FALSE(ui().FindVisible("Timer")) << "an empty fill still drew";
}

TEST_F(UiWidgets, SlicedRoundedRectKeepsItsCorners) {
  auto* img = MakeImage("Panel", {0.5f, 0.5f}, {0, 0}, {400, 110});
  img->sprite = ui().sprite(SpriteShape::RoundedRect);
  img->type = Image::Type::Sliced;
  hw.Step();
  const UiDrawList& list = *world().uiDrawList();
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].texture, img->sprite->texture.get());
  // Slicing cuts the image into 3 by 3 patches, each a quad of two triangles with six indices.
  EXPECT_EQ(list.commands[0].indexCount, 9u * 6u);
  // The patches must add up to exactly 44000 square pixels, so a gap or an overlap between them
  // shows.
  EXPECT_NEAR(testing::DrawnArea(list), 400 * 110, 0.5f);
  // The first patch is the bottom-left corner at its texture size.
  const float border = img->sprite->border.x;
  EXPECT_GT(border, 0);
  // The first two vertices run along the bottom of the corner patch, so their distance is the
  // border width, not stretched with the 400-pixel panel.
  EXPECT_NEAR(list.vertices[1].x - list.vertices[0].x, border, 0.01f);
  EXPECT_EQ(ui().FindVisible("Panel")->sprite, "RoundedRect");
  // Smaller than its corners: they shrink together and still fill the rect.
  img->gameObject()->GetComponent<RectTransform>()->sizeDelta = {30, 20};
  hw.Step();
  EXPECT_NEAR(testing::DrawnArea(*world().uiDrawList()), 30 * 20, 0.5f);
}

TEST_F(UiWidgets, PlainImagesSpritesAndTextShareOneDrawCommand) {
  for (int i = 0; i < 5; ++i) MakeImage("Box" + std::to_string(i), {0, 0}, {i * 120.0f, 0}, {110, 110});
  auto* icon = MakeImage("Gear", {1, 1}, {-20, -20}, {110, 110});
  icon->sprite = ui().sprite(SpriteShape::Gear);
  auto* label = Rect_("Label", {0.5f, 0.5f}, {0, 0}, {400, 100});
  label->gameObject()->AddComponent<Text>()->text = "Level 1";
  auto* panel = MakeImage("Panel", {0.5f, 0}, {0, 0}, {300, 110});
  panel->sprite = ui().sprite(SpriteShape::RoundedRect);
  panel->type = Image::Type::Sliced;
  hw.Step();
  const UiDrawList& list = *world().uiDrawList();
  ASSERT_EQ(list.commands.size(), 1u) << "plain colours, sprites and glyphs come from one atlas";
  EXPECT_EQ(list.commands[0].texture, ui().atlasTexture());
  EXPECT_EQ(icon->sprite->texture.get(), ui().atlasTexture());
  EXPECT_EQ(hw.world().renderer().stats().uiDrawCalls, 1) << "the null renderer counts what GL would draw";
  EXPECT_EQ(ui().sprite(SpriteShape::Gear), icon->sprite) << "sprites are made once";

  // A sprite with a texture of its own is a draw of its own, between the atlas draws.
  auto* own = MakeImage("Own", {0, 1}, {20, -20}, {110, 110});
  own->sprite = MakeSprite(SpriteShape::Lock, 32);
  // As the first sibling it is drawn before the others, so the atlas draws after it stay in one
  // run: one command for its own texture and one for the atlas. Placed among them it would split
  // that run and make three.
  own->transform().SetSiblingIndex(0);
  hw.Step();
  EXPECT_EQ(world().uiDrawList()->commands.size(), 2u);
  EXPECT_EQ(hw.world().renderer().stats().uiDrawCalls, 2);
}

TEST(UiAtlas, SpritesSitInTheirOwnRegionsWithEdgesExtendedIntoTheGutter) {
  testing::HeadlessWorld hw;
  UiSystem& ui = UiSystem::Ensure(hw.world());
  const Texture& atlas = *ui.atlasTexture();
  std::vector<Rect> regions;
  for (int i = 0; i < static_cast<int>(SpriteShape::Count); ++i) {
    auto shape = static_cast<SpriteShape>(i);
    SpritePtr s = ui.sprite(shape);
    ASSERT_EQ(s->texture.get(), &atlas) << s->name;
    EXPECT_EQ(s->name, SpriteShapeName(shape));
    // The atlas region matches the sprite made alone, pixel for pixel.
    int size = static_cast<int>(std::lround(s->uv.width * static_cast<float>(atlas.width)));
    // Drawn at the size of its atlas region, so that the two can be compared pixel by pixel
    // without scaling.
    SpritePtr alone = MakeSprite(shape, size);
    int x0 = static_cast<int>(std::lround(s->uv.x * static_cast<float>(atlas.width)));
    int y0 = static_cast<int>(std::lround(s->uv.y * static_cast<float>(atlas.height)));
    // Compares a grid of pixels 7 apart to keep the test short. Each pixel takes four bytes, and
    // the + 3 picks its alpha.
    for (int y = 0; y < size; y += 7)
      for (int x = 0; x < size; x += 7)
        ASSERT_EQ(atlas.rgba[(static_cast<size_t>(y0 + y) * static_cast<size_t>(atlas.width) + static_cast<size_t>(x0 + x)) * 4 + 3],
                  alone->texture->rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4 + 3])
            << s->name << " at " << x << "," << y;
    EXPECT_EQ(s->border, alone->border) << s->name;
    Rect r{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(size), static_cast<float>(size)};
    // Each region is checked against those found before it, which covers every pair once. A pair
    // passes if it lies at least 4 pixels apart along either axis.
    for (const Rect& other : regions)
      EXPECT_TRUE(r.x + r.width + 4 <= other.x || other.x + other.width + 4 <= r.x || r.y + r.height + 4 <= other.y ||
                  other.y + other.height + 4 <= r.y)
          << s->name << " overlaps another sprite or its gutter";
    regions.push_back(r);
  }
  // The rounded rect is sliced to every edge of its region: the gutter repeats its edge, so
  // filtering at the border does not fade it into a neighbour.
  SpritePtr rr = ui.sprite(SpriteShape::RoundedRect);
  int x0 = static_cast<int>(std::lround(rr->uv.x * static_cast<float>(atlas.width)));
  int y0 = static_cast<int>(std::lround(rr->uv.y * static_cast<float>(atlas.height)));
  // A row 32 pixels into the region, where the left side is not clear; at the rounded corner the
  // edge pixel would be empty and the comparison would prove nothing.
  int mid = y0 + 32;
  auto alpha = [&](int x, int y) { return atlas.rgba[(static_cast<size_t>(y) * static_cast<size_t>(atlas.width) + static_cast<size_t>(x)) * 4 + 3]; };
  EXPECT_GT(alpha(x0, mid), 0);
  // The pixels one and three columns outside the region must repeat its edge column.
  EXPECT_EQ(alpha(x0 - 1, mid), alpha(x0, mid));
  EXPECT_EQ(alpha(x0 - 3, mid), alpha(x0, mid));
}

class UiText : public UiFixture {
 protected:
  Text* MakeText(const std::string& s, Vector2 size, TextAnchor align) {
    // Centred on the screen, so the label's rect reaches half its size to each side of {960, 540}.
    auto* rt = Rect_("Label", {0.5f, 0.5f}, {0, 0}, size);
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = s;
    t->alignment = align;
    t->fontSize = 40;
    return t;
  }
  // Screen bounds of the glyph quads (pixels, bottom-left origin).
  Rect GlyphBounds() {
    // Takes in every vertex of the list, so the result is right only while the label is the only
    // thing drawn.
    const UiDrawList& list = *world().uiDrawList();
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const UiVertex& v : list.vertices) {
      minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
      minY = std::min(minY, 1080 - v.y), maxY = std::max(maxY, 1080 - v.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
  }
};

TEST_F(UiText, TextIsFoundWhereItIsDrawn) {
  MakeText("PLAY", {600, 200}, TextAnchor::MiddleCenter);
  hw.Step();
  auto seen = ui().FindVisibleText("PLAY");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->name, "Label");
  EXPECT_NEAR(seen->centre().x, 960, 0.01f);
  const UiDrawList& list = *world().uiDrawList();
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].indexCount, 4u * 6u);  // one quad a letter
  ASSERT_NE(list.commands[0].texture, nullptr);
  Rect g = GlyphBounds();
  // The glyph bounds follow the letter shapes and not the label's rect, so they are only roughly
  // centred and need more slack than the rect check above.
  EXPECT_NEAR(g.x + g.width / 2, 960, 2.0f);
  EXPECT_NEAR(g.y + g.height / 2, 540, 6.0f);
  EXPECT_LT(g.height, 40.0f);
  EXPECT_GT(g.height, 20.0f);
}

TEST_F(UiText, AlignmentPlacesTheLineInItsRect) {
  struct Case {
    TextAnchor align;
    int column, row;  // 0 left/top, 1 centre, 2 right/bottom
  } cases[] = {{TextAnchor::UpperLeft, 0, 0}, {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::LowerRight, 2, 2},
               {TextAnchor::UpperRight, 2, 0}, {TextAnchor::LowerLeft, 0, 2}};
  Text* t = MakeText("Coins", {800, 400}, TextAnchor::UpperLeft);  // rect x 560..1360, y 340..740
  for (const Case& c : cases) {
    // The same label is aligned anew for each case, and the step lays it out again before its
    // bounds are read.
    t->alignment = c.align;
    hw.Step();
    Rect g = GlyphBounds();
    SCOPED_TRACE(static_cast<int>(c.align));
    if (c.column == 0) {
      EXPECT_NEAR(g.x, 560, 6);
    }
    if (c.column == 1) {
      EXPECT_NEAR(g.x + g.width / 2, 960, 3);
    }
    if (c.column == 2) {
      EXPECT_NEAR(g.x + g.width, 1360, 6);
    }
    if (c.row == 0) {
      // Here y grows upwards, so the top row is held against the rect's upper edge at 740 and the
      // bottom row against 340.
      EXPECT_NEAR(g.y + g.height, 740, 12);
    }
    if (c.row == 1) {
      EXPECT_NEAR(g.y + g.height / 2, 540, 8);
    }
    if (c.row == 2) {
      EXPECT_NEAR(g.y, 340, 14);
    }
  }
}

TEST_F(UiText, LongTextWrapsAtSpacesToFitItsWidth) {
  Text* t = MakeText("Park the car in the marked spot without hitting anything", {400, 400}, TextAnchor::UpperLeft);
  auto lines = t->LayoutLines(400);
  ASSERT_GT(lines.size(), 2u);
  std::string joined;
  for (const auto& l : lines) {
    EXPECT_LE(t->MeasureWidth(l), 400.01f) << l;
    // Joins the lines with single spaces. Getting the original text back shows that wrapping
    // removes only the space at each break and loses no word.
    joined += (joined.empty() ? "" : " ") + l;
  }
  EXPECT_EQ(joined, t->text);
  // Without wrapping the sentence stays on one line even though it is wider than 400; the newline
  // in the next text still breaks it.
  t->wrap = false;
  EXPECT_EQ(t->LayoutLines(400).size(), 1u);
  t->text = "Level 1\nLevel 2";
  EXPECT_EQ(t->LayoutLines(400), (std::vector<std::string>{"Level 1", "Level 2"}));
  hw.Step();
  EXPECT_GT(GlyphBounds().height, 60.0f) << "two lines drawn on one (one line is under 40)";
}

TEST_F(UiText, Utf8LettersAreOneGlyphEach) {
  // Ten bytes in UTF-8, since é takes two and € three, so drawing a glyph for each byte would give
  // more than seven quads.
  MakeText("Café €5", {600, 200}, TextAnchor::MiddleCenter);
  hw.Step();
  // Seven code points, the space drawn as an empty quad or not at all.
  uint32_t quads = world().uiDrawList()->commands.at(0).indexCount / 6;
  EXPECT_GE(quads, 6u);
  EXPECT_LE(quads, 7u);
}

TEST(UiFont, MissingFontWarnsOnceAndDrawsNoText) {
  // Set before the world is created, so that the font is looked up at this path, and removed after
  // the steps so that later tests in the same process do not inherit it.
  setenv("PARKING_FONT", "/nonexistent/font.ttf", 1);
  testing::HeadlessWorld hw;
  auto* c = hw.world().CreateGameObject("Canvas")->AddComponent<Canvas>();
  auto* rt = hw.world().CreateGameObject("Label", &c->gameObject()->transform())->AddComponent<RectTransform>();
  rt->gameObject()->AddComponent<Text>()->text = "Hello";
  // Three frames try to draw the text, yet only one warning may be logged.
  hw.Step(3);
  unsetenv("PARKING_FONT");
  EXPECT_EQ(hw.log().Count(LogLevel::Warning), 1);
  EXPECT_TRUE(hw.log().Contains("font.ttf", LogLevel::Warning));
  EXPECT_TRUE(hw.world().uiDrawList()->vertices.empty());
}

TEST(UiSprites, EveryShapeIsDrawnInsideItsSquare) {
  for (int i = 0; i < static_cast<int>(SpriteShape::Count); ++i) {
    auto shape = static_cast<SpriteShape>(i);
    SpritePtr s = MakeSprite(shape, 64);
    SCOPED_TRACE(std::string(SpriteShapeName(shape)));
    ASSERT_TRUE(s && s->texture);
    EXPECT_EQ(s->name, SpriteShapeName(shape));
    const Texture& t = *s->texture;
    ASSERT_EQ(t.rgba.size(), 64u * 64u * 4u);
    double covered = 0;
    // Starts at byte 3 and goes on in steps of 4 to read only alpha; each pixel adds between 0 and
    // 1, so soft edges count in part.
    for (size_t p = 3; p < t.rgba.size(); p += 4) covered += t.rgba[p] / 255.0;
    double share = covered / (64 * 64);
    EXPECT_GT(share, 0.08) << "almost empty";
    // The rounded rect fills nearly all of its square and needs a higher limit than the other
    // shapes.
    EXPECT_LT(share, shape == SpriteShape::RoundedRect ? 0.97 : 0.8) << "almost a full square";
    // The very corner pixel is clear on every shape.
    EXPECT_EQ(t.rgba[3], 0);
  }
  // A circle covers pi/4 of its square; mirrored arrows are mirror images.
  SpritePtr circle = MakeSprite(SpriteShape::Circle, 128);
  double covered = 0;
  for (size_t p = 3; p < circle->texture->rgba.size(); p += 4) covered += circle->texture->rgba[p] / 255.0;
  // The circle's radius is 0.97 of half the square, so the expected share is about 0.785 * 0.941 =
  // 0.739.
  EXPECT_NEAR(covered / (128 * 128), Mathf::PI / 4 * 0.97 * 0.97, 0.01);
  SpritePtr left = MakeSprite(SpriteShape::ArrowLeft, 32), right = MakeSprite(SpriteShape::ArrowRight, 32);
  // Column x of the left arrow is compared with column 31 - x of the right one; a difference of 1
  // out of 255 is allowed for rounding.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_NEAR(left->texture->rgba[static_cast<size_t>((y * 32 + x) * 4 + 3)],
                  right->texture->rgba[static_cast<size_t>((y * 32 + 31 - x) * 4 + 3)], 1)
          << x << "," << y;
}

}  // namespace
}  // namespace engine
