#pragma once
/// The SDL2 window with its GL context: OpenGL ES 3.0 first, desktop GL 3.3 core when ES is not
/// offered. Game code never sees SDL; the app opens the window and hands it to the renderer and
/// the input backend.
#include <memory>
#include <string>

#include "platform/engine/render/GlRenderer.h"

namespace engine {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool resizable = true;
  bool vsync = true;
  bool tryGlEs = true;  // false: go straight to the desktop GL 3.3 core fallback (its tests)
  std::string title = "Parking";
};

enum class WindowError {
  None,
  NoDisplay,    // no video device: the way out is --headless or a virtual display
  NoGlContext,  // a display, but neither GL ES 3.0 nor GL 3.3 core
};

class SdlWindow final : public RenderSurface {
 public:
  /// Opens the window and makes its context current. A run without a display is refused even
  /// though SDL would quietly fall back to its off-screen driver, unless SDL_VIDEODRIVER asks
  /// for that driver by name (tests and CI do).
  static std::shared_ptr<SdlWindow> Open(const WindowOptions& options, WindowError* error, std::string* message);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  void DrawableSize(int& width, int& height) const override;
  void Present() override;
  /// Size in window coordinates (differs from the drawable size on high-DPI screens).
  void WindowSize(int& width, int& height) const;
  uint32_t windowId() const;
  /// "x11", "wayland", "offscreen", ...
  const std::string& videoDriver() const { return driver_; }
  /// True for a GL ES context, false for the desktop GL fallback.
  bool isGlEs() const { return es_; }
  /// True when the driver took the swap interval asked for (vsync on or off as wanted).
  bool swapIntervalSet() const { return swapIntervalSet_; }

 private:
  SdlWindow() = default;
  void* window_ = nullptr;   // SDL_Window*
  void* context_ = nullptr;  // SDL_GLContext
  std::string driver_;
  bool es_ = true;
  bool swapIntervalSet_ = false;
};

}  // namespace engine
