// Fuzzes the anti-aliased fill with any outlines: points of any size (up to the largest
// doubles, infinities and NaN), contours that cross, touch and overlap, on small images of
// every type, repeating or not. Nothing outside the pixel store is touched (the sanitizers
// watch), a non-finite point is refused and nothing else is, no pixel takes more ink than the
// opacity, and the even-odd fill, whose inside lies within the non-zero one's, never inks a
// pixel more than a level above it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "keldraw.h"
#include "keldraw/vector/path.h"

namespace {

using kdfuzz::Check;
using kdfuzz::Input;

// A coordinate near an image of `side` pixels, or, where the input asks, far beyond it.
double Coordinate(Input& in, int32_t side) {
  const uint32_t kind = in.Next(1), v = in.Next(2);
  const double near = double(int16_t(v)) / 1024.0 * side / 16 + side / 2.0;
  switch (kind % 16) {
    case 0: return double(int16_t(v)) * 1e6;
    case 1: return double(int16_t(v)) * 1e300 / 32768;
    case 2: return kind == 2 ? INFINITY : NAN;  // kinds 2 and 18, 34, ... (NaN)
    case 3: return std::round(near);
    default: return near;
  }
}

// The grey image's pixels after the fill.
std::vector<uint8_t> FillGrey(const PPath& path, int32_t rule, int32_t opacity, LONG w, LONG h,
                              int32_t* result) {
  PKelDraw dc;
  Check(dc.CreateImage(KD_TYPE_GRAY8, w, h, 0, nullptr, 0, 0, 15, 0, 0) == 1);
  PBrush white;
  white.CreateSolidBrush(255);
  dc.SelectBrush(&white);
  *result = KdFillPath(&dc, path, rule, opacity);
  dc.SelectBrush(nullptr);
  std::vector<uint8_t> pixels;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) pixels.push_back(uint8_t(dc.GetPixel(x, y)));
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const LONG w = 1 + LONG(in.Next(1) % 48), h = 1 + LONG(in.Next(1) % 48);
  const int32_t type = int32_t(in.Next(1) % KD_TYPE_COUNT);
  const uint32_t flags = in.Next(1);
  const int32_t opacity = int32_t(in.Next(1));
  PPath path;
  bool finite = true;
  for (int contour = 0; contour < 8 && in.size > 0; ++contour) {
    const size_t points = 1 + in.Next(1) % 24;
    std::vector<double> xy;
    for (size_t i = 0; i < points; ++i) {
      xy.push_back(Coordinate(in, w));
      xy.push_back(Coordinate(in, h));
      finite = finite && std::isfinite(xy[xy.size() - 2]) && std::isfinite(xy.back());
    }
    // Non-finite points are refused by the path itself; the fill is asked about them after a
    // transform that makes finite ones too large.
    if ((flags & 8) != 0 && points >= 3 && std::isfinite(xy[0]) && std::isfinite(xy[1])) {
      path.MoveTo(xy[0], xy[1]);
      path.QuadTo(xy[2], xy[3], xy[4], xy[5]);
      path.ArcTo(std::fabs(xy[0] - xy[2]), std::fabs(xy[1] - xy[3]), xy[4], true, (flags & 16) != 0,
                 xy[0], xy[1]);
      path.Close();
    } else {
      path.AddPolygon(xy.data(), points);
    }
  }
  finite = true;  // the path holds finite points only
  if ((flags & 32) != 0) {
    KdMatrix grow;
    grow.Scale(1e200, 1e200);
    path.Transform(grow);
    double l, t, r, b;
    finite = !path.GetBounds(&l, &t, &r, &b) || (std::isfinite(l) && std::isfinite(t) &&
                                                 std::isfinite(r) && std::isfinite(b));
  }

  int32_t nonzero = 0, evenodd = 0;
  const std::vector<uint8_t> a = FillGrey(path, KD_FILL_NONZERO, opacity, w, h, &nonzero);
  const std::vector<uint8_t> b = FillGrey(path, KD_FILL_EVENODD, opacity, w, h, &evenodd);
  Check(nonzero == (finite ? 1 : 0) && evenodd == nonzero);
  for (size_t i = 0; i < a.size(); ++i) Check(a[i] <= opacity && b[i] <= a[i] + 1);

  // Any type, a hatch brush, repeating where asked: only safety is checked.
  PKelDraw dc;
  Check(dc.CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0) == 1);
  if ((flags & 1) != 0) dc.SetRepeat(LONG(in.Next(4)), LONG(in.Next(4)));
  PBrush hatch;
  hatch.CreateHatchBrush(int32_t(flags >> 5) % 6, 1, 0);
  dc.SelectBrush(&hatch);
  KdFillPath(&dc, path, (flags & 2) != 0 ? KD_FILL_EVENODD : KD_FILL_NONZERO, opacity);
  dc.SelectBrush(nullptr);
  return 0;
}
