#pragma once
/// Internal: the one texture the UI draws from. The font's glyphs, every code-made sprite and a
/// white patch for plain colours share it, so a screen of labelled buttons is a single draw
/// call. Built once per font file and shared by every world of the process.
#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/core/Math.h"
#include "platform/engine/render/Texture.h"
#include "platform/engine/ui/Font.h"
#include "platform/engine/ui/Ui.h"

namespace engine {

class UiAtlas {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kSpriteSize = 128;  // icons
  static constexpr int kSlicedSize = 64;   // the rounded rect, sliced to any size
  /// Pixels between regions, filled by stretching each region's edge, so filtering and the
  /// first mip levels never mix in a neighbour.
  static constexpr int kGutter = 4;

  /// The atlas for `fontFile`, made on first use while anything holds it. When the font does
  /// not load, the atlas still holds the sprites and fontError() says why.
  static std::shared_ptr<const UiAtlas> Get(const std::filesystem::path& fontFile);

  const TexturePtr& texture() const { return texture_; }
  /// Null when the font could not be loaded.
  const Font* font() const { return font_.get(); }
  const std::string& fontError() const { return fontError_; }
  const SpritePtr& sprite(SpriteShape shape) const { return sprites_[static_cast<size_t>(shape)]; }
  /// A texture coordinate inside the white patch: plain colours draw from it.
  Vector2 whiteUv() const { return whiteUv_; }

 private:
  void Build(const std::filesystem::path& fontFile);

  TexturePtr texture_;
  std::unique_ptr<Font> font_;
  std::string fontError_;
  std::array<SpritePtr, static_cast<size_t>(SpriteShape::Count)> sprites_;
  Vector2 whiteUv_{0, 0};
};

/// Draws a shape's coverage, white, into `size` x `size` RGBA pixels at `rgba` (rows
/// `rowBytes` apart). The sprite maker and the atlas share it.
void DrawShape(SpriteShape shape, int size, uint8_t* rgba, size_t rowBytes);
/// The unstretched border a shape's sprite of `size` pixels keeps when sliced.
Vector4 SpriteShapeBorder(SpriteShape shape, int size);

}  // namespace engine
