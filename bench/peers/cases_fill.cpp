// Solid fills of the whole image, 100,000 small rectangles and 100,000 single pixels.
#include <pixman.h>

#include <cstring>
#include <opencv2/core.hpp>

#include "cases.h"
#include "pictures.h"

namespace {

constexpr BYTE kRed = 30, kGreen = 60, kBlue = 90;
// Alpha in the top byte, then red, green and blue: 0xFF1E3C5A. On a little-endian machine the
// bytes lie in memory as 90, 60, 30, 255, so the first three compare directly with a blue-first
// 24- or 32-bit image.
constexpr uint32_t kPixman = 0xFF000000u | uint32_t(kRed) << 16 | uint32_t(kGreen) << 8 | kBlue;
constexpr uint64_t kPixelValue = uint64_t(kRed) << 16 | uint64_t(kGreen) << 8 | kBlue;  // 24 bits
constexpr int32_t kRects = 100000, kRectSide = 8, kPixels = 100000;

// A context of the case's size with a solid brush selected.
struct Canvas {
  PKelDraw dc;
  PBrush brush;
  explicit Canvas(int32_t type) {
    dc.CreateImage(type, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
    brush.CreateSolidBrush(RGB(kRed, kGreen, kBlue));
    dc.SelectBrush(&brush);
  }
  // Members are destroyed in reverse order, brush before dc, so the brush is deselected here while
  // both still exist.
  ~Canvas() { dc.SelectBrush(nullptr); }
};

pixman_image_t* Wrap(Plane& plane) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, plane.Width(), plane.Height(),
                                  reinterpret_cast<uint32_t*>(plane.Bytes()), int(plane.Stride()));
}

struct PixmanPlane {
  Plane plane{kSide, kSide, 4};
  pixman_image_t* image = Wrap(plane);
  ~PixmanPlane() { pixman_image_unref(image); }
  void Fill(int32_t x, int32_t y, int32_t w, int32_t h) {
    // pixman_fill counts its stride in 32-bit words, not bytes, hence the division by 4. It does
    // no clipping, so the caller must keep the rectangle inside the plane.
    pixman_fill(reinterpret_cast<uint32_t*>(plane.Bytes()), int(plane.Stride() / 4), 32, x, y,
                w, h, kPixman);
  }
};


// The closures share ownership of the State, so the images live as long as the Case that holds
// them. No side has a reset step, since a fill overwrites the whole image whatever it held before.
std::unique_ptr<Case> SolidFill24() {
  struct State {
    Canvas canvas{KD_TYPE_RGB24};
    Plane bytes{kSide, kSide, 3};
    cv::Mat mat = cv::Mat(kSide, kSide, CV_8UC3);
  };
  auto s = std::make_shared<State>();
  auto c = std::make_unique<Case>();
  c->id = "fill-24";
  c->what = "FillRect(nullptr), solid brush, 24-bit";
  c->keldraw = {"keldraw", nullptr, [s] { s->canvas.dc.FillRect(nullptr); }};
  c->peers.push_back({{"memset (limit)", nullptr,
                       [s] { std::memset(s->bytes.Bytes(), kBlue, s->bytes.Size()); }},
                      [] { return std::string("not compared, memset stores one byte value"); }});
  // cv::Scalar gives the channels in memory order, so blue comes first, the same order DirectStore
  // writes.
  c->peers.push_back(
      {{"cv::Mat::setTo 8UC3", nullptr, [s] { s->mat.setTo(cv::Scalar(kBlue, kGreen, kRed)); }},
       [s] {
         // The row distance is taken from the Mat's own step rather than worked out from the
         // width.
         return CompareBytes(Of(s->canvas.dc), Of(s->mat.data, ptrdiff_t(s->mat.step), 3), 3,
                             kSide, kSide, nullptr);
       }});
  return c;
}

std::unique_ptr<Case> SolidFill32() {
  struct State {
    Canvas canvas{KD_TYPE_RGB32};
    PixmanPlane peer;
  };
  auto s = std::make_shared<State>();
  auto c = std::make_unique<Case>();
  c->id = "fill-32";
  c->what = "FillRect(nullptr), solid brush, 32-bit; the colour bytes compared";
  c->keldraw = {"keldraw", nullptr, [s] { s->canvas.dc.FillRect(nullptr); }};
  c->peers.push_back({{"pixman_fill a8r8g8b8", nullptr, [s] { s->peer.Fill(0, 0, kSide, kSide); }},
                      [s] {
                        // Only the first 3 of the 4 bytes are compared: pixman_fill writes 255 to
                        // the fourth, which is no part of the colour.
                        return CompareBytes(Of(s->canvas.dc), Of(s->peer.plane), 3, kSide, kSide,
                                            nullptr);
                      }});
  return c;
}

