// Transparency and paints on 32-bit images with alpha: source-over and multiply of a layer,
// a fill at half alpha, linear and radial gradients, against cairo and pixman on ARGB32 (the
// byte layout of keldraw's type 10).
#include <cairo.h>
#include <pixman.h>

#include <cstring>

#include "cases.h"
#include "keldraw/paint/composite.h"
#include "keldraw/paint/gradient.h"
#include "pictures.h"

namespace {

// The layer of the cases: pixel i has alpha a = (i * 2654435761 mod 2^32) >> 24 and colour
// channels a * 128 / 255. The target starts as opaque (16, 32, 48).
constexpr uint32_t kStart = 0xFF102030u;

// The colours are premultiplied, as cairo and pixman expect, so c never exceeds a. For i = 1 the
// product is 0x9E3779B1, a = 158 and c = 158 * 128 / 255 = 79, which gives the pixel 0x9E4F4F4F.
void FillLayer(Plane& plane) {
  for (int32_t y = 0; y < kSide; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(plane.Row(y));
    for (int32_t x = 0; x < kSide; ++x) {
      const uint32_t i = uint32_t(y) * kSide + uint32_t(x);
      const uint32_t a = (i * 2654435761u) >> 24, c = a * 128 / 255;
      row[x] = a << 24 | c << 16 | c << 8 | c;
    }
  }
}

// The bytes a source-over of the layer moves, in one plain pass with next to no arithmetic:
// each 16 bytes of the target's store loaded, or-ed with the layer's and stored back, in
// the order of the stores. What it takes is the bound of memory for the composite.
using Chunk = uint64_t __attribute__((vector_size(16), may_alias));
// The length comes from the target alone, so both images need stores of the same size, and both
// stores must be aligned to 16 bytes for Chunk. Or-ing the same layer again changes nothing, but
// the result is no composite and is not compared.
void MoveLayerBytes(PKel& target, PKel& layer) {
  Chunk* d = reinterpret_cast<Chunk*>(StoreOf(target));
  const Chunk* s = reinterpret_cast<const Chunk*>(StoreOf(layer));
  for (size_t i = 0, n = StoreSize(target) / sizeof(Chunk); i < n; ++i) d[i] |= s[i];
}

// Every pixel is opaque, so premultiplied and plain colour are the same value here.
void FillStart(Plane& plane) {
  for (int32_t y = 0; y < kSide; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(plane.Row(y));
    for (int32_t x = 0; x < kSide; ++x) row[x] = kStart;
  }
}

// A cairo ARGB32 surface over a plane of its own, and its context.
struct CairoPlane {
  // Members are initialised in this order, and the surface draws straight into the plane's memory
  // without owning it. The plane must therefore come first; it is freed last, after the destructor
  // body has let go of context and surface.
  Plane plane{kSide, kSide, 4};
  cairo_surface_t* surface = cairo_image_surface_create_for_data(plane.Bytes(), CAIRO_FORMAT_ARGB32,
                                                                 kSide, kSide, int(plane.Stride()));
  cairo_t* cr = cairo_create(surface);
  ~CairoPlane() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void Reset() {
    // Cairo requires a flush before its pixels are written directly and a mark_dirty afterwards,
    // or it may work from stale content.
    cairo_surface_flush(surface);
    FillStart(plane);
    cairo_surface_mark_dirty(surface);
  }
  // The operator is whatever the context holds, source-over unless a case sets another. The flush
  // makes the pending drawing part of the timed run.
  void Fill(cairo_pattern_t* pattern) {
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_surface_flush(surface);
  }
};

// Pixman neither copies nor frees the pixels, so the plane has to outlive the image.
pixman_image_t* Wrap(Plane& plane) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, plane.Width(), plane.Height(),
                                  reinterpret_cast<uint32_t*>(plane.Bytes()), int(plane.Stride()));
}

