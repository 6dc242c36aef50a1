// Helpers of the pen tests: a context that records its stamps, and pictures of small images.
#pragma once

#include <string>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/pen.h"

namespace kdtest {

// Records every stamp point; stamps nothing unless asked to.
class StampRecorder : public PKelDraw {
 public:
  explicit StampRecorder(int32_t type = KD_TYPE_RGB24, LONG w = 16, LONG h = 16) {
    CreateImage(type, w, h, 0, nullptr, 0, 0, 15, 0, 0);
  }
  ~StampRecorder() override { SelectPen(nullptr); }
  std::vector<POINT> points;
  bool stamp = false;

 protected:
  int32_t xDrawPixel(POINT* point) override {
    if (point != nullptr) points.push_back(*point);
    return stamp ? PKelDraw::xDrawPixel(point) : (GetPen() != nullptr && point != nullptr);
  }
};

// One string a row: `mark(value)` for each pixel.
template <typename Mark>
std::vector<std::string> Picture(const PKel& image, Mark mark) {
  std::vector<std::string> rows;
  for (LONG y = 0; y < image.GetImageHeight(); ++y) {
    std::string row;
    for (LONG x = 0; x < image.GetImageWidth(); ++x) row += mark(image.GetPixel(x, y));
    rows.push_back(row);
  }
  return rows;
}

// '#' where the pixel is `paint`, '.' where it is `ground`, '?' elsewhere.
inline std::vector<std::string> Picture(const PKel& image, uint64_t paint, uint64_t ground) {
  return Picture(image, [&](uint64_t v) { return v == paint ? '#' : v == ground ? '.' : '?'; });
}

inline bool SamePoint(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

}  // namespace kdtest
