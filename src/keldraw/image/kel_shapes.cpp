// Filled shapes: rectangles, the ellipse inscribed in a rectangle, and turned ellipses, all in
// the image's own pixel value.
//
// Without the sub-pixel flag coordinates are whole pixels and a pixel is filled when its
// centre lies inside the shape: rectangles include their left and top edges and exclude their
// right and bottom ones, ellipses include their boundary.
//
// With the flag, coordinates are eighths of a pixel and every pixel is mixed with the value by
// the part of its area the shape covers (MixHorLineWithGrayMask with a coverage of 255 minus
// that part). The area is measured per pixel row on 16 horizontal sample lines, at the middles
// of sixteenths of the row, so that each eighth holds two of them; on each line the shape's
// extent is exact, its ends placed to 1/256 of a pixel. A rectangle on eighths is therefore
// measured exactly, and a pixel the shape covers on all 16 lines takes exactly the value. A
// curved edge is told to a sixteenth of a pixel across the rows, so a pixel's share is within
// 1/32 of its area; the total area of a circle of radius 2 pixels or more is within 0.1 % of
// pi r^2.
//
// FillEllipse turns its a axis counter-clockwise as seen on the screen by positive angles (at
// 90 degrees the a axis is upright); an angle that is not finite counts as 0. FillRect and
// FillCircle take a null rectangle as the whole image. A shape without area paints nothing;
// the result is 0 only for an empty image or when the scratch memory cannot be had.
//
// On a repeating image the shape is drawn in the plane and wraps, within one image's width and
// height from the shape's top left corner, so no pixel is painted twice. Elsewhere it is
// clipped to the image before any row is visited.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "keldraw/image/image_bands_p.h"
#include "keldraw/image/kel.h"
#include "keldraw/image/row_span_p.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/support/mem.h"

namespace {

constexpr int kSampleLines = 16;  // sample lines per pixel row
constexpr int kEndShift = 8;      // line ends in 1/256 of a pixel
constexpr int64_t kEndUnit = int64_t{1} << kEndShift;
constexpr int32_t kFullArea = kSampleLines * kEndUnit;  // a pixel covered on every line

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A double clamped into a range that keeps every later integer conversion defined.
int64_t ToInt64(double v) {
  constexpr double kLimit = 4.0e15;
  if (!(v > -kLimit)) return static_cast<int64_t>(-kLimit);  // NaN lands here too
  if (v > kLimit) return static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(v);
}

// A convex shape in pixel units, asked line by line for its extent. Extents are reported as a
// middle and a half width so that a shape symmetric about a vertical axis rounds both of its
// ends alike.
class Outline {
 public:
  // The rectangle [l, r) x [t, b).
  static Outline Box(double l, double t, double r, double b) {
    Outline o;
    o.m_left = l;
    o.m_top = t;
    o.m_right = r;
    o.m_bottom = b;
    o.m_empty = !(r > l && b > t);
    return o;
  }

  // The ellipse of full axis lengths a and b about (cx, cy), its a axis turned by degrees
  // counter-clockwise as seen on the screen (rows growing downwards): at 90 degrees the a axis
  // is vertical.
  static Outline Ellipse(double cx, double cy, double a, double b, double degrees) {
    Outline o;
    o.m_ellipse = true;
    o.m_empty = !(a > 0 && b > 0);
    if (o.m_empty) return o;
    double c = 1, s = 0;
    double d = std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0.0;
    if (d < 0) d += 360.0;
    // Quarter turns exactly, so that a turned ellipse equals the unturned one swapped.
    if (d == 90.0) {
      c = 0, s = 1;
    } else if (d == 180.0) {
      c = -1, s = 0;
    } else if (d == 270.0) {
      c = 0, s = -1;
    } else if (d != 0.0) {
      const double rad = d * (3.14159265358979323846 / 180.0);
      c = std::cos(rad), s = std::sin(rad);
    }
    const double p = a / 2, q = b / 2;
    const double p2 = p * p, q2 = q * q;
    // Relative to the centre, with u along the a axis (cos, -sin) in row-down coordinates:
    // inside when A x^2 + B x y + C y^2 <= 1.
    o.m_a = c * c / p2 + s * s / q2;
    o.m_b = 2 * c * s * (1 / q2 - 1 / p2);
    // B^2 - 4AC is -4 / (p^2 q^2) exactly; kept in that form, it does not cancel for flat
    // ellipses.
    o.m_invP2Q2 = 1 / (p2 * q2);
    o.m_cx = cx;
    o.m_cy = cy;
    const double halfW = std::sqrt(p2 * c * c + q2 * s * s);
    const double halfH = std::sqrt(p2 * s * s + q2 * c * c);
    // The box is tight: on a repeating image it fixes where the one period drawn starts.
    o.m_left = cx - halfW;
    o.m_right = cx + halfW;
    o.m_top = cy - halfH;
    o.m_bottom = cy + halfH;
    return o;
  }

