// Anti-aliased paths against cairo's anti-aliased fill on its RGB24 surface and AGG's
// scanline rasteriser: spiky stars filled even-odd, a large ellipse, 10,000 small ones, 100
// long strokes and 100,000 glyph-sized blobs of cubic curves, on 32-bit and 24-bit targets. Both follow the
// same coverage rule, so the pixels are compared: mean and largest difference of a channel.
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cases.h"
#include "keldraw/vector/path.h"
#include "pictures.h"

#if KD_PEER_AGG
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#endif

namespace {

constexpr uint8_t kRed = 200, kGreen = 40, kBlue = 10;
constexpr int32_t kSmallEllipses = 10000;
constexpr int32_t kGlyphs = 100000;

// A shape as cairo builds it and as keldraw's path holds it: straight lines, cubics and
// ellipses, the same numbers for every side.
struct Outline {
  // The kind decides how much of v is read: a point for kMove and kLine, two control points and
  // then the end point for kCubic, centre and radii for kEllipse, nothing for kClose. Slots left
  // out of the braces are zero.
  struct Step {
    enum Kind { kMove, kLine, kCubic, kClose, kEllipse } kind;
    double v[6];
  };
  std::vector<Step> steps;
  // Stroked outlines should keep nonzero: cairo's stroke ignores the fill rule, but the AGG Build
  // also applies it to the stroke's own contour, where even-odd would cut holes at overlaps.
  int32_t rule = KD_FILL_NONZERO;
  double strokeWidth = 0;  // above 0: the path is stroked this wide, with butt caps
};

void Build(const Outline& o, PPath* path) {
  // Canvases reuses one path for all its outlines, so without Clear each fill would paint the
  // earlier shapes again.
  path->Clear();
  for (const Outline::Step& s : o.steps) {
    switch (s.kind) {
      case Outline::Step::kMove: path->MoveTo(s.v[0], s.v[1]); break;
      case Outline::Step::kLine: path->LineTo(s.v[0], s.v[1]); break;
      case Outline::Step::kCubic: path->CubicTo(s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]); break;
      case Outline::Step::kClose: path->Close(); break;
      case Outline::Step::kEllipse: path->AddEllipse(s.v[0], s.v[1], s.v[2], s.v[3]); break;
    }
  }
}

void Build(const Outline& o, cairo_t* cr) {
  cairo_new_path(cr);
  for (const Outline::Step& s : o.steps) {
    switch (s.kind) {
      case Outline::Step::kMove: cairo_move_to(cr, s.v[0], s.v[1]); break;
      case Outline::Step::kLine: cairo_line_to(cr, s.v[0], s.v[1]); break;
      case Outline::Step::kCubic: cairo_curve_to(cr, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]); break;
      case Outline::Step::kClose: cairo_close_path(cr); break;
      case Outline::Step::kEllipse:  // a scaled unit circle, as cairo's users draw one
        // Cairo transforms points as they are added, so the ellipse keeps its shape after the
        // restore. Without the restore, later steps and the line width would be scaled too. With a
        // current point set, cairo_arc first draws a line to its start, so an ellipse belongs at
        // the start of an outline.
        cairo_save(cr);
        cairo_translate(cr, s.v[0], s.v[1]);
        cairo_scale(cr, s.v[2], s.v[3]);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        break;
    }
  }
  // The rule stays set in cr from one outline to the next, so it is written every time, also for
  // the default.
  cairo_set_fill_rule(cr, o.rule == KD_FILL_EVENODD ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

#if KD_PEER_AGG
// AGG's own path storage, filled with its cubic curves and ellipses.
template <typename Rasteriser>
void Build(const Outline& o, Rasteriser& ras) {
  // AggIn passes the same rasteriser for every outline; reset drops the previous one's cells,
  // which would otherwise be rendered again.
  ras.reset();
  ras.filling_rule(o.rule == KD_FILL_EVENODD ? agg::fill_even_odd : agg::fill_non_zero);
  agg::path_storage path;
  for (const Outline::Step& s : o.steps) {
    switch (s.kind) {
      case Outline::Step::kMove: path.move_to(s.v[0], s.v[1]); break;
      case Outline::Step::kLine: path.line_to(s.v[0], s.v[1]); break;
      case Outline::Step::kCubic: path.curve4(s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]); break;
      case Outline::Step::kClose: path.close_polygon(); break;
      case Outline::Step::kEllipse: {
        // Without a step count AGG picks one from the radii and emits a polygon, so this side
        // fills straight edges where cairo's arc is made of curves.
        agg::ellipse e(s.v[0], s.v[1], s.v[2], s.v[3]);
        path.concat_path(e);
        break;
      }
    }
  }
  // The converters only refer to their source and produce vertices while add_path reads them, so
  // path and curves must live until then. Curves are flattened before the stroker, which works on
  // straight segments.
  agg::conv_curve<agg::path_storage> curves(path);
  if (o.strokeWidth > 0) {
    agg::conv_stroke<agg::conv_curve<agg::path_storage>> stroke(curves);
    stroke.width(o.strokeWidth);
    stroke.line_cap(agg::butt_cap);
    ras.add_path(stroke);
  } else {
    ras.add_path(curves);
  }
}
#endif

