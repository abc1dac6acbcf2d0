#pragma once
/// Internal: a TrueType font baked once into an atlas texture (white, coverage in alpha).
#include <filesystem>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/core/Result.h"
#include "platform/engine/render/Texture.h"

namespace engine {

class Font {
 public:
  struct Glyph {
    float x0, y0, x1, y1;  // quad around the pen at the baseline, bake pixels, y down
    float u0, v0, u1, v1;  // in the atlas once placed (in bake-bitmap pixels before)
    float advance;
  };

  /// Bakes Latin-1 (and a few symbols) at `bakeSize` pixels into a coverage bitmap
  /// (bitmapWidth() wide, as tall as the glyphs need); PlaceInAtlas then gives it its texture.
  static Result<std::unique_ptr<Font>> Load(const std::filesystem::path& file, float bakeSize);

  /// The glyph for a code point, or '?' when the font lacks it.
  const Glyph& Find(uint32_t codepoint) const;
  /// The texture the glyphs are in (the UI atlas); null until placed.
  const TexturePtr& texture() const { return texture_; }
  float bakeSize() const { return bakeSize_; }
  float ascent() const { return ascent_; }    // bake pixels above the baseline
  float descent() const { return descent_; }  // bake pixels below (positive)
  float lineHeight() const { return ascent_ + descent_ + lineGap_; }

  /// The baked coverage, one byte a pixel, row 0 at the top; emptied by PlaceInAtlas.
  const std::vector<uint8_t>& bitmap() const { return bitmap_; }
  int bitmapWidth() const { return bitmapWidth_; }
  int bitmapHeight() const { return bitmapHeight_; }
  /// The glyphs now live at (`x`, `y`) of `atlas` (its pixels already written): their texture
  /// coordinates become the atlas's and the bitmap is dropped.
  void PlaceInAtlas(TexturePtr atlas, int x, int y);

 private:
  TexturePtr texture_;
  std::vector<Glyph> latin_;             // code points below 256, looked up directly
  std::vector<bool> hasLatin_;
  std::unordered_map<uint32_t, Glyph> glyphs_;  // the rest
  std::vector<uint8_t> bitmap_;
  int bitmapWidth_ = 0, bitmapHeight_ = 0;
  float bakeSize_ = 0, ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

/// Decodes one UTF-8 code point at `i` and moves past it; bad bytes read as U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i);

/// The path of DejaVu Sans: $PARKING_FONT when set, else Debian's fonts-dejavu-core file.
std::filesystem::path DefaultFontPath();

}  // namespace engine