  bool IsEmpty() const { return m_empty; }
  bool IsEllipse() const { return m_ellipse; }
  double Left() const { return m_left; }
  double Top() const { return m_top; }
  double Right() const { return m_right; }
  double Bottom() const { return m_bottom; }

  // The extent of the shape on the line at height y: mid - half .. mid + half.
  bool Extent(double y, double* mid, double* half) const {
    if (!m_ellipse) {
      if (!(y >= m_top && y < m_bottom)) return false;
      *mid = (m_left + m_right) / 2;
      *half = (m_right - m_left) / 2;
      return true;
    }
    const double dy = y - m_cy;
    // Roots of A x^2 + B dy x + C dy^2 - 1: x = (-B dy +- sqrt(disc)) / 2A, with
    // disc = 4 (A - dy^2 / (p^2 q^2)).
    const double rem = m_a - dy * dy * m_invP2Q2;
    if (rem < 0) return false;
    *mid = m_cx - m_b * dy / (2 * m_a);
    *half = std::sqrt(rem) / m_a;
    return true;
  }

 private:
  bool m_empty = true;
  bool m_ellipse = false;
  double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
  double m_a = 0, m_b = 0, m_invP2Q2 = 0, m_cx = 0, m_cy = 0;
};

// The columns or rows of the plane a shape visits: first .. last, after clipping to the image
// or, on a repeating image, to one period. shift is subtracted from plane coordinates before
// they are handed to the image, keeping them small on repeating images (the image wraps them
// the same way).
struct Range {
  int64_t first;
  int64_t last;
  int64_t shift;
};

// Range of [lo, hi] (plane pixels, lo > hi when empty) within an image side of size n.
bool ClipRange(int64_t lo, int64_t hi, int64_t n, bool repeat, Range* out) {
  if (lo > hi) return false;
  if (repeat) {
    out->first = lo;
    out->last = std::min(hi, lo + n - 1);
    out->shift = FloorDiv(lo, n) * n;
  } else {
    out->first = std::max<int64_t>(lo, 0);
    out->last = std::min(hi, n - 1);
    out->shift = 0;
  }
  return out->first <= out->last;
}

// The pixels of one row that a sub-pixel shape covers, as counts of (sample line, 1/256 pixel)
// cells: kFullArea for a pixel covered everywhere. Full pixels between a span's two end pixels
// are counted through a running difference, so a span costs the same at any width.
class RowCoverage {
 public:
  RowCoverage(int32_t* cells, int32_t* steps, int64_t x0, int64_t n)
      : m_cells(cells), m_steps(steps), m_x0(x0), m_n(n) {
    std::memset(cells, 0, sizeof(int32_t) * static_cast<size_t>(n + 1));
    std::memset(steps, 0, sizeof(int32_t) * static_cast<size_t>(n + 1));
  }

  bool IsEmpty() const { return m_lo > m_hi; }
  int64_t First() const { return m_x0 + m_lo; }
  int64_t Last() const { return m_x0 + m_hi; }

  // One sample line covering [xl, xr) in 1/256 pixel of the plane.
  void AddLine(int64_t xl, int64_t xr) {
    xl = std::max(xl, m_x0 * kEndUnit);
    xr = std::min(xr, (m_x0 + m_n) * kEndUnit);
    if (xl >= xr) return;
    const int64_t pl = (xl >> kEndShift) - m_x0;
    const int64_t pr = ((xr - 1) >> kEndShift) - m_x0;
    m_lo = std::min(m_lo, pl);
    m_hi = std::max(m_hi, pr);
    const int64_t base = (m_x0 + pl) * kEndUnit;
    if (pl == pr) {
      m_cells[pl] += static_cast<int32_t>(xr - xl);
      return;
    }
    m_cells[pl] += static_cast<int32_t>(base + kEndUnit - xl);
    m_cells[pr] += static_cast<int32_t>(xr - (base + (pr - pl) * kEndUnit));
    m_steps[pl + 1] += kEndUnit;
    m_steps[pr] -= kEndUnit;
  }

  // The coverage bytes of First() .. Last() (0 paints fully, 255 leaves the pixel); the
  // counters are cleared for the next row.
  void Finish(BYTE* mask) {
    int32_t run = 0;
    for (int64_t i = m_lo; i <= m_hi; ++i) {
      run += m_steps[i];
      const int32_t area = m_cells[i] + run;
      mask[i - m_lo] = static_cast<BYTE>(255 - (area * 255 + kFullArea / 2) / kFullArea);
      m_cells[i] = 0;
      m_steps[i] = 0;
    }
    m_steps[m_hi + 1] = 0;
    m_lo = INT64_MAX;
    m_hi = INT64_MIN;
  }