// Even vertices lie at radius 2000 and odd ones at inner, so 10 vertices give 5 spikes. The count
// must be even, or the last and first vertex would both be outer ones. The angle grows through
// exactly one turn, so the contour does not cross itself.
Outline Star(int32_t vertices, double inner) {
  Outline o;
  o.rule = KD_FILL_EVENODD;
  for (int32_t i = 0; i < vertices; ++i) {
    const double r = i % 2 == 0 ? 2000.0 : inner;
    // The quarter turn taken off puts vertex 0 straight above the centre: i = 0 gives (2048, 2048
    // - 2000) = (2048, 48).
    const double a = 2 * M_PI * i / vertices - M_PI / 2;
    o.steps.push_back({i == 0 ? Outline::Step::kMove : Outline::Step::kLine,
                       {2048 + r * std::cos(a), 2048 + r * std::sin(a)}});
  }
  o.steps.push_back({Outline::Step::kClose, {}});
  return o;
}

Outline Ellipse(double cx, double cy, double rx, double ry) {
  Outline o;
  o.steps.push_back({Outline::Step::kEllipse, {cx, cy, rx, ry}});
  return o;
}

// A blob of 12 cubic segments around (cx, cy), its size s: points at random radii between
// 0.3 s and 0.5 s, joined smoothly (the tangent at each point parallel to its neighbours'
// chord), so it never crosses itself.
Outline Glyph(Random& random) {
  // The size is 8 to 24 and the centre can be any pixel, so blobs near an edge reach outside the
  // picture and have to be clipped.
  const double cx = random.Below(kSide), cy = random.Below(kSide), s = 8 + random.Below(17);
  double px[12], py[12];
  for (int i = 0; i < 12; ++i) {
    // For s = 24 the radius runs from 7.2 at byte 0 to 12 at byte 255.
    const double r = s * (0.3 + 0.2 * random.Byte() / 255.0), a = 2 * M_PI * i / 12;
    px[i] = cx + r * std::cos(a);
    py[i] = cy + r * std::sin(a);
  }
  Outline o;
  o.steps.push_back({Outline::Step::kMove, {px[0], py[0]}});
  for (int i = 0; i < 12; ++i) {
    // Neighbours wrap round the ring; adding 11 instead of taking 1 away keeps the index from
    // going negative. For i = 0, p is 11, n is 1 and nn is 2.
    const int p = (i + 11) % 12, n = (i + 1) % 12, nn = (i + 2) % 12;
    // The tangent at a point is half its neighbours' chord, and a cubic's control point lies a
    // third of the tangent away, hence the sixth: neighbours at x 10 and 22 move it by 2. Segment
    // 11 ends on point 0 itself, so the close adds no visible edge.
    o.steps.push_back({Outline::Step::kCubic,
                       {px[i] + (px[n] - px[p]) / 6, py[i] + (py[n] - py[p]) / 6,
                        px[n] - (px[nn] - px[i]) / 6, py[n] - (py[nn] - py[i]) / 6, px[n], py[n]}});
  }
  o.steps.push_back({Outline::Step::kClose, {}});
  return o;
}

