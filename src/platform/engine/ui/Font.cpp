/*
 * Bakes a TrueType file into one alpha bitmap and looks up glyphs in it. Load rasterises a fixed
 * set of characters with stb_truetype and leaves their texture coordinates in bitmap pixels.
 * PlaceInAtlas then turns these into fractions of the atlas texture and drops the bitmap, so the
 * pixels must be copied out first and the call made only once. NextCodepoint decodes UTF-8 into
 * the codepoints that Find takes.
 */
#include "platform/engine/ui/Font.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

std::filesystem::path DefaultFontPath() {
  if (const char* env = std::getenv("PARKING_FONT"); env && *env) return env;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// Needs i < s.size() and moves i by at least one byte. For the bytes C3 A9, extra is 1, C3 & 1F
// leaves 3, and 3 << 6 | 29 gives E9. A sequence cut short gives FFFD and leaves i on the byte
// that did not fit, so decoding resumes there.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b = byte(i++);
  if (b < 0x80) return b;
  int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return 0xFFFD;
  uint32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

Result<std::unique_ptr<Font>> Font::Load(const std::filesystem::path& file, float bakeSize) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail("cannot open " + file.string());
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // info keeps a pointer into ttf, so the file's bytes must stay in place until the metrics are
  // read below.
  stbtt_fontinfo info;
  if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
    return Fail(file.string() + " is not a TrueType font");

  // Latin-1 covers the game's texts; a few symbols (arrows, star, check) come along.
  struct Range {
    int first, count;
  };
  const Range ranges[] = {{32, 95}, {160, 96}, {0x2190, 4}, {0x2605, 1}, {0x2713, 1}, {0x2022, 1}, {0x20AC, 1}};
  const int width = 1024, height = 1024;
  std::vector<unsigned char> alpha(static_cast<size_t>(width * height));
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, alpha.data(), width, height, 0, 1, nullptr)) return Fail("cannot start packing glyphs");
  stbtt_PackSetOversampling(&pack, 1, 1);
  auto font = std::make_unique<Font>();
  font->latin_.resize(256);
  font->hasLatin_.assign(256, false);
  int used = 0;
  for (const Range& r : ranges) {
    std::vector<stbtt_packedchar> chars(static_cast<size_t>(r.count));
    if (!stbtt_PackFontRange(&pack, ttf.data(), 0, bakeSize, r.first, r.count, chars.data())) continue;
    for (int k = 0; k < r.count; ++k) {
      const stbtt_packedchar& c = chars[static_cast<size_t>(k)];
      // A space has an empty box too, but its advance is not zero, so it is kept.
      if (c.x1 == c.x0 && c.xadvance == 0) continue;  // not in the font
      // y1 is the row just past the glyph; the extra one keeps an empty row below the lowest
      // glyph.
      used = std::max(used, static_cast<int>(c.y1) + 1);
      Glyph g{c.xoff, c.yoff, c.xoff2, c.yoff2, static_cast<float>(c.x0), static_cast<float>(c.y0),
              static_cast<float>(c.x1), static_cast<float>(c.y1), c.xadvance};
      auto cp = static_cast<uint32_t>(r.first + k);
      if (cp < 256) {
        font->latin_[cp] = g;
        font->hasLatin_[cp] = true;
      } else {
        font->glyphs_[cp] = g;
      }
    }
  }
  stbtt_PackEnd(&pack);
  // Find falls back to '?' without checking for it, so a font lacking it is refused here.
  if (!font->hasLatin_['?']) return Fail(file.string() + " has no basic Latin glyphs");

  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  // This scale makes ascent plus descent equal bakeSize: for size 40 and font units 1500 and -500
  // it is 0.02, giving 30 and, with the sign turned, 10.
  float scale = stbtt_ScaleForPixelHeight(&info, bakeSize);
  font->bakeSize_ = bakeSize;
  font->ascent_ = static_cast<float>(ascent) * scale;
  font->descent_ = static_cast<float>(-descent) * scale;
  font->lineGap_ = static_cast<float>(gap) * scale;
  // Only the rows the glyphs reach go into the atlas.
  alpha.resize(static_cast<size_t>(width) * static_cast<size_t>(std::min(used, height)));
  font->bitmap_ = std::move(alpha);
  font->bitmapWidth_ = width;
  font->bitmapHeight_ = std::min(used, height);
  return font;
}

void Font::PlaceInAtlas(TexturePtr atlas, int x, int y) {
  const float w = static_cast<float>(atlas->width), h = static_cast<float>(atlas->height);
  // With x = 256 and an atlas 2048 wide, bitmap column 256 becomes 512 / 2048 = 0.25.
  auto place = [&](Glyph& g) {
    g.u0 = (g.u0 + static_cast<float>(x)) / w;
    g.u1 = (g.u1 + static_cast<float>(x)) / w;
    g.v0 = (g.v0 + static_cast<float>(y)) / h;
    g.v1 = (g.v1 + static_cast<float>(y)) / h;
  };
  for (size_t cp = 0; cp < latin_.size(); ++cp)
    if (hasLatin_[cp]) place(latin_[cp]);
  for (auto& entry : glyphs_) place(entry.second);
  texture_ = std::move(atlas);
  bitmap_.clear();
  bitmap_.shrink_to_fit();
}

const Font::Glyph& Font::Find(uint32_t codepoint) const {
  if (codepoint < 256 && hasLatin_[codepoint]) return latin_[codepoint];
  if (codepoint >= 256)
    if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return it->second;
  return latin_['?'];
}

}  // namespace engine
