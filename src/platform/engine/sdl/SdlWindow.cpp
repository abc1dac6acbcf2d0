#include "platform/engine/sdl/SdlWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

SDL_Window* AsWindow(void* p) { return static_cast<SDL_Window*>(p); }

bool DriverAskedFor(const char* driver) {
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  return wanted && driver && SDL_strcasecmp(wanted, driver) == 0;
}

void SetContextAttributes(bool es) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // The renderer draws into its own frame buffer and copies it here: no depth needed.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
}

}  // namespace

std::shared_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, WindowError* error, std::string* message) {
  WindowError scratchError = WindowError::None;
  std::string scratchMessage;
  if (!error) error = &scratchError;
  if (!message) message = &scratchMessage;
  *error = WindowError::None;

#if defined(__linux__) && !defined(__ANDROID__)
  // With no display named, SDL would try each driver in turn (printing their complaints) and
  // land on the off-screen one; say so plainly instead.
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    *error = WindowError::NoDisplay;
    *message = "DISPLAY is not set";
    return nullptr;
  }
  // Only an X display: do not let SDL probe Wayland first (it prints a complaint on stderr).
  if (set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
#endif

  // Touches stay touches and the mouse stays the mouse: the engine's input state makes the
  // first touch double as the mouse itself.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Video stays initialised for the rest of the process once it works: SDL's X11 driver does
  // not come back after being shut down, and tests and benchmarks open window after window.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = WindowError::NoDisplay;
    *message = SDL_GetError();
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  bool headlessDriver = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (headlessDriver && !DriverAskedFor(driver)) {
    *error = WindowError::NoDisplay;
    *message = "no display";
    return nullptr;
  }

  std::shared_ptr<SdlWindow> w(new SdlWindow());
  w->driver_ = driver ? driver : "";
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

  std::string why;
  for (bool es : {true, false}) {
    if (es && !options.tryGlEs) continue;
    SetContextAttributes(es);
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height, flags);
    if (!window) {
      why = SDL_GetError();
      continue;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
      why = SDL_GetError();
      SDL_DestroyWindow(window);
      continue;
    }
    w->window_ = window;
    w->context_ = context;
    w->es_ = es;
    break;
  }
  if (!w->window_) {
    w->driver_.clear();
    *error = WindowError::NoGlContext;
    *message = "neither OpenGL ES 3.0 nor OpenGL 3.3: " + why;
    return nullptr;
  }
  SDL_GL_MakeCurrent(AsWindow(w->window_), static_cast<SDL_GLContext>(w->context_));
  w->swapIntervalSet_ = SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) == 0;
  return w;
}

SdlWindow::~SdlWindow() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(AsWindow(window_));
}

void SdlWindow::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(AsWindow(window_), &width, &height); }

void SdlWindow::Present() { SDL_GL_SwapWindow(AsWindow(window_)); }

void SdlWindow::WindowSize(int& width, int& height) const { SDL_GetWindowSize(AsWindow(window_), &width, &height); }

uint32_t SdlWindow::windowId() const { return SDL_GetWindowID(AsWindow(window_)); }

}  // namespace engine
