// Pen lines of 4000 pixels, horizontal and diagonal, with round pens of 9 and 31 pixels,
// sharp (every stamp pixel painted fully or not at all) and anti-aliased (a single
// sub-pixel pass; for the pen of 9, feather 1), against cairo's stroke with round caps,
// cv::line and, where it is found, AGG's stroker with round caps.
#include <opencv2/imgproc.hpp>

#include "canvases.h"
#include "cases.h"

#if KD_PEER_AGG
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_u.h>
#endif

namespace {

struct Line {
  const char* name;
  LONG x0, y0, x1, y1;
};

constexpr Line kLines[] = {{"h", 48, 2048, 4048, 2048}, {"d", 634, 634, 3462, 3462}};

#if KD_PEER_AGG
// AGG's stroke of the line on its own 24-bit plane: binary scanlines through a threshold
// gamma for the sharp pen, anti-aliased ones otherwise.
struct AggCanvas {
  Plane plane{kSide, kSide, 3};
  agg::rendering_buffer buffer{plane.Bytes(), unsigned(kSide), unsigned(kSide),
                               int(plane.Stride())};
  agg::pixfmt_bgr24 format{buffer};
  agg::renderer_base<agg::pixfmt_bgr24> base{format};
  agg::rasterizer_scanline_aa<> rasteriser;
  agg::scanline_u8 cover;
  agg::scanline_bin bits;

  void Stroke(const Line& line, int32_t size, bool sharp) {
    agg::path_storage path;
    path.move_to(line.x0 + 0.5, line.y0 + 0.5);
    path.line_to(line.x1 + 0.5, line.y1 + 0.5);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(size);
    stroke.line_cap(agg::round_cap);
    rasteriser.reset();
    rasteriser.add_path(stroke);
    const agg::rgba8 colour(kRed, kGreen, kBlue);
    if (sharp) {
      rasteriser.gamma(agg::gamma_threshold(0.5));
      agg::render_scanlines_bin_solid(rasteriser, bits, base, colour);
    } else {
      rasteriser.gamma(agg::gamma_none());
      agg::render_scanlines_aa_solid(rasteriser, cover, base, colour);
    }
  }
};
#endif

std::unique_ptr<Case> PenLine(const Line& line, int32_t size, bool sharp, const std::string& id) {
  struct State : Canvases {
    PPen pen;
#if KD_PEER_AGG
    AggCanvas agg;
#endif
    ~State() { dc.SelectPen(nullptr); }
  };
  auto st = std::make_shared<State>();
  // Feather 1 keeps a pen under 10 pixels from being made binary, yet draws one pass.
  st->pen.CreatePen(size, KD_PEN_CIRCLE, RGB(kRed, kGreen, kBlue), sharp ? 0 : 1);
  if (sharp) {
    st->pen.EnableAntiAlias(0);
    st->pen.RebuildShape();
  }
  st->dc.SelectPen(&st->pen);
  State* s = st.get();
  auto c = std::make_unique<Case>();
  c->id = id;
  c->what = std::string("DrawLine ") + (line.y0 == line.y1 ? "horizontal" : "diagonal") +
            ", round pen of " + std::to_string(size) + ", " +
            (sharp ? "sharp" : size < 10 ? "feather 1 (anti-aliased)" : "anti-aliased");
  c->keldraw = s->Keldraw([s, line] { s->dc.DrawLine(line.x0, line.y0, line.x1, line.y1); });
  c->peers.push_back(
      {{sharp ? "cairo stroke, no AA" : "cairo stroke, AA", [s] { s->ClearCairo(); },
        [s, line, size, sharp] {
          cairo_set_antialias(s->cr, sharp ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
          cairo_set_line_width(s->cr, size);
          cairo_set_line_cap(s->cr, CAIRO_LINE_CAP_ROUND);
          cairo_new_path(s->cr);
          cairo_move_to(s->cr, line.x0 + 0.5, line.y0 + 0.5);
          cairo_line_to(s->cr, line.x1 + 0.5, line.y1 + 0.5);
          cairo_stroke(s->cr);
        }},
       [st] { return st->AgainstCairo(); }});
  c->peers.push_back({{sharp ? "cv::line LINE_8" : "cv::line LINE_AA", [s] { s->ClearMat(); },
                       [s, line, size, sharp] {
                         cv::line(s->mat, cv::Point(line.x0, line.y0), cv::Point(line.x1, line.y1),
                                  cv::Scalar(kBlue, kGreen, kRed), size,
                                  sharp ? cv::LINE_8 : cv::LINE_AA);
                       }},
                      [st] { return st->AgainstMat(); }});
#if KD_PEER_AGG
  c->peers.push_back(
      {{sharp ? "AGG stroke, binary" : "AGG stroke, AA",
        [s] { std::memset(s->agg.plane.Bytes(), 0, s->agg.plane.Size()); },
        [s, line, size, sharp] { s->agg.Stroke(line, size, sharp); }},
       [st] {
         return CompareSets(st->Mine(),
                            Changed(Of(st->agg.plane), Of(st->black.data(), 0, 3), 3, kSide, kSide),
                            kSide, kOwnEdges);
       }});
#endif
  return c;
}

}  // namespace

void AddLineCases(std::vector<CaseEntry>& cases) {
  for (const Line& line : kLines) {
    for (int32_t size : {9, 31}) {
      for (bool sharp : {true, false}) {
        const std::string id = std::string("line-") + line.name + "-" + std::to_string(size) +
                               (sharp ? "-sharp" : "-aa");
        cases.push_back({id, [&line, size, sharp, id] { return PenLine(line, size, sharp, id); }});
      }
    }
  }
}
