// Masked block transfer of a whole image: random source, target and 8-bit mask, or a mask of
// diagonal bands, on 24 and 32 bits, against the plain AVX2 loop of the same formula and
// pixman's OVER of an opaque source through an a8 mask; and the 32-bit transfer of a source
// whose fourth byte is 255 through the narrow bands of FillOpaqueBands, against pixman's
// OVER of that source as a8r8g8b8.
#include <pixman.h>

#include <cstring>

#include "blend_limit.h"
#include "cases.h"
#include "pictures.h"

namespace {

struct BlendState {
  explicit BlendState(int32_t type)
      : bpp(type == KD_TYPE_RGB32 ? 4 : 3), s(kSide, kSide, bpp), d(kSide, kSide, bpp),
        m(kSide, kSide, 1), limit(kSide, kSide, bpp), peer(kSide, kSide, bpp) {}
  ~BlendState() {
    source.SelectMask(nullptr);
    for (pixman_image_t* image : {pixmanSource, pixmanMask, pixmanTarget})
      if (image != nullptr) pixman_image_unref(image);
  }
  int32_t bpp;
  Plane s, d, m;      // the pristine source, target and mask
  Plane limit, peer;  // the targets of the AVX2 loop and of pixman
  PKelDraw source, target;
  PKel mask;
  pixman_image_t* pixmanSource = nullptr;
  pixman_image_t* pixmanMask = nullptr;
  pixman_image_t* pixmanTarget = nullptr;
};

pixman_image_t* Wrap(pixman_format_code_t format, Plane& plane) {
  return pixman_image_create_bits(format, plane.Width(), plane.Height(),
                                  reinterpret_cast<uint32_t*>(plane.Bytes()), int(plane.Stride()));
}

// keldraw's transfer with nothing selected in the target: each colour byte blended by the
// formula, truncated; on 32 bits the fourth byte is the target's for m = 0, the source's for
// m = 255 and 0 in between.
std::string CheckRule(const BlendState& st, View result) {
  int64_t differ = 0, first = -1;
  for (int32_t y = 0; y < kSide; ++y) {
    const uint8_t *s = st.s.Row(y), *d = st.d.Row(y), *m = st.m.Row(y), *r = result.Row(y);
    for (int32_t x = 0; x < kSide; ++x) {
      const size_t at = size_t(x) * size_t(st.bpp);
      bool same = true;
      for (int32_t k = 0; k < 3; ++k) same = same && r[at + k] == BlendByte(s[at + k], d[at + k], m[x]);
      if (st.bpp == 4) {
        const uint8_t extra = m[x] == 0 ? d[at + 3] : m[x] == 255 ? s[at + 3] : 0;
        same = same && r[at + 3] == extra;
      }
      if (!same) {
        if (first < 0) first = int64_t(y) * kSide + x;
        ++differ;
      }
    }
  }
  if (differ == 0) return "exact: (s*m + d*(255-m)) / 255 on every byte";
  return std::string(kCheckFailed) + ": " + Count(differ) + " pixels break the formula (first at x " +
         std::to_string(first % kSide) + ", y " + std::to_string(first / kSide) + ")";
}

enum class MaskKind { kRandom, kBands, kOpaqueBands };

std::unique_ptr<Case> Blend(int32_t type, MaskKind kind, const char* id) {
  auto st = std::make_shared<BlendState>(type);
  Random random;
  FillRandom(st->s, random);
  FillRandom(st->d, random);
  const bool opaque = kind == MaskKind::kOpaqueBands;
  if (opaque) {
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) st->s.Row(y)[4 * x + 3] = 255;
  }
  if (kind == MaskKind::kBands) FillBands(st->m);
  else if (opaque) FillOpaqueBands(st->m);
  else FillRandom(st->m, random);

  st->source.CreateImage(type, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
  st->target.CreateImage(type, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
  st->mask.CreateImage(KD_TYPE_GRAY8, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
  CopyInto(st->source, st->s);
  CopyInto(st->mask, st->m);
  st->source.SelectMask(&st->mask);

  auto c = std::make_unique<Case>();
  c->id = id;
  c->what = std::string("BitBlt of the whole image, ") + (type == KD_TYPE_RGB32 ? "32" : "24") +
            "-bit, " + (opaque ? "opaque source, " : "") + "8-bit mask of " +
            (kind == MaskKind::kRandom ? "random bytes" : "diagonal bands");
  c->resetEveryRun = true;  // every run blends over the random target, not over its last result
  BlendState* s = st.get();
  c->keldraw = {"keldraw", [s] { CopyInto(s->target, s->d); },
                [s] { s->target.BitBlt(0, 0, kSide, kSide, &s->source, 0, 0); }};
  c->check = [st] { return CheckRule(*st, Of(st->target)); };

  if (HaveAvx2Limit()) {
    c->peers.push_back(
        {{"AVX2 loop (limit)", [s] { std::memcpy(s->limit.Bytes(), s->d.Bytes(), s->d.Size()); },
          [s] {
            for (int32_t y = 0; y < kSide; ++y)
              BlendRowAvx2(s->s.Row(y), s->limit.Row(y), s->m.Row(y), kSide, s->bpp);
          }},
         [st] {
           return CompareBytes(Of(st->target), Of(st->limit), 3, kSide, kSide, nullptr) +
                  (st->bpp == 4 ? " in the colour bytes" : "");
         }});
  }

  const bool wide = type == KD_TYPE_RGB32;
  st->pixmanSource = Wrap(opaque ? PIXMAN_a8r8g8b8 : wide ? PIXMAN_x8r8g8b8 : PIXMAN_r8g8b8, st->s);
  st->pixmanMask = Wrap(PIXMAN_a8, st->m);
  st->pixmanTarget = Wrap(wide ? PIXMAN_a8r8g8b8 : PIXMAN_r8g8b8, st->peer);
  c->peers.push_back(
      {{opaque ? "pixman OVER a8r8g8b8 a8"
        : wide ? "pixman OVER a8 a8r8g8b8"
               : "pixman OVER a8 r8g8b8",
        [s] { std::memcpy(s->peer.Bytes(), s->d.Bytes(), s->d.Size()); },
        [s] {
          pixman_image_composite32(PIXMAN_OP_OVER, s->pixmanSource, s->pixmanMask, s->pixmanTarget,
                                   0, 0, 0, 0, 0, 0, kSide, kSide);
        }},
       [st] {
         return CompareBytes(Of(st->target), Of(st->peer), 3, kSide, kSide,
                             "pixman rounds its products");
       }});
  return c;
}

}  // namespace

void AddBlendCases(std::vector<CaseEntry>& cases) {
  const struct {
    int32_t type;
    MaskKind kind;
    const char* id;
  } kBlends[] = {{KD_TYPE_RGB24, MaskKind::kRandom, "blit-24-random"},
                 {KD_TYPE_RGB24, MaskKind::kBands, "blit-24-bands"},
                 {KD_TYPE_RGB32, MaskKind::kRandom, "blit-32-random"},
                 {KD_TYPE_RGB32, MaskKind::kBands, "blit-32-bands"},
                 {KD_TYPE_RGB32, MaskKind::kOpaqueBands, "blit-32-opaque-bands"}};
  for (const auto& b : kBlends)
    cases.push_back({b.id, [b] { return Blend(b.type, b.kind, b.id); }});
}
