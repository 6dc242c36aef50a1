// Pixels of the peer benchmark: plain top-down buffers for the peers, views of keldraw's and
// the peers' rows for comparison, and the case images (random bytes, band masks, mazes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "keldraw.h"

constexpr int32_t kSide = 4096;

// A top-down pixel buffer, rows 64-byte aligned, as the peers' image objects wrap it.
class Plane {
 public:
  Plane(int32_t width, int32_t height, int32_t bytesPerPixel);
  uint8_t* Row(int32_t y) { return data_.get() + size_t(y) * stride_; }
  const uint8_t* Row(int32_t y) const { return data_.get() + size_t(y) * stride_; }
  uint8_t* Bytes() { return data_.get(); }
  size_t Stride() const { return stride_; }
  size_t Size() const { return stride_ * size_t(height_); }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BytesPerPixel() const { return bpp_; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  int32_t width_, height_, bpp_;
  size_t stride_;
  std::unique_ptr<uint8_t, Free> data_;
};

// Rows of some image, seen alike: a step of 0 repeats one row (a plain background).
struct View {
  const uint8_t* first;  // row 0
  ptrdiff_t step;        // bytes from row y to row y + 1
  int32_t bytesPerPixel;
  const uint8_t* Row(int32_t y) const { return first + step * y; }
};

View Of(const PKel& image);
View Of(const Plane& plane);
View Of(const uint8_t* row, ptrdiff_t step, int32_t bytesPerPixel);

// keldraw's pixel store as one block (its rows are contiguous in either order).
uint8_t* StoreOf(PKel& image);
size_t StoreSize(const PKel& image);

// Copies the plane's rows into the image row for row (same width and pixel size).
void CopyInto(PKel& image, const Plane& plane);

void FillRandom(Plane& plane, Random& random);
// Diagonal bands: about 48 % 0, 48 % 255 and 3 % ramps between them.
void FillBands(Plane& plane);
// Narrow diagonal bands: with v = (x + y) mod 128, 255 for v < 62, 127 and 63 for v = 62 and
// 63, 0 for 64 <= v < 126, 85 and 170 for v = 126 and 127 (about 48 % each of 0 and 255).
void FillOpaqueBands(Plane& plane);
// A recursive-backtracker maze of corridors c pixels wide on a pitch of 2c, 24-bit pixels,
// on a square plane.
void DrawMaze(Plane& plane, int32_t corridor, Random& random);

// The pixels where a and b differ in their first `bytes` bytes, over width x height.
std::vector<uint8_t> Changed(View after, View before, int32_t bytes, int32_t width,
                             int32_t height);
// "same pixels (N)" or a DIFFERS line naming the counts and the first pixel that differs.
// With whyNot given, the sets need not agree: the line says so and why.
std::string CompareSets(const std::vector<uint8_t>& mine, const std::vector<uint8_t>& theirs,
                        int32_t width, const char* whyNot);
// The first `bytes` of every pixel of a and b, over width x height.
std::string CompareBytes(View a, View b, int32_t bytes, int32_t width, int32_t height,
                         const char* whyNot);

// Anti-aliased pixels of two libraries side by side: the mean and the largest difference of
// the first `bytes` bytes of every pixel, and how many pixels differ.
std::string CompareLevels(View a, View b, int32_t bytes, int32_t width, int32_t height);

std::string Count(int64_t n);  // 1234567 -> "1,234,567"
