// Seeded random drawing streams. Each case number seeds a short stream of object set-ups and
// drawing calls on one or two small contexts; the case's result is a checksum of the images
// and of every call's return value. The sum over all cases is pinned, so any change in what
// the library draws shows here, and every kernel level must give each case the same checksum.
//
// KD_RANDOM_CASE=<n> runs case n alone and prints its calls, one a line, each followed by the
// checksum of the first image after it, and the case's checksum. KD_RANDOM_CASES=<a>-<b> runs
// cases a..b and prints each one's checksum. Compared between two builds, the range names the
// first case that differs, and that case's printout the first call whose pixels differ.
// KD_RANDOM_LEVEL=<0|1|2> runs either with the portable, SSE2 or AVX2 kernels, and
// KD_RANDOM_FAST_PATHS=off with every fast path of the drawing operations off.
//
// The pinned sum is drawn over the ten types 0..9. Type 10 has streams of its own: every
// context of type 10 and colours with alpha among the others, with a sum of their own; and
// the classic streams with type 10 of alpha 255 in place of type 8, which must paint the
// colour bytes type 8 paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/image/kel.h"
#include "keldraw/kernels/kernel_table_p.h"
#include "keldraw/kernels/processor_probe_p.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/shield.h"
#include "keldraw/objects/texture.h"
#include "keldraw/raster/row_plan_p.h"
#include "keldraw/support/point_array.h"

namespace {

constexpr uint32_t kCases = 1000;
// The types the pinned sum was drawn over: 0 to 9.
constexpr uint32_t kClassicTypes = 10;
// The kernel levels are compared over the first cases only, to keep sanitizer builds quick.
constexpr uint32_t kLevelCases = 150;
// The sum of the checksums of cases 0 .. kCases - 1.
constexpr uint64_t kExpectedSum = 0x9caf95ea00495bf4ull;
// The same of the streams on type 10.
constexpr uint32_t kAlphaCases = 400;
constexpr uint64_t kExpectedAlphaSum = 0x4dcd56818f177a3cull;

// splitmix64: the same numbers on every compiler and standard library.
class Random {
 public:
  // The seed only sets the starting state, so a case can be replayed alone from its number.
  explicit Random(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
  uint64_t Next() {
    // The state moves on by a fixed step, and the mixing below works on a copy, so the scrambled
    // output never feeds back into the state.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n - 1.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }
  // Both ends are included: Range(1, 12) asks Below(12) for 0 .. 11 and adds 1. The span hi - lo +
  // 1 has to fit in 32 bits, and hi must not be below lo.
  int64_t Range(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Below(static_cast<uint32_t>(hi - lo + 1)));
  }
  // Below gives 0 .. 99, so 0 never succeeds and 100 always does. One number is used up whatever
  // the percentage.
  bool Chance(uint32_t percent) { return Below(100) < percent; }

 private:
  uint64_t m_state;
};

// Coordinates are added in 64 bits and brought back here, so a point pushed past the end of the
// range sticks at the limit instead of wrapping to the other side.
LONG Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(v);
}

class Hash {
 public:
  void Byte(BYTE b) {
    m_h ^= b;
    m_h *= 0x100000001B3ull;
  }
  void Word(uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<BYTE>(v >> (8 * i)));
  }
  // Only the pixel bytes of each row; unused bits of a row's last byte do not count. With
  // coloursOnly the type and the fourth byte of 32-bit pixels do not count either.
  void Image(const PKel& image, bool coloursOnly = false) {
    if (!coloursOnly) Word(static_cast<uint64_t>(image.GetImageType()));
    if (image.IsEmpty()) return;
    const int64_t bits = int64_t{image.GetImageWidth()} * image.GetBitCount();
    const int64_t bytes = (bits + 7) / 8;
    const int spare = static_cast<int>(bytes * 8 - bits);
    const BYTE last = static_cast<BYTE>(0xFF << spare);
    const bool skipFourth = coloursOnly && image.GetBitCount() == 32;
    for (LONG y = 0; y < image.GetImageHeight(); ++y) {
      const BYTE* row = image.GetRowBits(y);
      for (int64_t i = 0; i < bytes; ++i) {
        if (skipFourth && i % 4 == 3) continue;
        Byte(i + 1 == bytes ? static_cast<BYTE>(row[i] & last) : row[i]);
      }
    }
  }
  uint64_t Value() const { return m_h; }

 private:
  uint64_t m_h = 0xCBF29CE484222325ull;
};

// Which types a stream draws on.
enum class Types {
  kClassic,     // 0..9, the pinned sum's
  kEightAsTen,  // the classic stream with type 10 of alpha 255 wherever type 8 is drawn
  kAlpha,       // contexts of type 10, images of any type, colours with alpha
};

