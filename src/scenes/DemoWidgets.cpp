/*
 * Builds the demo's on-screen interface in one pass: one canvas, with the widgets hung from its
 * safe area. Two of them stay live afterwards through callbacks: a click on the button raises a
 * running total and rewrites the coin label, and a slider change rewrites the volume label. The
 * callbacks hold engine references to their labels and check them before each write, since they
 * run long after the building function has returned.
 */
#include "scenes/DemoWidgets.h"

#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "platform/engine/Engine.h"
#include "platform/engine/ui/UiKit.h"

namespace scenes {

void AddDemoWidgets(engine::World& world) {
  namespace ui = engine::ui;
  using engine::SpriteShape;
  using engine::TextAnchor;
  ui::Root root = ui::CreateCanvas(world, {.name = "DemoCanvas", .sortOrder = 10});
  // Positions are offsets from the anchor with y pointing up, so {40, -40} at anchor {0, 1} means
  // 40 in from the left and 40 down from the top.
  engine::Transform& safe = *root.safeArea;

  // Coin counter, top left: a panel with a coin image and the amount.
  engine::RectTransform* coins = ui::CreatePanel(
      safe, {.name = "CoinPanel", .anchor = {0, 1}, .position = {40, -40}, .size = {360, ui::kTouchTarget},
             .color = {0.1f, 0.12f, 0.18f, 0.75f}, .blocksPointers = false});
  ui::CreateImage(coins->transform(), {.name = "CoinIcon", .anchor = {0, 0.5f}, .position = {15, 0}, .size = {80, 80},
                                       .shape = SpriteShape::Coin, .color = {1.0f, 0.78f, 0.15f, 1}});
  engine::Text* amount = ui::CreateLabel(coins->transform(), {.name = "CoinText", .stretch = 20.0f, .text = "1000",
                                                              .fontSize = 56, .alignment = TextAnchor::MiddleRight});

  // Play button, bottom centre: every click adds ten coins.
  engine::Ref<engine::Text> amountRef = amount;
  // On the heap because the click callback outlives this function, and its copies must share one
  // count. It starts at the label's "1000", so the first click shows 1010.
  auto total = std::make_shared<int>(1000);
  ui::CreateButton(safe, {.name = "PlayButton", .anchor = {0.5f, 0}, .position = {0, 60}, .size = {420, 130},
                          .label = "PLAY", .labelName = "PlayText", .fontSize = 64, .onClick = [amountRef, total] {
                            *total += 10;
                            if (engine::Text* t = amountRef.get()) t->text = fmt::format("{}", *total);
                          }});

  // Sound toggle, top right: the speaker shows while sound is on.
  ui::CreateToggle(safe, {.name = "SoundToggle", .anchor = {1, 1}, .position = {-40, -40}, .size = {130, 130},
                          .color = {0.1f, 0.12f, 0.18f, 0.75f}, .mark = SpriteShape::Speaker,
                          .markName = "SpeakerIcon", .markScale = 90.0f / 130.0f, .isOn = true});

  // Volume slider, bottom right: a track, its fill and a round knob, with the value above.
  engine::Slider* slider = ui::CreateSlider(
      safe, {.name = "VolumeSlider", .anchor = {1, 0}, .position = {-100, 80}, .size = {520, ui::kTouchTarget},
             .value = 0.5f, .trackColor = {0.1f, 0.12f, 0.18f, 0.75f}, .fillName = "VolumeFill", .knobName = "VolumeKnob"});
  // The text is written to match the slider's starting value of 0.5; the listener below replaces
  // it on a change.
  engine::Text* volumeText = ui::CreateLabel(slider->transform(), {.name = "VolumeText", .anchor = {0.5f, 1},
                                                                   .pivot = engine::Vector2{0.5f, 0}, .position = {0, 10},
                                                                   .size = {520, 50}, .text = "Volume 50%"});
  engine::Ref<engine::Text> volumeRef = volumeText;
  slider->onValueChanged.AddListener([volumeRef](float v) {
    // Rounds to the nearest percent where a bare cast would cut off: 0.125 gives 12.5 and shows
    // 13%, not 12%.
    if (engine::Text* t = volumeRef.get()) t->text = fmt::format("Volume {}%", static_cast<int>(std::lround(v * 100)));
  });

  // Steering wheel, bottom left: an image only.
  ui::CreateImage(safe, {.name = "SteeringWheel", .anchor = {0, 0}, .position = {60, 60}, .size = {300, 300},
                         .shape = SpriteShape::SteeringWheel, .color = {1, 1, 1, 0.85f}});
}

}  // namespace scenes
