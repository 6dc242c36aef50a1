// Makes the pen shape library: twelve square stamp shapes side by side in one 8-bit grey
// bitmap, each as wide as the image is high (0 paints fully, 255 not at all).
//
//   kd_make_shape_library [output.shp] [side]     (defaults: _default.shp, 64)
//
// Pen shape 10 + k is shape k: 0 soft round, 1 round, 2 ring, 3 square, 4 diamond, 5 cross,
// 6 star, 7 spray dots, 8 calligraphic nib, 9 chalk, 10 triangle, 11 soft square.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "keldraw/image/kel.h"

namespace {

constexpr int kShapes = 12;
constexpr int kSamples = 4;  // sub-samples a side for hard edges
constexpr double kPi = 3.14159265358979323846;

// A shape is a coverage function over the square [-1, 1] x [-1, 1], y downwards.
using Coverage = double (*)(double x, double y);

double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

double SmoothStep(double e0, double e1, double v) {
  const double t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3.0 - 2.0 * t);
}

// A small integer hash, so that the grainy shapes come out the same on every run.
uint32_t Hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7FEB352Du;
  v ^= v >> 15;
  v *= 0x846CA68Bu;
  v ^= v >> 16;
  return v;
}

double Unit(uint32_t v) { return (Hash(v) & 0xFFFFFF) / double(0x1000000); }

bool InsidePolygon(const double* xs, const double* ys, int n, double x, double y) {
  bool inside = false;
  for (int i = 0, j = n - 1; i < n; j = i++) {
    if ((ys[i] > y) != (ys[j] > y) &&
        x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i])
      inside = !inside;
  }
  return inside;
}

double SoftRound(double x, double y) { return 1.0 - SmoothStep(0.2, 0.95, std::hypot(x, y)); }
double Round(double x, double y) { return std::hypot(x, y) <= 0.9 ? 1.0 : 0.0; }
double Ring(double x, double y) {
  const double r = std::hypot(x, y);
  return r <= 0.9 && r >= 0.6 ? 1.0 : 0.0;
}
double Square(double x, double y) { return std::fabs(x) <= 0.85 && std::fabs(y) <= 0.85; }
double Diamond(double x, double y) { return std::fabs(x) + std::fabs(y) <= 0.92 ? 1.0 : 0.0; }
double Cross(double x, double y) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  return (ax <= 0.18 && ay <= 0.9) || (ay <= 0.18 && ax <= 0.9) ? 1.0 : 0.0;
}

double Star(double x, double y) {
  double xs[10], ys[10];
  for (int i = 0; i < 10; ++i) {
    const double r = (i % 2 == 0) ? 0.95 : 0.4;
    const double a = -kPi / 2 + i * kPi / 5;
    xs[i] = r * std::cos(a);
    ys[i] = r * std::sin(a) + 0.05;
  }
  return InsidePolygon(xs, ys, 10, x, y) ? 1.0 : 0.0;
}

// Forty small dots scattered evenly over a disc.
double Spray(double x, double y) {
  for (uint32_t i = 0; i < 40; ++i) {
    const double r = 0.85 * std::sqrt(Unit(2 * i + 7919));
    const double a = 2 * kPi * Unit(2 * i + 1);
    const double dx = x - r * std::cos(a), dy = y - r * std::sin(a);
    if (dx * dx + dy * dy <= 0.07 * 0.07) return 1.0;
  }
  return 0.0;
}

// A flat ellipse turned by 45 degrees, like a broad nib held at an angle.
double Nib(double x, double y) {
  const double c = std::sqrt(0.5);
  const double u = (x + y) * c, v = (x - y) * c;
  return (u * u) / (0.95 * 0.95) + (v * v) / (0.16 * 0.16) <= 1.0 ? 1.0 : 0.0;
}

// A soft disc with a grain: each pixel of the grain keeps part of the paint.
double Chalk(double x, double y) {
  const int gx = static_cast<int>((x + 1.0) * 16), gy = static_cast<int>((y + 1.0) * 16);
  const double grain = 0.35 + 0.65 * Unit(static_cast<uint32_t>(gy * 64 + gx + 100000));
  return (1.0 - SmoothStep(0.5, 0.95, std::hypot(x, y))) * grain;
}

double Triangle(double x, double y) {
  const double xs[3] = {0.0, 0.9, -0.9};
  const double ys[3] = {-0.85, 0.75, 0.75};
  return InsidePolygon(xs, ys, 3, x, y) ? 1.0 : 0.0;
}

double SoftSquare(double x, double y) {
  const double d = std::max(std::fabs(x), std::fabs(y));
  return 1.0 - SmoothStep(0.45, 0.92, d);
}

const Coverage kCoverage[kShapes] = {SoftRound, Round,  Ring,  Square, Diamond,  Cross,
                                     Star,      Spray,  Nib,   Chalk,  Triangle, SoftSquare};

}  // namespace

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "_default.shp";
  const int side = argc > 2 ? std::atoi(argv[2]) : 64;
  if (side < 8 || side > 1024) {
    std::fprintf(stderr, "side must be 8 to 1024\n");
    return 2;
  }
  PKel image;
  if (!image.CreateImage(KD_TYPE_GRAY8, kShapes * side, side, 0, nullptr, 0, 255, 15, 0, 0)) {
    std::fprintf(stderr, "cannot make the image\n");
    return 1;
  }
  std::vector<BYTE> row(static_cast<size_t>(kShapes) * side);
  for (int py = 0; py < side; ++py) {
    for (int k = 0; k < kShapes; ++k) {
      for (int px = 0; px < side; ++px) {
        double sum = 0.0;
        for (int sy = 0; sy < kSamples; ++sy)
          for (int sx = 0; sx < kSamples; ++sx) {
            const double x = ((px + (sx + 0.5) / kSamples) / side) * 2.0 - 1.0;
            const double y = ((py + (sy + 0.5) / kSamples) / side) * 2.0 - 1.0;
            sum += Clamp01(kCoverage[k](x, y));
          }
        const double cover = sum / (kSamples * kSamples);
        row[static_cast<size_t>(k) * side + px] =
            static_cast<BYTE>(255 - std::lround(255.0 * cover));
      }
    }
    image.PutHorLine(py, row.data());
  }
  if (!image.SaveDIBImage(out)) {
    std::fprintf(stderr, "cannot write %s\n", out);
    return 1;
  }
  return 0;
}