// Each library paints its own target from the same start colour and the same layer pixels: cairo
// and pixman read layerBytes directly, keldraw its copy in layer. The context in cairo can still
// refer to a surface over layerBytes when the state is destroyed, so layerBytes stays declared
// before cairo and is thus freed after it.
struct PaintState {
  PKelDraw target, own;  // own: keldraw's source-over beside a blend mode, or the plain loop's
  PKel layer;
  Plane layerBytes{kSide, kSide, 4};
  CairoPlane cairo;
  Plane pixmanBytes{kSide, kSide, 4};
  pixman_image_t* pixmanLayer = nullptr;
  pixman_image_t* pixmanTarget = nullptr;
  PaintState() {
    FillLayer(layerBytes);
    // The casts give the list a single element type, which the loop needs, since target and own
    // are PKelDraw and layer is PKel.
    for (PKel* image : {static_cast<PKel*>(&target), static_cast<PKel*>(&own), &layer})
      image->CreateImage(KD_TYPE_RGBA32, kSide, kSide);
    CopyInto(layer, layerBytes);
    pixmanLayer = Wrap(layerBytes);
    pixmanTarget = Wrap(pixmanBytes);
  }
  ~PaintState() {
    pixman_image_unref(pixmanLayer);
    pixman_image_unref(pixmanTarget);
  }
  // The reset step holds a bare this. The state stays alive because the run function passed by
  // each caller captures the shared_ptr, so a new caller must do the same.
  Side Keldraw(std::function<void()> run) {
    return {"keldraw", [this] { target.Clear(kStart); }, run};
  }
  std::string AgainstCairo(const char* whyNot) {
    cairo_surface_flush(cairo.surface);
    // All 4 bytes are compared, alpha included. whyNot is the reason offered for differing bytes;
    // source-over passes null.
    return CompareBytes(Of(target), Of(cairo.plane), 4, kSide, kSide, whyNot);
  }
};

// whyNot is captured as a pointer, so it must outlive the case; the callers pass literals. A
// shared_ptr to a derived State converts here and still destroys the whole State.
Peer CairoPeer(const std::shared_ptr<PaintState>& s, const char* name, std::function<void()> run,
               const char* whyNot) {
  return {{name, [s] { s->cairo.Reset(); }, run}, [s, whyNot] { return s->AgainstCairo(whyNot); }};
}

// Every operator other than source-over is treated as multiply in the texts and for cairo, so
// adding a third needs its own branch.
std::unique_ptr<Case> Layer(int32_t op, const char* id) {
  auto s = std::make_shared<PaintState>();
  auto c = std::make_unique<Case>();
  c->id = id;
  const bool over = op == KD_OP_SRC_OVER;
  c->what = std::string("KdComposite of a 4096^2 layer of varying alpha, ") +
            (over ? "source-over" : "multiply") + ", type 10";
  c->keldraw = s->Keldraw([s, op] { KdComposite(&s->target, 0, 0, &s->layer, nullptr, op); });
  // First among the peers, so that keldraw's runs still follow pixman's as before.
  if (over)
    c->peers.push_back({{"plain loop (limit)", [s] { s->own.Clear(kStart); },
                         [s] { MoveLayerBytes(s->own, s->layer); }},
                        [] { return std::string("not compared, the loop only moves the bytes"); }});
  const cairo_operator_t cairoOp = over ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_MULTIPLY;
  c->peers.push_back(CairoPeer(
      s, over ? "cairo paint OVER" : "cairo paint MULTIPLY",
      [s, cairoOp] {
        // The surface wraps the layer without copying it, so making it inside the timed run costs
        // little. The context keeps its own reference as the source, and the destroy below gives
        // up just this one.
        cairo_surface_t* layer = cairo_image_surface_create_for_data(
            s->layerBytes.Bytes(), CAIRO_FORMAT_ARGB32, kSide, kSide, int(s->layerBytes.Stride()));
        cairo_set_operator(s->cairo.cr, cairoOp);
        cairo_set_source_surface(s->cairo.cr, layer, 0, 0);
        cairo_paint(s->cairo.cr);
        cairo_surface_flush(s->cairo.surface);
        cairo_surface_destroy(layer);
      },
      over ? nullptr : "pixman rounds the blend modes' terms one by one"));
  // Source-over is s + d * (255 - a) / 255. For pixel 1, a = 158 and c = 79, the start colour (16,
  // 32, 48) becomes about (85, 91, 97), and alpha returns to 158 + 97 = 255.
  if (over) {
    c->peers.push_back(
        {{"pixman OVER", [s] { FillStart(s->pixmanBytes); },
          [s] {
            pixman_image_composite32(PIXMAN_OP_OVER, s->pixmanLayer, nullptr, s->pixmanTarget, 0, 0,
                                     0, 0, 0, 0, kSide, kSide);
          }},
         [s] {
           return CompareBytes(Of(s->target), Of(s->pixmanBytes), 4, kSide, kSide, nullptr);
         }});
  } else {
    // Keldraw's own source-over goes to the separate target own, so the multiply result stays
    // intact for cairo's comparison.
    c->peers.push_back({{"keldraw source-over", [s] { s->own.Clear(kStart); },
                         [s] { KdComposite(&s->own, 0, 0, &s->layer, nullptr, KD_OP_SRC_OVER); }},
                        [] { return std::string("not compared, another operator"); }});
  }
  return c;
}