// One case: its random numbers, its log and the checksum it builds.
class Stream {
 public:
  // coloursOnly: the checksum of the images leaves out their types and the fourth byte of
  // 32-bit pixels.
  Stream(uint32_t seed, bool print, Types types = Types::kClassic, bool coloursOnly = false)
      : m_rng(seed), m_print(print), m_types(types), m_coloursOnly(coloursOnly) {}

  uint64_t Run();

 protected:
  // The attribute counts the hidden object pointer as argument 1, so the format is argument 2 and
  // the values start at 3.
  void Note(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // The arguments are already evaluated by this point. Many callers make the drawing call itself
    // inside the argument list, so Note must stay a real function: a macro that skipped its
    // arguments when not printing would skip the drawing too.
    if (!m_print) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::printf("  %s\n", line);
    // Flushing each line keeps the log complete up to the last call noted if a later one crashes.
    std::fflush(stdout);
  }
  // Adds a call's return value to the checksum and passes it through unchanged, so that it can
  // wrap a call inside a Note argument.
  int64_t Result(int64_t r) {
    m_hash.Word(static_cast<uint64_t>(r));
    return r;
  }

  // A blank image of the given type and size filled with random bytes (of type 10 valid
  // premultiplied pixels, opaque ones in place of type 8).
  void FillRandom(PKel* image, int32_t type, LONG w, LONG h, int32_t flags);
  // A type drawn for an image or a context.
  int32_t ImageType(bool context);
  PKel* NewImage(const char* what);
  int64_t Colour(const PKel& target);
  // Mostly near the image, sometimes far out, sometimes near the ends of the 32-bit range.
  LONG Coord(LONG extent);
  // A point at most `reach` from a base point; the base as Coord gives it.
  void Near(LONG w, LONG h, LONG reach, POINT* p, int count);
  void SetUp(PKelDraw* ctx, int index);
  void Operation(int step);

  Random m_rng;
  bool m_print;
  Types m_types;
  bool m_coloursOnly;
  // Collects return values as the calls happen, and the pixels of the contexts once at the end of
  // Run.
  Hash m_hash;
  // These arrays are indexed by context number. The contexts are handed plain pointers to the
  // objects, which are owned here and have to live as long as the contexts do.
  std::unique_ptr<PKel> m_mask[2];
  std::unique_ptr<PBrush> m_brush[2];
  std::unique_ptr<PPen> m_pen[2];
  // Only context 0 is given a texture or a shield, so one of each is enough.
  std::unique_ptr<PTexture> m_texture;
  std::unique_ptr<PShield> m_shield;
  // Declared last: the contexts go before the objects they hold.
  std::unique_ptr<PKelDraw> m_ctx[2];
  int m_count = 1;
};

void Stream::FillRandom(PKel* image, int32_t type, LONG w, LONG h, int32_t flags) {
  image->CreateImage(type, w, h, flags);
  const int64_t bytes = (int64_t{w} * image->GetBitCount() + 7) / 8;
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = image->GetRowBits(y);
    for (int64_t i = 0; i < bytes; ++i) row[i] = static_cast<BYTE>(m_rng.Next());
    if (type != KD_TYPE_RGBA32) continue;
    for (int64_t i = 0; i < bytes; i += 4) {
      if (m_types == Types::kEightAsTen) row[i + 3] = 255;
      for (int k = 0; k < 3; ++k) row[i + k] = std::min(row[i + k], row[i + 3]);
    }
  }
}

int32_t Stream::ImageType(bool context) {
  if (m_types == Types::kAlpha) {
    return context ? KD_TYPE_RGBA32 : static_cast<int32_t>(m_rng.Below(KD_TYPE_COUNT));
  }
  const int32_t type = static_cast<int32_t>(m_rng.Below(kClassicTypes));
  return type == KD_TYPE_RGB32 && m_types == Types::kEightAsTen ? KD_TYPE_RGBA32 : type;
}

PKel* Stream::NewImage(const char* what) {
  const int32_t type = ImageType(false);
  const LONG w = static_cast<LONG>(m_rng.Range(1, 12));
  const LONG h = static_cast<LONG>(m_rng.Range(1, 12));
  const int32_t flags = m_rng.Chance(50) ? KD_CREATE_TOPDOWN : 0;
  PKel* image = new PKel;
  FillRandom(image, type, w, h, flags);
  Note("%s image type %d %dx%d flags %d", what, type, w, h, flags);
  return image;
}

