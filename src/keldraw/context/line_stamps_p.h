// The stamps of a pen line handed to the context in batches: the pen's line stepping
// (objects/line_base.cpp) calls these, the drawing code (raster/pen_line_spans.cpp) paints
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "keldraw/platform/types.h"

class PKelDraw;

namespace kd {

// True when the context takes a line's stamps in batches: its stamp is PKelDraw's own, its
// image does not repeat and its plan allows it. A class that replaces the stamp sees each
// call of it instead.
bool TakesLineStampsInBatches(PKelDraw& dc);

// Stamps the context's selected pen at points[0..count), in that order, leaving every pixel
// and the changed area as DrawPixel at each point would. The points are the stamps of one
// line (monotone along each axis), handed over only where TakesLineStampsInBatches: then no
// stamp paints anything off the image. False when the stamps were split into bands of rows
// and the cancel flag stopped some band: the line then stops.
bool DrawLineStamps(PKelDraw& dc, const POINT* points, size_t count);

// The stamp points of one solid line, which the line state gives from its step in closed
// form: a line along a row or a column is painted from a few of them, any other from its
// stamps' places without a stamp's work.
class LineStampPoints {
 public:
  virtual ~LineStampPoints() = default;
  virtual uint64_t Count() const = 0;
  // Points k .. k + n - 1 (within the count) into out.
  virtual void Get(uint64_t k, size_t n, POINT* out) const = 0;
  // Every stamp lies at most this many pixels past the one before.
  virtual int64_t Gap() const = 0;
};

// Paints a solid line along a row or a column as its stamps would: empty, with nothing
// painted, where the context cannot (then the line is stamped); else false where it was split
// into bands and the cancel flag stopped some band: the line then stops.
std::optional<bool> DrawAxisLineStamps(PKelDraw& dc, const LineStampPoints& points);

// Paints the stamps [first, end) of a solid line as its stamps would (the others reach no
// pixel of the image), row by row from the stamps' places; empty, with nothing painted, where
// the context cannot (then the line is stamped), false where the cancel flag stopped a part
// stamped in bands: the line then stops.
std::optional<bool> DrawLineRows(PKelDraw& dc, const LineStampPoints& points, uint64_t first,
                                 uint64_t end);

}  // namespace kd
