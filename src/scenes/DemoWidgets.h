#pragma once
/// A few widgets of every kind for the demo scene: a coin counter (image and text), a Play
/// button that adds coins, a sound toggle, a volume slider and a steering wheel image.
namespace engine {
class World;
}

namespace scenes {

/// Adds the demo canvas ("DemoCanvas") to the active scene.
void AddDemoWidgets(engine::World& world);

}  // namespace scenes
