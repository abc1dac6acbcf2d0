// Canvas scaling, anchors, pivot and the safe-area inset on the screens players have: 16:9 at
// several sizes and 21:9 with a notch.
#include "ui_fixture.h"

namespace engine {
namespace {

using testing::UiFixture;

TEST(CanvasScale, MatchesWidthHeightOrABlend) {
  struct Case {
    int w, h;
    float match, scale;
  } cases[] = {
      {1920, 1080, 1.0f, 1.0f},  {1280, 720, 1.0f, 2.0f / 3.0f}, {2520, 1080, 1.0f, 1.0f},
      {2520, 1080, 0.0f, 1.3125f}, {3840, 540, 0.5f, 1.0f},      {1080, 1080, 0.0f, 0.5625f},
      {0, 720, 1.0f, 1.0f},  // a window not yet sized keeps scale 1
  };
  for (const Case& c : cases) {
    Canvas canvas;
    canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas.ScaleFor(c.w, c.h), c.scale, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
  }
}

class UiLayout : public UiFixture {
 protected:
  // The controls of a driving screen: corner buttons 110 units in from the edges, a centred
  // title, a full-width bar along the top, all inside a safe-area panel.
  void Build() {
    auto* safe = world().CreateGameObject("SafeArea", root())->AddComponent<RectTransform>();
    safe->Stretch();
    safe->insetToSafeArea = true;
    Transform* p = &safe->gameObject()->transform();
    MakeImage("Pause", {0, 1}, {40, -40}, {110, 110}, p);
    MakeImage("Gas", {1, 0}, {-40, 40}, {200, 220}, p);
    MakeImage("Title", {0.5f, 0.5f}, {0, 300}, {600, 120}, p);
    auto* bar = MakeImage("Bar", {0, 1}, {0, 0}, {0, 80}, p)->gameObject()->GetComponent<RectTransform>();
    bar->anchorMax = {1, 1};
    bar->pivot = {0.5f, 1};
    bar->sizeDelta = {-100, 80};  // 50 units short of each side
    // The background ignores the safe area: it fills the screen behind the notch.
    MakeImage("Background", {0, 0}, {0, 0}, {0, 0})->gameObject()->GetComponent<RectTransform>()->Stretch();
  }
  Rect Seen(const char* name) {
    auto e = ui().FindVisible(name);
    EXPECT_TRUE(e) << name;
    return e ? e->screenRect : Rect{};
  }
};

void ExpectRect(const Rect& got, const Rect& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 0.05f) << what;
  EXPECT_NEAR(got.y, want.y, 0.05f) << what;
  EXPECT_NEAR(got.width, want.width, 0.05f) << what;
  EXPECT_NEAR(got.height, want.height, 0.05f) << what;
}

TEST_F(UiLayout, AnchorsFollowTheScreenShape) {
  struct Case {
    const char* name;
    int w, h;
    std::optional<Rect> safe;
    Rect pause, gas, title, bar, background;
  } cases[] = {
      {"16:9 reference", 1920, 1080, std::nullopt,
       {40, 930, 110, 110}, {1680, 40, 200, 220}, {660, 780, 600, 120}, {50, 1000, 1820, 80}, {0, 0, 1920, 1080}},
      {"16:9 at 1280x720", 1280, 720, std::nullopt,
       {26.667f, 620, 73.333f, 73.333f}, {1120, 26.667f, 133.333f, 146.667f}, {440, 520, 400, 80},
       {33.333f, 666.667f, 1213.333f, 53.333f}, {0, 0, 1280, 720}},
      {"21:9", 2520, 1080, std::nullopt,
       {40, 930, 110, 110}, {2280, 40, 200, 220}, {960, 780, 600, 120}, {50, 1000, 2420, 80}, {0, 0, 2520, 1080}},
      // A notch on the left and rounded corners: 132 px off the sides, 60 px off the bottom.
      {"21:9 with safe area", 2520, 1080, Rect{132, 60, 2256, 1020},
       {172, 930, 110, 110}, {2148, 100, 200, 220}, {960, 810, 600, 120}, {182, 1000, 2156, 80}, {0, 0, 2520, 1080}},
      {"21:9 at half size with safe area", 1260, 540, Rect{66, 30, 1128, 510},
       {86, 465, 55, 55}, {1074, 50, 100, 110}, {480, 405, 300, 60}, {91, 500, 1078, 40}, {0, 0, 1260, 540}},
  };
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetScreen(c.w, c.h, c.safe);
    hw.Step();
    ExpectRect(Seen("Pause"), c.pause, "pause");
    ExpectRect(Seen("Gas"), c.gas, "gas");
    ExpectRect(Seen("Title"), c.title, "title");
    ExpectRect(Seen("Bar"), c.bar, "bar");
    ExpectRect(Seen("Background"), c.background, "background");
    EXPECT_EQ(world().uiDrawList()->width, c.w);
    EXPECT_EQ(world().uiDrawList()->height, c.h);
  }
}

