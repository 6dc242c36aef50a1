// The canvases of the shape and line cases: a black 24-bit keldraw context with a solid
// brush, a black cairo RGB24 surface and a black 8UC3 cv::Mat, each painted by its side in
// the same colour, and their painted sets compared. The peers place edge pixels by their own
// rules, so the sets are shown side by side, not required to agree.
#pragma once

#include <cairo.h>

#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "pictures.h"

constexpr BYTE kRed = 200, kGreen = 40, kBlue = 10;

inline const char kOwnEdges[] = "edge pixels follow each library's own rule";

struct Canvases {
  PKelDraw dc;
  PBrush brush;
  Plane cairoPixels{kSide, kSide, 4};
  cairo_surface_t* surface;
  cairo_t* cr;
  cv::Mat mat = cv::Mat(kSide, kSide, CV_8UC3);
  std::vector<uint8_t> black = std::vector<uint8_t>(size_t(kSide) * 4, 0);

  Canvases() {
    dc.CreateImage(KD_TYPE_RGB24, kSide, kSide, 0, nullptr, 0, 0, 15, 0, 0);
    brush.CreateSolidBrush(RGB(kRed, kGreen, kBlue));
    dc.SelectBrush(&brush);
    surface = cairo_image_surface_create_for_data(cairoPixels.Bytes(), CAIRO_FORMAT_RGB24, kSide,
                                                  kSide, int(cairoPixels.Stride()));
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, kRed / 255.0, kGreen / 255.0, kBlue / 255.0);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  }
  ~Canvases() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    dc.SelectBrush(nullptr);
  }
  void ClearCairo() {
    cairo_surface_flush(surface);
    std::memset(cairoPixels.Bytes(), 0, cairoPixels.Size());
    cairo_surface_mark_dirty(surface);
  }
  void ClearMat() { std::memset(mat.data, 0, mat.step * size_t(mat.rows)); }
  std::vector<uint8_t> Mine() { return Changed(Of(dc), Of(black.data(), 0, 3), 3, kSide, kSide); }
  std::string AgainstCairo() {
    cairo_surface_flush(surface);
    return CompareSets(Mine(), Changed(Of(cairoPixels), Of(black.data(), 0, 4), 3, kSide, kSide),
                       kSide, kOwnEdges);
  }
  std::string AgainstMat() {
    return CompareSets(Mine(),
                       Changed(Of(mat.data, ptrdiff_t(mat.step), 3), Of(black.data(), 0, 3), 3, kSide, kSide),
                       kSide, kOwnEdges);
  }
  Side Keldraw(std::function<void()> run) { return {"keldraw", [this] { dc.Clear(0); }, run}; }
};

