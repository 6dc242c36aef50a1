// Fuzzes the arguments of compositing and gradient fills: any operator, opacity, position and
// source rectangle, sources and targets of every type and size (the same image included),
// gradients of any kind with any geometry, stops, extend mode and matrix (NaN, infinities,
// huge values), any fill rectangle (also as a path filled in the gradient's colours), a mask
// or a shield now and then. Every call returns 1 or 0, nothing outside any image is touched
// (the sanitizers watch), and no pixel outside the rectangle a call may paint changes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/shield.h"
#include "keldraw/paint/composite.h"
#include "keldraw/paint/gradient.h"
#include "keldraw/vector/path.h"

namespace {

using kdfuzz::Check;
using kdfuzz::Input;

void MakeImage(Input& in, PKel* image) {
  const int32_t type = in.Byte() % KD_TYPE_COUNT;
  const LONG w = 1 + in.Byte() % 24, h = 1 + in.Byte() % 12;
  Check(image->CreateImage(type, w, h, (in.Byte() & 1) != 0 ? KD_CREATE_TOPDOWN : 0) == 1);
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = image->GetRowBits(y);
    for (LONG i = 0; i < image->GetLineBytes(); ++i) row[i] = in.Byte();
  }
}

// The stored bytes of every row.
std::vector<BYTE> Bytes(const PKel& image) {
  std::vector<BYTE> out;
  for (LONG y = 0; y < image.GetImageHeight(); ++y)
    out.insert(out.end(), image.GetRowBits(y), image.GetRowBits(y) + image.GetLineBytes());
  return out;
}

// No stored pixel outside [x0, x1) x [y0, y1) differs between the two pictures.
void CheckOutside(const PKel& image, const std::vector<BYTE>& before, int64_t x0, int64_t y0,
                  int64_t x1, int64_t y1) {
  const int64_t bits = image.GetBitCount();
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    const BYTE* row = image.GetRowBits(y);
    const BYTE* old = before.data() + int64_t{y} * image.GetLineBytes();
    for (LONG x = 0; x < image.GetImageWidth(); ++x) {
      if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
      for (int64_t b = x * bits; b < (x + 1) * bits; ++b)
        Check(((row[b / 8] ^ old[b / 8]) & (0x80 >> (b % 8))) == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  PKelDraw target, other;
  MakeImage(in, &target);
  MakeImage(in, &other);
  PKel mask;
  PShield shield;
  const uint8_t selections = in.Byte();
  if ((selections & 1) != 0) {
    mask.CreateImage(KD_TYPE_GRAY8, 1 + in.Byte() % 5, 1 + in.Byte() % 5);
    mask.Clear(in.Byte());
    mask.SetRepeat(in.Int() % 7, in.Int() % 7);
    target.SelectMask(&mask);
  }
  if ((selections & 2) != 0) {
    tagShieldCondition c{};
    c.sType = KD_SHIELD_TOLERANCE;
    c.llValue = int64_t(in.Next(3));
    c.sTolerance = int16_t(in.Byte());
    shield.AddCondition(&c);
    target.SelectShield(&shield);
  }

  while (in.size > 0) {
    const std::vector<BYTE> before = Bytes(target);
    const int32_t opacity = (in.Byte() & 0x80) != 0 ? in.Int() : in.Byte();
    if ((in.Byte() & 1) != 0) {
      const PKel* source = (in.Byte() & 3) == 0 ? static_cast<PKel*>(&target) : &other;
      if ((in.Byte() & 7) == 0) other.SetRepeat(in.Int() % 9, in.Int() % 9);
      const LONG x = in.Int() % 64, y = in.Int() % 64;
      const bool whole = (in.Byte() & 1) != 0;
      const RECT r{in.Int(), in.Int(), in.Int(), in.Int()};
      const int32_t op = static_cast<int8_t>(in.Byte()) % (KD_OP_COUNT + 4);
      const int32_t result = KdComposite(&target, x, y, source, whole ? nullptr : &r, op, opacity);
      Check(result == 0 || result == 1);
      // Nothing lands outside the source rectangle's place (its size clipped to the source
      // only when the source does not repeat, which only narrows it).
      const int64_t w = whole ? source->GetImageWidth() : int64_t{r.right} - r.left;
      const int64_t h = whole ? source->GetImageHeight() : int64_t{r.bottom} - r.top;
      CheckOutside(target, before, x, y, x + w, y + h);
      other.EnableRepeat(FALSE);
    } else {
      PGradient g;
      const uint8_t kind = in.Byte() % 3;
      const double p[6] = {in.Real(), in.Real(), in.Real(), in.Real(), in.Real(), in.Real()};
      const int32_t created = kind == 0   ? g.CreateLinear(p[0], p[1], p[2], p[3])
                              : kind == 1 ? g.CreateRadial(p[0], p[1], p[2], p[3], p[4], p[5])
                                          : g.CreateConic(p[0], p[1], p[2]);
      Check(created == 0 || created == 1);
      for (int stops = in.Byte() % 6; stops > 0; --stops) g.AddStop(in.Real(), int64_t(in.Next(8)));
      g.SetExtend(in.Byte() % 4);
      if ((in.Byte() & 1) != 0) {
        double m[6];
        for (double& v : m) v = in.Real();
        g.SetMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
      }
      const bool whole = (in.Byte() & 1) != 0;
      const RECT r{in.Int(), in.Int(), in.Int(), in.Int()};
      if ((in.Byte() & 3) == 0) {
        // The rectangle as a path, filled in the gradient's colours: nothing lands outside
        // its pixels' box.
        PPath path;
        path.AddRect(r.left, r.top, r.right, r.bottom);
        const int32_t result = KdFillPath(&target, path, KD_FILL_NONZERO, opacity, &g);
        Check(result == 0 || result == 1);
        if (!target.IsEnableRepeat())
          CheckOutside(target, before, std::min(r.left, r.right), std::min(r.top, r.bottom),
                       std::max(r.left, r.right), std::max(r.top, r.bottom));
        continue;
      }
      const int32_t result = KdFillRectGradient(&target, whole ? nullptr : &r, &g, opacity);
      Check(result == 0 || result == 1);
      if (!whole) CheckOutside(target, before, r.left, r.top, r.right, r.bottom);
    }
  }
  target.SelectMask(nullptr);
  target.SelectShield(nullptr);
  return 0;
}
