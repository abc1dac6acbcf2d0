#pragma once
/// Texture: an RGBA8 image held on the CPU side. The renderer uploads it on first use and again
/// whenever `version` changes; the null renderer never does. Sprites, the font atlas and
/// material textures are all Textures made in code.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/Math.h"

namespace engine {

struct Texture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, row 0 at the top
  bool repeat = false;        // wrap (materials with texture offset) or clamp (sprites)
  bool linear = true;         // filtering
  uint32_t version = 1;       // bump after changing the pixels
  /// The renderer's own handle; 0 until uploaded. Owned by the renderer.
  mutable uint32_t gpuHandle = 0;
  mutable uint32_t gpuVersion = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
