// contact-sheet: lays PNG pictures out as small tiles on one sheet, in the order given, row by
// row, so a recorded run can be looked at in one picture.
//   contact-sheet OUT.png COLUMNS TILE_WIDTH IN.png...
// Exit status: 0 written, 1 a picture did not read or the sheet did not write, 2 bad arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Background pixels left around the sheet's edge and between neighbouring tiles.
constexpr int kGap = 6;
constexpr unsigned char kBackground[3] = {24, 26, 32};

}  // namespace

int main(int argc, char** argv) {
  // Five arguments mean the program name, three settings and at least one picture, so the loop
  // below runs and the sheet has a size before it is written.
  if (argc < 5) {
    std::fprintf(stderr, "usage: contact-sheet OUT.png COLUMNS TILE_WIDTH IN.png...\n");
    return 2;
  }
  const int columns = std::atoi(argv[2]);
  const int tileW = std::atoi(argv[3]);
  // atoi gives 0 for text that is not a number, so such arguments are refused here too, and the
  // division by columns below cannot meet a zero.
  if (columns < 1 || columns > 64 || tileW < 16 || tileW > 4096) {
    std::fprintf(stderr, "contact-sheet: COLUMNS must be 1 to 64 and TILE_WIDTH 16 to 4096\n");
    return 2;
  }
  const int count = argc - 4;
  // Rounds up so that a part-filled last row still gets its space: 7 pictures in 3 columns give (7
  // + 2) / 3 = 3 rows.
  const int rows = (count + columns - 1) / columns;
  int tileH = 0;
  std::vector<unsigned char> sheet;
  int sheetW = 0, sheetH = 0;

  for (int i = 0; i < count; ++i) {
    int w = 0, h = 0, n = 0;
    // The final 3 asks stb for RGB whatever the file holds, which the three-byte pixel steps below
    // rely on; n only receives the file's own channel count.
    unsigned char* pixels = stbi_load(argv[4 + i], &w, &h, &n, 3);
    if (!pixels) {
      std::fprintf(stderr, "contact-sheet: %s: %s\n", argv[4 + i], stbi_failure_reason());
      return 1;
    }
    // The sheet cannot be sized before a picture is read, because the tile height comes from the
    // first one. Later pictures of another shape are stretched to fit.
    if (sheet.empty()) {
      // Every tile takes the first picture's shape.
      tileH = std::max(1, tileW * h / w);
      // One gap more than there are columns: 3 tiles of 100 give 6 + 3 * 106 = 324 pixels.
      sheetW = kGap + columns * (tileW + kGap);
      sheetH = kGap + rows * (tileH + kGap);
      sheet.resize(static_cast<size_t>(sheetW) * static_cast<size_t>(sheetH) * 3);
      for (size_t p = 0; p < sheet.size(); ++p) sheet[p] = kBackground[p % 3];
    }
    // Picture 4 in 3 columns lands in column 1, row 1; with tiles 100 wide its x0 is 112.
    const int x0 = kGap + (i % columns) * (tileW + kGap);
    const int y0 = kGap + (i / columns) * (tileH + kGap);
    // Each tile pixel is the mean of the source pixels it covers.
    for (int ty = 0; ty < tileH; ++ty)
      for (int tx = 0; tx < tileW; ++tx) {
        // The span is half open: 250 source pixels on a 100 pixel tile give tx 1 the columns 2 to
        // 4. When a picture is enlarged the span could be empty, so the max keeps one source pixel
        // in it.
        const int sx0 = tx * w / tileW, sx1 = std::max(sx0 + 1, (tx + 1) * w / tileW);
        const int sy0 = ty * h / tileH, sy1 = std::max(sy0 + 1, (ty + 1) * h / tileH);
        long sum[3] = {0, 0, 0};
        for (int sy = sy0; sy < sy1 && sy < h; ++sy)
          for (int sx = sx0; sx < sx1 && sx < w; ++sx)
            for (int c = 0; c < 3; ++c) sum[c] += pixels[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 3 + static_cast<size_t>(c)];
        // Counts the same clipped span the loops summed, so the mean stays right at the picture's
        // edge.
        const long cells = static_cast<long>(std::min(sy1, h) - sy0) * static_cast<long>(std::min(sx1, w) - sx0);
        unsigned char* out = &sheet[(static_cast<size_t>(y0 + ty) * static_cast<size_t>(sheetW) + static_cast<size_t>(x0 + tx)) * 3];
        for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>(sum[c] / std::max(1L, cells));
      }
    stbi_image_free(pixels);
  }
  // Rows are packed without padding, so the stride is the width times three bytes.
  if (!stbi_write_png(argv[1], sheetW, sheetH, 3, sheet.data(), sheetW * 3)) {
    std::fprintf(stderr, "contact-sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %d pictures, %d x %d\n", argv[1], count, sheetW, sheetH);
  return 0;
}
