// Shaped fills with a solid brush on 24 bits: spiky stars of 10 to 100,000 vertices against
// cairo's even-odd fill without anti-aliasing and cv::fillPoly, one large ellipse against
// cv::ellipse, and 10,000 small ellipses against cairo arcs. The peers place edge pixels by
// their own rules, so the painted sets are shown side by side, not required to agree.
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "canvases.h"
#include "cases.h"
#include "pictures.h"

namespace {

// Builds cases that each own their canvases and any precomputed geometry, and gives the harness
// closures that draw on them. Points and centres are worked out once, while a case is built, so
// every side draws from the same integers and the timed work holds none of that setup. The reset
// and run closures capture a raw pointer to this state, while each peer's check captures the
// shared pointer, which keeps the state alive after the builder returns.
constexpr int32_t kSmallEllipses = 10000;

std::unique_ptr<Case> Star(int32_t vertices, const char* id) {
  struct State : Canvases {
    std::vector<POINT> points;
    std::vector<cv::Point> cvPoints;
  };
  auto st = std::make_shared<State>();
  for (int32_t i = 0; i < vertices; ++i) {
    // Even vertices take the outer radius and odd ones the inner, so the count must be even or two
    // outer points would meet where the outline closes. With 10 vertices, number 0 is (2048, 8)
    // and number 1 is (2648, 1223).
    const double r = i % 2 == 0 ? 2040.0 : 1020.0;
    const double a = 2 * M_PI * i / vertices - M_PI / 2;
    const POINT p{LONG(std::lround(2048 + r * std::cos(a))), LONG(std::lround(2048 + r * std::sin(a)))};
    st->points.push_back(p);
    st->cvPoints.emplace_back(p.x, p.y);
  }
  State* s = st.get();
  auto c = std::make_unique<Case>();
  c->id = id;
  c->what = "FillPolygon of a spiky star of " + Count(vertices) + " vertices, radii 2040 / 1020";
  c->keldraw = s->Keldraw([s] { s->dc.FillPolygon(s->points.data(), int32_t(s->points.size())); });
  c->peers.push_back({{"cairo fill even-odd, no AA", [s] { s->ClearCairo(); },
                       [s] {
                         cairo_new_path(s->cr);
                         cairo_set_fill_rule(s->cr, CAIRO_FILL_RULE_EVEN_ODD);
                         // After cairo_new_path there is no current point, so the first
                         // cairo_line_to acts as a move and the first vertex needs no special
                         // case.
                         for (const POINT& p : s->points) cairo_line_to(s->cr, p.x, p.y);
                         cairo_close_path(s->cr);
                         cairo_fill(s->cr);
                       }},
                      [st] { return st->AgainstCairo(); }});
  c->peers.push_back({{"cv::fillPoly LINE_8", [s] { s->ClearMat(); },
                       [s] {
                         const cv::Point* outline = s->cvPoints.data();
                         const int count = int(s->cvPoints.size());
                         cv::fillPoly(s->mat, &outline, &count, 1, cv::Scalar(kBlue, kGreen, kRed),
                                      cv::LINE_8);
                       }},
                      [st] { return st->AgainstMat(); }});
  return c;
}

std::unique_ptr<Case> LargeEllipse() {
  auto st = std::make_shared<Canvases>();
  Canvases* s = st.get();
  auto c = std::make_unique<Case>();
  c->id = "ellipse-large";
  c->what = "FillEllipse of radii 2040 x 1800 about (2048, 2048)";
  c->keldraw = s->Keldraw([s] {
    // The bounding rectangle spans 8 .. 4088 by 248 .. 3848; cv::ellipse below takes the same
    // shape as a centre and half axes.
    RECT r{2048 - 2040, 2048 - 1800, 2048 + 2040, 2048 + 1800};
    s->dc.FillEllipse(&r);
  });
  c->peers.push_back({{"cv::ellipse filled LINE_8", [s] { s->ClearMat(); },
                       [s] {
                         cv::ellipse(s->mat, cv::Point(2048, 2048), cv::Size(2040, 1800), 0, 0, 360,
                                     cv::Scalar(kBlue, kGreen, kRed), cv::FILLED, cv::LINE_8);
                       }},
                      [st] { return st->AgainstMat(); }});
  return c;
}

std::unique_ptr<Case> SmallEllipses() {
  struct State : Canvases {
    std::vector<POINT> centres;
  };
  auto st = std::make_shared<State>();
  Random random;
  for (int32_t i = 0; i < kSmallEllipses; ++i) {
    // Centres reach the image's edges, so shapes may lie partly outside: a centre at x 10 gives a
    // rectangle from -22 to 42.
    const LONG x = random.Below(kSide);
    st->centres.push_back({x, LONG(random.Below(kSide))});
  }
  State* s = st.get();
  auto c = std::make_unique<Case>();
  c->id = "ellipse-small";
  c->what = "10,000 FillEllipse of 64 x 48 at random centres";
  c->keldraw = s->Keldraw([s] {
    for (const POINT& p : s->centres) {
      RECT r{p.x - 32, p.y - 24, p.x + 32, p.y + 24};
      s->dc.FillEllipse(&r);
    }
  });
  c->peers.push_back({{"cairo arc fill, no AA", [s] { s->ClearCairo(); },
                       [s] {
                         for (const POINT& p : s->centres) {
                           cairo_save(s->cr);
                           cairo_translate(s->cr, p.x, p.y);
                           cairo_scale(s->cr, 32, 24);
                           cairo_new_path(s->cr);
                           cairo_arc(s->cr, 0, 0, 1, 0, 2 * M_PI);
                           // The path is already in device coordinates and is not part of the
                           // saved state, so restoring before the fill leaves its shape alone.
                           // Without the restore, each translation and scale would pile onto the
                           // last.
                           cairo_restore(s->cr);
                           cairo_fill(s->cr);
                         }
                       }},
                      [st] { return st->AgainstCairo(); }});
  return c;
}

}  // namespace

// Entries hold factories, so listing or filtering cases allocates no canvases; main builds each
// chosen case just before it is run.
void AddShapeCases(std::vector<CaseEntry>& cases) {
  cases.push_back({"polygon-10", [] { return Star(10, "polygon-10"); }});
  cases.push_back({"polygon-1k", [] { return Star(1000, "polygon-1k"); }});
  cases.push_back({"polygon-10k", [] { return Star(10000, "polygon-10k"); }});
  cases.push_back({"polygon-100k", [] { return Star(100000, "polygon-100k"); }});
  cases.push_back({"ellipse-large", LargeEllipse});
  cases.push_back({"ellipse-small", SmallEllipses});
}
