// What every GL benchmark opens first: a 1280x720 window without vsync, a renderer on it and a
// world that draws through it. A machine that cannot open them skips the benchmark with the
// reason instead of failing.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/render/GlRenderer.h"
#include "platform/engine/sdl/SdlWindow.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace bench {

struct GlBench {
  std::shared_ptr<engine::SdlWindow> window;
  engine::GlRenderer* gl = nullptr;  // owned by the world
  engine::testing::TempDir dir;      // the world's data directory
  std::unique_ptr<engine::World> world;  // last, so it goes first

  explicit operator bool() const { return world != nullptr; }
};

/// `settings` is asked once the window's context is current, so it may look at the GL driver;
/// `configure` may change the world's config (the assets it reads) before the world is made.
inline void OpenGlBench(benchmark::State& state, GlBench& b,
                        const std::function<engine::GlRendererSettings()>& settings,
                        const std::function<void(engine::World::Config&)>& configure = {}) {
  engine::WindowOptions wo;
  wo.width = 1280;
  wo.height = 720;
  wo.vsync = false;
  std::string why;
  b.window = engine::SdlWindow::Open(wo, nullptr, &why);
  if (!b.window) {
    state.SkipWithError(("no window: " + why).c_str());
    return;
  }
  auto renderer = engine::GlRenderer::Create(b.window, settings(), &why);
  if (!renderer) {
    state.SkipWithError(("no renderer: " + why).c_str());
    return;
  }
  b.gl = renderer.get();
  engine::World::Config config;
  config.dataDir = b.dir.path();
  config.seed = 1;
  config.backends.renderer = std::move(renderer);
  if (configure) configure(config);
  b.world = std::make_unique<engine::World>(std::move(config));
  b.world->screen().width = 1280;
  b.world->screen().height = 720;
}

}  // namespace bench