std::unique_ptr<Case> HalfAlphaFill() {
  struct State : PaintState {
    PBrush brush;
  };
  auto s = std::make_shared<State>();
  s->brush.CreateSolidBrush(KdRGBA(200, 100, 50, 128));
  s->target.SelectBrush(&s->brush);
  auto c = std::make_unique<Case>();
  c->id = "fill-alpha";
  c->what = "FillRect(nullptr), brush KdRGBA(200, 100, 50, 128), type 10";
  c->keldraw = s->Keldraw([s] { s->target.FillRect(nullptr); });
  c->peers.push_back(CairoPeer(
      s, "cairo paint rgba",
      [s] {
        // Cairo takes the colour unpremultiplied, each part from 0 to 1. Over the start colour,
        // red comes to (200 * 128 + 16 * 127) / 255, about 108.
        cairo_set_source_rgba(s->cairo.cr, 200 / 255.0, 100 / 255.0, 50 / 255.0, 128 / 255.0);
        cairo_paint(s->cairo.cr);
        cairo_surface_flush(s->cairo.surface);
      },
      "cairo premultiplies the colour first, keldraw mixes it by the coverage"));
  return c;
}

std::unique_ptr<Case> Gradient(bool radial, const char* id) {
  struct State : PaintState {
    PGradient gradient;
    cairo_pattern_t* pattern = nullptr;
    // Releasing the pattern here is in order although the context may still have it as its source:
    // cairo_set_source took a reference of its own, dropped when the base destroys the context.
    ~State() { cairo_pattern_destroy(pattern); }
  };
  auto s = std::make_shared<State>();
  if (radial) {
    // The corners lie about 2896 pixels from the centre, t = 1.41, beyond the last stop; cairo's
    // default for gradients continues the end colour there. Both sides must be given the same
    // geometry and stops.
    s->gradient.CreateRadial(2048, 2048, 0, 2048, 2048, 2048);
    s->gradient.AddStop(0, RGB(255, 255, 255));
    s->gradient.AddStop(1, RGB(0, 0, 128));
    s->pattern = cairo_pattern_create_radial(2048, 2048, 0, 2048, 2048, 2048);
    cairo_pattern_add_color_stop_rgb(s->pattern, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(s->pattern, 1, 0, 0, 128 / 255.0);
  } else {
    // Along this diagonal t = (x + y) / 8192, so at (1024, 1024) t is 0.25, halfway from red to
    // green.
    s->gradient.CreateLinear(0, 0, 4096, 4096);
    s->gradient.AddStop(0, RGB(255, 0, 0));
    s->gradient.AddStop(0.5, RGB(0, 255, 0));
    s->gradient.AddStop(1, RGB(0, 0, 255));
    s->pattern = cairo_pattern_create_linear(0, 0, 4096, 4096);
    cairo_pattern_add_color_stop_rgb(s->pattern, 0, 1, 0, 0);
    cairo_pattern_add_color_stop_rgb(s->pattern, 0.5, 0, 1, 0);
    cairo_pattern_add_color_stop_rgb(s->pattern, 1, 0, 0, 1);
  }
  auto c = std::make_unique<Case>();
  c->id = id;
  c->what = radial
                ? "KdFillRectGradient, radial (2048, 2048) radius 0 to 2048, white to (0, 0, 128)"
                : "KdFillRectGradient, linear (0, 0)-(4096, 4096), red, green, blue, type 10";
  c->keldraw = s->Keldraw([s] { KdFillRectGradient(&s->target, nullptr, &s->gradient); });
  c->peers.push_back(CairoPeer(
      s, radial ? "cairo radial" : "cairo linear", [s] { s->cairo.Fill(s->pattern); },
      "keldraw samples the colours at 1024 steps of t"));
  return c;
}

}  // namespace

// Each PaintState holds six images of 4096 x 4096 at 4 bytes a pixel, 64 MiB apiece. The entries
// are functions, so that memory is not taken before a case is built.
void AddPaintCases(std::vector<CaseEntry>& cases) {
  cases.push_back({"layer-over", [] { return Layer(KD_OP_SRC_OVER, "layer-over"); }});
  cases.push_back({"layer-multiply", [] { return Layer(KD_OP_MULTIPLY, "layer-multiply"); }});
  cases.push_back({"fill-alpha", HalfAlphaFill});
  cases.push_back({"gradient-linear", [] { return Gradient(false, "gradient-linear"); }});
  cases.push_back({"gradient-radial", [] { return Gradient(true, "gradient-radial"); }});
}
