#pragma once
/// What the UI hands to the renderer each frame: triangles in screen pixels (origin top-left,
/// y down, as GL scissor-free 2D drawing wants after the renderer's own flip), textured and
/// tinted, in back-to-front order. The UI system fills it after LateUpdate; the renderer draws
/// it after the cameras. Overlays (ads, screen fade) are canvases with a high sort order, so
/// they land at the end of the same list.
#include <cstdint>
#include <vector>

#include "platform/engine/render/Texture.h"

namespace engine {

struct UiVertex {
  float x, y;     // pixels, origin top-left of the window, y down
  float u, v;     // texture coordinates, (0,0) top-left of the texture
  uint32_t rgba;  // tint, 0xAABBGGRR (little-endian bytes R, G, B, A)
};

struct UiDrawCommand {
  const Texture* texture = nullptr;  // nullptr: plain colour (a white texel)
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct UiDrawList {
  int width = 0;   // the window's size in pixels when the list was made
  int height = 0;
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiDrawCommand> commands;

  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
};

/// The draw calls a renderer makes for `list`: one per command that has triangles in range.
inline int UiDrawCalls(const UiDrawList& list) {
  int calls = 0;
  for (const UiDrawCommand& c : list.commands)
    if (c.indexCount > 0 && static_cast<size_t>(c.firstIndex) + c.indexCount <= list.indices.size()) ++calls;
  return calls;
}

// The UI system publishes the frame's list with World::SetUiDrawList; the renderer reads
// World::uiDrawList() (null while no UI exists).

}  // namespace engine
