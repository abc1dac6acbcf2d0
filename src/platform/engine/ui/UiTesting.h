#pragma once
/// Verbs for scenario tests that play the UI as a player would: find what is on screen, tap it,
/// hold it, drag across it. Header-only, for tests and tools built on platform_testing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/Ui.h"

namespace engine::testing {

/// What the last frame drew of an object of that name (the topmost one), if anything.
inline std::optional<UiElement> FindWidget(HeadlessWorld& hw, std::string_view objectName) {
  UiSystem* ui = hw.world().GetSystem<UiSystem>();
  return ui ? ui->FindVisible(objectName) : std::nullopt;
}

/// Every string of text drawn in the last frame, back to front.
inline std::vector<std::string> VisibleTexts(HeadlessWorld& hw) {
  std::vector<std::string> out;
  if (UiSystem* ui = hw.world().GetSystem<UiSystem>())
    for (const UiElement& e : ui->visible())
      if (e.kind == UiElement::Kind::Text) out.push_back(e.text);
  return out;
}

/// Touches a screen point with `finger` for one frame and lifts it in the next.
inline void TapAt(HeadlessWorld& hw, Vector2 point, int finger = 0) {
  hw.input().TouchDown(finger, point);
  hw.Step();
  hw.input().TouchUp(finger, point);
  hw.Step();
}

/// Taps the centre of the named widget as drawn last frame; false when it is not on screen.
inline bool Tap(HeadlessWorld& hw, std::string_view objectName, int finger = 0) {
  auto e = FindWidget(hw, objectName);
  if (!e) return false;
  TapAt(hw, e->centre(), finger);
  return true;
}

/// Taps the topmost text containing `text` (a label on a button passes the tap to it).
inline bool TapText(HeadlessWorld& hw, std::string_view text, int finger = 0) {
  UiSystem* ui = hw.world().GetSystem<UiSystem>();
  auto e = ui ? ui->FindVisibleText(text) : std::nullopt;
  if (!e) return false;
  TapAt(hw, e->centre(), finger);
  return true;
}

/// Puts `finger` down on the named widget and keeps it there (lift with ScriptedInput::TouchUp).
inline std::optional<Vector2> Press(HeadlessWorld& hw, std::string_view objectName, int finger = 0) {
  auto e = FindWidget(hw, objectName);
  if (!e) return std::nullopt;
  hw.input().TouchDown(finger, e->centre());
  hw.Step();
  return e->centre();
}

/// Drags `finger` from one point to another over `frames` frames, then lifts it.
inline void Drag(HeadlessWorld& hw, Vector2 from, Vector2 to, int frames = 6, int finger = 0) {
  hw.input().TouchDown(finger, from);
  hw.Step();
  for (int i = 1; i <= frames; ++i) {
    hw.input().TouchMove(finger, from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
    hw.Step();
  }
  hw.input().TouchUp(finger, to);
  hw.Step();
}

}  // namespace engine::testing
