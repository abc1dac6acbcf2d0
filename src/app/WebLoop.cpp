#include "app/WebLoop.h"

#include <emscripten/emscripten.h>

#include <string>
#include <utility>

#include "platform/engine/core/World.h"
#include "platform/engine/ui/Ui.h"
#include "platform/vehicle/Vehicle.h"

namespace app {
namespace {

std::function<bool()>& Frame() {
  static std::function<bool()> frame;
  return frame;
}

// The page measures env(safe-area-inset-*) and keeps it in device pixels (left, right, top,
// bottom); the UI lays out inside what is left, origin bottom-left like input.
void ApplySafeArea() {
  engine::World* world = engine::World::TryCurrent();
  if (!world) return;
  float inset[4];
  for (int i = 0; i < 4; ++i)
    inset[i] = static_cast<float>(EM_ASM_DOUBLE({ return Module.parkingInsets ? Module.parkingInsets[$0] : 0; }, i));
  engine::ScreenState& s = world->screen();
  const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
  s.safeAreaSet = inset[0] > 0 || inset[1] > 0 || inset[2] > 0 || inset[3] > 0;
  s.safeArea = s.safeAreaSet ? engine::Rect{inset[0], inset[3], w - inset[0] - inset[1], h - inset[2] - inset[3]}
                             : engine::Rect{0, 0, w, h};
}

void OneFrame() {
  ApplySafeArea();
  if (!Frame()()) {
    emscripten_cancel_main_loop();
    EM_ASM({ if (Module.parkingStopped) Module.parkingStopped(); });
    return;
  }
  EM_ASM({ if (Module.parkingFrameDone) Module.parkingFrameDone(); });
}

}  // namespace

void RunFramesInBrowser(std::function<bool()> frame) {
  Frame() = std::move(frame);
  // 0: at the browser's display rate (requestAnimationFrame); true: main returns no further.
  emscripten_set_main_loop(OneFrame, 0, true);
  __builtin_unreachable();
}

}  // namespace app

// What the page's tests read of the running game (tests/web): the player's car and the widgets
// as drawn last frame, in canvas pixels from the bottom-left, as the engine measures them.
extern "C" {

EMSCRIPTEN_KEEPALIVE double parking_car_speed() {
  engine::World* world = engine::World::TryCurrent();
  vehicle::CarController* car = world ? vehicle::VehicleRegistry::ActivePlayerVehicle(*world) : nullptr;
  return car ? car->speed() : -1.0;
}

EMSCRIPTEN_KEEPALIVE double parking_frame_count() {
  engine::World* world = engine::World::TryCurrent();
  return world ? static_cast<double>(world->time().frameCount) : 0.0;
}

/// The game's clock: seconds since the start, as the scenes' timers count them.
EMSCRIPTEN_KEEPALIVE double parking_game_seconds() {
  engine::World* world = engine::World::TryCurrent();
  return world ? world->time().time : 0.0;
}

/// The scene being played ("" before the first one opens).
EMSCRIPTEN_KEEPALIVE const char* parking_scene_name() {
  static std::string name;
  engine::World* world = engine::World::TryCurrent();
  name = world ? engine::SceneManager::GetActiveSceneName() : std::string();
  return name.c_str();
}

/// x, y, width, height of the named widget into `out`; false when it is not on screen.
EMSCRIPTEN_KEEPALIVE int parking_widget_rect(const char* name, float* out) {
  engine::World* world = engine::World::TryCurrent();
  engine::UiSystem* ui = world ? world->GetSystem<engine::UiSystem>() : nullptr;
  auto e = ui ? ui->FindVisible(name) : std::nullopt;
  if (!e) return 0;
  out[0] = e->screenRect.x;
  out[1] = e->screenRect.y;
  out[2] = e->screenRect.width;
  out[3] = e->screenRect.height;
  return 1;
}

}  // extern "C"