int64_t Stream::Colour(const PKel& target) {
  if (m_types == Types::kAlpha && m_rng.Chance(40)) {
    const uint64_t v = m_rng.Next();
    return KdRGBA(BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24));
  }
  switch (m_rng.Below(4)) {
    case 0: return 0;
    case 1: return -1;
    case 2: return static_cast<int64_t>(m_rng.Next() & 0xFFFFFF);
    default: {
      const int bits = target.GetBitCount();
      const uint64_t mask = bits >= 64 ? ~0ull : (1ull << bits) - 1;
      return static_cast<int64_t>(m_rng.Next() & mask);
    }
  }
}

LONG Stream::Coord(LONG extent) {
  // A repeating context draws every pixel a shape covers, however far: it stays near.
  const uint32_t kind = m_rng.Below(100);
  // About 80 in 100 values land from 4 below zero to 4 past the extent, so a width of 24 gives -4
  // .. 28. The check reads context 0, which must therefore exist before Coord is called.
  if (kind < 80 || m_ctx[0]->IsEnableRepeat())
    return static_cast<LONG>(m_rng.Range(-4, int64_t{extent} + 4));
  if (kind < 92) return static_cast<LONG>(m_rng.Range(-1000, 1000));
  // The remaining 8 in 100 lie within 40 of either end of the 32-bit range, to exercise overflow
  // in the library's coordinate arithmetic.
  const int64_t off = m_rng.Range(0, 40);
  return m_rng.Chance(50) ? Clamp32(int64_t{INT32_MAX} - off) : Clamp32(int64_t{INT32_MIN} + off);
}

// All the points share one base, so a shape far out stays small: two points differ by at most
// twice the reach on each axis. A reach of 0 returns the base itself, and a count of 0 writes
// nothing but still draws the base.
void Stream::Near(LONG w, LONG h, LONG reach, POINT* p, int count) {
  const LONG bx = Coord(w), by = Coord(h);
  for (int i = 0; i < count; ++i) {
    p[i].x = Clamp32(int64_t{bx} + m_rng.Range(-reach, reach));
    p[i].y = Clamp32(int64_t{by} + m_rng.Range(-reach, reach));
  }
}

