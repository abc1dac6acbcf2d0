#pragma once
/// Internal: turns a graphic's local shapes into draw-list triangles. Points go in as canvas
/// units in the graphic's local space (y up); the builder maps them to window pixels (y down).
#include <cstdint>

#include "platform/engine/core/Math.h"
#include "platform/engine/ui/UiDrawList.h"

namespace engine {

uint32_t PackColor(const Vector4& c);

class UiMeshBuilder {
 public:
  UiMeshBuilder(UiDrawList& list, const glm::mat3& toScreen, float screenHeight)
      : list_(list), toScreen_(toScreen), screenHeight_(screenHeight) {}

  /// A convex polygon (a fan from its first point), counter-clockwise or not.
  void AddPolygon(const Texture* texture, const Vector2* points, const Vector2* uvs, int count, uint32_t rgba);
  /// A quad given by its bottom-left and top-right corners and their texture coordinates.
  void AddRect(const Texture* texture, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, uint32_t rgba);
  int trianglesAdded() const { return triangles_; }
  /// Plain colours (no texture) draw from `white` in `atlas` instead of a texture of their own.
  /// Only what lies inside `screenClip` (pixels, bottom-left origin) is drawn.
  void SetClip(const Rect& screenClip);
  void SetAtlas(const Texture* atlas, Vector2 white) {
    atlas_ = atlas;
    whiteUv_ = white;
  }
  /// The UI font for texts; null when it could not be loaded.
  const class Font* font = nullptr;

 private:
  UiVertex Vertex(Vector2 p, Vector2 uv, uint32_t rgba) const;
  void Reserve(const Texture* texture);
  // Cuts a polygon to the clip in place; false when nothing of it is left.
  bool Clip(Vector2* points, Vector2* uvs, int count) const;

  UiDrawList& list_;
  glm::mat3 toScreen_;
  float screenHeight_;
  int triangles_ = 0;
  const Texture* atlas_ = nullptr;
  Vector2 whiteUv_{0, 0};
  Rect clip_{};
  bool hasClip_ = false;
};

}  // namespace engine
