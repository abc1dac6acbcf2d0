#pragma once
/// The SDL input backend: keyboard, mouse, touches, game controllers and the app's life-cycle
/// events, turned into InputEvents in screen pixels from the bottom-left (y up).
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/core/Input.h"

namespace engine {

class SdlWindow;

class SdlInput final : public InputBackend {
 public:
  /// Positions are scaled from the window's coordinates to its drawable pixels. Opens the game
  /// controller subsystem; controllers plugged in later are picked up as they arrive.
  explicit SdlInput(std::shared_ptr<SdlWindow> window);
  ~SdlInput() override;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  /// The first poll also reports the drawable size (a Resize), so the screen is right from
  /// the first frame and a recording carries it.
  void Poll(std::vector<InputEvent>& out) override;

 private:
  void Translate(const void* sdlEvent, std::vector<InputEvent>& out);
  Vector2 ToScreen(float windowX, float windowY) const;
  int FingerId(int64_t touch, int64_t finger, bool create);

  std::shared_ptr<SdlWindow> window_;
  bool sentSize_ = false;
  bool background_ = false;
  bool controllers_ = false;
  std::map<std::pair<int64_t, int64_t>, int> fingers_;  // SDL's (touch, finger) -> small id
  std::map<int32_t, void*> open_;                        // instance id -> SDL_GameController*
};

}  // namespace engine