 private:
  int32_t* m_cells;
  int32_t* m_steps;
  int64_t m_x0;
  int64_t m_n;
  int64_t m_lo = INT64_MAX;
  int64_t m_hi = INT64_MIN;
};

// Hands a shape's rows to the image: solid runs stored directly, edge runs mixed over the
// pixels they cover. The image's row writes add what they change to the changed area.
class ShapePainter {
 public:
  ShapePainter(PKel* image, const BYTE* colour, BYTE* target, int64_t xShift, int64_t yShift)
      : m_image(image), m_colour(colour), m_target(target), m_xShift(xShift), m_yShift(yShift) {}

  bool Failed() const { return m_failed; }

  // Pixels x0 .. x1 of plane row y take the value.
  void Solid(int64_t x0, int64_t x1, int64_t y) {
    if (x0 > x1) return;
    if (!m_image->PutHorLine(Col(x0), Col(x1), Row(y), m_colour)) m_failed = true;
  }

  // Pixels x0 .. x1 of plane row y mixed with the value by their coverage bytes.
  void Mixed(int64_t x0, int64_t x1, int64_t y, const BYTE* mask) {
    while (x0 <= x1 && mask[0] == 255) ++x0, ++mask;
    while (x1 >= x0 && mask[x1 - x0] == 255) --x1;
    if (x0 > x1) return;
    const int64_t n = x1 - x0 + 1;
    int64_t f = 0, l = n - 1;
    while (f < n && mask[f] != 0) ++f;
    if (f == n) {
      Mix(x0, x1, y, mask);
      return;
    }
    while (mask[l] != 0) --l;
    Mix(x0, x0 + f - 1, y, mask);
    if (std::all_of(mask + f, mask + l + 1, [](BYTE m) { return m == 0; }))
      Solid(x0 + f, x0 + l, y);
    else
      Mix(x0 + f, x0 + l, y, mask + f);
    Mix(x0 + l + 1, x1, y, mask + l + 1);
  }

 private:
  void Mix(int64_t x0, int64_t x1, int64_t y, const BYTE* mask) {
    if (x0 > x1) return;
    if (!m_image->GetHorLine(Col(x0), Col(x1), Row(y), m_target) ||
        !m_image->MixHorLineWithGrayMask(Col(x0), Col(x1), Row(y), m_colour, m_target, mask))
      m_failed = true;
  }

  LONG Col(int64_t x) const { return static_cast<LONG>(x - m_xShift); }
  LONG Row(int64_t y) const { return static_cast<LONG>(y - m_yShift); }