void Stream::SetUp(PKelDraw* ctx, int index) {
  // Mostly the first context's type, so that block transfers between them can run.
  int32_t type = ImageType(true);
  if (index == 1 && m_rng.Chance(70)) type = m_ctx[0]->GetImageType();
  const LONG w = static_cast<LONG>(m_rng.Range(1, 24));
  const LONG h = static_cast<LONG>(m_rng.Range(1, 24));
  const int32_t flags = m_rng.Chance(50) ? KD_CREATE_TOPDOWN : 0;
  FillRandom(ctx, type, w, h, flags);
  Note("context %d: type %d %dx%d flags %d", index, type, w, h, flags);

  if (m_rng.Chance(70)) {
    m_brush[index].reset(new PBrush);
    int64_t r = 0;
    switch (m_rng.Below(3)) {
      case 0: {
        const int64_t c = Colour(*ctx);
        r = m_brush[index]->CreateSolidBrush(c);
        Note("solid brush %lld: %lld", static_cast<long long>(c), static_cast<long long>(r));
        break;
      }
      case 1: {
        const int32_t style = static_cast<int32_t>(m_rng.Below(6));
        const int64_t f = Colour(*ctx), b = Colour(*ctx);
        r = m_brush[index]->CreateHatchBrush(style, f, b);
        Note("hatch brush %d %lld %lld: %lld", style, static_cast<long long>(f),
             static_cast<long long>(b), static_cast<long long>(r));
        break;
      }
      default:
        r = m_brush[index]->CreatePatternBrush(NewImage("pattern brush"));
        break;
    }
    Result(r);
    if (m_rng.Chance(30)) {
      CPoint org(static_cast<LONG>(m_rng.Range(-30, 30)), static_cast<LONG>(m_rng.Range(-30, 30)));
      m_brush[index]->SetOrgPoint(&org);
      Note("brush origin %d %d", org.x, org.y);
    }
    Result(ctx->SelectBrush(m_brush[index].get()) != nullptr);
  }

  if (m_rng.Chance(80)) {
    m_pen[index].reset(new PPen);
    if (m_rng.Chance(15)) {
      PKel* colour = m_rng.Chance(80) ? NewImage("pen colour") : nullptr;
      PKel* shape = m_rng.Chance(80) ? NewImage("pen shape") : nullptr;
      Result(m_pen[index]->CreatePen(colour, shape));
      Note("image pen");
    } else {
      const int32_t size = static_cast<int32_t>(m_rng.Range(1, 12));
      const int32_t shapes[] = {0, 1, 2, 3, 4, 5, 10, 11, 15, 21};
      const int32_t shape = shapes[m_rng.Below(10)];
      const int32_t feather = m_rng.Chance(50) ? 0 : static_cast<int32_t>(m_rng.Below(256));
      const int64_t c = Colour(*ctx);
      if (m_rng.Chance(30)) m_pen[index]->EnableAntiAlias(TRUE);
      Result(m_pen[index]->CreatePen(size, shape, c, feather));
      Note("pen size %d shape %d colour %lld feather %d aa %d", size, shape,
           static_cast<long long>(c), feather, m_pen[index]->IsEnableAntiAlias());
    }
    Result(ctx->SelectPen(m_pen[index].get()) != nullptr);
    if (m_rng.Chance(30)) {
      const int32_t style = static_cast<int32_t>(m_rng.Below(5));
      Result(ctx->SetLineStyle(style));
      Note("line style %d", style);
    }
  }

  if (index == 0 && m_rng.Chance(30)) {
    m_texture.reset(new PTexture);
    Result(m_texture->CreateTexture(NewImage("texture")));
    if (m_rng.Chance(30)) {
      CPoint org(static_cast<LONG>(m_rng.Range(-20, 20)), static_cast<LONG>(m_rng.Range(-20, 20)));
      m_texture->SetOrgPoint(&org);
      Note("texture origin %d %d", org.x, org.y);
    }
    Result(ctx->SelectTexture(m_texture.get()) != nullptr);
  }

  if (index == 0 && m_rng.Chance(30)) {
    m_shield.reset(new PShield);
    const int n = static_cast<int>(m_rng.Range(1, 3));
    for (int i = 0; i < n; ++i) {
      tagShieldCondition c{};
      c.sType = static_cast<int16_t>(m_rng.Range(1, 4));
      c.llValue = c.sType <= 2 ? static_cast<int64_t>(m_rng.Next() & 0xFFFFFF)
                               : static_cast<int64_t>(m_rng.Below(c.sType == 3 ? 361 : 256));
      c.sTolerance = static_cast<int16_t>(m_rng.Range(0, c.sType == 3 ? 360 : 255));
      Result(m_shield->AddCondition(&c));
      Note("shield condition %d %lld %d", c.sType, static_cast<long long>(c.llValue),
           c.sTolerance);
    }
    Result(ctx->SelectShield(m_shield.get()) != nullptr);
  }

  if (m_rng.Chance(30)) {
    m_mask[index].reset(new PKel);
    const int32_t types[] = {KD_TYPE_MONO, KD_TYPE_GRAY8, KD_TYPE_GRAY4, KD_TYPE_RGB24};
    const int32_t type = types[m_rng.Below(4)];
    const int32_t flags = m_rng.Chance(50) ? KD_CREATE_TOPDOWN : 0;
    if (m_rng.Chance(60)) {
      FillRandom(m_mask[index].get(), type, w, h, flags);
      Note("mask type %d, the context's size", type);
    } else {
      const LONG mw = static_cast<LONG>(m_rng.Range(1, 10));
      const LONG mh = static_cast<LONG>(m_rng.Range(1, 10));
      FillRandom(m_mask[index].get(), type, mw, mh, flags);
      const LONG rx = static_cast<LONG>(m_rng.Range(-5, 5));
      const LONG ry = static_cast<LONG>(m_rng.Range(-5, 5));
      m_mask[index]->SetRepeat(rx, ry);
      Note("mask type %d %dx%d repeating %d %d", type, mw, mh, rx, ry);
    }
    Result(ctx->SelectMask(m_mask[index].get()) != nullptr);
  }

  if (m_rng.Chance(20)) {
    const LONG rx = static_cast<LONG>(m_rng.Range(-30, 30));
    const LONG ry = static_cast<LONG>(m_rng.Range(-30, 30));
    ctx->SetRepeat(rx, ry);
    Note("repeat %d %d", rx, ry);
  }
  if (m_rng.Chance(40)) {
    ctx->EnableAntiAlias(TRUE);
    Note("sub-pixel");
  }
}

