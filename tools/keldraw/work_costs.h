// What the host charges for a command's work, in units of at most about a nanosecond of an
// optimised build on one core: the weights follow the worst case of each command measured
// at the host's limits (bench/host_limits_bench.cpp, whose counter ns_per_unit stays near or
// below one), so that a run's limit of 2^32 units is a few seconds of drawing.
#pragma once

namespace kdhost::cost {

constexpr double kCommand = 512;     // every command line: read, looked up, checked
constexpr double kSpanRow = 16;      // a row of a rectangle fill or span
constexpr double kBlitRow = 40;      // a row of a block transfer, read and written
constexpr double kShapeRow = 16;     // a row a triangle or polygon fill walks
constexpr double kEdge = 512;        // a point of a polygon fill: read, and its edge tabled
constexpr double kEdgeSort = 4;      // an edge of a polygon fill, per halving: its sort
constexpr double kCrossing = 16;     // an edge crossing a walked row: sorted, half a span
constexpr double kEllipseRow = 48;   // a row an ellipse fill walks, with its span
// A row outside a non-repeating image, which the fills step over in long runs where the span
// primitive is the context's own (kd::OwnSpanPrimitive); any other walks it as kShapeRow.
constexpr double kSkippedRow = 1.0 / 256;
constexpr double kStamp = 48;        // a pen stamp, besides its pixels
constexpr double kStrokePoint = 160; // a stamp of dostroke, besides its pixels
constexpr double kFloodPixel = 6;    // a pixel of the image a flood fill searches
constexpr double kImagePixel = 4;    // a pixel of a whole-image pass: clear, convert, copy
constexpr double kRescalePixel = 10; // a pixel of the source or the target of a rescale
constexpr double kShieldPixel = 2;   // a pixel a shield evaluates
constexpr double kEncodePixel = 8;   // a pixel encoded into a file
constexpr double kDecodePixel = 12;  // a pixel decoded from a file (16-bit PNG the slowest)
constexpr double kReadByte = 1;      // a byte of a file read
constexpr double kFontByte = 2;      // a byte of a font file: read, kept and opened
// Paths (commands_paths.cpp).
constexpr double kPathPoint = 8;      // a point added to a path, or mapped by a transform
constexpr double kPathDataByte = 8;   // a byte of path data read
constexpr double kPathPiece = 48;     // a straight piece of a flattened path or of an outline
constexpr double kPathCrossing = 12;  // a piece crossing a row of the window
constexpr double kPathPixel = 2;      // a pixel of the window a fill or stroke sweeps

}  // namespace kdhost::cost
