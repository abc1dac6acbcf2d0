/*
 * Packs the font's glyph bitmap, one sprite per SpriteShape and a white patch into a single RGBA
 * texture. Get shares one atlas per font path and runs Build when no live one exists. Build first
 * reserves regions, then paints them, then derives texture coordinates from the same regions, so
 * all three passes must index shapes by enum value in the same order.
 */
#include "platform/engine/ui/UiAtlas.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace engine {

namespace {

struct Region {
  int x = 0, y = 0, size = 0;
};

// Copies each region's outermost pixels out into its gutter.
void ExtrudeEdges(Texture& t, int x, int y, int w, int h, int gutter) {
  // Does no bounds check; callers must pass coordinates inside the texture.
  auto px = [&](int cx, int cy) { return &t.rgba[(static_cast<size_t>(cy) * static_cast<size_t>(t.width) + static_cast<size_t>(cx)) * 4]; };
  for (int cy = y - gutter; cy < y + h + gutter; ++cy)
    for (int cx = x - gutter; cx < x + w + gutter; ++cx) {
      // The region itself is skipped, so the source pixels stay unchanged while its gutter is
      // filled.
      if (cx >= x && cx < x + w && cy >= y && cy < y + h) continue;
      if (cx < 0 || cy < 0 || cx >= t.width || cy >= t.height) continue;
      // Clamping picks the nearest edge pixel: with x = 10 and w = 4, column 15 copies column 13.
      // Filtered sampling at a sprite's edge then blends with its own colour, not a neighbour's.
      std::memcpy(px(cx, cy), px(std::clamp(cx, x, x + w - 1), std::clamp(cy, y, y + h - 1)), 4);
    }
}

}  // namespace

std::shared_ptr<const UiAtlas> UiAtlas::Get(const std::filesystem::path& fontFile) {
  static std::mutex mutex;
  // Weak pointers let an atlas die with its last user; the next Get for that path builds it again.
  static std::map<std::string, std::weak_ptr<const UiAtlas>> made;
  // Held through Build, so simultaneous requests for one font cannot build it twice.
  std::lock_guard<std::mutex> lock(mutex);
  std::weak_ptr<const UiAtlas>& slot = made[fontFile.string()];
  if (auto alive = slot.lock()) return alive;
  auto atlas = std::make_shared<UiAtlas>();
  atlas->Build(fontFile);
  slot = atlas;
  return atlas;
}

void UiAtlas::Build(const std::filesystem::path& fontFile) {
  Result<std::unique_ptr<Font>> loaded = Font::Load(fontFile, 64.0f);
  // A failed load is not fatal: the glyph area gets zero rows and the sprites are still built.
  if (loaded) font_ = std::move(loaded).value();
  else fontError_ = loaded.error();

  // Layout, top to bottom: the glyphs (as many rows as they need), then shelves of sprites,
  // then the white patch.
  const int fontRows = font_ ? font_->bitmapHeight() : 0;
  const int cell = kSpriteSize + 2 * kGutter;
  const int perRow = kWidth / cell;
  std::vector<Region> regions;
  int x = kGutter, y = fontRows + kGutter;
  for (int i = 0; i < static_cast<int>(SpriteShape::Count); ++i) {
    int size = static_cast<SpriteShape>(i) == SpriteShape::RoundedRect ? kSlicedSize : kSpriteSize;
    if (i > 0 && i % perRow == 0) {
      x = kGutter;
      y += cell;
    }
    regions.push_back({x, y, size});
    // Advances by a full cell whatever the sprite's size, which keeps the columns aligned.
    x += cell;
  }
  const int whiteSize = 8;
  Region white{x, y, whiteSize};
  // The patch follows the last sprite, or opens a new shelf when it and its gutter would cross the
  // right edge.
  if (x + whiteSize + kGutter > kWidth) white = {kGutter, y + cell, whiteSize};
  int height = std::max(white.y, y) + cell;
  // Rounds up to a multiple of 4: 1021 becomes 1024, and 1024 stays.
  height = (height + 3) / 4 * 4;

  auto tex = std::make_shared<Texture>();
  tex->name = "ui-atlas";
  tex->width = kWidth;
  tex->height = height;
  tex->rgba.assign(static_cast<size_t>(kWidth) * static_cast<size_t>(height) * 4, 0);
  const size_t rowBytes = static_cast<size_t>(kWidth) * 4;
  if (font_) {
    const std::vector<uint8_t>& a = font_->bitmap();
    for (int row = 0; row < fontRows; ++row)
      for (int col = 0; col < font_->bitmapWidth() && col < kWidth; ++col) {
        uint8_t* o = &tex->rgba[static_cast<size_t>(row) * rowBytes + static_cast<size_t>(col) * 4];
        // White with the glyph's coverage as alpha, so a tint alone sets the text colour.
        o[0] = o[1] = o[2] = 255;
        o[3] = a[static_cast<size_t>(row) * static_cast<size_t>(font_->bitmapWidth()) + static_cast<size_t>(col)];
      }
  }
  for (int i = 0; i < static_cast<int>(SpriteShape::Count); ++i) {
    auto shape = static_cast<SpriteShape>(i);
    const Region& r = regions[static_cast<size_t>(i)];
    DrawShape(shape, r.size, &tex->rgba[static_cast<size_t>(r.y) * rowBytes + static_cast<size_t>(r.x) * 4], rowBytes);
    // Must follow DrawShape, since it copies the finished edge pixels.
    ExtrudeEdges(*tex, r.x, r.y, r.size, r.size, kGutter);
  }
  for (int row = white.y; row < white.y + white.size; ++row)
    std::memset(&tex->rgba[static_cast<size_t>(row) * rowBytes + static_cast<size_t>(white.x) * 4], 255,
                static_cast<size_t>(white.size) * 4);
  ExtrudeEdges(*tex, white.x, white.y, white.size, white.size, kGutter);

  const float w = static_cast<float>(kWidth), h = static_cast<float>(height);
  for (int i = 0; i < static_cast<int>(SpriteShape::Count); ++i) {
    auto shape = static_cast<SpriteShape>(i);
    const Region& r = regions[static_cast<size_t>(i)];
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::string(SpriteShapeName(shape));
    sprite->texture = tex;
    sprite->uv = {static_cast<float>(r.x) / w, static_cast<float>(r.y) / h, static_cast<float>(r.size) / w,
                  static_cast<float>(r.size) / h};
    sprite->border = SpriteShapeBorder(shape, r.size);
    sprites_[static_cast<size_t>(i)] = std::move(sprite);
  }
  // The patch's centre, 4 pixels from each edge, so filtering there reads only white.
  whiteUv_ = {(static_cast<float>(white.x) + whiteSize * 0.5f) / w, (static_cast<float>(white.y) + whiteSize * 0.5f) / h};
  // The origin matches where the glyph rows were copied above.
  if (font_) font_->PlaceInAtlas(tex, 0, 0);
  texture_ = std::move(tex);
}

}  // namespace engine
