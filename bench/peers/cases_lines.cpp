// Pen lines of 4000 pixels, horizontal and diagonal, with round pens of 9 and 31 pixels,
// sharp (every stamp pixel painted fully or not at all) and anti-aliased (a single
// sub-pixel pass), against cairo's stroke with round caps and cv::line LINE_AA.
#include <opencv2/imgproc.hpp>

#include "canvases.h"
#include "cases.h"

namespace {

struct Line {
  const char* name;
  LONG x0, y0, x1, y1;
};

constexpr Line kLines[] = {{"h", 48, 2048, 4048, 2048}, {"d", 634, 634, 3462, 3462}};

std::unique_ptr<Case> PenLine(const Line& line, int32_t size, bool sharp, const std::string& id) {
  struct State : Canvases {
    PPen pen;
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
            ", round pen of " + std::to_string(size) + ", " + (sharp ? "sharp" : "anti-aliased");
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
  if (!sharp) {
    c->peers.push_back({{"cv::line LINE_AA", [s] { s->ClearMat(); },
                         [s, line, size] {
                           cv::line(s->mat, cv::Point(line.x0, line.y0), cv::Point(line.x1, line.y1),
                                    cv::Scalar(kBlue, kGreen, kRed), size, cv::LINE_AA);
                         }},
                        [st] { return st->AgainstMat(); }});
  }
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
