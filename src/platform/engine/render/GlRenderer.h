#pragma once
/// The OpenGL ES 3.0 renderer (also runs on a desktop GL 3.3 core context with the same
/// shaders). Draws each enabled camera by depth into an off-screen frame (so the last frame can
/// always be read back for a screenshot), then the UI draw list, then shows the frame on the
/// surface. See docs/rendering.md.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/Backends.h"

namespace engine {

/// Where frames go: a window with a current GL context, or anything else that has one.
class RenderSurface {
 public:
  virtual ~RenderSurface() = default;
  /// The size of the drawable area in pixels.
  virtual void DrawableSize(int& width, int& height) const = 0;
  /// Shows the frame drawn into the default framebuffer.
  virtual void Present() = 0;
};

struct GlRendererSettings {
  int msaaSamples = 4;       // 1 turns multisampling off; clamped to what the driver offers
  int shadowMapSize = 2048;  // texels a side
  bool softShadows = true;   // false: a light asking for soft shadows gets hard ones (1 tap, not 4)
  // The 3D scene's size as a share of the window's, a side (0.25..1). Below 1 the cameras draw
  // into a smaller frame that is stretched (linear) to the window; the UI is drawn after that at
  // the window's own size, so text stays sharp.
  float renderScale = 1.0f;
  // For benchmarks: glFinish after each pass and time it (GlRenderer::passStats). Slows a frame.
  bool timePasses = false;
};

/// What each pass of the last frame drew and, with GlRendererSettings::timePasses, how long it
/// took to the end of its GL work (milliseconds).
struct GlPassStats {
  double shadowMs = 0, camerasMs = 0, stretchMs = 0, uiMs = 0, presentMs = 0;
  long shadowTriangles = 0, cameraTriangles = 0;
  int shadowDraws = 0, cameraDraws = 0;
};

/// What a frame may cost. docs/rendering.md has each level's frame time and memory.
enum class RenderQuality { Low, Medium, High };

/// The renderer settings of a quality level.
GlRendererSettings RendererSettingsFor(RenderQuality quality);
/// "low", "medium" or "high".
const char* QualityName(RenderQuality quality);
/// True when the current GL context draws on the CPU (llvmpipe, softpipe, SwiftShader).
bool CurrentContextIsSoftware();

class GlRenderer final : public Renderer {
 public:
  /// Needs the surface's GL context to be current. Null, with `error` set, when the context
  /// lacks what the renderer needs or a shader does not build.
  static std::unique_ptr<GlRenderer> Create(std::shared_ptr<RenderSurface> surface, GlRendererSettings settings,
                                            std::string* error);
  ~GlRenderer() override;

  void Render(World& world) override;
  bool SaveScreenshot(const std::filesystem::path& file) override;
  /// frames: frames drawn; drawCalls: draw calls of the last frame (sky, meshes, shadows, UI).
  RenderStats stats() const override;

  /// The last frame's pixels, RGBA, row 0 at the top; false before the first frame.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  /// "OpenGL ES 3.2 Mesa ..." as the driver names itself.
  const std::string& glVersion() const;
  const GlPassStats& passStats() const;

 private:
  struct Impl;
  explicit GlRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
