// Every operation that splits its rows into bands draws with 2, 3, 4 and 7 threads, in bands
// of one row and up, exactly what it draws on one thread: the result, every pixel byte and
// the changed area, over scenes of every pixel type, row order, repeat, coverage step and
// brush kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "keldraw/image/rgba.h"
#include "keldraw/paint/composite.h"
#include "keldraw/paint/gradient.h"
#include "keldraw/vector/path.h"
#include "threads/split_scene.h"

namespace {

using kdtest::ExpectEverySceneKind;
using kdtest::NamedOperation;
using kdtest::Scene;
using kdtest::SceneSetup;

// A star of `points` tips around (cx, cy), radii r and r / 3.
std::vector<POINT> Star(int points, LONG cx, LONG cy, LONG r) {
  // Even steps take the outer radius and odd steps the inner one, each step turning by pi /
  // points, so the list holds 2 * points vertices. Star(9, 22, 18, 25) has 18 of them and begins
  // at (47, 18).
  std::vector<POINT> star;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = 3.14159265358979 * i / points;
    const double radius = i % 2 == 0 ? r : r / 3.0;
    // The casts drop the fraction toward zero: in that star, step 1 works out at about (29.83,
    // 20.85) and is stored as (29, 20).
    star.push_back(POINT{static_cast<LONG>(cx + radius * std::cos(a)),
                         static_cast<LONG>(cy + radius * std::sin(a))});
  }
  return star;
}

// RunSplit builds a fresh Scene for each run of an entry, so a lambda may change the scene's
// masks, brush or pen and leave them changed. Its drawing must depend on the scene alone: a value
// kept from one run to the next would make two runs differ for reasons that have nothing to do
// with the bands.
const NamedOperation kBrushFills[] = {
    {"FillRect whole", [](Scene& s) { return s.dc.FillRect(nullptr); }},
    {"FillRect part",
     [](Scene& s) {
       // The left edge at -6 lies outside the image, so the part is also cut at the image's side.
       RECT r{-6, 3, 40, 60};
       return s.dc.FillRect(&r);
     }},
    {"FillEllipse",
     [](Scene& s) {
       RECT r{-4, 2, 41, 40};
       return s.dc.FillEllipse(&r);
     }},
    {"FillTriangle",
     [](Scene& s) { return s.dc.FillTriangle(CPoint(3, -2), CPoint(44, 17), CPoint(10, 39)); }},
    {"FillPolygon",
     [](Scene& s) {
       std::vector<POINT> star = Star(9, 22, 18, 25);
       s.dc.FillPolygon(star.data(), static_cast<int32_t>(star.size()));
       // The constant stands in for a result, so for this entry the comparison rests on the pixels
       // and the changed area.
       return int64_t{1};
     }},
};

const NamedOperation kTransfers[] = {
    {"BitBlt under an 8-bit mask",
     [](Scene& s) { return s.dc.BitBlt(-3, 2, 44, 40, &s.source, 1, -1); }},
    {"BitBlt under a one-bit mask",
     [](Scene& s) {
       // The one-bit mask is made at the source's size and filled by converting the scene's grey
       // mask, so it follows the same noise.
       PKel bits;
       bits.CreateImage(KD_TYPE_MONO, s.source.GetImageWidth(), s.source.GetImageHeight());
       bits.ConvertImage(&s.sourceMask);
       s.source.SelectMask(&bits);
       const int64_t r = s.dc.BitBlt(2, -1, 40, 44, &s.source, -2, 0);
       // `bits` ends with this lambda, while the source lives on in the scene; giving it back its
       // own mask keeps it from referring to an image that is gone.
       s.source.SelectMask(&s.sourceMask);
       return r;
     }},
    {"BitBlt without a mask",
     [](Scene& s) {
       // The mask need not be put back here: the next run has a new scene, and nothing selected
       // now dies before this one.
       s.source.SelectMask(nullptr);
       return s.dc.BitBlt(0, 0, 45, 37, &s.source, 0, 0);
     }},
};

