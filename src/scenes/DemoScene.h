#pragma once
/// "Demo": a sunlit parking lot with crates, cones, a pillar, a parked car and a see-through
/// box. The game opens it until its own scenes exist; tests and the render benchmark use it.
#include <string>

namespace engine {
class World;
}

namespace scenes {

struct DemoOptions {
  int extraBoxes = 0;  // more crates scattered over the lot (the benchmark uses 1,000)
};

inline constexpr const char* kDemoScene = "Demo";

/// Builds the demo scene into the active scene of `world`, its widgets (AddDemoWidgets) last.
void BuildDemoScene(engine::World& world, const DemoOptions& options = {});

}  // namespace scenes
