/*
 * Makes the test pictures for the benchmark's cases and compares what the sides painted. Patterns
 * are written into a Plane, whose rows start on 64-byte boundaries, and CopyInto carries them into
 * a keldraw image. For comparison, Of reduces either kind of picture to a View, a first row with a
 * signed step, so the same loops read any layout. The comparisons return text for the report, and
 * only text starting with kCheckFailed makes RunCase count a fault.
 */
#include "pictures.h"

#include <cstdio>
#include <cstring>

#include "../maze_cells.h"

// The stride is rounded up to a multiple of 64: 100 pixels of 3 bytes take 300 bytes and get 320.
// That also makes the whole size a multiple of the alignment, as aligned_alloc requires. data_ is
// computed from stride_, so stride_ must be declared before it.
Plane::Plane(int32_t width, int32_t height, int32_t bytesPerPixel)
    : width_(width), height_(height), bpp_(bytesPerPixel),
      stride_((size_t(width) * size_t(bytesPerPixel) + 63) / 64 * 64),
      data_(static_cast<uint8_t*>(std::aligned_alloc(64, stride_ * size_t(height)))) {
  if (!data_) {
    std::fprintf(stderr, "out of memory for a %d x %d image\n", width, height);
    std::exit(2);
  }
  std::memset(data_.get(), 0, Size());
}

View Of(const PKel& image) {
  const uint8_t* first = image.GetRowBits(0);
  // In a bottom-up image the next row down lies at a lower address, so the step is negative while
  // row 0 is still the top one.
  const ptrdiff_t step = image.IsBottomUp() ? -ptrdiff_t(image.GetLineBytes())
                                            : ptrdiff_t(image.GetLineBytes());
  return View{first, step, image.GetBitCount() / 8};
}

View Of(const Plane& plane) {
  return View{plane.Row(0), ptrdiff_t(plane.Stride()), plane.BytesPerPixel()};
}

View Of(const uint8_t* row, ptrdiff_t step, int32_t bytesPerPixel) {
  return View{row, step, bytesPerPixel};
}

uint8_t* StoreOf(PKel& image) {
  // The lowest address of the pixels: a bottom-up image stores its last row first. Together with
  // StoreSize this spans the whole store, including any padding of the rows.
  return image.GetRowBits(image.IsBottomUp() ? image.GetImageHeight() - 1 : 0);
}

size_t StoreSize(const PKel& image) {
  return size_t(image.GetLineBytes()) * size_t(image.GetImageHeight());
}

void CopyInto(PKel& image, const Plane& plane) {
  const size_t bytes = size_t(plane.Width()) * size_t(plane.BytesPerPixel());
  // Copied row by row because strides and row order may differ. The image must have the plane's
  // bytes per pixel and be at least as wide and high.
  for (int32_t y = 0; y < plane.Height(); ++y) std::memcpy(image.GetRowBits(y), plane.Row(y), bytes);
}

void FillRandom(Plane& plane, Random& random) {
  // Padding takes no draws, so the random picture does not depend on the stride.
  const size_t bytes = size_t(plane.Width()) * size_t(plane.BytesPerPixel());
  for (int32_t y = 0; y < plane.Height(); ++y) {
    uint8_t* row = plane.Row(y);
    for (size_t i = 0; i < bytes; ++i) row[i] = random.Byte();
  }
}

void FillBands(Plane& plane) {
  // A period of 512 along x + y: 248 of 0, a ramp up of 8, 248 of 255, a ramp down of 8.
  for (int32_t y = 0; y < plane.Height(); ++y) {
    uint8_t* row = plane.Row(y);
    for (int32_t x = 0; x < plane.Width(); ++x) {
      // The ramps leave out both end values: v = 248 gives 28 and 255 gives 226, then 504 gives
      // 226 and 511 gives 28. One byte is written per pixel, so this suits planes of one byte a
      // pixel.
      const int32_t v = (x + y) % 512;
      uint8_t m;
      if (v < 248) m = 0;
      else if (v < 256) m = uint8_t((v - 247) * 255 / 9);
      else if (v < 504) m = 255;
      else m = uint8_t((512 - v) * 255 / 9);
      row[x] = m;
    }
  }
}

void FillOpaqueBands(Plane& plane) {
  for (int32_t y = 0; y < plane.Height(); ++y) {
    uint8_t* row = plane.Row(y);
    for (int32_t x = 0; x < plane.Width(); ++x) {
      // A period is 62 of 255, then 127 and 63, 62 of 0, then 85 and 170, so most pixels are fully
      // on or off and each edge has two steps between.
      const int32_t v = (x + y) % 128;
      row[x] = v < 62 ? 255 : v == 62 ? 127 : v == 63 ? 63 : v < 126 ? 0 : v == 126 ? 85 : 170;
    }
  }
}