TEST(SplitOperations, TransfersDrawAsOneThread) {
  for (const NamedOperation& op : kTransfers) {
    ExpectEverySceneKind(SceneSetup{}, op);
    if (HasFatalFailure()) return;
  }
}

// PenLinesDrawAsOneThread picks entries 0 (DrawLine down and right) and 4 (FrameRect) by index for
// the one-pixel pen, so a line added before them changes what that pen draws.
const NamedOperation kPenLines[] = {
    {"DrawLine down and right", [](Scene& s) { return s.dc.DrawLine(-3, 1, 47, 35); }},
    {"DrawLine up, steep", [](Scene& s) { return s.dc.DrawLine(30, 40, 22, -4); }},
    {"DrawLine flat", [](Scene& s) { return s.dc.DrawLine(44, 20, 1, 17); }},
    {"DrawPolyLine",
     [](Scene& s) {
       // The last segment climbs from row 35 back to row 1, through the rows the earlier segments
       // came down, so a band can hold pieces of several segments.
       POINT points[] = {{2, 2}, {40, 9}, {11, 33}, {43, 35}, {20, 1}};
       return s.dc.DrawPolyLine(points, 5);
     }},
    {"FrameRect",
     [](Scene& s) {
       RECT r{-2, 3, 39, 35};
       s.dc.FrameRect(&r);
       return int64_t{1};
     }},
    {"FrameEllipse",
     [](Scene& s) {
       RECT r{1, -3, 44, 36};
       return s.dc.FrameEllipse(&r);
     }},
};

// In sub-pixel mode the lines' points are eighths.
int64_t Eighths(Scene& s, int64_t v) { return s.dc.IsEnableAntiAlias() ? 8 * v + 3 : v; }

const NamedOperation kSubPixelLines[] = {
    {"DrawLine in eighths",
     [](Scene& s) {
       // On a sub-pixel scene the ends become (-13, 35) and (355, 251), which is (-1.625, 4.375)
       // to (44.375, 31.375) in pixels. The 3 that Eighths adds keeps both ends off whole pixels.
       return s.dc.DrawLine(static_cast<LONG>(Eighths(s, -2)), static_cast<LONG>(Eighths(s, 4)),
                            static_cast<LONG>(Eighths(s, 44)), static_cast<LONG>(Eighths(s, 31)));
     }},
};

TEST(SplitOperations, PenLinesDrawAsOneThread) {
  SceneSetup hard;
  hard.penSize = 7;
  SceneSetup soft;
  soft.penSize = 9;
  soft.penFeather = 200;
  for (const SceneSetup& base : {hard, soft}) {
    for (const NamedOperation& op : kPenLines) {
      ExpectEverySceneKind(base, op);
      if (HasFatalFailure()) return;
    }
  }
  // The one-pixel pen, whose stamps have a path of their own.
  SceneSetup fine;
  fine.penSize = 1;
  ExpectEverySceneKind(fine, kPenLines[0]);
  ExpectEverySceneKind(fine, kPenLines[4]);
  SceneSetup subPixel = soft;
  // Scene turns this flag into anti-aliasing on the context and on the pen; without it Eighths
  // would return its argument and the line would lie on whole pixels.
  subPixel.subPixel = true;
  ExpectEverySceneKind(subPixel, kSubPixelLines[0]);
}

// Paths on scenes tall enough for several of the rasteriser's bands of rows.
PPath StarPath(int points, double cx, double cy, double r) {
  PPath path;
  // This is the vertex of step 0, at angle zero on the outer radius, which is why the loop starts
  // at 1. StarPath(11, 22.3, 50.6, 48) starts at (70.3, 50.6), and its inner vertices lie 19.2
  // from the centre.
  path.MoveTo(cx + r, cy);
  for (int i = 1; i < 2 * points; ++i) {
    const double a = 3.14159265358979 * i / points;
    const double radius = i % 2 == 0 ? r : r / 2.5;
    path.LineTo(cx + radius * std::cos(a), cy + radius * std::sin(a));
  }
  path.Close();
  return path;
}