void Stream::Operation(int step) {
  PKelDraw& ctx = *m_ctx[0];
  // With a single context this is context 0 itself, so the pointer is never null.
  PKelDraw* other = m_ctx[m_count - 1].get();
  // Sub-pixel coordinates are eighths: the extent grows with them.
  const LONG scale = ctx.IsEnableAntiAlias() ? 8 : 1;
  // These are worked out afresh for every operation because operation 14 can switch sub-pixel mode
  // in the middle of a case. A width of 24 becomes 192 eighths.
  const LONG w = ctx.GetImageWidth() * scale, h = ctx.GetImageHeight() * scale;
  const LONG reach = 6 * scale;
  // Eight is the largest count drawn below, by DoStroke and FillPolygon. Raising either range
  // means enlarging this array.
  POINT p[8];
  const uint32_t op = m_rng.Below(17);
  // This line is printed before the call, whereas the detailed ones follow it because they include
  // its result. If a call crashes, this is the last trace of it.
  Note("%d: operation %u", step, op);
  switch (op) {
    case 0: {
      Near(w, h, 0, p, 1);
      // The drawing happens while the arguments are evaluated, so it runs whether or not the case
      // is printed. The operations below that return a value mostly follow the same pattern.
      Note("%d DrawPixel %d %d: %lld", step, p[0].x, p[0].y,
           static_cast<long long>(Result(ctx.DrawPixel(p[0].x, p[0].y))));
      break;
    }
    case 1: {
      Near(w, h, reach, p, 2);
      Note("%d DrawLine %d %d %d %d: %lld", step, p[0].x, p[0].y, p[1].x, p[1].y,
           static_cast<long long>(Result(ctx.DrawLine(p[0].x, p[0].y, p[1].x, p[1].y))));
      break;
    }
    case 2: {
      Near(w, h, reach, p, 2);
      // MoveTo's result must be hashed in its own statement ahead of LineTo's, which keeps the
      // calls and the checksum in a fixed order.
      Result(ctx.MoveTo(&p[0]));
      Note("%d MoveTo %d %d LineTo %d %d: %lld", step, p[0].x, p[0].y, p[1].x, p[1].y,
           static_cast<long long>(Result(ctx.LineTo(&p[1]))));
      break;
    }
    case 3: {
      const int n = static_cast<int>(m_rng.Range(1, 6));
      Near(w, h, reach, p, n);
      std::string pts;
      for (int i = 0; i < n; ++i)
        pts += " " + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
      Note("%d DrawPolyLine%s: %lld", step, pts.c_str(),
           static_cast<long long>(Result(ctx.DrawPolyLine(p, n))));
      break;
    }
    case 4: {
      Near(w, h, reach, p, 2);
      // The corners are not sorted, so right may be less than left and bottom less than top.
      // FrameRect's effect is seen only through the pixels, as no result is recorded.
      RECT r{p[0].x, p[0].y, p[1].x, p[1].y};
      ctx.FrameRect(&r);
      Note("%d FrameRect %d %d %d %d", step, r.left, r.top, r.right, r.bottom);
      break;
    }
    case 5: {
      const int n = static_cast<int>(m_rng.Range(0, 8));
      // The extents stay in whole pixels here even in sub-pixel mode, and the reach is a fixed 30.
      // The count may be 0, which passes an empty array to DoStroke.
      Near(ctx.GetImageWidth(), ctx.GetImageHeight(), 30, p, n);
      PPointArray points;
      std::string pts;
      for (int i = 0; i < n; ++i) {
        points.Add(p[i].x, p[i].y);
        pts += " " + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
      }
      Note("%d DoStroke%s: %lld", step, pts.c_str(),
           static_cast<long long>(Result(ctx.DoStroke(&points, ctx.GetPen()))));
      break;
    }
    case 6: {
      // Each edge is drawn on its own, so a rectangle can be reversed, or run from inside the
      // image to the end of the 32-bit range. Whole-pixel extents are used, unlike the scaled ones
      // for the ellipses.
      RECT r{Coord(ctx.GetImageWidth()), Coord(ctx.GetImageHeight()),
             Coord(ctx.GetImageWidth()), Coord(ctx.GetImageHeight())};
      Note("%d FillRect %d %d %d %d: %lld", step, r.left, r.top, r.right, r.bottom,
           static_cast<long long>(Result(ctx.FillRect(&r))));
      break;
    }
    case 7: {
      const LONG x0 = Coord(ctx.GetImageWidth()), x1 = Coord(ctx.GetImageWidth());
      const LONG y = Coord(ctx.GetImageHeight());
      Note("%d FillBrushHorLine %d %d %d: %lld", step, x0, x1, y,
           static_cast<long long>(Result(ctx.FillBrushHorLine(x0, x1, y))));
      break;
    }
    case 8: {
      RECT r{Coord(w), Coord(h), Coord(w), Coord(h)};
      Note("%d FillEllipse %d %d %d %d: %lld", step, r.left, r.top, r.right, r.bottom,
           static_cast<long long>(Result(ctx.FillEllipse(&r))));
      break;
    }
    case 9: {
      Near(w, h, reach, p, 2);
      RECT r{p[0].x, p[0].y, p[1].x, p[1].y};
      Note("%d FrameEllipse %d %d %d %d: %lld", step, r.left, r.top, r.right, r.bottom,
           static_cast<long long>(Result(ctx.FrameEllipse(&r))));
      break;
    }
    case 10: {
      for (int i = 0; i < 3; ++i) p[i] = POINT{Coord(w), Coord(h)};
      Note("%d FillTriangle %d,%d %d,%d %d,%d: %lld", step, p[0].x, p[0].y, p[1].x, p[1].y,
           p[2].x, p[2].y,
           static_cast<long long>(Result(
               ctx.FillTriangle(CPoint(p[0].x, p[0].y), CPoint(p[1].x, p[1].y),
                                CPoint(p[2].x, p[2].y)))));
      break;
    }
    case 11: {
      // Counts of 0, 1 and 2 are included on purpose of the range, so polygons without any area
      // reach FillPolygon as well.
      const int n = static_cast<int>(m_rng.Range(0, 8));
      std::string pts;
      for (int i = 0; i < n; ++i) {
        p[i] = POINT{Coord(w), Coord(h)};
        pts += " " + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
      }
      ctx.FillPolygon(p, n);
      Note("%d FillPolygon%s", step, pts.c_str());
      break;
    }
    case 12: {
      const CPoint seed(Coord(ctx.GetImageWidth()), Coord(ctx.GetImageHeight()));
      // The range runs past both ends of 0 .. 255, so negative and oversized tolerances are tried
      // too.
      const int16_t tol = static_cast<int16_t>(m_rng.Range(-2, 300));
      // With one context the test stops at m_count and draws no number. Otherwise the second
      // context is passed as the source in about 40 of 100 fills, and null in the rest.
      const bool fromOther = m_count > 1 && m_rng.Chance(40);
      Note("%d FloodFill %d %d tolerance %d source %d: %lld", step, seed.x, seed.y, tol,
           fromOther ? 1 : 0,
           static_cast<long long>(Result(ctx.FloodFill(seed, tol, fromOther ? other : nullptr))));
      break;
    }
    case 13: {
      // A transfer merges the source's bytes unconverted: its type must be the target's.
      PKelDraw* src =
          m_rng.Chance(30) || other->GetImageType() != ctx.GetImageType() ? &ctx : other;
      const LONG x = Coord(ctx.GetImageWidth()), y = Coord(ctx.GetImageHeight());
      // Sizes from -2 up include zero and negative blocks. When the source is the context itself,
      // the two areas may overlap, so the copying order matters.
      const LONG bw = static_cast<LONG>(m_rng.Range(-2, 30));
      const LONG bh = static_cast<LONG>(m_rng.Range(-2, 30));
      const LONG sx = Coord(src->GetImageWidth()), sy = Coord(src->GetImageHeight());
      Note("%d BitBlt %d %d %dx%d from %s %d %d: %lld", step, x, y, bw, bh,
           src == &ctx ? "itself" : "context 1", sx, sy,
           static_cast<long long>(Result(ctx.BitBlt(x, y, bw, bh, src, sx, sy))));
      break;
    }
    case 14: {
      // These calls change settings rather than pixels, and their effect shows in the operations
      // that follow. Switching repeat also changes what Coord returns, and sub-pixel mode changes
      // the scale.
      switch (m_rng.Below(6)) {
        case 0: {
          // Styles here run from 0 to 5, one further than the 0 .. 4 used in SetUp.
          const int32_t style = static_cast<int32_t>(m_rng.Below(6));
          Note("%d SetLineStyle %d: %lld", step, style,
               static_cast<long long>(Result(ctx.SetLineStyle(style))));
          break;
        }
        case 1: {
          const int32_t f = static_cast<int32_t>(m_rng.Below(256));
          Note("%d SetFeather %d: %lld", step, f,
               static_cast<long long>(Result(ctx.SetFeather(f))));
          break;
        }
        case 2: {
          const int64_t c = Colour(ctx);
          Note("%d ChangePenColor %lld: %lld", step, static_cast<long long>(c),
               static_cast<long long>(Result(ctx.ChangePenColor(c))));
          break;
        }
        case 3: {
          const BOOL on = m_rng.Chance(50);
          ctx.EnableRepeat(on);
          Note("%d EnableRepeat %d", step, on);
          break;
        }
        case 4: {
          const LONG rx = static_cast<LONG>(m_rng.Range(-30, 30));
          const LONG ry = static_cast<LONG>(m_rng.Range(-30, 30));
          ctx.SetRepeat(rx, ry);
          Note("%d SetRepeat %d %d", step, rx, ry);
          break;
        }
        default: {
          const BOOL on = m_rng.Chance(50);
          ctx.EnableAntiAlias(on);
          Note("%d EnableAntiAlias %d", step, on);
          break;
        }
      }
      break;
    }
    case 15: {
      ctx.Update();
      Note("%d Update", step);
      break;
    }
    default: {
      // Operation 16 arrives here. The colour is drawn before the shape is chosen, so both
      // branches begin at the same place in the random stream.
      const int64_t c = Colour(ctx);
      if (m_rng.Chance(50)) {
        RECT r{Coord(w), Coord(h), Coord(w), Coord(h)};
        Note("%d image FillCircle %d %d %d %d %lld: %lld", step, r.left, r.top, r.right, r.bottom,
             static_cast<long long>(c),
             static_cast<long long>(Result(ctx.FillCircle(&r, static_cast<uint64_t>(c)))));
      } else {
        const POINT centre{Coord(w), Coord(h)};
        const LONG a = static_cast<LONG>(m_rng.Range(0, 40 * scale));
        const LONG b = static_cast<LONG>(m_rng.Range(0, 40 * scale));
        // Angles come in quarter degrees from -180 to 180: a drawn 45 gives 11.25. Quarters are
        // exact in binary, so no rounding enters the argument.
        const double degrees = static_cast<double>(m_rng.Range(-720, 720)) / 4;
        // The qualified name selects the image class's form with a centre, two half-axes and an
        // angle, not the rectangle form that operation 8 calls.
        Note("%d image FillEllipse %d %d %d %d %.2f %lld: %lld", step, centre.x, centre.y, a, b,
             degrees, static_cast<long long>(c),
             static_cast<long long>(Result(
                 ctx.PKel::FillEllipse(centre, a, b, degrees, static_cast<uint64_t>(c)))));
      }
      break;
    }
  }
}

