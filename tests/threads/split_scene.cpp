/*
 * Builds repeatable noise scenes and checks that an operation ends alike however its rows are
 * split into bands. ExpectEverySceneKind varies a base setup over the pixel types and six
 * variants, and for each one ExpectSplitsDrawAlike compares a run on one thread with several split
 * runs. RunSplit does each run on a new Scene and records an Outcome. A scene's noise and colours
 * come from one generator state seeded by its setup, so equal setups give equal scenes. Thread
 * count, band height and the failing allocation are global settings, which RunSplit resets before
 * it returns.
 */
#include "threads/split_scene.h"

#include <gtest/gtest.h>

#include "keldraw/platform/fault_injection_p.h"
#include "keldraw/threads/bands_p.h"
#include "keldraw/threads/threads.h"

namespace kdtest {
namespace {

// splitmix64, for the scenes' noise.
uint64_t Next(uint64_t* state) {
  // Only the state's fixed step carries over to the next call; the mixing works on a copy. The
  // arithmetic relies on unsigned overflow wrapping.
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void Noise(PKel* image, int32_t type, LONG w, LONG h, int32_t flags, uint64_t* state) {
  image->CreateImage(type, w, h, flags);
  // Rounded up to whole bytes: a one-bit row of 11 pixels takes 2 bytes, and its 5 unused bits get
  // noise too. Any row padding beyond that is not written.
  const int64_t bytes = (int64_t{w} * image->GetBitCount() + 7) / 8;
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = image->GetRowBits(y);
    for (int64_t i = 0; i < bytes; ++i) row[i] = static_cast<BYTE>(Next(state));
  }
}

// The caller gets a new image to own; both uses below hand it straight to a brush or a texture and
// do not delete it.
PKel* NoiseImage(int32_t type, LONG w, LONG h, uint64_t* state) {
  PKel* image = new PKel;
  Noise(image, type, w, h, 0, state);
  return image;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const SceneSetup& s) {
  return os << "type " << s.type << " " << s.width << "x" << s.height
            << (s.topDown ? " top-down" : "") << (s.repeat ? " repeat" : "") << " coverage "
            << static_cast<int>(s.coverage) << " brush " << static_cast<int>(s.brush)
            << (s.subPixel ? " sub-pixel" : "") << " pen " << s.penSize << "/" << s.penFeather
            << " seed " << s.seed;
}

Scene::Scene(const SceneSetup& setup) {
  // Type and seed both enter the state: seed 1 with type 2 starts at 7921. Each draw below moves
  // it on, so adding or reordering draws changes all the noise after them.
  uint64_t state = setup.seed * 7919 + static_cast<uint64_t>(setup.type);
  const int32_t flags = setup.topDown ? KD_CREATE_TOPDOWN : 0;
  Noise(&dc, setup.type, setup.width, setup.height, flags, &state);
  // The source never gets the top-down flag, so in top-down scenes a transfer runs between images
  // of different row order.
  Noise(&source, setup.type, setup.width, setup.height, 0, &state);
  Noise(&sourceMask, KD_TYPE_GRAY8, setup.width, setup.height, 0, &state);
  source.SelectMask(&sourceMask);

  const int64_t colour = static_cast<int64_t>(Next(&state) & 0xFFFFFF);
  switch (setup.brush) {
    case BrushKind::kSolid: brush.CreateSolidBrush(dc.GetColorRef(colour)); break;
    case BrushKind::kHatch:
      // The second colour is the complement within 24 bits, 0x123456 against 0xEDCBA9, so the two
      // hatch colours differ in every bit before conversion.
      brush.CreateHatchBrush(static_cast<int32_t>(Next(&state) % 6), dc.GetColorRef(colour),
                             dc.GetColorRef(~colour & 0xFFFFFF));
      break;
    case BrushKind::kPattern:
      // Five rows do not divide evenly into bands of 2 or 3, so a band that began the pattern at
      // its own first row would show.
      brush.CreatePatternBrush(NoiseImage(setup.type, 7, 5, &state));
      break;
  }
  dc.SelectBrush(&brush);
  if (setup.subPixel) pen.EnableAntiAlias(TRUE);
  pen.CreatePen(setup.penSize, KD_PEN_CIRCLE, dc.GetColorRef(colour ^ 0x5A5A5A), setup.penFeather);
  dc.SelectPen(&pen);

  // kAll combines the shield, the texture and the full-size mask; the small repeating mask is used
  // only by its own kind.
  const bool all = setup.coverage == Coverage::kAll;
  if (all || setup.coverage == Coverage::kShield) {
    tagShieldCondition c{};
    c.sType = KD_SHIELD_LIGHTNESS;
    c.llValue = 128;
    c.sTolerance = 60;
    shield.AddCondition(&c);
    dc.SelectShield(&shield);
  }
  if (all || setup.coverage == Coverage::kTexture) {
    texture.CreateTexture(NoiseImage(KD_TYPE_GRAY8, 9, 6, &state));
    dc.SelectTexture(&texture);
  }
  if (all || setup.coverage == Coverage::kMask) {
    Noise(&mask, KD_TYPE_GRAY8, setup.width, setup.height, 0, &state);
    dc.SelectMask(&mask);
  } else if (setup.coverage == Coverage::kRepeatingMask) {
    Noise(&mask, KD_TYPE_MONO, 11, 7, 0, &state);
    mask.SetRepeat(3, -2);
    dc.SelectMask(&mask);
  }
  if (setup.repeat) dc.SetRepeat(5, -3);
  if (setup.subPixel) dc.EnableAntiAlias(TRUE);
  // This comes last so that the changed area RunSplit reads belongs to the operation and not to
  // the set-up.
  dc.Validate();
}

Scene::~Scene() {
  // The masks are let go before the members are destroyed, so neither image still refers to one
  // that has gone.
  dc.SelectMask(nullptr);
  source.SelectMask(nullptr);
}

bool Outcome::operator==(const Outcome& o) const {
  // The area counts only when something changed; two unchanged outcomes are equal whatever their
  // areas hold.
  return result == o.result && pixels == o.pixels && changed == o.changed &&
         (!changed || (area.left == o.area.left && area.top == o.area.top &&
                       area.right == o.area.right && area.bottom == o.area.bottom));
}

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  // A failure message shows a short hash in place of the bytes; equality compares the bytes
  // themselves.
  uint64_t hash = 0xCBF29CE484222325ull;
  for (BYTE b : o.pixels) hash = (hash ^ b) * 0x100000001B3ull;
  os << "result " << o.result << " pixels " << std::hex << hash << std::dec;
  if (o.changed)
    os << " changed " << o.area.left << "," << o.area.top << " " << o.area.right << ","
       << o.area.bottom;
  return os;
}

Outcome RunSplit(const SceneSetup& setup, const Operation& op, int32_t threads, int64_t bandRows,
                 int64_t failAt, bool* failed) {
  // The scene is built before the settings below are made, so its own set-up is neither split nor
  // made to fail.
  Scene scene(setup);
  KdSetThreadCount(threads);
  kd::test::SplitEvery(bandRows);
  Outcome out;
  const int64_t made = kd::test::AllocationCount();
  kd::test::FailAllocationAt(failAt);
  out.result = op(scene);
  kd::test::FailAllocationAt(0);
  // True while failAt was reached: with 3 allocations in all, 3 gives true and 4 gives false,
  // which ends the callers' loops.
  if (failed != nullptr) *failed = failAt > 0 && kd::test::AllocationCount() - made >= failAt;
  kd::test::SplitEvery(0);
  KdSetThreadCount(1);
  const PKel& image = scene.dc;
  const int64_t bytes = (int64_t{image.GetImageWidth()} * image.GetBitCount() + 7) / 8;
  // For 11 one-bit pixels in 2 bytes this is 5, and the mask below becomes 0xE0; for whole-byte
  // pixels it is 0 and the mask keeps everything. The row must not be empty, as back() needs a
  // byte.
  const int spare = static_cast<int>(bytes * 8 - int64_t{image.GetImageWidth()} * image.GetBitCount());
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    const BYTE* row = image.GetRowBits(y);
    out.pixels.insert(out.pixels.end(), row, row + bytes);
    out.pixels.back() &= static_cast<BYTE>(0xFF << spare);  // bits past the last pixel
  }
  CRect area;
  out.changed = image.GetInvalidateRect(&area) != 0;
  if (out.changed) out.area = area;
  return out;
}