// The three sides' pixels: a keldraw context of the case's type, a cairo RGB24 surface and an
// AGG buffer of keldraw's layout, all black.
struct Canvases {
  int32_t type;
  PKelDraw dc;
  PBrush brush;
  PPath path;
  // Four bytes a pixel even in the 24-bit case, because CAIRO_FORMAT_RGB24 keeps each pixel in 32
  // bits. The surface borrows this memory and does not free it.
  Plane cairoPixels{kSide, kSide, 4};
  cairo_surface_t* surface;
  cairo_t* cr;
  Plane aggPixels;
  std::vector<Outline> outlines;

  explicit Canvases(int32_t imageType)
      : type(imageType), aggPixels(kSide, kSide, imageType == KD_TYPE_RGB32 ? 4 : 3) {
    dc.CreateImage(type, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
    brush.CreateSolidBrush(RGB(kRed, kGreen, kBlue));
    dc.SelectBrush(&brush);
    surface = cairo_image_surface_create_for_data(cairoPixels.Bytes(), CAIRO_FORMAT_RGB24, kSide,
                                                  kSide, int(cairoPixels.Stride()));
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, kRed / 255.0, kGreen / 255.0, kBlue / 255.0);
  }
  ~Canvases() {
    // The surface must be gone before cairoPixels is freed, which happens after this body. The
    // brush is declared after dc and so is destroyed before it; deselecting it first ends the
    // selection while the brush still exists.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    dc.SelectBrush(nullptr);
  }
  int32_t Bytes() const { return type == KD_TYPE_RGB32 ? 4 : 3; }

  // Building each path is part of the timed work here, as it is in Cairo and Agg, so the three
  // times cover the same steps.
  void Keldraw() {
    KdStroke stroke;
    stroke.cap = KD_CAP_BUTT;
    for (const Outline& o : outlines) {
      Build(o, &path);
      if (o.strokeWidth > 0) {
        stroke.width = o.strokeWidth;
        KdStrokePath(&dc, path, stroke);
      } else {
        KdFillPath(&dc, path, o.rule);
      }
    }
  }
  void Cairo() {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (const Outline& o : outlines) {
      Build(o, cr);
      if (o.strokeWidth > 0) {
        cairo_set_line_width(cr, o.strokeWidth);
        cairo_stroke(cr);
      } else {
        cairo_fill(cr);
      }
    }
  }
  void ClearCairo() {
    // Cairo must finish pending drawing before its memory is written directly, and must be told
    // afterwards that the pixels changed.
    cairo_surface_flush(surface);
    std::memset(cairoPixels.Bytes(), 0, cairoPixels.Size());
    cairo_surface_mark_dirty(surface);
  }
#if KD_PEER_AGG
  template <typename PixelFormat>
  void AggIn() {
    // The buffer only wraps aggPixels, so rendering writes straight into it. The base renderer
    // clips to the buffer's size, which cuts off shapes that reach past an edge.
    agg::rendering_buffer buffer(aggPixels.Bytes(), kSide, kSide, int(aggPixels.Stride()));
    PixelFormat pixels(buffer);
    agg::renderer_base<PixelFormat> base(pixels);
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 line;
    for (const Outline& o : outlines) {
      Build(o, ras);
      agg::render_scanlines_aa_solid(ras, line, base, agg::rgba8(kRed, kGreen, kBlue));
    }
  }
  void Agg() {
    // The pixel format is a compile-time type, so the case's type is turned into one here. It must
    // agree with the 4 or 3 bytes a pixel the constructor gave aggPixels.
    if (type == KD_TYPE_RGB32) {
      AggIn<agg::pixfmt_bgra32>();
    } else {
      AggIn<agg::pixfmt_bgr24>();
    }
  }
#endif
  std::string AgainstCairo() {
    cairo_surface_flush(surface);
    // Three bytes a pixel leave out the fourth byte, which cairo does not define. CompareLevels
    // returns no text starting with kCheckFailed, so a difference here is reported but never
    // counted as a fault.
    return CompareLevels(Of(dc), Of(cairoPixels), 3, kSide, kSide);
  }
  std::string AgainstAgg() { return CompareLevels(Of(dc), Of(aggPixels), 3, kSide, kSide); }
};

