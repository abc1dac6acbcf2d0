/*
 * Registers ChangeMode as a named operation that cycles the mode through 0, 1, 2, even while no
 * image is set.
 */
#include "driving/Driving.h"

namespace driving {

ChnageControlType::ChnageControlType() { DefineOperation("ChangeMode", [this] { ChangeMode(); }); }

void ChnageControlType::ChangeMode() {
  currentMode = currentMode >= 2 ? 0 : currentMode + 1;
  engine::Image* img = image.get();
  if (!img) return;
  img->sprite = currentMode == 0 ? Btn : currentMode == 1 ? Steer : gyro;
}

}  // namespace driving
