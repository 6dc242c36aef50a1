// A host of the installed library's image files: saves a drawing as PNG and JPEG into the
// current folder, loads both back and compares them with the drawing (exactly for PNG,
// within JPEG's error for JPEG). (Named .cc so that the library's own test build does not
// take it in.)
#include <keldraw.h>
#include <keldraw/io/image_io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The largest channel difference over the pixels compared: all of them, or (for JPEG, whose
// error gathers at sharp edges) one inside the rectangle and one of the background.
int Worst(const PKel& a, const PKel& b, bool everyPixel) {
  int worst = 0;
  BYTE ra[3 * 40], rb[3 * 40];
  for (LONG y = 0; y < 30; ++y) {
    a.Get24bitHorLine(0, 39, y, ra);
    b.Get24bitHorLine(0, 39, y, rb);
    for (int x = 0; x < 40; ++x) {
      if (!everyPixel && !((x == 20 && y == 15) || (x == 2 && y == 2))) continue;
      for (int i = 3 * x; i < 3 * x + 3; ++i) worst = std::max(worst, std::abs(ra[i] - rb[i]));
    }
  }
  return worst;
}

}  // namespace

int main() {
  if (!KdHaveImageFormat(KD_FILE_PNG) || !KdHaveImageFormat(KD_FILE_JPEG)) {
    std::fprintf(stderr, "the installed library was built without PNG or JPEG\n");
    return 1;
  }
  PKelDraw dc;
  if (!dc.CreateImage(KD_TYPE_RGB24, 40, 30, 0, nullptr, 0, 0xF0F0F0)) return 1;
  PBrush brush;
  brush.CreateSolidBrush(RGB(40, 90, 160));
  dc.SelectBrush(&brush);
  RECT r{8, 6, 32, 24};
  dc.FillRect(&r, nullptr, 0, 100);
  dc.SelectBrush(nullptr);
  const struct {
    const char* path;
    bool lossless;
  } files[] = {{"drawing.png", true}, {"drawing.jpg", false}};
  for (const auto& file : files) {
    std::string error;
    if (!KdSaveImage(&dc, file.path, nullptr, &error)) {
      std::fprintf(stderr, "%s: %s\n", file.path, error.c_str());
      return 1;
    }
    PKel back;
    KdReadReport report;
    if (!KdOpenImage(&back, file.path, nullptr, &report)) {
      std::fprintf(stderr, "%s: %s\n", file.path, report.message.c_str());
      return 1;
    }
    const int worst = Worst(dc, back, file.lossless);
    if (back.GetImageWidth() != 40 || worst > (file.lossless ? 0 : 6)) {
      std::fprintf(stderr, "%s: read back %d wide, off by up to %d\n", file.path,
                   back.GetImageWidth(), worst);
      return 1;
    }
    std::printf("%s (%s): saved and loaded, off by at most %d\n", file.path,
                KdImageFormatName(report.format), worst);
  }
  return 0;
}