// Both sides paint the same list of places, drawn once before any timing. Rectangles may overlap,
// which changes nothing in the result because they all have one colour.
std::unique_ptr<Case> SmallRects(int32_t type, const char* id) {
  struct State {
    explicit State(int32_t type) : canvas(type) {}
    Canvas canvas;
    PixmanPlane peer;
    std::vector<POINT> places;
  };
  auto s = std::make_shared<State>(type);
  Random random;
  for (int32_t i = 0; i < kRects; ++i) {
    // Below(n) gives 0 to n - 1, so the largest corner is kSide - 8 and the whole rectangle stays
    // inside the image, as the unclipped pixman_fill needs.
    const LONG x = random.Below(kSide - kRectSide + 1);
    s->places.push_back({x, LONG(random.Below(kSide - kRectSide + 1))});
  }
  auto c = std::make_unique<Case>();
  c->id = id;
  c->what = "100,000 FillRect 8 x 8 at random places, solid brush, " +
            std::to_string(s->canvas.dc.GetBitCount()) + "-bit; the colour bytes compared";
  // Both sides start from zero bytes, so the pixels that no rectangle touches compare equal too.
  // Painting the same list again gives the same image.
  c->keldraw = {"keldraw", [s] { s->canvas.dc.Clear(0); }, [s] {
                  for (const POINT& p : s->places) {
                    // The place (10, 20) becomes {10, 20, 18, 28}: right and bottom stand one past
                    // the square, while pixman takes a width and height of 8.
                    RECT r{p.x, p.y, p.x + kRectSide, p.y + kRectSide};
                    s->canvas.dc.FillRect(&r);
                  }
                }};
  c->peers.push_back({{"pixman_fill 8x8 a8r8g8b8",
                       [s] { std::memset(s->peer.plane.Bytes(), 0, s->peer.plane.Size()); },
                       [s] {
                         for (const POINT& p : s->places) s->peer.Fill(p.x, p.y, kRectSide, kRectSide);
                       }},
                      [s] {
                        return CompareBytes(Of(s->canvas.dc), Of(s->peer.plane), 3, kSide, kSide,
                                            nullptr);
                      }});
  return c;
}

// The shared state of the two pixel cases: the keldraw image, the plain store it is compared with,
// and the places that both of them write. Only DrawPixels makes and selects the pen; SetPixels
// leaves it unused.
struct PixelState {
  PKelDraw dc;
  PPen pen;
  Plane store{kSide, kSide, 3};
  std::vector<POINT> places;
  PixelState() {
    dc.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
    Random random;
    for (int32_t i = 0; i < kPixels; ++i) {
      const LONG x = random.Below(kSide);
      places.push_back({x, LONG(random.Below(kSide))});
    }
  }
  // The pen is declared after dc and so destroyed before it; it is deselected first.
  ~PixelState() { dc.SelectPen(nullptr); }
};

// Writes the three colour bytes straight into memory, with no clipping or pen, as the least work a
// pixel can take. It also serves as the expected image for both pixel cases. A place drawn twice
// just gets the same bytes again.
Peer DirectStore(const std::shared_ptr<PixelState>& s) {
  return {{"direct 24-bit store", [s] { std::memset(s->store.Bytes(), 0, s->store.Size()); },
           [s] {
             for (const POINT& p : s->places) {
               // A place with x = 5 starts at byte 15 of its row, and bytes 15, 16 and 17 take 90,
               // 60 and 30.
               uint8_t* px = s->store.Row(p.y) + 3 * size_t(p.x);
               px[0] = kBlue;
               px[1] = kGreen;
               px[2] = kRed;
             }
           }},
          [s] { return CompareBytes(Of(s->dc), Of(s->store), 3, kSide, kSide, nullptr); }};
}

std::unique_ptr<Case> DrawPixels() {
  auto s = std::make_shared<PixelState>();
  // A square pen of size 1 covers a single pixel, which is what makes the result comparable with
  // DirectStore.
  s->pen.CreatePen(1, KD_PEN_SQUARE, RGB(kRed, kGreen, kBlue), 0);
  s->dc.SelectPen(&s->pen);
  auto c = std::make_unique<Case>();
  c->id = "pixels-draw";
  c->what = "100,000 DrawPixel at random places, 1-pixel square pen, 24-bit";
  c->keldraw = {"keldraw", [s] { s->dc.Clear(0); }, [s] {
                  for (const POINT& p : s->places) s->dc.DrawPixel(p.x, p.y);
                }};
  c->peers.push_back(DirectStore(s));
  return c;
}

std::unique_ptr<Case> SetPixels() {
  auto s = std::make_shared<PixelState>();
  auto c = std::make_unique<Case>();
  c->id = "pixels-set";
  c->what = "100,000 PKel::SetPixel at random places, 24-bit";
  c->keldraw = {"keldraw", [s] { s->dc.Clear(0); }, [s] {
                  // SetPixel takes the raw pixel value, not a colour made by RGB: the low byte is
                  // blue, matching px[0] in DirectStore.
                  for (const POINT& p : s->places) s->dc.SetPixel(p.x, p.y, kPixelValue);
                }};
  c->peers.push_back(DirectStore(s));
  return c;
}

}  // namespace

// Each entry holds a maker, not a finished case, so no images are allocated here. The id stands
// both in the entry and in the Case it makes; change the two together.
void AddFillCases(std::vector<CaseEntry>& cases) {
  cases.push_back({"fill-24", SolidFill24});
  cases.push_back({"fill-32", SolidFill32});
  cases.push_back({"rects-8x8", [] { return SmallRects(KD_TYPE_RGB24, "rects-8x8"); }});
  cases.push_back({"rects-8x8-32", [] { return SmallRects(KD_TYPE_RGB32, "rects-8x8-32"); }});
  cases.push_back({"pixels-draw", DrawPixels});
  cases.push_back({"pixels-set", SetPixels});
}
