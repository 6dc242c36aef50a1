// The brush engine: a feathered pen of 31 (feather 128) drawing a horizontal stroke of 4000
// pixels, against libmypaint's dabs of the same diameter and hardness at the same places. A
// line of this pen is 2,581 stamps; both sides paint that many dabs, so the ratio of the
// times is the ratio of the dab area a second, and the case states keldraw's rate.
#include <cstdio>

#include "canvases.h"
#include "cases.h"

#if KD_PEER_MYPAINT
#include <mypaint-fixed-tiled-surface.h>
#endif

namespace {

constexpr LONG kX0 = 48, kX1 = 4048, kY = 2048;
constexpr int32_t kSize = 31, kFeather = 128;

// Where a line of the pen stamps: every 0.05 pen sizes from its start, as the line state
// steps it.
std::vector<double> DabPlaces() {
  std::vector<double> xs;
  const double spacing = kSize * 0.05, length = double(kX1 - kX0);
  for (double t = 0; t <= length; t += spacing) xs.push_back(kX0 + t);
  return xs;
}

std::string Rate(size_t dabs) {
  char text[160];
  const double area = double(dabs) * kSize * kSize;
  std::snprintf(text, sizeof text, "%s dabs of %d x %d, %.2f Mpx of dab area: Gpx/s = %.2f / ms",
                Count(int64_t(dabs)).c_str(), kSize, kSize, area / 1e6, area / 1e6);
  return text;
}

std::unique_ptr<Case> BrushStroke() {
  struct State : Canvases {
    PPen pen;
    std::vector<double> places = DabPlaces();
#if KD_PEER_MYPAINT
    MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
    ~State() {
      dc.SelectPen(nullptr);
      mypaint_surface_unref(mypaint_fixed_tiled_surface_interface(surface));
    }
#else
    ~State() { dc.SelectPen(nullptr); }
#endif
  };
  auto st = std::make_shared<State>();
  st->pen.CreatePen(kSize, KD_PEN_CIRCLE, RGB(kRed, kGreen, kBlue), kFeather);
  st->dc.SelectPen(&st->pen);
  State* s = st.get();
  auto c = std::make_unique<Case>();
  c->id = "brush-31-feather";
  c->what = "DrawLine horizontal, round pen of 31, feather 128; " + Rate(s->places.size());
  c->keldraw = s->Keldraw([s] { s->dc.DrawLine(kX0, kY, kX1, kY); });
#if KD_PEER_MYPAINT
  c->peers.push_back(
      {{"libmypaint dabs", nullptr,
        [s] {
          MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(s->surface);
          const float hardness = 1.0f - float(kFeather) / 255.0f;
          mypaint_surface_begin_atomic(surface);
          for (double x : s->places) {
            mypaint_surface_draw_dab(surface, float(x) + 0.5f, kY + 0.5f, kSize / 2.0f,
                                     kRed / 255.0f, kGreen / 255.0f, kBlue / 255.0f, 1.0f,
                                     hardness, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
          }
          MyPaintRectangle changed;
          mypaint_surface_end_atomic(surface, &changed);
        }},
       [] { return std::string("not compared: libmypaint's dab profile is its own"); }});
  c->check = [st] { return std::string(); };  // holds the state for the sides
#else
  c->check = [st] { return std::string("libmypaint not found: no peer"); };
#endif
  return c;
}

}  // namespace

void AddBrushCases(std::vector<CaseEntry>& cases) {
  cases.push_back({"brush-31-feather", BrushStroke});
}