std::unique_ptr<Case> PathCase(const std::string& id, const std::string& what, int32_t type,
                               std::vector<Outline> outlines) {
  auto st = std::make_shared<Canvases>(type);
  st->outlines = std::move(outlines);
  // The run and reset functions hold this bare pointer; only the check functions hold st. Cairo's
  // check therefore keeps the canvases alive for as long as the case exists, and removing it could
  // leave the others dangling.
  Canvases* s = st.get();
  auto c = std::make_unique<Case>();
  c->id = id;
  c->what = what + (type == KD_TYPE_RGB32 ? ", 32-bit" : ", 24-bit");
  // resetEveryRun stays false, so timed runs paint over their own last result. RunCase resets each
  // side before the run it compares, so the checks see a single pass.
  c->keldraw = {"keldraw", [s] { s->dc.Clear(0); }, [s] { s->Keldraw(); }};
  c->peers.push_back({{"cairo, AA", [s] { s->ClearCairo(); }, [s] { s->Cairo(); }},
                      [st] { return st->AgainstCairo(); }});
#if KD_PEER_AGG
  c->peers.push_back({{"AGG scanline_u8", [s] { std::memset(s->aggPixels.Bytes(), 0, s->aggPixels.Size()); },
                       [s] { s->Agg(); }},
                      [st] { return st->AgainstAgg(); }});
#endif
  return c;
}

void Add(std::vector<CaseEntry>& cases, const std::string& id, const std::string& what,
         std::vector<Outline> (*make)()) {
  for (int32_t type : {KD_TYPE_RGB32, KD_TYPE_RGB24}) {
    const std::string full = id + (type == KD_TYPE_RGB32 ? "-32" : "-24");
    // The outlines are made only when the case is built, so cases that are not chosen cost
    // nothing. Both types call make anew, and each call starts a fresh Random, so they get
    // identical shapes.
    cases.push_back({full, [=] { return PathCase(full, what, type, make()); }});
  }
}

}  // namespace

void AddPathCases(std::vector<CaseEntry>& cases) {
  Add(cases, "aa-star-10", "KdFillPath even-odd, star of 10 vertices, radii 2000 / 800",
      [] { return std::vector<Outline>{Star(10, 800)}; });
  Add(cases, "aa-star-1k", "KdFillPath even-odd, star of 1,000 vertices, radii 2000 / 1200",
      [] { return std::vector<Outline>{Star(1000, 1200)}; });
  Add(cases, "aa-star-100k", "KdFillPath even-odd, star of 100,000 vertices, radii 2000 / 1200",
      [] { return std::vector<Outline>{Star(100000, 1200)}; });
  Add(cases, "aa-ellipse-large", "KdFillPath of AddEllipse(2048, 2048, 1900, 1500)",
      [] { return std::vector<Outline>{Ellipse(2048, 2048, 1900, 1500)}; });
  Add(cases, "aa-ellipse-small", "10,000 KdFillPath of AddEllipse radii 32 x 24 at random centres", [] {
    std::vector<Outline> all;
    Random random;
    for (int32_t i = 0; i < kSmallEllipses; ++i) {
      // Drawn in its own statement because C++ leaves the order of argument evaluation open; two
      // draws inside one call could swap x and y between compilers.
      const double x = random.Below(kSide);
      all.push_back(Ellipse(x, random.Below(kSide), 32, 24));
    }
    return all;
  });
  Add(cases, "aa-strokes", "100 KdStrokePath of width 9, 4,016 px across, diagonal, butt caps", [] {
    std::vector<Outline> all;
    for (int32_t i = 0; i < 100; ++i) {
      Outline o;
      o.strokeWidth = 9;
      // Stroke 0 runs from (40, 40) to (4056, 4056) and stroke 99 from (40, 4000) to (4056, 96),
      // so all of them cross at (2048, 2048). The 40.0 makes the sum a double, as braces refuse a
      // narrowing int.
      o.steps.push_back({Outline::Step::kMove, {40, 40.0 + 40 * i}});
      o.steps.push_back({Outline::Step::kLine, {4056, 4056.0 - 40 * i}});
      all.push_back(o);
    }
    return all;
  });
  Add(cases, "aa-glyphs", "100,000 KdFillPath of blobs 8-24 px, 12 cubic segments each", [] {
    std::vector<Outline> all;
    Random random;
    // One generator serves all blobs, and each takes 15 draws, three for place and size and twelve
    // for radii; a changed draw in Glyph alters every blob after it.
    for (int32_t i = 0; i < kGlyphs; ++i) all.push_back(Glyph(random));
    return all;
  });
}
