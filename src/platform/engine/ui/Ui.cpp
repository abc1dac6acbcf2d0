// Rect layout, the widgets' behaviour and drawing, and the UiSystem that builds the draw list.
// Index: mesh builder · RectTransform · Canvas · Image · Text · Selectable, Button, Toggle,
//        Slider · UiSystem (layout, states, draw list, queries)
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/engine/core/GameObject.h"
#include "platform/engine/core/Log.h"
#include "platform/engine/ui/Font.h"
#include "platform/engine/ui/Ui.h"
#include "platform/engine/ui/UiAtlas.h"
#include "platform/engine/ui/UiMesh.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Mesh builder

uint32_t PackColor(const Vector4& c) {
  // Out-of-range values are clamped, so a channel cannot spill into its neighbour's byte; 0.5
  // rounds to 128.
  auto channel = [](float v) { return static_cast<uint32_t>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
  // x lands in the lowest byte and w in the highest: (1, 0.5, 0, 1) packs to 0xFF0080FF.
  return channel(c.x) | channel(c.y) << 8 | channel(c.z) << 16 | channel(c.w) << 24;
}

// Layout works with y up from the bottom of the window; the draw list has y down from the top, so
// y is flipped here and nowhere earlier.
UiVertex UiMeshBuilder::Vertex(Vector2 p, Vector2 uv, uint32_t rgba) const {
  glm::vec3 s = toScreen_ * glm::vec3(p, 1.0f);
  return UiVertex{s.x, screenHeight_ - s.y, uv.x, uv.y, rgba};
}

// Makes sure the last command uses this texture, opening an empty one at the current end of the
// indices if not. Only the last command is compared, since joining an earlier one would change the
// drawing order.
void UiMeshBuilder::Reserve(const Texture* texture) {
  auto& cmds = list_.commands;
  if (cmds.empty() || cmds.back().texture != texture)
    cmds.push_back(UiDrawCommand{texture, static_cast<uint32_t>(list_.indices.size()), 0});
}

void UiMeshBuilder::SetClip(const Rect& screenClip) {
  clip_ = screenClip;
  hasClip_ = true;
}

// Trims a shape to the clip rect, editing points and uvs in place. False means nothing is left to
// draw. The test happens in screen space, while the points come in and go out in local space.
bool UiMeshBuilder::Clip(Vector2* points, Vector2* uvs, int count) const {
  if (!hasClip_) return true;
  Vector2 s[8];
  Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (int i = 0; i < count && i < 8; ++i) {
    glm::vec3 q = toScreen_ * glm::vec3(points[i], 1.0f);
    s[i] = {q.x, q.y};
    lo = glm::min(lo, s[i]);
    hi = glm::max(hi, s[i]);
  }
  const float x0 = clip_.x, y0 = clip_.y, x1 = clip_.x + clip_.width, y1 = clip_.y + clip_.height;
  if (lo.x >= x0 && lo.y >= y0 && hi.x <= x1 && hi.y <= y1) return true;  // wholly inside
  // Merely touching the clip's edge counts as outside, as no area would show.
  if (hi.x <= x0 || hi.y <= y0 || lo.x >= x1 || lo.y >= y1) return false;  // wholly outside
  // Partly inside: an axis-aligned quad (every list item not turned) is cut exactly, its
  // texture coordinates with it; other shapes are kept whole.
  if (count != 4 || s[0].y != s[1].y || s[1].x != s[2].x || s[2].y != s[3].y || s[3].x != s[0].x) return true;
  // Across such a quad u follows x and v follows y (AddRect makes them so).
  int bx = s[1].x != s[0].x ? 1 : 3, cy = s[1].y != s[0].y ? 1 : 3;
  // The test above leaves corner 1 differing from corner 0 only in x and corner 3 only in y. A
  // flat quad must stop here, because the loop divides by both differences.
  if (s[bx].x == s[0].x || s[cy].y == s[0].y) return false;  // no area
  // Copied first, because the loop overwrites uvs while still interpolating from the original
  // corners.
  const Vector2 uvA = uvs[0], uvB = uvs[bx], uvC = uvs[cy];
  // Vertex will apply toScreen_ again, so the clamped corners have to go back to local space.
  glm::mat3 toLocal = glm::inverse(toScreen_);
  for (int i = 0; i < 4; ++i) {
    // For a quad from x = 0 to 100 with u from 0 to 1 and a clip starting at 25, the left corners
    // move to 25 and their u becomes 0.25. The image is cut, not squeezed.
    Vector2 c = glm::clamp(s[i], Vector2{x0, y0}, Vector2{x1, y1});
    uvs[i] = {Mathf::LerpUnclamped(uvA.x, uvB.x, (c.x - s[0].x) / (s[bx].x - s[0].x)),
              Mathf::LerpUnclamped(uvA.y, uvC.y, (c.y - s[0].y) / (s[cy].y - s[0].y))};
    glm::vec3 l = toLocal * glm::vec3(c, 1.0f);
    points[i] = {l.x, l.y};
  }
  return true;
}

// Appends a triangle fan around points[0], so every other point must be visible from it in order.
// Shapes with more than 8 points skip the clip and are drawn whole; AddRadial produces at most 7.
void UiMeshBuilder::AddPolygon(const Texture* texture, const Vector2* points, const Vector2* uvs, int count,
                               uint32_t rgba) {
  if (count < 3) return;
  // The caller's arrays are const, so clipping works on these copies.
  Vector2 p[8], t[8];
  if (hasClip_ && count <= 8) {
    std::copy(points, points + count, p);
    std::copy(uvs, uvs + count, t);
    if (!Clip(p, t, count)) return;
    points = p;
    uvs = t;
  }
  // A plain colour samples the atlas's white patch, so it batches with sprites and text.
  bool plain = !texture && atlas_;
  // Must run before any index is added: a new command records the current index count as its
  // start, and the loop below grows that same command.
  Reserve(plain ? atlas_ : texture);
  auto base = static_cast<uint32_t>(list_.vertices.size());
  for (int i = 0; i < count; ++i) list_.vertices.push_back(Vertex(points[i], plain ? whiteUv_ : uvs[i], rgba));
  // Four points give the triangles (0, 1, 2) and (0, 2, 3).
  for (int i = 1; i + 1 < count; ++i) {
    list_.indices.insert(list_.indices.end(), {base, base + static_cast<uint32_t>(i), base + static_cast<uint32_t>(i + 1)});
    list_.commands.back().indexCount += 3;
    ++triangles_;
  }
}

void UiMeshBuilder::AddRect(const Texture* texture, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax,
                            uint32_t rgba) {
  // Empty and inverted rects are dropped. AddSliced relies on this for borders of zero width and
  // for a middle that has been squeezed away.
  if (max.x <= min.x || max.y <= min.y) return;
  // Clip recognises an upright quad by this corner order, with each uv paired to its corner, so
  // the two must change together.
  const Vector2 p[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  const Vector2 uv[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
  AddPolygon(texture, p, uv, 4, rgba);
}

// ---------------------------------------------------------------------------------------------
// RectTransform

void RectTransform::Place(Vector2 anchor, Vector2 position, Vector2 size, std::optional<Vector2> pivotAt) {
  // With both anchors on one point the parent's size drops out, and sizeDelta is the size itself.
  // The pivot defaults to the anchor: anchor (1, 1) with position (-10, -10) puts the top right
  // corner 10 units in from the parent's.
  anchorMin = anchorMax = anchor;
  pivot = pivotAt.value_or(anchor);
  anchoredPosition = position;
  sizeDelta = size;
}

// sizeDelta is added to the anchored span, so an inset of 10 in a parent 200 wide gives -20 and a
// width of 180, centred.
void RectTransform::Stretch(float inset) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  anchoredPosition = {0, 0};
  sizeDelta = {-2 * inset, -2 * inset};
}

// Uses the matrix stored by the latest layout, so the answer reflects that layout and not changes
// made since.
Vector2 RectTransform::ScreenToLocal(Vector2 screenPoint) const {
  glm::vec3 l = toLocal_ * glm::vec3(screenPoint, 1.0f);
  return {l.x, l.y};
}

// Testing in local space makes the hit exact for turned and scaled rects, unlike a test against
// their screen bounds.
bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const { return rect_.Contains(ScreenToLocal(screenPoint)); }

// ---------------------------------------------------------------------------------------------
// Canvas

float Canvas::ScaleFor(int width, int height) const {
  // A window without area would give log2 of zero or less; Layout divides by the result, so it has
  // to be a usable number.
  if (width <= 0 || height <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
  // Blending in log space keeps the scale symmetric: a window twice as wide and half as tall
  // as the reference scales by 1 at a blend of one half.
  float logW = std::log2(static_cast<float>(width) / referenceResolution.x);
  float logH = std::log2(static_cast<float>(height) / referenceResolution.y);
  // A blend of 0 follows the width alone and 1 the height alone. A window twice the reference in
  // both directions scales by 2 at any blend.
  return std::exp2(Mathf::LerpUnclamped(logW, logH, Mathf::Clamp01(matchWidthOrHeight)));
}

// Creates the UiSystem with the first canvas. Nothing is unregistered here on destruction; Layout
// drops the dead references.
void Canvas::Awake() { UiSystem::Ensure(world()).canvases_.push_back(this); }

// ---------------------------------------------------------------------------------------------
// Graphic and Image

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

namespace {

// Sprite texture coordinates at the bottom-left and top-right of the image (v grows down).
void SpriteUv(const Sprite* s, Vector2& uvMin, Vector2& uvMax) {
  // Without a sprite the full 0 to 1 range is used. uvMin belongs to the bottom of the image and
  // so has the larger v.
  Rect uv = s ? s->uv : Rect{0, 0, 1, 1};
  uvMin = {uv.x, uv.y + uv.height};
  uvMax = {uv.x + uv.width, uv.y};
}

// The largest rect of the given width-to-height ratio, centred in r. A 200 by 100 rect with aspect
// 1 becomes 100 by 100, moved right by 50.
Rect FitAspect(const Rect& r, float aspect) {
  if (aspect <= 0 || r.height <= 0) return r;
  if (r.width / r.height > aspect) {
    float w = r.height * aspect;
    return {r.x + (r.width - w) / 2, r.y, w, r.height};
  }
  float h = r.width / aspect;
  return {r.x, r.y + (r.height - h) / 2, r.width, h};
}

// Draws a 3 by 3 grid: corners keep their size, edges stretch along one axis and the middle along
// both.
void AddSliced(UiMeshBuilder& out, const Sprite& s, const Rect& r, float multiplier, uint32_t rgba) {
  const Texture& t = *s.texture;
  float tw = static_cast<float>(t.width), th = static_cast<float>(t.height);
  // The border holds left, bottom, right and top in texture pixels; the multiplier turns them into
  // local units.
  float l = s.border.x * multiplier, b = s.border.y * multiplier, rr = s.border.z * multiplier, top = s.border.w * multiplier;
  // Borders larger than the rect shrink together so the corners still meet.
  float sx = (l + rr) > r.width ? r.width / (l + rr) : 1.0f;
  float sy = (b + top) > r.height ? r.height / (b + top) : 1.0f;
  // With left and right borders of 24 in a rect 32 wide, sx is 2/3 and each border becomes 16, so
  // the columns never cross.
  const float xs[4] = {r.x, r.x + l * sx, r.x + r.width - rr * sx, r.x + r.width};
  const float ys[4] = {r.y, r.y + b * sy, r.y + r.height - top * sy, r.y + r.height};
  Vector2 uvMin, uvMax;
  SpriteUv(&s, uvMin, uvMax);
  // The texture cuts ignore both the multiplier and the shrinking, so a smaller corner still shows
  // its whole picture.
  const float us[4] = {uvMin.x, uvMin.x + s.border.x / tw, uvMax.x - s.border.z / tw, uvMax.x};
  const float vs[4] = {uvMin.y, uvMin.y - s.border.y / th, uvMax.y + s.border.w / th, uvMax.y};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out.AddRect(&t, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]},
                  {us[i + 1], vs[j + 1]}, rgba);
}

// The point where a ray from the centre of the unit square at `angle` leaves it.
Vector2 SquareEdge(float angle) {
  // Dividing by the larger component pushes the direction out to the square's edge: 0 degrees
  // gives (1, 0) and 45 degrees gives (1, 1).
  Vector2 d{std::cos(angle), std::sin(angle)};
  float m = std::max(std::fabs(d.x), std::fabs(d.y));
  return d / m;
}

// Draws the pie slice as a polygon around the centre. `amount` must be above 0, since the sweep is
// a divisor below; Populate sends only values between 0 and 1.
void AddRadial(UiMeshBuilder& out, const Texture* tex, const Rect& r, Vector2 uvMin, Vector2 uvMax, float amount,
               int origin, bool clockwise, uint32_t rgba) {
  const float starts[4] = {-90.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
  float start = starts[std::clamp(origin, 0, 3)] * Mathf::Deg2Rad;
  float sweep = amount * 2.0f * Mathf::PI * (clockwise ? -1.0f : 1.0f);
  // Boundary points at the start, at every corner the sweep passes and at the end: between
  // them the boundary is a straight edge of the square.
  std::vector<float> angles{start};
  // Corners from -675 to 765 degrees cover a full turn either way from each of the four starts.
  for (int k = -8; k <= 8; ++k) {
    float corner = (45.0f + 90.0f * static_cast<float>(k)) * Mathf::Deg2Rad;
    // Dividing by the signed sweep gives the fraction travelled in either direction. Half a turn
    // clockwise from the bottom has start -90 and sweep -180, so the corner at -135 is at 0.25 and
    // the one at -225 at 0.75.
    float along = (corner - start) / sweep;
    if (along > 0.0f && along < 1.0f) angles.push_back(corner);
  }
  angles.push_back(start + sweep);
  // The loop found corners by rising angle, which is backwards for a clockwise sweep. The first
  // and last entries stay in place as the slice's ends.
  std::sort(angles.begin() + 1, angles.end() - 1, [&](float a, float b) { return (a - start) / sweep < (b - start) / sweep; });

  // The centre comes first because AddPolygon fans around point 0; a slice over half a turn is not
  // convex and would fill wrongly from another point.
  std::vector<Vector2> pts{{0, 0}};
  for (float a : angles) pts.push_back(SquareEdge(a));
  std::vector<Vector2> local, uvs;
  for (Vector2 q : pts) {
    // Maps the square from -1..1 to 0..1, then onto the rect and the texture alike, so the slice
    // reveals the picture without distorting it.
    Vector2 t = (q + Vector2{1, 1}) * 0.5f;
    local.push_back({r.x + t.x * r.width, r.y + t.y * r.height});
    uvs.push_back({Mathf::LerpUnclamped(uvMin.x, uvMax.x, t.x), Mathf::LerpUnclamped(uvMin.y, uvMax.y, t.y)});
  }
  out.AddPolygon(tex, local.data(), uvs.data(), static_cast<int>(local.size()), rgba);
}

}  // namespace

void Image::Populate(UiMeshBuilder& out, const Rect& local) const {
  const Texture* tex = sprite && sprite->texture ? sprite->texture.get() : nullptr;
  uint32_t rgba = PackColor(drawColor());
  Rect r = local;
  // The ratio is that of the part of the texture the sprite's uv covers, as a sprite may take up
  // only a piece of an atlas.
  if (preserveAspect && tex && tex->height > 0)
    r = FitAspect(r, static_cast<float>(tex->width) * sprite->uv.width / (static_cast<float>(tex->height) * sprite->uv.height));
  Vector2 uvMin, uvMax;
  SpriteUv(sprite.get(), uvMin, uvMax);

  // A sliced image without a texture or border falls through to the single rect below.
  if (type == Type::Sliced && tex && sprite->border != Vector4{0, 0, 0, 0}) {
    AddSliced(out, *sprite, r, pixelsPerUnitMultiplier, rgba);
    return;
  }
  // Images of other types ignore fillAmount_, and a full one needs no partial geometry.
  if (type != Type::Filled || fillAmount_ >= 1.0f) {
    out.AddRect(tex, {r.x, r.y}, {r.x + r.width, r.y + r.height}, uvMin, uvMax, rgba);
    return;
  }
  float f = fillAmount_;
  if (f <= 0.0f) return;
  switch (fillMethod) {
    case FillMethod::Horizontal: {
      bool fromRight = fillOrigin == 1;
      // For a width of 200 filled to 0.25 from the right, x0 is 150 and u0 lies three quarters
      // along, so the picture is uncovered in place. Any origin but 1 fills from the left.
      float x0 = fromRight ? r.x + r.width * (1 - f) : r.x, x1 = fromRight ? r.x + r.width : r.x + r.width * f;
      float u0 = Mathf::LerpUnclamped(uvMin.x, uvMax.x, (x0 - r.x) / r.width);
      float u1 = Mathf::LerpUnclamped(uvMin.x, uvMax.x, (x1 - r.x) / r.width);
      out.AddRect(tex, {x0, r.y}, {x1, r.y + r.height}, {u0, uvMin.y}, {u1, uvMax.y}, rgba);
      break;
    }
    case FillMethod::Vertical: {
      bool fromTop = fillOrigin == 1;
      // The same cut along y, with 1 meaning from the top and anything else from the bottom.
      float y0 = fromTop ? r.y + r.height * (1 - f) : r.y, y1 = fromTop ? r.y + r.height : r.y + r.height * f;
      float v0 = Mathf::LerpUnclamped(uvMin.y, uvMax.y, (y0 - r.y) / r.height);
      float v1 = Mathf::LerpUnclamped(uvMin.y, uvMax.y, (y1 - r.y) / r.height);
      out.AddRect(tex, {r.x, y0}, {r.x + r.width, y1}, {uvMin.x, v0}, {uvMax.x, v1}, rgba);
      break;
    }
    case FillMethod::Radial360: AddRadial(out, tex, r, uvMin, uvMax, f, fillOrigin, fillClockwise, rgba); break;
  }
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {

// The loop has no increment of its own: NextCodepoint moves i past each character, which may take
// several bytes.
float LineWidth(const Font& font, std::string_view line, float k) {
  float w = 0;
  for (size_t i = 0; i < line.size();) w += font.Find(NextCodepoint(line, i)).advance * k;
  return w;
}

// The factor from bake pixels to local units that makes ascent plus descent equal fontSize. With
// 30 and 10 baked, a size of 20 gives 0.5. The line gap is not part of it.
float FontScale(const Font& font, float fontSize) {
  float h = font.ascent() + font.descent();
  return h > 0 ? fontSize / h : 0.0f;
}

// Splits at newlines and then, if asked, fills each line with as many words as fit. Without a font
// nothing can be measured, so only the newlines count.
std::vector<std::string> WrapLines(const Font* font, const std::string& text, float fontSize, bool wrap, float width) {
  std::vector<std::string> lines;
  float k = font ? FontScale(*font, fontSize) : 0.0f;
  size_t start = 0;
  // The <= gives an empty text one empty line, and a text ending in a newline a last empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view para(text.data() + start, end - start);
    if (!wrap || !font) {
      lines.emplace_back(para);
    } else {
      std::string line;
      size_t w = 0;
      while (w <= para.size()) {
        size_t space = para.find(' ', w);
        if (space == std::string_view::npos) space = para.size();
        std::string_view word = para.substr(w, space - w);
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        // A word is accepted on an empty line whatever its width, so an overlong word sticks out
        // instead of being split or looping. The 0.01 of slack absorbs rounding when the box is
        // exactly as wide as the text.
        if (!line.empty() && LineWidth(*font, candidate, k) > width + 0.01f) {
          lines.push_back(line);
          line = std::string(word);
        } else {
          line = std::move(candidate);
        }
        // Skips the space, so the one at a wrap appears on neither line. At the end of the
        // paragraph this passes its size and ends the loop.
        w = space + 1;
      }
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace

// Wraps afresh on every call and leaves the drawing cache alone, so asking about another width
// does not evict the drawn lines.
std::vector<std::string> Text::LayoutLines(float width) const {
  return WrapLines(UiSystem::Ensure(world()).font(), text, fontSize, wrap, width);
}

float Text::MeasureWidth(std::string_view line) const {
  const Font* font = UiSystem::Ensure(world()).font();
  return font ? LineWidth(*font, line, FontScale(*font, fontSize)) : 0.0f;
}

const std::vector<std::string>& Text::CachedLines(const Font* font, float width) const {
  LineCache& c = cache_;
  // Every input of WrapLines is compared here; a new one must join both this test and the copies
  // below, or stale lines would be drawn. The returned reference holds its contents until one of
  // them changes.
  if (c.font != font || c.text != text || c.fontSize != fontSize || c.width != width || c.wrap != wrap) {
    c.lines = WrapLines(font, text, fontSize, wrap, width);
    c.font = font;
    c.text = text;
    c.fontSize = fontSize;
    c.width = width;
    c.wrap = wrap;
  }
  return c.lines;
}

void Text::Populate(UiMeshBuilder& out, const Rect& local) const {
  const Font* font = out.font;
  if (!font || text.empty()) return;
  float k = FontScale(*font, fontSize);
  float lineAdvance = font->lineHeight() * k * lineSpacing;
  const std::vector<std::string>& lines = CachedLines(font, local.width);
  float block = lineAdvance * static_cast<float>(lines.size());
  // Alignment counts through three columns in each of three rows, so 5 means column 2, row 1:
  // right, middle. The enum's order has to match.
  int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  // The top edge of the whole block of lines, with y up. In a rect 100 high, a block of 40 in the
  // middle row starts at 70, leaving 30 above and below.
  float top = row == 0 ? local.y + local.height
              : row == 1 ? local.y + (local.height + block) / 2
                         : local.y + block;
  const Texture* tex = font->texture().get();
  uint32_t rgba = PackColor(drawColor());
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    float width = LineWidth(*font, line, k);
    float x = column == 0 ? local.x : column == 1 ? local.x + (local.width - width) / 2 : local.x + local.width - width;
    // Centres the glyph height in the line's slot, then drops by the ascent. With a line advance
    // of 24, a glyph height of 20 and an ascent of 15, the first baseline is 17 below the top.
    float baseline = top - static_cast<float>(n) * lineAdvance - (lineAdvance - (font->ascent() + font->descent()) * k) / 2 -
                     font->ascent() * k;
    for (size_t i = 0; i < line.size();) {
      const Font::Glyph& g = font->Find(NextCodepoint(line, i));
      // Glyph boxes have y down from the baseline, so y1 becomes the bottom edge here and v1 goes
      // with it.
      out.AddRect(tex, {x + g.x0 * k, baseline - g.y1 * k}, {x + g.x1 * k, baseline - g.y0 * k}, {g.u0, g.v1},
                  {g.u1, g.v0}, rgba);
      x += g.advance * k;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Selectable, Button, Toggle, Slider

Graphic* Selectable::graphic() const {
  // Falls back to a graphic on the same object when no target is set or it has been destroyed; the
  // result can still be null.
  if (Graphic* g = targetGraphic.get()) return g;
  return gameObject()->GetComponent<Graphic>();
}

namespace {

// Runs after the event's listeners; a listener may have destroyed the button, so the binding
// and the name in messages are copies.
void CallBound(OperationBinding binding, const std::string& button) {
  // An empty name means nothing was bound and stays silent, whereas a bound target that has been
  // destroyed is reported.
  if (binding.name.empty()) return;
  if (Component* t = binding.target.get())
    t->CallOperation(binding.name);
  else
    Log::Warningf("Button '{}': the target of operation '{}' is gone", button, binding.name);
}

}  // namespace

// Returns a reference so BindOperation can assign through it; Click shares the final return.
OperationBinding& Button::Binding(ButtonEvent event) {
  switch (event) {
    case ButtonEvent::PointerDown: return pointerDownOperation;
    case ButtonEvent::PointerUp: return pointerUpOperation;
    case ButtonEvent::Click: break;
  }
  return clickOperation;
}

bool Button::BindOperation(Component* target, std::string name, ButtonEvent event) {
  // Checked when binding, so a misspelt operation shows up at once. On failure the previous
  // binding stays as it was.
  if (!target || !target->HasOperation(name)) {
    Log::Warningf("Button '{}': no operation '{}' to bind", gameObject()->name(), name);
    return false;
  }
  Binding(event) = OperationBinding{target, std::move(name)};
  return true;
}

void Button::Click() {
  if (!IsInteractable()) return;
  // Listeners run first and the bound operation after them. A listener that rebinds the button
  // therefore affects only the next click.
  OperationBinding bound = clickOperation;
  std::string name = gameObject()->name();
  onClick.Invoke();
  CallBound(std::move(bound), name);
}

void Button::OnPointerDown(const PointerEvent&) {
  OperationBinding bound = pointerDownOperation;
  std::string name = gameObject()->name();
  onPointerDown.Invoke();
  CallBound(std::move(bound), name);
}

void Button::OnPointerUp(const PointerEvent&, bool click) {
  // A listener or operation may destroy the button. The reference then turns null and the click is
  // skipped, where using `this` would touch a dead object.
  Ref<Button> self = this;
  OperationBinding bound = pointerUpOperation;
  std::string name = gameObject()->name();
  onPointerUp.Invoke();
  CallBound(std::move(bound), name);
  if (click && self) Click();
}

void Toggle::SetIsOn(bool on) {
  // Setting the current value is silent, so listeners that set each other's toggles do not go
  // round for ever.
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  // The check graphic is refreshed even when the value is unchanged, and in SetIsOn before any
  // listener runs.
  ShowState();
}

void Toggle::ShowState() {
  if (Graphic* g = checkGraphic.get()) g->SetEnabled(isOn_);
}

void Toggle::OnPointerUp(const PointerEvent&, bool click) {
  if (click) SetIsOn(!isOn_);
}

float Slider::Clean(float v) const {
  // Accepts minValue and maxValue in either order.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN would pass through a clamp and never equal itself in SetValue, so every value that is not
  // finite becomes the lower end.
  if (!std::isfinite(v)) v = lo;
  v = Mathf::Clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
  // Cleaned before comparing, so with whole numbers a move from 3 to 3.2 rounds back to 3 and
  // raises no event.
  v = Clean(v);
  if (v == value_) return;
  SetValueWithoutNotify(v);
  onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clean(v);
  ShowValue();
}

// Moves only the anchors: the fill's right side, and both sides of the handle so that it keeps its
// width. The rects themselves follow at the next layout.
void Slider::ShowValue() {
  float n = normalizedValue();
  if (RectTransform* f = fillRect.get()) f->anchorMax.x = n;
  if (RectTransform* h = handleRect.get()) h->anchorMin.x = h->anchorMax.x = n;
}

void Slider::DragTo(const PointerEvent& e) {
  RectTransform* rt = gameObject()->GetComponent<RectTransform>();
  if (!rt || rt->rect().width <= 0) return;
  // Local coordinates let the drag follow a slider that is turned or scaled.
  Vector2 p = rt->ScreenToLocal(e.position);
  float t = Mathf::InverseLerp(rt->rect().x, rt->rect().x + rt->rect().width, p.x);
  // A pointer a quarter of the way along a slider from 0 to 8 gives 2.
  SetValue(Mathf::LerpUnclamped(minValue, maxValue, t));
}

// ---------------------------------------------------------------------------------------------
// UiSystem

UiSystem::UiSystem() = default;
UiSystem::~UiSystem() = default;

// Finds the world's UiSystem or adds one, bringing an EventSystem along if there is none. The
// world owns both.
UiSystem& UiSystem::Ensure(World& world) {
  if (UiSystem* s = world.GetSystem<UiSystem>()) return *s;
  UiSystem* s = world.AddSystem(std::make_unique<UiSystem>());
  if (!world.GetSystem<EventSystem>()) world.AddSystem(std::make_unique<EventSystem>());
  return *s;
}

const UiAtlas& UiSystem::atlas() {
  // Fetched on first use, so a world that never draws UI does not load the font.
  if (!atlas_) atlas_ = UiAtlas::Get(DefaultFontPath());
  return *atlas_;
}

const Font* UiSystem::font() {
  const UiAtlas& a = atlas();
  // Texts ask for the font every frame; the flag keeps the warning to one per system. Callers must
  // cope with null.
  if (!a.font() && !fontWarned_) {
    fontWarned_ = true;
    Log::Warningf("UI texts are not drawn: {} (install fonts-dejavu-core)", a.fontError());
  }
  return a.font();
}

SpritePtr UiSystem::sprite(SpriteShape shape) {
  ENGINE_ASSERT(shape != SpriteShape::Count);
  return atlas().sprite(shape);
}

const Texture* UiSystem::atlasTexture() { return atlas().texture().get(); }

namespace {

glm::mat3 Translate(Vector2 t) {
  glm::mat3 m(1.0f);
  m[2] = glm::vec3(t, 1.0f);
  return m;
}

// The columns are the scaled and turned axes, so scale applies before rotation. Positive angles
// turn counter-clockwise with y up.
glm::mat3 RotateScale(float radians, Vector2 s) {
  float c = std::cos(radians), n = std::sin(radians);
  glm::mat3 m(1.0f);
  m[0] = glm::vec3(c * s.x, n * s.x, 0);
  m[1] = glm::vec3(-n * s.y, c * s.y, 0);
  return m;
}

// Rects that do not overlap give zero size, never a negative one, so nested clips stay well
// formed.
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Axis-aligned bounds of a rect's four corners carried through `m`.
Rect TransformedBounds(const Rect& r, const glm::mat3& m) {
  Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (Vector2 c : {Vector2{r.x, r.y}, Vector2{r.x + r.width, r.y}, Vector2{r.x, r.y + r.height},
                    Vector2{r.x + r.width, r.y + r.height}}) {
    glm::vec3 p = m * glm::vec3(c, 1.0f);
    lo = glm::min(lo, Vector2{p.x, p.y});
    hi = glm::max(hi, Vector2{p.x, p.y});
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// What an unclipped graphic may cover.
constexpr Rect kNoClip{-1e9f, -1e9f, 2e9f, 2e9f};

// Bounds of a screen rect in the local space of a transform.
Rect ScreenRectToLocal(const Rect& r, const glm::mat3& toScreen) { return TransformedBounds(r, glm::inverse(toScreen)); }

Rect ScreenBounds(const Rect& r, const glm::mat3& toScreen) { return TransformedBounds(r, toScreen); }

}  // namespace

uint8_t UiSystem::RoleOf(const Component& c) {
  // Layout runs twice a frame over every widget; a failed dynamic_cast compares type names
  // with strcmp, so each concrete type's role is worked out once and found by its type_info.
  const std::type_info* type = &typeid(c);
  // Roles are bits, so a Text carries both the graphic and the text one. LayoutTree's static casts
  // depend on these answers.
  for (const auto& known : roles_)
    if (known.first == type) return known.second;
  uint8_t role = 0;
  if (dynamic_cast<const RectTransform*>(&c)) role |= kRectRole;
  if (dynamic_cast<const Graphic*>(&c)) role |= kGraphicRole;
  if (dynamic_cast<const Text*>(&c)) role |= kTextRole;
  if (dynamic_cast<const Image*>(&c)) role |= kImageRole;
  if (dynamic_cast<const Selectable*>(&c)) role |= kSelectableRole;
  if (dynamic_cast<const Canvas*>(&c)) role |= kCanvasRole;
  roles_.emplace_back(type, role);
  return role;
}

// Works from parent to child, handing down the rect, matrix, owner and clip. Graphics join items_
// in this order, which is both the order of drawing and, read backwards, the order in which Hit
// tests them.
void UiSystem::LayoutTree(GameObject& object, const Rect& parentRect, const glm::mat3& parentToScreen, int sortOrder,
                          Selectable* owner, bool isCanvasRoot, const Rect& clip) {
  if (!object.activeInHierarchy()) return;
  // One pass over the components: layout runs twice a frame over every widget.
  RectTransform* rt = nullptr;
  Selectable* sel = nullptr;
  // Only the first four graphics of an object are kept; more are ignored.
  Graphic* graphics[4];
  bool isText[4];
  int graphicCount = 0;
  for (const auto& c : object.components()) {
    Component* p = c.get();
    uint8_t role = RoleOf(*p);
    if (role & kRectRole) {
      if (!rt) rt = static_cast<RectTransform*>(p);
    } else if (role & kGraphicRole) {
      if (graphicCount < 4) {
        isText[graphicCount] = (role & kTextRole) != 0;
        graphics[graphicCount++] = static_cast<Graphic*>(p);
      }
    } else if (role & kSelectableRole) {
      if (!sel) sel = static_cast<Selectable*>(p);
    } else if (!isCanvasRoot && (role & kCanvasRole)) {
      return;  // a nested canvas is its own root, with its own order
    }
  }
  if (sel) {
    // The nearest Selectable above a graphic owns it, so pressing a button's label reaches the
    // button.
    owner = sel;
    if (Graphic* g = sel->graphic())
      g->SetStateTint(!sel->IsInteractable() ? sel->disabledColor : sel->isPressed() ? sel->pressedColor : sel->normalColor);
  }

  // An object without an enabled RectTransform passes its parent's rect and matrix on to its
  // children unchanged.
  Rect rect = parentRect;
  glm::mat3 toScreen = parentToScreen;
  if (rt && isCanvasRoot) {
    rt->rect_ = rect;
    rt->toScreen_ = toScreen;
    rt->toLocal_ = glm::inverse(toScreen);
    rt->screenRect_ = ScreenBounds(rect, toScreen);
    // Marks the rect as belonging to this pass; Hit refuses rects with an older mark.
    rt->layoutFrame_ = layoutCount_;
  } else if (rt && rt->enabled()) {
    // The safe area is in screen pixels, so it is brought into the parent's space before the
    // anchors are applied.
    Rect within = rt->insetToSafeArea ? Intersect(parentRect, ScreenRectToLocal(safeScreen_, parentToScreen)) : parentRect;
    Vector2 pMin{within.x, within.y}, pSize{within.width, within.height};
    // Anchors are fractions of the parent. In a parent 200 wide, both anchors and the pivot at
    // 0.5, position 10 and size 50 put the pivot at 110 and the left edge at 85.
    Vector2 aMin = pMin + rt->anchorMin * pSize, aMax = pMin + rt->anchorMax * pSize;
    Vector2 size = aMax - aMin + rt->sizeDelta;
    Vector2 pivotAt = aMin + (aMax - aMin) * rt->pivot + rt->anchoredPosition;
    rect = Rect{pivotAt.x - size.x * rt->pivot.x, pivotAt.y - size.y * rt->pivot.y, size.x, size.y};

    const Transform& t = object.transform();
    Vector3 scale = t.localScale();
    Vector2 s{scale.x, scale.y};
    // Goes into the matrix, not the rect, so the children shrink or grow along with the pressed
    // widget.
    if (sel && sel->isPressed() && sel->IsInteractable()) s *= sel->pressedScale;
    Quaternion q = t.localRotation();
    if (q.x == 0 && q.y == 0 && q.z == 0 && s == Vector2{1, 1}) {
      toScreen = parentToScreen;  // the common case: no turn, no scale
    } else {
      float angle = EulerAngles(q).z * Mathf::Deg2Rad;
      // Read from right to left: move the pivot to the origin, scale and turn, move it back. The
      // pivot stays put on screen; only the turn about z counts.
      toScreen = parentToScreen * Translate(pivotAt) * RotateScale(angle, s) * Translate(-pivotAt);
    }
    rt->rect_ = rect;
    rt->toScreen_ = toScreen;
    rt->toLocal_ = glm::inverse(toScreen);
    rt->screenRect_ = ScreenBounds(rect, toScreen);
    rt->layoutFrame_ = layoutCount_;
  }
  // Added before the children are visited, so children are drawn over their parent and hit first.
  for (int i = 0; i < graphicCount; ++i)
    if (rt) items_.push_back(Item{graphics[i], rt, owner, isText[i], sortOrder, clip});
  // The clip holds for the children, not for this object's own graphics. It uses the screen
  // bounds, so a turned container clips to the upright box around it.
  Rect childClip = rt && rt->clipChildren ? Intersect(clip, rt->screenRect_) : clip;
  for (const auto& child : object.children()) LayoutTree(*child, rect, toScreen, sortOrder, owner, false, childClip);
}

void UiSystem::Layout(World& world) {
  ++layoutCount_;
  items_.clear();
  const ScreenState& screen = world.screen();
  screenHeight_ = screen.height;
  safeScreen_ = screen.safeAreaSet ? screen.safeArea
                                   : Rect{0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
  // Has to come before the loop, which uses each pointer unchecked.
  std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
  std::vector<Canvas*> roots;
  for (const Ref<Canvas>& ref : canvases_) {
    Canvas* c = ref.get();
    // Every canvas is a root, nested ones too: they cover the screen in their own order.
    if (c->isActiveAndEnabled()) roots.push_back(c);
  }
  // Stable, so canvases of equal order keep the order they were registered in, with the later one
  // on top.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  for (Canvas* c : roots) {
    // A canvas unit is this many pixels: at scale 2 a window 1920 wide is 960 units wide.
    c->scale_ = c->ScaleFor(screen.width, screen.height);
    // The canvas covers the window whatever its own rect says.
    Rect full{0, 0, static_cast<float>(screen.width) / c->scale_, static_cast<float>(screen.height) / c->scale_};
    glm::mat3 toScreen(1.0f);
    toScreen[0][0] = toScreen[1][1] = c->scale_;
    LayoutTree(*c->gameObject(), full, toScreen, c->sortOrder, nullptr, true, kNoClip);
  }
}

const UiSystem::Item* UiSystem::Hit(Vector2 screenPoint) const {
  // Backwards, because the last item drawn is the topmost.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    Graphic* g = it->graphic.get();
    RectTransform* rt = it->rect.get();
    // Objects can be destroyed, disabled or left out since the items were made, so all of it is
    // checked again at the time of the query.
    if (!g || !rt || !g->raycastTarget || !g->isActiveAndEnabled() || rt->layoutFrame_ != layoutCount_) continue;
    if (!it->clip.Contains(screenPoint)) continue;  // scrolled out of its list
    // Points into items_, so it is valid only until the next Layout or scene unload.
    if (rt->ContainsScreenPoint(screenPoint)) return &*it;
  }
  return nullptr;
}

Graphic* UiSystem::Raycast(Vector2 screenPoint) const {
  const Item* hit = Hit(screenPoint);
  return hit ? hit->graphic.get() : nullptr;
}

Selectable* UiSystem::PointerTarget(Vector2 screenPoint) const {
  const Item* hit = Hit(screenPoint);
  // The topmost raycast target decides alone: if no Selectable owns it the result is null, even
  // with a button underneath.
  return hit ? hit->owner.get() : nullptr;
}

// Turns the latest Layout's items into triangles and, alongside, into the visible_ list that the
// Find methods search.
void UiSystem::BuildDrawList(World& world) {
  drawList_.Clear();
  visible_.clear();
  drawList_.width = world.screen().width;
  drawList_.height = world.screen().height;
  const Font* f = nullptr;
  if (items_.empty()) return;
  const UiAtlas& atlas = this->atlas();
  for (const Item& item : items_) {
    Graphic* g = item.graphic.get();
    RectTransform* rt = item.rect.get();
    // Fully transparent graphics are neither drawn nor listed, though Hit still finds them when
    // they are raycast targets.
    if (!g || !rt || !g->isActiveAndEnabled() || g->drawColor().w <= 0.0f) continue;
    Text* text = item.isText ? static_cast<Text*>(g) : nullptr;
    // Asked for only once a text turns up, so a UI without texts gives no warning about a missing
    // font.
    if (text && !f) f = font();
    // Each item has its own builder, but all append to one list, so neighbours with the same
    // texture share a command.
    UiMeshBuilder builder(drawList_, rt->toScreen_, static_cast<float>(screenHeight_));
    builder.font = f;
    builder.SetAtlas(atlas.texture().get(), atlas.whiteUv());
    const bool clipped = item.clip.width < kNoClip.width;
    if (clipped) builder.SetClip(item.clip);
    g->Populate(builder, rt->rect_);
    // A text with content is still listed when it added no triangles, so queries can find it even
    // if no font was loaded.
    if (builder.trianglesAdded() == 0 && !(text && !text->text.empty())) continue;
    // Drawn but wholly off the window (a panel slid away) or out of its list: a player cannot
    // see or touch it.
    const Rect r = clipped ? Intersect(rt->screenRect_, item.clip) : rt->screenRect_;
    if (clipped && (r.width <= 0 || r.height <= 0)) continue;
    if (r.x >= static_cast<float>(drawList_.width) || r.y >= static_cast<float>(drawList_.height) || r.x + r.width <= 0 ||
        r.y + r.height <= 0)
      continue;

    UiElement e;
    e.kind = text ? UiElement::Kind::Text : UiElement::Kind::Image;
    e.name = g->gameObject()->name();
    if (text) e.text = text->text;
    if (auto* image = !text && (RoleOf(*g) & kImageRole) ? static_cast<Image*>(g) : nullptr) {
      if (image->sprite) e.sprite = image->sprite->name;
      e.fillAmount = image->type == Image::Type::Filled ? image->fillAmount() : 1.0f;
    }
    // Only the part inside the clip is reported; an edge beyond the window is not trimmed.
    e.screenRect = r;
    e.color = g->drawColor();
    e.sortOrder = item.sortOrder;
    Selectable* sel = item.owner.get();
    e.interactable = sel && sel->IsInteractable();
    e.object = g->gameObject();
    visible_.push_back(std::move(e));
  }
}

void UiSystem::OnLateUpdate(World& world) {
  // Must come first: BuildDrawList reads the items, rects and state tints that it writes.
  Layout(world);
  BuildDrawList(world);
  world.SetUiDrawList(&drawList_);
}

void UiSystem::OnSceneUnload(World&) {
  // The canvas list is left alone; the next Layout removes those that went with the scene.
  items_.clear();
  visible_.clear();
}

std::optional<UiElement> UiSystem::FindVisible(std::string_view objectName) const {
  // The last element is the topmost, so among objects of the same name the one in front is
  // returned.
  for (auto it = visible_.rbegin(); it != visible_.rend(); ++it)
    if (it->name == objectName) return *it;
  return std::nullopt;
}

std::optional<UiElement> UiSystem::FindVisibleText(std::string_view text) const {
  // Matches any part of the text, case included; an empty search string finds the topmost text.
  for (auto it = visible_.rbegin(); it != visible_.rend(); ++it)
    if (it->kind == UiElement::Kind::Text && it->text.find(text) != std::string::npos) return *it;
  return std::nullopt;
}

}  // namespace engine
