// The GL renderer drawing real frames in an off-screen SDL window (SDL_VIDEODRIVER=offscreen
// unless the environment names another driver). Frames are checked in coarse regions, never
// byte for byte. Without a GL context every test here is skipped with the reason.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "support/Gl.h"
#include "support/StbImage.h"

#include "platform/engine/render/GlRenderer.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/sdl/SdlWindow.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiDrawList.h"
#include "scenes/DemoScene.h"

namespace engine {
namespace {

struct Rgb {
  float r = 0, g = 0, b = 0;
  float luminance() const { return 0.3f * r + 0.59f * g + 0.11f * b; }
};

/// An off-screen window, a GL renderer on it and a world that draws with it.
class GlFrame {
 public:
  bool Open(int w, int h, std::string& why, GlRendererSettings settings = {1, 1024}, bool es = true) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions wo;
    wo.tryGlEs = es;
    wo.width = w;
    wo.height = h;
    wo.vsync = false;
    window_ = SdlWindow::Open(wo, nullptr, &why);
    if (!window_) return false;
    auto renderer = GlRenderer::Create(window_, settings, &why);
    if (!renderer) return false;
    renderer_ = renderer.get();
    World::Config config;
    config.dataDir = temp_.path();
    config.seed = 1;
    config.backends.renderer = std::move(renderer);
    world_ = std::make_unique<World>(std::move(config));
    world_->screen().width = w;
    world_->screen().height = h;
    world_->screen().safeArea = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    return true;
  }
  ~GlFrame() {
    world_.reset();
    window_.reset();
  }