  PKel* m_image;
  const BYTE* m_colour;
  BYTE* m_target;
  int64_t m_xShift, m_yShift;
  bool m_failed = false;
};

// One set of a fill's scratch: the colour line, the target line of a mix and, for sub-pixel
// shapes, the row coverage's counters and bytes.
struct OutlineScratch {
  size_t counterBytes, lineBytes, mixBytes;
  size_t Bytes() const { return counterBytes + lineBytes + mixBytes; }
};

// Rows first .. last of the outline within columns cols, with one scratch set (its colour
// line filled); false when a row could not be written.
bool PaintOutlineRows(PKel* image, const Outline& o, const Range& cols, const Range& rows,
                      int64_t first, int64_t last, const OutlineScratch& layout, BYTE* scratch) {
  const int64_t n = cols.last - cols.first + 1;
  BYTE* colour = scratch + layout.counterBytes;
  ShapePainter painter(image, colour, colour + layout.lineBytes, cols.shift, rows.shift);
  if (layout.counterBytes == 0) {
    for (int64_t y = first; y <= last; ++y) {
      double mid, half;
      if (!o.Extent(static_cast<double>(y) + 0.5, &mid, &half)) continue;
      // Pixel centres x + 0.5 within the extent; a box excludes its right end.
      const double base = mid - 0.5;
      const int64_t x0 = ToInt64(std::ceil(base - half));
      const int64_t x1 =
          o.IsEllipse() ? ToInt64(std::floor(base + half)) : ToInt64(std::ceil(base + half)) - 1;
      painter.Solid(std::max(x0, cols.first), std::min(x1, cols.last), y);
    }
  } else {
    int32_t* cells = reinterpret_cast<int32_t*>(scratch);
    RowCoverage coverage(cells, cells + n + 1, cols.first, n);
    BYTE* mask = colour + 2 * layout.lineBytes;
    constexpr double kScale = static_cast<double>(kEndUnit);
    for (int64_t y = first; y <= last; ++y) {
      for (int k = 0; k < kSampleLines; ++k) {
        double mid, half;
        if (!o.Extent(static_cast<double>(y) + (k + 0.5) / kSampleLines, &mid, &half)) continue;
        const int64_t m = ToInt64(std::nearbyint(mid * kScale));
        const int64_t h = ToInt64(std::nearbyint(half * kScale));
        coverage.AddLine(m - h, m + h);
      }
      if (coverage.IsEmpty()) continue;
      const int64_t x0 = coverage.First(), x1 = coverage.Last();
      coverage.Finish(mask);
      painter.Mixed(x0, x1, y, mask);
    }
  }
  return !painter.Failed();
}

// Paints an outline given in pixel units, in bands of rows where the split allows, each band
// with scratch of its own. 1, or 0 for an empty image or a failed allocation.
int32_t FillOutline(PKel* image, const Outline& o, uint64_t value) {
  if (image->IsEmpty()) return 0;
  const bool subPixel = image->IsEnableAntiAlias() != 0;
  if (o.IsEmpty()) return 1;
  const int64_t width = image->GetImageWidth(), height = image->GetImageHeight();
  const bool repeat = image->IsEnableRepeat() != 0;
  Range cols, rows;
  if (!ClipRange(ToInt64(std::floor(o.Left())), ToInt64(std::ceil(o.Right())) - 1, width, repeat,
                 &cols) ||
      !ClipRange(ToInt64(std::floor(o.Top())), ToInt64(std::ceil(o.Bottom())) - 1, height, repeat,
                 &rows))
    return 1;

  const int32_t bitCount = image->GetBitCount();
  const int64_t n = cols.last - cols.first + 1;
  const size_t lineBytes = static_cast<size_t>((n * bitCount + 7) / 8);
  const OutlineScratch layout{subPixel ? 2 * sizeof(int32_t) * static_cast<size_t>(n + 1) : 0,
                              lineBytes, subPixel ? lineBytes + static_cast<size_t>(n) : 0};
  // A sub-pixel row samples sixteen lines and mixes its pixels.
  const int64_t count = rows.last - rows.first + 1;
  const int64_t rowWork = static_cast<int64_t>(lineBytes) * (subPixel ? 8 : 1);
  const kd::BandSplit split = kd::SplitImageRows(*image, count, count * rowWork, false);
  const kd::SlotScratch slots(split, static_cast<int64_t>(layout.Bytes()));
  if (!slots.Ready()) {
    // One thread: one set of scratch.
    PMem block;
    BYTE* scratch = block.Alloc(GMEM_MOVEABLE, layout.Bytes());
    if (scratch == nullptr) return 0;
    kd::FillPixels(scratch + layout.counterBytes, 0, n, bitCount, value);
    return PaintOutlineRows(image, o, cols, rows, rows.first, rows.last, layout, scratch) ? 1 : 0;
  }
  for (int32_t s = 0; s < split.slots; ++s)
    kd::FillPixels(slots.Slot(s) + layout.counterBytes, 0, n, bitCount, value);
  std::atomic<bool> failed{false};
  const bool finished =
      kd::PaintInBands(*image, split, count, [&](int32_t slot, int64_t from, int64_t to) {
        if (!PaintOutlineRows(image, o, cols, rows, rows.first + from, rows.first + to - 1,
                              layout, slots.Slot(slot)))
          failed.store(true, std::memory_order_relaxed);
      });
  return finished && !failed.load(std::memory_order_relaxed) ? 1 : 0;
}

// A coordinate or length of the shape calls in pixels: eighths in sub-pixel mode.
double Pixels(int64_t v, bool subPixel) {
  return subPixel ? static_cast<double>(v) / 8 : static_cast<double>(v);
}

// An outline from a rectangle (null: the whole image), either the rectangle itself or the
// ellipse inscribed in it.
Outline FromRect(const PKel& image, const RECT* rect, bool ellipse) {
  const bool sub = image.IsEnableAntiAlias() != 0;
  double l = 0, t = 0, r = image.GetImageWidth(), b = image.GetImageHeight();
  if (rect != nullptr) {
    l = Pixels(rect->left, sub), t = Pixels(rect->top, sub);
    r = Pixels(rect->right, sub), b = Pixels(rect->bottom, sub);
  }
  return ellipse ? Outline::Ellipse((l + r) / 2, (t + b) / 2, r - l, b - t, 0)
                 : Outline::Box(l, t, r, b);
}

}  // namespace

int32_t PKel::FillRect(const RECT* rect, uint64_t value) {
  return FillOutline(this, FromRect(*this, rect, false), value);
}

int32_t PKel::FillCircle(const RECT* rect, uint64_t value) {
  return FillOutline(this, FromRect(*this, rect, true), value);
}

int32_t PKel::FillEllipse(POINT centre, LONG a, LONG b, double degrees, uint64_t value) {
  const bool sub = IsEnableAntiAlias() != 0;
  return FillOutline(this,
                     Outline::Ellipse(Pixels(centre.x, sub), Pixels(centre.y, sub), Pixels(a, sub),
                                      Pixels(b, sub), degrees),
                     value);
}