uint64_t Stream::Run() {
  // The host colours are process-wide: every case starts from the same ones.
  PKelDraw::SetFgColor(-1);
  PKelDraw::SetBkColor(0);
  m_count = m_rng.Chance(40) ? 2 : 1;
  for (int i = 0; i < m_count; ++i) {
    m_ctx[i].reset(new PKelDraw);
    SetUp(m_ctx[i].get(), i);
  }
  const int steps = static_cast<int>(m_rng.Range(10, 20));
  for (int i = 0; i < steps; ++i) {
    Operation(i);
    if (m_print) {
      Hash image;
      image.Image(*m_ctx[0]);
      Note("   image %016llx", static_cast<unsigned long long>(image.Value()));
    }
  }
  for (int i = 0; i < m_count; ++i) m_hash.Image(*m_ctx[i], m_coloursOnly);
  return m_hash.Value();
}

uint64_t RunCase(uint32_t seed, bool print, Types types = Types::kClassic,
                 bool coloursOnly = false) {
  Stream stream(seed, print, types, coloursOnly);
  return stream.Run();
}

std::vector<uint64_t> RunAll(uint32_t count = kCases, Types types = Types::kClassic) {
  std::vector<uint64_t> sums(count);
  for (uint32_t i = 0; i < count; ++i) sums[i] = RunCase(i, false, types);
  return sums;
}