TEST_F(UiLayout, DrawListIsInWindowPixelsTopDown) {
  SetScreen(1280, 720);
  auto* img = MakeImage("Badge", {0, 0}, {0, 0}, {300, 150});  // bottom-left corner
  img->color = {1, 0, 0, 1};
  hw.Step();
  const UiDrawList* list = world().uiDrawList();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->commands.size(), 1u);
  // A plain colour samples the white patch of the UI atlas.
  EXPECT_EQ(list->commands[0].texture, UiSystem::Ensure(world()).atlasTexture());
  EXPECT_EQ(list->commands[0].indexCount, 6u);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const UiVertex& v : list->vertices) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    EXPECT_EQ(v.rgba, 0xFF0000FFu);  // bytes R, G, B, A
  }
  // 300x150 units at 2/3 scale, at the bottom of a 720-pixel window counted from the top.
  EXPECT_FLOAT_EQ(minX, 0);
  EXPECT_FLOAT_EQ(maxX, 200);
  EXPECT_FLOAT_EQ(minY, 620);
  EXPECT_FLOAT_EQ(maxY, 720);
}

TEST_F(UiLayout, ChildrenFollowParentsAndDrawAfterThem) {
  auto* panel = MakeImage("Panel", {0.5f, 0.5f}, {200, 0}, {800, 600});
  auto* icon = MakeImage("Icon", {1, 1}, {-20, -20}, {100, 100}, &panel->transform());
  (void)icon;
  hw.Step();
  ExpectRect(Seen("Icon"), {960 + 200 + 400 - 20 - 100, 540 + 300 - 20 - 100, 100, 100}, "icon");
  const auto& seen = ui().visible();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "Panel");
  EXPECT_EQ(seen[1].name, "Icon");
  // Slid off the window: still laid out, no longer seen.
  panel->gameObject()->GetComponent<RectTransform>()->anchoredPosition = {2000, 0};
  hw.Step();
  EXPECT_FALSE(ui().FindVisible("Panel"));
  EXPECT_FALSE(ui().FindVisible("Icon"));
  panel->gameObject()->GetComponent<RectTransform>()->anchoredPosition = {200, 0};
  // Hiding the parent hides the child; a disabled graphic hides only itself.
  panel->SetEnabled(false);
  hw.Step();
  EXPECT_FALSE(ui().FindVisible("Panel"));
  EXPECT_TRUE(ui().FindVisible("Icon"));
  panel->gameObject()->SetActive(false);
  hw.Step();
  EXPECT_TRUE(ui().visible().empty());
}

TEST_F(UiLayout, NestedCanvasIsItsOwnFullScreenRoot) {
  auto* panel = MakeImage("Panel", {0.5f, 0.5f}, {0, 0}, {400, 300});
  // A pop-up made inside the panel but sorted above everything and laid out on the screen.
  auto* popup = world().CreateGameObject("Popup", &panel->transform());
  popup->AddComponent<RectTransform>();
  popup->AddComponent<Canvas>()->sortOrder = 50;
  MakeImage("Dim", {0, 0}, {0, 0}, {0, 0}, &popup->transform())->gameObject()->GetComponent<RectTransform>()->Stretch();
  MakeImage("Later", {0, 0}, {0, 0}, {50, 50});  // main canvas, created after the pop-up
  hw.Step();
  const auto& seen = ui().visible();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].name, "Panel");
  EXPECT_EQ(seen[1].name, "Later");
  EXPECT_EQ(seen[2].name, "Dim");
  ExpectRect(seen[2].screenRect, {0, 0, 1920, 1080}, "dim");
  EXPECT_EQ(seen[2].sortOrder, 50);
}

TEST_F(UiLayout, RotatedWidgetIsHitWhereItIsDrawn) {
  // A steering wheel turned by the player: a long bar rotated a quarter turn stands upright.
  auto* bar = MakeImage("Wheel", {0.5f, 0.5f}, {0, 0}, {400, 100});
  bar->transform().SetLocalEulerAngles({0, 0, 90});
  hw.Step();
  ExpectRect(Seen("Wheel"), {910, 340, 100, 400}, "rotated bounds");
  EXPECT_EQ(ui().Raycast({960, 700}), bar);
  EXPECT_EQ(ui().Raycast({1120, 540}), nullptr);
  bar->transform().SetLocalScale({0.5f, 0.5f, 1});
  hw.Step();
  EXPECT_EQ(ui().Raycast({960, 700}), nullptr);
  EXPECT_EQ(ui().Raycast({960, 600}), bar);
}

}  // namespace
}  // namespace engine