const NamedOperation kPaths[] = {
    {"KdFillPath star",
     [](Scene& s) { return KdFillPath(&s.dc, StarPath(11, 22.3, 50.6, 48), KD_FILL_NONZERO); }},
    {"KdFillPath ellipse",
     [](Scene& s) {
       PPath path;
       path.AddEllipse(21.7, 48.2, 26.4, 45.1);
       return KdFillPath(&s.dc, path, KD_FILL_EVENODD, 200);
     }},
    {"KdFillPath crossing ellipses",
     [](Scene& s) {
       PPath path;
       // Centres lie 7.7 rows apart and the vertical radius is 6.4, so neighbours overlap and most
       // bands meet more than one ellipse. The last one is centred on row 93 and ends near row
       // 99.4.
       for (int i = 0; i < 12; ++i) path.AddEllipse(4.5 + 3.1 * i, 8.3 + 7.7 * i, 9.2, 6.4);
       return KdFillPath(&s.dc, path, KD_FILL_NONZERO);
     }},
    {"KdStrokePath",
     [](Scene& s) {
       KdStroke stroke;
       stroke.width = 5.5;
       stroke.join = KD_JOIN_ROUND;
       stroke.cap = KD_CAP_SQUARE;
       stroke.dashes = {23, 4};
       return KdStrokePath(&s.dc, StarPath(5, 20, 51, 44), stroke, 230);
     }},
};

TEST(SplitOperations, PathsDrawAsOneThread) {
  SceneSetup tall;
  // The tallest star, radius 48 around row 50.6, stays between rows 2.6 and 98.6, so 101 rows hold
  // it whole.
  tall.height = 101;
  for (const NamedOperation& op : kPaths) {
    ExpectEverySceneKind(tall, op);
    if (HasFatalFailure()) return;
  }
}

// The image's own shapes and conversions, whole pixels and (on sub-pixel scenes) eighths.
const NamedOperation kImageOperations[] = {
    {"Clear", [](Scene& s) { return s.dc.Clear(0x5A3C1E2D4B69ull); }},
    {"image FillRect",
     [](Scene& s) {
       // Read as eighths, the rectangle runs from -0.375 to 6.25 across and from 0.5 to 4.125
       // down, so its edges fall inside pixels and it still covers several rows to split.
       RECT r{-3, 4, 50, 33};
       // The qualified call picks the image's own fill, which takes a colour, over the context's
       // brush fill of the same name.
       return s.dc.PKel::FillRect(&r, 0x123456789ABCull);
     }},
    {"image FillCircle",
     [](Scene& s) {
       RECT r{2, -5, 44, 36};
       return s.dc.FillCircle(&r, 0x0F0E0D0C0B0Aull);
     }},
    {"image FillEllipse turned",
     [](Scene& s) { return s.dc.PKel::FillEllipse(POINT{22, 18}, 41, 17, 33.5, 0x0A0B0C0D0E0Full); }},
    {"ConvertImage from the source",
     [](Scene& s) { return s.dc.ConvertImage(&s.source); }},
    {"ConvertImage from grey",
     [](Scene& s) { return s.dc.ConvertImage(&s.sourceMask, 30, 200); }},
};

TEST(SplitOperations, ImageOperationsDrawAsOneThread) {
  SceneSetup subPixel;
  subPixel.subPixel = true;
  for (const SceneSetup& base : {SceneSetup{}, subPixel}) {
    for (const NamedOperation& op : kImageOperations) {
      ExpectEverySceneKind(base, op);
      if (HasFatalFailure()) return;
    }
  }
}

// Gradients, compositing and colours with alpha (type 10 and the others alike).
PGradient Rainbow(int32_t kind) {
  // Any kind other than radial gives the linear gradient.
  PGradient g;
  if (kind == KD_GRADIENT_RADIAL) g.CreateRadial(20, 30, 4, 25, 35, 40);
  else g.CreateLinear(-5, 3, 47, 31);
  g.AddStop(0, KdRGBA(250, 20, 20, 255));
  // Alpha below 255 here and at the last stop lets the noise beneath show through, so the outcome
  // also depends on each target pixel being read before it is painted, and painted once.
  g.AddStop(0.4, KdRGBA(20, 250, 60, 120));
  g.AddStop(1, KdRGBA(30, 40, 230, 200));
  // Past its ends the gradient runs back and forth instead of holding one colour, so pixels out
  // there also depend on their position.
  g.SetExtend(KD_EXTEND_REFLECT);
  return g;
}