// The checksums at the best kernel level and the probe's own packed-integer choice.
const std::vector<uint64_t>& Reference() {
  // The list is built once, on the first call, and shared by both tests. Building it resets the
  // kernel level, so it must not happen first while a test has another level forced.
  static const std::vector<uint64_t> sums = [] {
    kd::test::ResetKernelLevel();
    return RunAll();
  }();
  return sums;
}

// The number of the first case whose checksum differs from the reference, or -1.
int64_t FirstDifference(const std::vector<uint64_t>& sums) {
  // The list may be shorter than the reference, in which case only its own cases are compared.
  for (uint32_t i = 0; i < sums.size(); ++i)
    if (sums[i] != Reference()[i]) return i;
  return -1;
}

bool OneCaseAskedFor() {
  return std::getenv("KD_RANDOM_CASE") != nullptr || std::getenv("KD_RANDOM_CASES") != nullptr;
}

// The cases KD_RANDOM_CASE or KD_RANDOM_CASES names, first and last; false when malformed.
bool AskedCases(uint32_t* first, uint32_t* last) {
  // The single case wins when both variables are set. Text without digits, or with anything after
  // them such as 12x, is refused.
  if (const char* one = std::getenv("KD_RANDOM_CASE")) {
    char* end = nullptr;
    *first = *last = static_cast<uint32_t>(std::strtoul(one, &end, 10));
    return end != one && *end == '\0';
  }
  // This may be null when neither variable is set, so callers check OneCaseAskedFor first.
  const char* range = std::getenv("KD_RANDOM_CASES");
  char* dash = nullptr;
  *first = static_cast<uint32_t>(std::strtoul(range, &dash, 10));
  if (dash == range || *dash != '-') return false;
  char* end = nullptr;
  *last = static_cast<uint32_t>(std::strtoul(dash + 1, &end, 10));
  // The range needs digits after the dash, nothing behind them, and the ends in order: 5-5 is
  // accepted and 5-3 is not.
  return end != dash + 1 && *end == '\0' && *first <= *last;
}