void DrawMaze(Plane& plane, int32_t corridor, Random& random) {
  const int32_t width = plane.Width();
  // CarveMaze is told only the width, yet the loop reads a row of the maze for every row of the
  // plane, so the plane must not be taller than the maze returned.
  const std::vector<uint8_t> open = CarveMaze(width, corridor, random);
  // Corridors (100, 150, 200) and walls (20, 20, 20) as blue, green, red bytes, each
  // channel moved by -8 .. 8, drawn in the order red, green, blue.
  for (int32_t y = 0; y < plane.Height(); ++y) {
    uint8_t* row = plane.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      const bool corridorPixel = open[size_t(y) * size_t(width) + size_t(x)] != 0;
      const int32_t rgb[3] = {corridorPixel ? 100 : 20, corridorPixel ? 150 : 20,
                              corridorPixel ? 200 : 20};
      // The results stay within 12 and 208, so the cast to a byte cannot wrap.
      for (int32_t k = 0; k < 3; ++k)
        row[3 * x + 2 - k] = uint8_t(rgb[k] + random.Below(17) - 8);
    }
  }
}

// bytes may be smaller than a pixel, as with 3 on 32-bit pixels to ignore the fourth byte, but not
// larger than either view's. The result holds exactly 0 or 1, which CompareSets relies on when it
// compares entries by value.
std::vector<uint8_t> Changed(View after, View before, int32_t bytes, int32_t width,
                             int32_t height) {
  std::vector<uint8_t> changed(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* a = after.Row(y);
    const uint8_t* b = before.Row(y);
    uint8_t* out = &changed[size_t(y) * size_t(width)];
    for (int32_t x = 0; x < width; ++x)
      out[x] = std::memcmp(a + size_t(x) * size_t(after.bytesPerPixel),
                           b + size_t(x) * size_t(before.bytesPerPixel), size_t(bytes)) != 0;
  }
  return changed;
}

std::string Count(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes wherever a multiple of three digits is left: 1234567 gets one before the 2 and
    // one before the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string CompareSets(const std::vector<uint8_t>& mine, const std::vector<uint8_t>& theirs,
                        int32_t width, const char* whyNot) {
  int64_t both = 0, onlyMine = 0, onlyTheirs = 0, first = -1;
  for (size_t i = 0; i < mine.size(); ++i) {
    both += mine[i] && theirs[i];
    onlyMine += mine[i] && !theirs[i];
    onlyTheirs += !mine[i] && theirs[i];
    if (first < 0 && mine[i] != theirs[i]) first = int64_t(i);
  }
  const std::string counts = Count(both) + " painted by both, " + Count(onlyMine) +
                             " by keldraw only, " + Count(onlyTheirs) + " by the peer only";
  // Equality is tested before whyNot, so matching sets are reported as the same even where a
  // difference would be excused.
  if (first < 0) return "same pixels (" + Count(both) + ")";
  const std::string where = " (first at x " + std::to_string(first % width) + ", y " +
                            std::to_string(first / width) + ")";
  if (whyNot != nullptr) return std::string("not compared, ") + whyNot + ": " + counts;
  return std::string(kCheckFailed) + ": " + counts + where;
}

std::string CompareLevels(View a, View b, int32_t bytes, int32_t width, int32_t height) {
  // 64 bits are needed: 4096 x 4096 pixels with three channels 255 apart add up to 12,834,570,240.
  int64_t sum = 0, differ = 0;
  int32_t worst = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* ra = a.Row(y);
    const uint8_t* rb = b.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      int32_t most = 0;
      for (int32_t k = 0; k < bytes; ++k) {
        const int32_t d = std::abs(int32_t(ra[size_t(x) * size_t(a.bytesPerPixel) + size_t(k)]) -
                                   int32_t(rb[size_t(x) * size_t(b.bytesPerPixel) + size_t(k)]));
        sum += d;
        most = std::max(most, d);
      }
      differ += most != 0;
      worst = std::max(worst, most);
    }
  }
  char text[160];
  std::snprintf(text, sizeof text, "mean difference %.4f, largest %d (%s pixels differ)",
                double(sum) / (double(width) * height * bytes), worst, Count(differ).c_str());
  return text;
}

std::string CompareBytes(View a, View b, int32_t bytes, int32_t width, int32_t height,
                         const char* whyNot) {
  int64_t differ = 0, first = -1;
  int32_t worst = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* ra = a.Row(y);
    const uint8_t* rb = b.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      bool same = true;
      for (int32_t k = 0; k < bytes; ++k) {
        const int32_t d = std::abs(int32_t(ra[size_t(x) * size_t(a.bytesPerPixel) + size_t(k)]) -
                                   int32_t(rb[size_t(x) * size_t(b.bytesPerPixel) + size_t(k)]));
        if (d != 0) same = false;
        if (d > worst) worst = d;
      }
      if (!same) {
        // Position and row are packed as y * width + x and taken apart again with % and / for the
        // message; -1 means no difference so far.
        if (first < 0) first = int64_t(y) * width + x;
        ++differ;
      }
    }
  }
  if (differ == 0) return "same bytes";
  const std::string counts = Count(differ) + " of " + Count(int64_t(width) * height) +
                             " pixels differ, by up to " + std::to_string(worst);
  // With a reason given, the text does not start with kCheckFailed, so the difference is shown
  // without counting as a fault.
  if (whyNot != nullptr) return std::string("not compared, ") + whyNot + ": " + counts;
  return std::string(kCheckFailed) + ": " + counts + " (first at x " +
         std::to_string(first % width) + ", y " + std::to_string(first / width) + ")";
}