std::vector<SceneSetup> EverySceneKind(const SceneSetup& base) {
  std::vector<SceneSetup> setups;
  uint32_t seed = base.seed;
  for (int32_t type = 0; type < KD_TYPE_COUNT; ++type) {
    for (int variant = 0; variant < 6; ++variant) {
      SceneSetup s = base;
      s.type = type;
      s.seed = seed++;
      s.topDown = variant % 2 == 1;
      s.repeat = variant == 2 || variant == 5;
      // The cast needs the coverage kinds to number 0 to 5; a further kind needs a higher variant
      // limit.
      s.coverage = static_cast<Coverage>(variant);
      // Six variants take each type through each of the three brush kinds twice, and adding the
      // type shifts which coverage meets which brush.
      s.brush = static_cast<BrushKind>((type + variant) % 3);
      setups.push_back(s);
    }
  }
  return setups;
}

bool ExpectSplitsDrawAlike(const SceneSetup& setup, const NamedOperation& op) {
  const Outcome alone = RunSplit(setup, op.draw, 1, 0);
  const int64_t bandsBefore = kd::test::BandsRun();
  // Thread counts, each with band heights that put the band edges elsewhere.
  const struct {
    int32_t threads;
    int64_t rows;
  } splits[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {7, 1}};
  for (const auto& split : splits) {
    const Outcome out = RunSplit(setup, op.draw, split.threads, split.rows);
    EXPECT_EQ(out, alone) << op.name << " with " << split.threads << " threads, bands of "
                          << split.rows << " rows, " << setup;
    if (out != alone) return false;
  }
  // False also follows a mismatch above, which the caller tells apart by the recorded failure.
  return kd::test::BandsRun() > bandsBefore;
}

void ExpectEverySceneKind(const SceneSetup& base, const NamedOperation& op) {
  const std::vector<SceneSetup> setups = EverySceneKind(base);
  size_t split = 0;
  for (const SceneSetup& setup : setups) {
    split += ExpectSplitsDrawAlike(setup, op) ? 1 : 0;
    if (::testing::Test::HasFailure()) return;
  }
  // Equal outcomes prove nothing if no bands ran, so more than half the scenes must have split: at
  // least 7 of 12.
  EXPECT_GT(split, setups.size() / 2) << op.name << " split in " << split << " scenes";
}

}  // namespace kdtest