  World& world() { return *world_; }
  GlRenderer& renderer() { return *renderer_; }
  SdlWindow& window() { return *window_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::filesystem::path& dir() const { return temp_.path(); }

  void Draw(int frames = 1) {
    for (int i = 0; i < frames; ++i) world_->Tick();
    ASSERT_TRUE(renderer_->ReadPixels(pixels_, width_, height_));
    // Debug builds check GL errors after every pass and log them.
    EXPECT_FALSE(log_.Contains("GL error")) << log_.lines().back().text;
  }
  /// Mean colour of a rectangle given in fractions of the frame, (0,0) the top-left.
  Rgb Mean(float x0, float y0, float x1, float y1) const {
    Rgb sum;
    int n = 0;
    for (int y = static_cast<int>(y0 * static_cast<float>(height_)); y < static_cast<int>(y1 * static_cast<float>(height_)); ++y)
      for (int x = static_cast<int>(x0 * static_cast<float>(width_)); x < static_cast<int>(x1 * static_cast<float>(width_)); ++x) {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
        sum.r += pixels_[i];
        sum.g += pixels_[i + 1];
        sum.b += pixels_[i + 2];
        ++n;
      }
    if (n) sum = {sum.r / static_cast<float>(n), sum.g / static_cast<float>(n), sum.b / static_cast<float>(n)};
    return sum;
  }
  /// Colour of one pixel, (0,0) the top-left.
  Rgb Pixel(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return {static_cast<float>(pixels_[i]), static_cast<float>(pixels_[i + 1]), static_cast<float>(pixels_[i + 2])};
  }
  /// Colour at a world point seen by `cam`.
  Rgb At(const Camera& cam, Vector3 world) const {
    Vector3 s = cam.WorldToScreenPoint(world);
    float fx = s.x / static_cast<float>(width_), fy = 1.0f - s.y / static_cast<float>(height_);
    return Mean(fx - 0.01f, fy - 0.01f, fx + 0.01f, fy + 0.01f);
  }

 private:
  testing::TempDir temp_;
  testing::LogCapture log_;
  std::shared_ptr<SdlWindow> window_;
  GlRenderer* renderer_ = nullptr;
  std::unique_ptr<World> world_;
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
};

#define OPEN_OR_SKIP(frame, w, h)                                       \
  do {                                                                  \
    std::string why_;                                                   \
    if (!(frame).Open(w, h, why_)) SKIP_OR_FAIL_WITHOUT_GL(why_);        \
  } while (0)

Camera* MakeCamera(World& world, Vector3 at, Vector3 lookAt, CameraClearFlags clear = CameraClearFlags::SolidColor,
                   Vector4 background = {0, 0, 0, 1}) {
  GameObject* g = world.CreateGameObject("Camera");
  g->transform().SetPosition(at);
  g->transform().LookAt(lookAt);
  auto* c = g->AddComponent<Camera>();
  c->clearFlags = clear;
  c->backgroundColor = background;
  return c;
}

MeshRenderer* MakeShape(World& world, MeshPtr mesh, MaterialPtr m, Vector3 at, Vector3 euler = {0, 0, 0}) {
  GameObject* g = world.CreateGameObject("Shape");
  g->transform().SetPosition(at);
  g->transform().SetEulerAngles(euler);
  auto* r = g->AddComponent<MeshRenderer>();
  r->mesh = std::move(mesh);
  r->SetSharedMaterial(std::move(m));
  return r;
}

MaterialPtr Unlit(Vector4 color, bool transparent = false) {
  MaterialPtr m = Material::Create("Unlit", color, transparent);
  m->unlit = true;
  return m;
}

/// An untextured quad in the list's pixels (origin top-left, y down); rgba is 0xAABBGGRR.
void AddQuad(UiDrawList& list, float x0, float y0, float x1, float y1, uint32_t rgba) {
  uint32_t first = static_cast<uint32_t>(list.vertices.size());
  list.vertices.push_back({x0, y0, 0, 0, rgba});
  list.vertices.push_back({x1, y0, 1, 0, rgba});
  list.vertices.push_back({x1, y1, 1, 1, rgba});
  list.vertices.push_back({x0, y1, 0, 1, rgba});
  uint32_t at = static_cast<uint32_t>(list.indices.size());
  list.indices.insert(list.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  list.commands.push_back({nullptr, at, 6});
}

class GlDemo : public ::testing::TestWithParam<bool> {};

// On GL ES 3.0 and on the desktop GL 3.3 core fallback, with the same shaders.
TEST_P(GlDemo, ScreenshotShowsSkyGroundAndTheCrateInTheMiddle) {
  GlFrame f;
  std::string why;
  if (!f.Open(640, 360, why, {4, 2048}, GetParam())) SKIP_OR_FAIL_WITHOUT_GL(why);
  EXPECT_EQ(f.window().isGlEs(), GetParam());
  scenes::BuildDemoScene(f.world());
  f.Draw(3);
  std::filesystem::path png = f.dir() / "shot.png";
  ASSERT_TRUE(f.renderer().SaveScreenshot(png));

  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(png.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  auto mean = [&](float x0, float y0, float x1, float y1) {
    Rgb s;
    int n = 0;
    for (int y = static_cast<int>(y0 * static_cast<float>(h)); y < static_cast<int>(y1 * static_cast<float>(h)); ++y)
      for (int x = static_cast<int>(x0 * static_cast<float>(w)); x < static_cast<int>(x1 * static_cast<float>(w)); ++x) {
        const stbi_uc* p = data + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
        s.r += p[0];
        s.g += p[1];
        s.b += p[2];
        ++n;
      }
    return Rgb{s.r / static_cast<float>(n), s.g / static_cast<float>(n), s.b / static_cast<float>(n)};
  };
  Rgb sky = mean(0, 0, 1, 0.06f);
  Rgb ground = mean(0, 0.9f, 1, 1);
  Rgb crate = mean(0.49f, 0.49f, 0.51f, 0.51f);
  EXPECT_GT(sky.b, 190) << "a bright sky at the top";
  EXPECT_GT(sky.b, sky.r + 20);
  EXPECT_LT(std::max({ground.r, ground.g, ground.b}) - std::min({ground.r, ground.g, ground.b}), 30) << "grey asphalt";
  EXPECT_GT(ground.luminance(), 50);
  EXPECT_LT(ground.luminance(), 170);
  EXPECT_GT(crate.r, 150) << "the red crate in the middle";
  EXPECT_GT(crate.r, 2.0f * crate.g);
  // Varied content: many distinct colours, not a flat fill.
  std::vector<bool> seen(1 << 15);
  int distinct = 0;
  for (int i = 0; i < w * h; ++i) {
    const stbi_uc* p = data + static_cast<size_t>(i) * 3;
    size_t key = (static_cast<size_t>(p[0] >> 3) << 10) | (static_cast<size_t>(p[1] >> 3) << 5) | (p[2] >> 3);
    if (!seen[key]) distinct += (seen[key] = true);
  }
  EXPECT_GT(distinct, 300);
  stbi_image_free(data);
}

INSTANTIATE_TEST_SUITE_P(Contexts, GlDemo, ::testing::Values(true, false),
                         [](const auto& tp) { return std::string(tp.param ? "GlEs3" : "DesktopGl33"); });

struct CameraCase {
  const char* name;
  bool secondEnabled;
  float secondDepth;
  Rgb left, right;
};

void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name; }

class GlCameras : public ::testing::TestWithParam<CameraCase> {};

// The second camera draws into the right half only; cameras draw lowest depth first.
TEST_P(GlCameras, DrawByDepthIntoTheirViewports) {
  const CameraCase& c = GetParam();
  GlFrame f;
  OPEN_OR_SKIP(f, 200, 100);
  MakeCamera(f.world(), {0, 0, 0}, {0, 0, 1}, CameraClearFlags::SolidColor, {1, 0, 0, 1});
  Camera* second = MakeCamera(f.world(), {0, 0, 0}, {0, 0, 1}, CameraClearFlags::SolidColor, {0, 1, 0, 1});
  second->rect = {0.5f, 0, 0.5f, 1};
  second->depth = c.secondDepth;
  second->SetEnabled(c.secondEnabled);
  f.Draw();
  Rgb l = f.Mean(0.1f, 0.1f, 0.4f, 0.9f), r = f.Mean(0.6f, 0.1f, 0.9f, 0.9f);
  EXPECT_NEAR(l.r, c.left.r, 2);
  EXPECT_NEAR(l.g, c.left.g, 2);
  EXPECT_NEAR(r.r, c.right.r, 2);
  EXPECT_NEAR(r.g, c.right.g, 2);
}

INSTANTIATE_TEST_SUITE_P(Order, GlCameras,
                         ::testing::Values(CameraCase{"InFront", true, 1, {255, 0, 0}, {0, 255, 0}},
                                           CameraCase{"Behind", true, -1, {255, 0, 0}, {255, 0, 0}},
                                           CameraCase{"Disabled", false, 1, {255, 0, 0}, {255, 0, 0}}),
                         [](const auto& tp) { return std::string(tp.param.name); });

struct CoverCase {
  const char* name;
  CameraClearFlags frontClear;
  Rect frontRect;
  int camerasDrawn;
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class GlCoveredCamera : public ::testing::TestWithParam<CoverCase> {};

// A camera under one that repaints its whole viewport shows nothing and is not drawn; one that
// still shows round or through the front camera is.
TEST_P(GlCoveredCamera, IsDrawnOnlyWhenSomethingOfItShows) {
  const CoverCase& c = GetParam();
  GlFrame f;
  OPEN_OR_SKIP(f, 200, 100);
  MakeCamera(f.world(), {0, 0, -5}, {0, 0, 0}, CameraClearFlags::SolidColor, {1, 0, 0, 1});
  Camera* front = MakeCamera(f.world(), {0, 0, -5}, {0, 0, 0}, c.frontClear, {0, 1, 0, 1});
  front->depth = 1;
  front->rect = c.frontRect;
  MakeShape(f.world(), Mesh::Box(), Unlit({0, 0, 1, 1}), {0, 0, 0});
  f.Draw();
  EXPECT_EQ(f.renderer().passStats().cameraTriangles, 12L * c.camerasDrawn);
  if (c.frontRect.width < 1)
    EXPECT_GT(f.Mean(0.02f, 0.1f, 0.1f, 0.9f).r, 240) << "the back camera's clear shows beside the front one";
  else
    EXPECT_GT(f.Mean(0.47f, 0.45f, 0.53f, 0.55f).b, 240) << "the box in the middle";
}

INSTANTIATE_TEST_SUITE_P(
    Fronts, GlCoveredCamera,
    ::testing::Values(CoverCase{"ColourClearOverAll", CameraClearFlags::SolidColor, {0, 0, 1, 1}, 1},
                      CoverCase{"SkyOverAll", CameraClearFlags::Skybox, {0, 0, 1, 1}, 1},
                      CoverCase{"DepthClearOverAll", CameraClearFlags::Depth, {0, 0, 1, 1}, 2},
                      CoverCase{"NoClearOverAll", CameraClearFlags::Nothing, {0, 0, 1, 1}, 2},
                      CoverCase{"ColourClearOverTheMiddle", CameraClearFlags::SolidColor, {0.25f, 0, 0.75f, 1}, 2}),
    [](const auto& tp) { return std::string(tp.param.name); });

// World +X shows on the right of the frame; an instance changes one renderer only.
TEST(GlRenderer, OwnMaterialColoursOneBoxAndTheWorldIsNotMirrored) {
  GlFrame f;
  OPEN_OR_SKIP(f, 200, 100);
  Camera* cam = MakeCamera(f.world(), {0, 0, -5}, {0, 0, 0});
  MaterialPtr white = Unlit({1, 1, 1, 1});
  MeshRenderer* left = MakeShape(f.world(), Mesh::Box(), white, {-1.5f, 0, 0});
  MakeShape(f.world(), Mesh::Box(), white, {1.5f, 0, 0});
  left->material()->color = {0, 0, 1, 1};
  f.Draw();
  Rgb l = f.At(*cam, {-1.5f, 0, -0.5f}), r = f.At(*cam, {1.5f, 0, -0.5f});
  EXPECT_LT(cam->WorldToScreenPoint({-1.5f, 0, 0}).x, 100);
  EXPECT_GT(l.b, 240);
  EXPECT_LT(l.r, 15);
  EXPECT_GT(r.r, 240);
  EXPECT_GT(r.b, 240);
}

struct VisibilityCase {
  const char* name;
  bool rendererEnabled, objectActive, hasMesh;
  bool drawn;
};

void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << c.name; }

class GlVisibility : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(GlVisibility, OnlyEnabledRenderersOnActiveObjectsDraw) {
  const VisibilityCase& c = GetParam();
  GlFrame f;
  OPEN_OR_SKIP(f, 100, 100);
  Camera* cam = MakeCamera(f.world(), {0, 0, -5}, {0, 0, 0});
  MeshRenderer* r = MakeShape(f.world(), Mesh::Box({2, 2, 2}), Unlit({0, 1, 0, 1}), {0, 0, 0});
  r->SetEnabled(c.rendererEnabled);
  r->gameObject()->SetActive(c.objectActive);
  if (!c.hasMesh) r->mesh = nullptr;
  f.Draw();
  EXPECT_NEAR(f.At(*cam, {0, 0, -1}).g, c.drawn ? 255 : 0, 2);
}

INSTANTIATE_TEST_SUITE_P(Flags, GlVisibility,
                         ::testing::Values(VisibilityCase{"Shown", true, true, true, true},
                                           VisibilityCase{"RendererDisabled", false, true, true, false},
                                           VisibilityCase{"ObjectInactive", true, false, true, false},
                                           VisibilityCase{"NoMesh", true, true, false, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A half see-through white box in front of a red one: blended, whatever the creation order.
TEST(GlRenderer, SeeThroughMaterialsBlendOverOpaqueOnes) {
  GlFrame f;
  OPEN_OR_SKIP(f, 100, 100);
  Camera* cam = MakeCamera(f.world(), {0, 0, -5}, {0, 0, 0});
  MakeShape(f.world(), Mesh::Box({1, 1, 1}), Unlit({1, 1, 1, 0.5f}, true), {0, 0, 0});
  MakeShape(f.world(), Mesh::Box({6, 6, 1}), Unlit({1, 0, 0, 1}), {0, 0, 3});
  f.Draw();
  Rgb through = f.At(*cam, {0, 0, -0.5f});
  Rgb beside = f.At(*cam, {1.5f, 1.5f, 2.5f});
  EXPECT_GT(through.r, 240);
  EXPECT_GT(through.g, 150) << "two layers of half white over red";
  EXPECT_LT(through.g, 220);
  EXPECT_NEAR(beside.g, 0, 2);
  EXPECT_GT(beside.r, 240);
}

struct OffsetCase {
  const char* name;
  Vector2 offset;
  bool leftLight;
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

class GlTextureOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(GlTextureOffset, ShiftsTheTextureAcrossTheSurface) {
  GlFrame f;
  OPEN_OR_SKIP(f, 100, 100);
  Camera* cam = MakeCamera(f.world(), {0, 0, -5}, {0, 0, 0});
  auto tex = std::make_shared<Texture>();
  tex->width = 2;
  tex->height = 1;
  tex->repeat = true;
  tex->linear = false;
  tex->rgba = {0, 0, 0, 255, 255, 255, 255, 255};  // dark left, light right
  MaterialPtr m = Unlit({1, 1, 1, 1});
  m->mainTexture = tex;
  m->mainTextureOffset = GetParam().offset;
  MakeShape(f.world(), Mesh::Plane(4, 4), m, {0, 0, 0}, {-90, 0, 0});  // facing the camera
  f.Draw();
  float left = f.At(*cam, {-1, 0, 0}).luminance(), right = f.At(*cam, {1, 0, 0}).luminance();
  EXPECT_NEAR(left, GetParam().leftLight ? 255 : 0, 3);
  EXPECT_NEAR(right, GetParam().leftLight ? 0 : 255, 3);
}

INSTANTIATE_TEST_SUITE_P(Offsets, GlTextureOffset,
                         ::testing::Values(OffsetCase{"None", {0, 0}, false}, OffsetCase{"Half", {0.5f, 0}, true},
                                           OffsetCase{"Whole", {1, 0}, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// Far away, a fine red and blue checker must read as its mean, purple: the mip chain the
// renderer makes is complete (an incomplete one samples black) and averages what it covers,
// also through the odd sizes an atlas that is not a power of two goes through.
TEST(GlRenderer, MinifiedTexturesShowTheMeanOfTheirTexels) {
  GlFrame f;
  OPEN_OR_SKIP(f, 100, 100);
  Camera* cam = MakeCamera(f.world(), {0, 0, -5}, {0, 0, 0});
  auto tex = std::make_shared<Texture>();
  tex->width = 34;
  tex->height = 18;
  tex->repeat = true;
  for (int y = 0; y < tex->height; ++y)
    for (int x = 0; x < tex->width; ++x) {
      bool red = (x + y) % 2 == 0;
      tex->rgba.insert(tex->rgba.end(), {uint8_t(red ? 255 : 0), 0, uint8_t(red ? 0 : 255), 255});
    }
  MaterialPtr m = Unlit({1, 1, 1, 1});
  m->mainTexture = tex;
  m->mainTextureScale = {40, 40};  // about 34 texels to a pixel
  MakeShape(f.world(), Mesh::Plane(4, 4), m, {0, 0, 0}, {-90, 0, 0});
  f.Draw();
  Rgb mean = f.At(*cam, {0, 0, 0});
  EXPECT_NEAR(mean.r, 127, 20);
  EXPECT_NEAR(mean.b, 127, 20);
  EXPECT_NEAR(mean.g, 0, 3);
}

struct ShadowCase {
  const char* name;
  LightShadows shadows;
  bool darker;
};

void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

class GlShadows : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(GlShadows, ABoxDarkensTheGroundBelowIt) {
  GlFrame f;
  OPEN_OR_SKIP(f, 200, 200);
  Camera* cam = MakeCamera(f.world(), {0, 8, -8}, {0, 0, 0});
  GameObject* env = f.world().CreateGameObject("Environment");
  env->AddComponent<RenderSettings>()->fog = false;
  env->transform().SetEulerAngles({90, 0, 0});  // sun straight overhead
  env->AddComponent<Light>()->shadows = GetParam().shadows;
  MakeShape(f.world(), Mesh::Plane(20, 20), Material::Create("Ground", {0.8f, 0.8f, 0.8f, 1}), {0, 0, 0});
  MakeShape(f.world(), Mesh::Box({1.5f, 0.5f, 1.5f}), Material::Create("Box", {1, 1, 1, 1}), {0, 2.5f, 0});
  f.Draw();
  float under = f.At(*cam, {0, 0, 0}).luminance(), away = f.At(*cam, {3, 0, 0}).luminance();
  if (GetParam().darker) {
    EXPECT_LT(under, 0.8f * away);
  } else {
    EXPECT_NEAR(under, away, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GlShadows,
                         ::testing::Values(ShadowCase{"Soft", LightShadows::Soft, true},
                                           ShadowCase{"Hard", LightShadows::Hard, true},
                                           ShadowCase{"Off", LightShadows::None, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A low caster (a kerb-high slab) casts its whole shadow, from its foot: the ground just beside
// it on the side the light goes is dark. A depth bias of many centimetres lets light through
// wherever the caster is that close to the ground along the light, and a low one's shadow goes.
class GlShadowFoot : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(GlShadowFoot, AShadowStartsAtTheFootOfItsCaster) {
  GlFrame f;
  OPEN_OR_SKIP(f, 300, 300);
  Camera* cam = MakeCamera(f.world(), {0, 6, 4}, {0, 0, 0.5f});  // on the shadow side, looking back
  GameObject* env = f.world().CreateGameObject("Environment");
  env->AddComponent<RenderSettings>()->fog = false;
  env->transform().SetEulerAngles({45, 0, 0});  // going down and along +z
  auto* light = env->AddComponent<Light>();
  light->shadows = GetParam().shadows;
  light->shadowStrength = 1.0f;
  MakeShape(f.world(), Mesh::Plane(20, 20), Material::Create("Ground", {0.8f, 0.8f, 0.8f, 1}), {0, 0, 0});
  MakeShape(f.world(), Mesh::Box({1, 0.3f, 1}), Material::Create("Slab", {1, 1, 1, 1}), {0, 0.15f, 0});
  f.Draw();
  const float lit = f.At(*cam, {0, 0, 2.5f}).luminance();
  for (float z : {0.6f, 0.68f}) EXPECT_LT(f.At(*cam, {0, 0, z}).luminance(), 0.75f * lit) << "lit at z " << z;
  EXPECT_GT(f.At(*cam, {0, 0, -1.2f}).luminance(), 0.9f * lit) << "the side facing the light";
}

INSTANTIATE_TEST_SUITE_P(Modes, GlShadowFoot,
                         ::testing::Values(ShadowCase{"Soft", LightShadows::Soft, true},
                                           ShadowCase{"Hard", LightShadows::Hard, true}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A glossy surface mirrors the sky: seen face-on, a black box with reflectivity 1 shows the
// horizon's colour, and a matte one stays dark.
TEST(GlRenderer, AReflectiveSurfaceMirrorsTheSky) {
  GlFrame f;
  OPEN_OR_SKIP(f, 100, 100);
  Camera* cam = MakeCamera(f.world(), {0, 0, -6}, {0, 0, 0}, CameraClearFlags::SolidColor);
  f.world().CreateGameObject("Environment")->AddComponent<RenderSettings>()->fog = false;
  MaterialPtr mirror = Material::Create("Mirror", {0, 0, 0, 1});
  mirror->reflectivity = 1.0f;
  MakeShape(f.world(), Mesh::Box({2, 2, 0.2f}), mirror, {-1.2f, 0, 0});
  MakeShape(f.world(), Mesh::Box({2, 2, 0.2f}), Material::Create("Matte", {0, 0, 0, 1}), {1.2f, 0, 0});
  f.Draw();
  Rgb seen = f.At(*cam, {-1.2f, 0, -0.1f}), matte = f.At(*cam, {1.2f, 0, -0.1f});
  const EnvironmentSettings sky;
  EXPECT_NEAR(seen.b, 255 * sky.skyHorizon.z, 25) << "the horizon mirrored";
  EXPECT_GT(seen.b, seen.r) << "blue-white, not grey";
  EXPECT_LT(matte.luminance(), 20);
}

// The fog is thick before the far clip: the last metres of ground before the cut are the
// horizon's colour, so the end of the world shows no edge against the sky.
TEST(GlRenderer, TheFogHidesTheFarClip) {
  GlFrame f;
  OPEN_OR_SKIP(f, 400, 400);
  Camera* cam = MakeCamera(f.world(), {0, 2, 0}, {0, 2, 10}, CameraClearFlags::Skybox);
  cam->fieldOfView = 20;  // 20 px a degree: the ground from 92 to 100 m is rows 23 to 25 below the middle
  cam->farClipPlane = 100;
  f.world().CreateGameObject("Environment")->AddComponent<RenderSettings>();  // fog to 300 m
  MakeShape(f.world(), Mesh::Plane(2000, 2000, 8), Material::Create("Ground", {0.1f, 0.1f, 0.1f, 1}), {0, 0, 0});
  f.Draw();
  Rgb beyond = f.Mean(0.2f, 0.5f + 15.0f / 400.0f, 0.8f, 0.5f + 21.0f / 400.0f);   // past the clip: the sky
  Rgb lastMetres = f.Mean(0.2f, 0.5f + 23.5f / 400.0f, 0.8f, 0.5f + 24.5f / 400.0f);
  Rgb near = f.Mean(0.2f, 0.9f, 0.8f, 1.0f);
  EXPECT_NEAR(lastMetres.r, beyond.r, 4);
  EXPECT_NEAR(lastMetres.g, beyond.g, 4);
  EXPECT_NEAR(lastMetres.b, beyond.b, 4);
  EXPECT_LT(near.luminance(), 0.6f * beyond.luminance()) << "the near ground keeps its own colour";
}

// Opaque boxes that share a material draw in one instanced call; own instances cannot, except
// in the shadow map, which draws a mesh whole whatever its material.
TEST(GlRenderer, BoxesSharingAMaterialBatchIntoFewDrawCalls) {
  GlFrame f;
  OPEN_OR_SKIP(f, 100, 100);
  MakeCamera(f.world(), {0, 10, -30}, {0, 0, 0}, CameraClearFlags::Skybox);
  f.world().CreateGameObject("Sun")->AddComponent<Light>();
  MaterialPtr shared = Material::Create("Crate", {1, 0.5f, 0, 1});
  MeshPtr box = Mesh::Box();
  std::vector<MeshRenderer*> boxes;
  for (int i = 0; i < 200; ++i)
    boxes.push_back(MakeShape(f.world(), box, shared, {static_cast<float>(i % 20) - 10, 0, static_cast<float>(i / 20)}));
  f.Draw();
  int batched = f.renderer().stats().drawCalls;
  EXPECT_LE(batched, 3) << "sky, shadow map, one batch";
  for (MeshRenderer* r : boxes) r->material();
  f.Draw();
  EXPECT_GE(f.renderer().stats().drawCalls, 200) << "a colour draw per box";
  EXPECT_LE(f.renderer().stats().drawCalls, 203) << "their shadows one batch still: the depth pass needs no material";
  EXPECT_EQ(f.renderer().stats().frames, 2);
}

// Parked cars in many paints: a tint colours its own renderer's first slot and keeps it in the
// shared batch, where an own material instance would cost a draw per box.
TEST(GlRenderer, TintsColourTheirOwnBoxAndStayInOneBatch) {
  GlFrame f;
  OPEN_OR_SKIP(f, 200, 100);
  Camera* cam = MakeCamera(f.world(), {0, 0, -5}, {0, 0, 0});
  MaterialPtr white = Unlit({1, 1, 1, 1});
  MeshRenderer* left = MakeShape(f.world(), Mesh::Box(), white, {-1.5f, 0, 0});
  MeshRenderer* right = MakeShape(f.world(), Mesh::Box(), white, {1.5f, 0, 0});
  left->tint = {0, 0, 1, 1};
  right->tint = {1, 0, 0, 1};
  f.Draw();
  Rgb l = f.At(*cam, {-1.5f, 0, -0.5f}), r = f.At(*cam, {1.5f, 0, -0.5f});
  EXPECT_GT(l.b, 240);
  EXPECT_LT(l.r, 15);
  EXPECT_GT(r.r, 240);
  EXPECT_LT(r.b, 15);
  EXPECT_EQ(f.renderer().stats().drawCalls, 1) << "one batch, no light: no shadow map";
}

// A mesh with a chain of coarser twins is drawn as the twin its distance calls for, in its
// colours; its shadow takes at least the first twin, however near.
TEST(GlRenderer, FarTwinsTakeTheMeshsPlaceBeyondTheirDistances) {
  GlFrame f;
  OPEN_OR_SKIP(f, 200, 100);
  Camera* cam = MakeCamera(f.world(), {0, 0, -5}, {0, 0, 0});
  cam->farClipPlane = 200;
  GameObject* sun = f.world().CreateGameObject("Sun");
  sun->transform().SetEulerAngles({60, 0, 0});
  sun->AddComponent<Light>()->shadowDistance = 200;
  MeshPtr near = Mesh::Unique(*Mesh::Cylinder(0.5f, 1.0f, 64));
  near->far = Mesh::Unique(*Mesh::Cylinder(0.5f, 1.0f, 8));
  near->farDistance = 8.0f;
  near->far->far = Mesh::Box();
  near->far->farDistance = 20.0f;
  const long nearTriangles = static_cast<long>(near->indices.size() / 3), farTriangles = static_cast<long>(near->far->indices.size() / 3);
  MeshRenderer* r = MakeShape(f.world(), near, Unlit({0, 1, 0, 1}), {0, 0, 0});
  const struct {
    float z, scale;
    long camera, shadow;
  } steps[] = {{0, 1, nearTriangles, farTriangles},
               {10, 1, farTriangles, farTriangles},
               {30, 1, 12, 12},
               // A scaled object keeps its detail as far as the scale takes it.
               {10, 3, nearTriangles, farTriangles}};
  for (const auto& step : steps) {
    r->transform().SetPosition({0, 0, step.z});
    r->transform().SetLocalScale({step.scale, step.scale, step.scale});
    f.Draw();
    EXPECT_EQ(f.renderer().passStats().cameraTriangles, step.camera) << "at " << step.z << " m, scale " << step.scale;
    EXPECT_EQ(f.renderer().passStats().shadowTriangles, step.shadow) << "at " << step.z << " m, scale " << step.scale;
    if (step.z < 20) {
      EXPECT_GT(f.At(*cam, {0, 0, step.z - 0.5f * step.scale}).g, 240) << "in the mesh's material";
    }
  }
}

// What no camera sees costs no draw call, and what the sun cannot see casts no shadow draw.
TEST(GlRenderer, ObjectsOutOfViewAreNotDrawn) {
  GlFrame f;
  OPEN_OR_SKIP(f, 100, 100);
  Camera* cam = MakeCamera(f.world(), {0, 2, -10}, {0, 0, 0}, CameraClearFlags::SolidColor);
  cam->farClipPlane = 100;
  GameObject* sun = f.world().CreateGameObject("Sun");
  sun->transform().SetEulerAngles({60, 0, 0});
  sun->AddComponent<Light>();
  MakeShape(f.world(), Mesh::Box(), Material::Create("Seen", {1, 0, 0, 1}), {0, 0, 0});
  f.Draw();
  const int one = f.renderer().stats().drawCalls;
  EXPECT_EQ(one, 2) << "a shadow and a colour draw";
  MakeShape(f.world(), Mesh::Box(), Material::Create("Behind", {0, 1, 0, 1}), {0, 0, -30});
  MakeShape(f.world(), Mesh::Box(), Material::Create("Beyond", {0, 0, 1, 1}), {0, 0, 500});
  MakeShape(f.world(), Mesh::Box(), Material::Create("Aside", {1, 1, 0, 1}), {-80, 0, 0});
  f.Draw();
  EXPECT_EQ(f.renderer().stats().drawCalls, one);
  // A big object whose centre is out of view but whose body reaches in is still drawn.
  MakeShape(f.world(), Mesh::Box({40, 1, 1}), Material::Create("Long", {1, 0, 1, 1}), {-22, 0, 0});
  f.Draw();
  EXPECT_EQ(f.renderer().stats().drawCalls, one + 2);
}

TEST(GlRenderer, UiDrawListLandsOnTopScaledToTheWindow) {
  GlFrame f;
  OPEN_OR_SKIP(f, 200, 100);
  MakeCamera(f.world(), {0, 0, -5}, {0, 0, 0});
  MakeShape(f.world(), Mesh::Box({20, 20, 1}), Unlit({0, 0, 1, 1}), {0, 0, 0});
  // Made for a window twice the size: the UI scales to the real one. Origin top-left, y down.
  UiDrawList list;
  list.width = 400;
  list.height = 200;
  AddQuad(list, 0, 0, 200, 100, 0xFF0000FFu);    // opaque red, top-left quarter
  AddQuad(list, 200, 100, 400, 200, 0x80FFFFFFu);  // half white, bottom-right quarter
  f.world().SetUiDrawList(&list);
  f.Draw();
  Rgb topLeft = f.Mean(0.05f, 0.05f, 0.45f, 0.45f), bottomRight = f.Mean(0.55f, 0.55f, 0.95f, 0.95f);
  Rgb topRight = f.Mean(0.55f, 0.05f, 0.95f, 0.45f);
  EXPECT_GT(topLeft.r, 250);
  EXPECT_LT(topLeft.b, 5);
  EXPECT_NEAR(bottomRight.r, 128, 4);
  EXPECT_NEAR(bottomRight.b, 255, 2);
  EXPECT_LT(topRight.r, 5);
  EXPECT_GT(topRight.b, 250);
  f.world().SetUiDrawList(nullptr);
}

struct ScaleCase {
  const char* name;
  GlRendererSettings settings;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class GlRenderScale : public ::testing::TestWithParam<ScaleCase> {};

// However small the scene is drawn, it fills the window in the right place, and the UI keeps
// the window's own pixels: a one-pixel line stays one sharp pixel, not a smear over two rows.
// Checked again after the window grows, so the targets follow the size.
TEST_P(GlRenderScale, TheSceneFillsTheWindowAndTheUiKeepsItsPixels) {
  GlFrame f;
  std::string why;
  if (!f.Open(200, 100, why, GetParam().settings)) SKIP_OR_FAIL_WITHOUT_GL(why);
  // Blue sky on the left half, a red wall on the right half.
  MakeCamera(f.world(), {0, 0, -5}, {0, 0, 0}, CameraClearFlags::SolidColor, {0, 0, 1, 1});
  MakeShape(f.world(), Mesh::Box({40, 40, 1}), Unlit({1, 0, 0, 1}), {20, 0, 0});
  for (auto [w, h] : {std::pair{200, 100}, std::pair{300, 150}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    if (w != 200) {
      SDL_SetWindowSize(SDL_GetWindowFromID(f.window().windowId()), w, h);
      SDL_PumpEvents();
      f.world().screen().width = w;
      f.world().screen().height = h;
    }
    UiDrawList list;
    list.width = w;
    list.height = h;
    const int row = h / 2 + 1, column = 37;
    AddQuad(list, 0, static_cast<float>(row), static_cast<float>(w), static_cast<float>(row + 1), 0xFFFFFFFFu);
    AddQuad(list, column, 0, column + 1, static_cast<float>(h), 0xFFFFFFFFu);
    f.world().SetUiDrawList(&list);
    f.Draw();
    f.world().SetUiDrawList(nullptr);
    ASSERT_EQ(f.width(), w);
    ASSERT_EQ(f.height(), h);

    struct Spot {
      float x0, y0, x1, y1;
      bool red;
    };
    for (Spot s : {Spot{0, 0, 0.03f, 0.03f, false}, Spot{0, 0.97f, 0.03f, 1, false}, Spot{0.3f, 0.1f, 0.45f, 0.4f, false},
                   Spot{0.97f, 0, 1, 0.03f, true}, Spot{0.97f, 0.97f, 1, 1, true}, Spot{0.55f, 0.6f, 0.9f, 0.9f, true}}) {
      Rgb c = f.Mean(s.x0, s.y0, s.x1, s.y1);
      EXPECT_NEAR(c.r, s.red ? 255 : 0, 3) << "at " << s.x0 << "," << s.y0;
      EXPECT_NEAR(c.b, s.red ? 0 : 255, 3) << "at " << s.x0 << "," << s.y0;
    }
    for (int x : {5, w / 2 + 10, w - 5}) {
      Rgb on = f.Pixel(x, row), above = f.Pixel(x, row - 1), below = f.Pixel(x, row + 1);
      EXPECT_GT(std::min({on.r, on.g, on.b}), 250) << "the line at x " << x;
      EXPECT_LT(above.g, 5) << "nothing of the line above it at x " << x;
      EXPECT_LT(below.g, 5) << "nothing of the line below it at x " << x;
    }
    Rgb on = f.Pixel(column, 10), left = f.Pixel(column - 1, 10), right = f.Pixel(column + 1, 10);
    EXPECT_GT(std::min({on.r, on.g, on.b}), 250);
    EXPECT_LT(left.g, 5);
    EXPECT_LT(right.g, 5);
  }
}

GlRendererSettings Scaled(int samples, float scale) {
  GlRendererSettings s{samples, 1024};
  s.renderScale = scale;
  return s;
}

INSTANTIATE_TEST_SUITE_P(Levels, GlRenderScale,
                         ::testing::Values(ScaleCase{"Low", RendererSettingsFor(RenderQuality::Low)},
                                           ScaleCase{"Medium", RendererSettingsFor(RenderQuality::Medium)},
                                           ScaleCase{"High", RendererSettingsFor(RenderQuality::High)},
                                           ScaleCase{"Half", Scaled(1, 0.5f)},
                                           ScaleCase{"HalfMultisampled", Scaled(4, 0.5f)},
                                           ScaleCase{"Odd", Scaled(1, 0.33f)}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// A texture a previous renderer uploaded must not be taken for whatever this renderer keeps
// under the same GL name.
TEST(GlRenderer, TexturesFromAnEarlierRendererUploadAgain) {
  auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
    auto t = std::make_shared<Texture>();
    t->width = t->height = 1;
    t->rgba = {r, g, b, 255};
    return t;
  };
  TexturePtr red = solid(255, 0, 0);
  auto textured = [](TexturePtr t) {
    MaterialPtr m = Unlit({1, 1, 1, 1});
    m->mainTexture = std::move(t);
    return m;
  };
  {
    GlFrame first;
    OPEN_OR_SKIP(first, 100, 100);
    Camera* cam = MakeCamera(first.world(), {0, 0, -5}, {0, 0, 0});
    MakeShape(first.world(), Mesh::Box({3, 3, 1}), textured(red), {0, 0, 0});
    first.Draw();
    EXPECT_GT(first.At(*cam, {0, 0, -0.5f}).r, 250);
  }
  GlFrame second;
  OPEN_OR_SKIP(second, 100, 100);
  Camera* cam = MakeCamera(second.world(), {0, 0, -5}, {0, 0, 0});
  MakeShape(second.world(), Mesh::Box({1.5f, 3, 1}), textured(solid(0, 255, 0)), {-1, 0, 0});
  MakeShape(second.world(), Mesh::Box({1.5f, 3, 1}), textured(red), {1, 0, 0});
  second.Draw();
  Rgb right = second.At(*cam, {1, 0, -0.5f});
  EXPECT_GT(right.r, 250);
  EXPECT_LT(right.g, 5);
  EXPECT_GT(second.At(*cam, {-1, 0, -0.5f}).g, 250);
}

TEST(GlRenderer, TheFrameFollowsTheWindowSize) {
  GlFrame f;
  OPEN_OR_SKIP(f, 200, 100);
  MakeCamera(f.world(), {0, 0, 0}, {0, 0, 1}, CameraClearFlags::SolidColor, {1, 0, 0, 1});
  f.Draw();
  EXPECT_EQ(f.width(), 200);
  SDL_SetWindowSize(SDL_GetWindowFromID(f.window().windowId()), 300, 150);
  SDL_PumpEvents();
  f.Draw();
  EXPECT_EQ(f.width(), 300);
  EXPECT_EQ(f.height(), 150);
  EXPECT_GT(f.Mean(0.9f, 0.9f, 1.0f, 1.0f).r, 250) << "the far corner is drawn too";
}

TEST(GlRenderer, ScreenshotFailuresAreReportedNotFaked) {
  GlFrame f;
  OPEN_OR_SKIP(f, 64, 64);
  testing::LogCapture log;
  EXPECT_FALSE(f.renderer().SaveScreenshot(f.dir() / "early.png")) << "nothing drawn yet";
  EXPECT_FALSE(std::filesystem::exists(f.dir() / "early.png"));
  MakeCamera(f.world(), {0, 0, 0}, {0, 0, 1});
  f.Draw();
  EXPECT_FALSE(f.renderer().SaveScreenshot(f.dir() / "missing" / "dir" / "shot.png"));
  EXPECT_TRUE(log.Contains("screenshot", LogLevel::Warning));
  EXPECT_TRUE(f.renderer().SaveScreenshot(f.dir() / "shot.png"));
}

}  // namespace
}  // namespace engine
