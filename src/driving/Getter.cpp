#include "driving/Driving.h"

namespace driving {

engine::Ref<Getter> Getter::instance;

void Getter::Awake() {
  // A Ref to a holder of an unloaded scene reads as empty, so a stale one is replaced too.
  if (!instance) instance = this;
}

}  // namespace driving