// The scene's brush and pen in a colour with alpha.
void WithAlpha(Scene& s) {
  // The brush is out of the context while it is made anew. The new one is solid whatever kind the
  // setup asked for, so the hatch and pattern scenes also paint in this one colour.
  s.dc.SelectBrush(nullptr);
  s.brush.CreateSolidBrush(s.dc.GetColorRef(KdRGBA(200, 90, 30, 140)));
  s.dc.SelectBrush(&s.brush);
  s.dc.ChangePenColor(s.dc.GetColorRef(KdRGBA(20, 90, 200, 170)));
}

const NamedOperation kPaints[] = {
    {"KdComposite over",
     [](Scene& s) { return KdComposite(&s.dc, -3, 2, &s.source, nullptr, KD_OP_SRC_OVER, 190); }},
    {"KdComposite multiply from type 10",
     [](Scene& s) {
       PKel rgba;
       rgba.CreateImage(KD_TYPE_RGBA32, 40, 33);
       rgba.ConvertImage(&s.sourceMask, 0, 255);
       // The part is 38 by 32 pixels, and placing it at row -1 puts its first row above the image.
       RECT part{2, 1, 40, 33};
       return KdComposite(&s.dc, 4, -1, &rgba, &part, KD_OP_MULTIPLY, 255);
     }},
    {"KdFillRectGradient linear",
     [](Scene& s) {
       const PGradient g = Rainbow(KD_GRADIENT_LINEAR);
       return KdFillRectGradient(&s.dc, nullptr, &g, 230);
     }},
    {"KdFillRectGradient radial",
     [](Scene& s) {
       const PGradient g = Rainbow(KD_GRADIENT_RADIAL);
       RECT r{-4, 3, 41, 60};
       return KdFillRectGradient(&s.dc, &r, &g);
     }},
    {"FillRect, brush with alpha",
     [](Scene& s) {
       WithAlpha(s);
       return s.dc.FillRect(nullptr);
     }},
    {"FillEllipse, brush with alpha",
     [](Scene& s) {
       WithAlpha(s);
       RECT r{1, 2, 44, 36};
       return s.dc.FillEllipse(&r);
     }},
    {"DrawLine, pen with alpha",
     [](Scene& s) {
       WithAlpha(s);
       return s.dc.DrawLine(-2, 3, 46, 33);
     }},
};

const NamedOperation kPaintedPaths[] = {
    {"KdFillPath in a gradient",
     [](Scene& s) {
       const PGradient g = Rainbow(KD_GRADIENT_RADIAL);
       return KdFillPath(&s.dc, StarPath(9, 22.5, 50.1, 47), KD_FILL_EVENODD, 220, &g);
     }},
    {"KdFillPath, brush with alpha",
     [](Scene& s) {
       WithAlpha(s);
       PPath path;
       // The ellipse spans rows 3 to 97 of the 101, and columns -3 to 47, so its left side is cut
       // off.
       path.AddEllipse(22, 50, 25, 47);
       return KdFillPath(&s.dc, path, KD_FILL_NONZERO);
     }},
};

TEST(SplitOperations, PaintsDrawAsOneThread) {
  for (const NamedOperation& op : kPaints) {
    ExpectEverySceneKind(SceneSetup{}, op);
    if (HasFatalFailure()) return;
  }
  SceneSetup tall;
  tall.height = 101;
  for (const NamedOperation& op : kPaintedPaths) {
    ExpectEverySceneKind(tall, op);
    if (HasFatalFailure()) return;
  }
}

TEST(SplitOperations, BrushFillsDrawAsOneThread) {
  for (const NamedOperation& op : kBrushFills) {
    ExpectEverySceneKind(SceneSetup{}, op);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