TEST(RandomOperations, SumOfCasesIsPinned) {
  if (OneCaseAskedFor()) {
    uint32_t first = 0, last = 0;
    if (!AskedCases(&first, &last)) GTEST_SKIP() << "cases not understood: <n> or <a>-<b>";
    const char* level = std::getenv("KD_RANDOM_LEVEL");
    if (level != nullptr &&
        !kd::test::ForceKernelLevel(static_cast<kd::KernelLevel>(std::atoi(level))))
      GTEST_SKIP() << "no kernel level " << level;
    const char* fast = std::getenv("KD_RANDOM_FAST_PATHS");
    kd::test::DisableFastPaths(fast != nullptr && std::string(fast) == "off");
    const bool printCalls = std::getenv("KD_RANDOM_CASE") != nullptr;
    for (uint32_t seed = first;; ++seed) {
      if (printCalls) std::printf("case %u\n", seed);
      const uint64_t sum = RunCase(seed, printCalls);
      std::printf("case %u checksum %016llx\n", seed, static_cast<unsigned long long>(sum));
      if (seed == last) break;
    }
    kd::test::ResetKernelLevel();
    kd::test::DisableFastPaths(false);
    return;
  }
  uint64_t total = 0;
  for (uint64_t s : Reference()) total += s;
  EXPECT_EQ(total, kExpectedSum) << std::hex << "sum 0x" << total;
}

TEST(RandomOperations, SumOfTypeTenCasesIsPinned) {
  if (OneCaseAskedFor()) GTEST_SKIP() << "one case asked for";
  uint64_t total = 0;
  for (uint64_t s : RunAll(kAlphaCases, Types::kAlpha)) total += s;
  EXPECT_EQ(total, kExpectedAlphaSum) << std::hex << "sum 0x" << total;
}

// Every operation on type 10 with alpha 255 paints the colour bytes it paints on type 8, and
// returns the same results.
TEST(RandomOperations, TypeTenOfAlpha255PaintsTheColoursOfTypeEight) {
  if (OneCaseAskedFor()) GTEST_SKIP() << "one case asked for";
  int64_t first = -1;
  for (uint32_t i = 0; i < kCases && first < 0; ++i) {
    if (RunCase(i, false, Types::kClassic, true) != RunCase(i, false, Types::kEightAsTen, true))
      first = i;
  }
  EXPECT_EQ(first, -1) << "first case that differs";
}

// With every fast path of the drawing operations off, each operation takes the image's own
// row calls and the general loops: every case draws as it does with them on, and the pinned
// sum holds; so do the type-10 streams.
TEST(RandomOperations, FastPathsOffDrawTheSame) {
  if (OneCaseAskedFor()) GTEST_SKIP() << "one case asked for";
  Reference();
  const std::vector<uint64_t> alpha = RunAll(kLevelCases, Types::kAlpha);
  kd::test::DisableFastPaths(true);
  const std::vector<uint64_t> sums = RunAll();
  const std::vector<uint64_t> alphaOff = RunAll(kLevelCases, Types::kAlpha);
  kd::test::DisableFastPaths(false);
  EXPECT_EQ(FirstDifference(sums), -1) << "the first case that differs";
  EXPECT_EQ(alphaOff, alpha) << "type 10";
  uint64_t total = 0;
  for (uint64_t s : sums) total += s;
  EXPECT_EQ(total, kExpectedSum) << std::hex << "sum 0x" << total;
}

// Every lower kernel level, and the other choice of the packed-integer flag (which only block
// transfers read), draws every case as the best level does.
TEST(RandomOperations, EveryKernelLevelDrawsTheSame) {
  if (OneCaseAskedFor()) GTEST_SKIP() << "one case asked for";
  Reference();
  const std::vector<uint64_t> alpha = RunAll(kLevelCases, Types::kAlpha);
  const kd::KernelLevel best = kd::BestKernelLevel();
  for (kd::KernelLevel level : {kd::KernelLevel::kPortable, kd::KernelLevel::kSse2}) {
    if (level >= best || !kd::test::ForceKernelLevel(level)) continue;
    EXPECT_EQ(FirstDifference(RunAll(kLevelCases)), -1)
        << "kernel level " << static_cast<int>(level);
    EXPECT_EQ(RunAll(kLevelCases, Types::kAlpha), alpha)
        << "type 10, kernel level " << static_cast<int>(level);
  }
  kd::test::ResetKernelLevel();
  const int32_t packed = kd::test::ForcePackedIntegers(0);
  kd::test::ForcePackedIntegers(packed == 0 ? 1 : 0);
  EXPECT_EQ(FirstDifference(RunAll(kLevelCases)), -1)
      << "packed-integer flag " << (packed == 0 ? 1 : 0);
  kd::test::ForcePackedIntegers(packed);
}

}  // namespace
