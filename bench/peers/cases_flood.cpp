// Flood fill from (0, 0) with tolerance 16 of a one-colour image and of mazes of corridors 1
// and 8 pixels wide, against cv::floodFill with the same fixed range, 4-connected: both must
// paint the same set of pixels.
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "cases.h"
#include "pictures.h"

namespace {

constexpr BYTE kRed = 250, kGreen = 10, kBlue = 250;  // far from every colour of the images
constexpr int16_t kTolerance = 16;

// Builds one flood case: a corridor of 0 means the one-colour image, a larger one a maze with
// corridors that wide. Both sides start from a copy of the same original.
std::unique_ptr<Case> Flood(int32_t corridor, const char* id) {
  struct State {
    Plane original{kSide, kSide, 3};
    cv::Mat mat = cv::Mat(kSide, kSide, CV_8UC3);
    PKelDraw dc;
    PBrush brush;
    ~State() { dc.SelectBrush(nullptr); }
  };
  auto st = std::make_shared<State>();
  Random random;
  if (corridor > 0) {
    DrawMaze(st->original, corridor, random);
  } else {
    // One colour throughout, so the fill spreads to the whole image. Each channel is more than 16
    // away from the fill colour.
    for (int32_t y = 0; y < kSide; ++y) {
      uint8_t* row = st->original.Row(y);
      for (int32_t x = 0; x < kSide; ++x) {
        row[3 * x] = 200;
        row[3 * x + 1] = 150;
        row[3 * x + 2] = 100;
      }
    }
  }
  st->dc.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
  st->brush.CreateSolidBrush(RGB(kRed, kGreen, kBlue));
  st->dc.SelectBrush(&st->brush);

  auto c = std::make_unique<Case>();
  c->id = id;
  c->what = corridor > 0 ? "FloodFill((0, 0), 16) of a maze, corridors " + std::to_string(corridor) +
                               " px on a pitch of " + std::to_string(2 * corridor)
                         : std::string("FloodFill((0, 0), 16) of a one-colour image");
  // A second run without a reset would start on the fill colour already painted at (0, 0) and no
  // longer measure the same fill.
  c->resetEveryRun = true;
  // The run and reset closures hold this bare pointer; the peer's comparison closure captures st
  // and so keeps the State alive for them.
  State* s = st.get();
  c->keldraw = {"keldraw", [s] { CopyInto(s->dc, s->original); },
                [s] { s->dc.FloodFill(CPoint(0, 0), kTolerance, nullptr); }};
  c->peers.push_back(
      {{"cv::floodFill fixed 4-conn",
        [s] {
          // Copied row by row, since the Mat and the plane may have different row strides.
          for (int32_t y = 0; y < kSide; ++y)
            std::memcpy(s->mat.ptr(y), s->original.Row(y), size_t(kSide) * 3);
        },
        [s] {
          // The fixed range compares each pixel with the seed, not with its neighbour: a seed
          // channel of 200 admits 184 to 216. Without that flag the fill could creep along a
          // gradient.
          cv::floodFill(s->mat, cv::Point(0, 0), cv::Scalar(kBlue, kGreen, kRed), nullptr,
                        cv::Scalar::all(kTolerance), cv::Scalar::all(kTolerance),
                        4 | cv::FLOODFILL_FIXED_RANGE);
        }},
       [st] {
         // Painted pixels are found as those that differ from the original, so the fill colour
         // must not occur in the image.
         const View before = Of(st->original);
         return CompareSets(Changed(Of(st->dc), before, 3, kSide, kSide),
                            Changed(Of(st->mat.data, ptrdiff_t(st->mat.step), 3), before, 3, kSide, kSide),
                            kSide, nullptr);
       }});
  return c;
}

}  // namespace

// The three cases go from one open area to corridors of 1 pixel on a pitch of 2 and of 8 on a
// pitch of 16.
void AddFloodCases(std::vector<CaseEntry>& cases) {
  cases.push_back({"flood-uniform", [] { return Flood(0, "flood-uniform"); }});
  cases.push_back({"flood-maze-1", [] { return Flood(1, "flood-maze-1"); }});
  cases.push_back({"flood-maze-8", [] { return Flood(8, "flood-maze-8"); }});
}
