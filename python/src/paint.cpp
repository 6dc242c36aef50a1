// Paints in Python: KdRGBA, the compositing operators and KdComposite, PGradient and
// KdFillRectGradient (keldraw/paint/). KdFillRectGradient takes the gradient before the
// rectangle, which may then be left out.
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>

#include "bindings_p.h"
#include "keldraw/paint/composite.h"
#include "keldraw/paint/gradient.h"

namespace kdpy {
namespace {

using OptRect = std::optional<std::tuple<LONG, LONG, LONG, LONG>>;

// Turns the optional Python tuple into an optional RECT, so None stays "no rectangle". The numbers
// are taken by position as edges, not as a size: (10, 20, 110, 70) is 100 wide and 50 high.
// Nothing is sorted or clipped here.
std::optional<RECT> RectOf(const OptRect& rect) {
  if (!rect) return std::nullopt;
  const auto& [l, t, r, b] = *rect;
  return RECT{l, t, r, b};
}

// The colour value of a stop: a colour as given, or an int as the C++ call takes it.
int64_t StopColour(const Colour& colour) { return colour.value; }

// Leaves only by throwing, so the lines after a call to it run only when the check before it held.
void Refused(const char* call, const char* what) {
  throw ArgumentError(std::string(call) + ": " + what);
}

}  // namespace

// Both ends are allowed: 0 and 255 pass, while -1 and 256 raise with the value in the message. It
// stands outside the unnamed namespace so that other binding files can link to it.
void CheckOpacity(int32_t opacity, const char* call) {
  if (opacity < 0 || opacity > 255)
    throw ArgumentError(std::string(call) + ": opacity is 0 to 255, not " +
                        std::to_string(opacity));
}

// A gradient fresh from its constructor has no stops, so AddStop must come before any painting.
// Testing this up front keeps the case apart from a failure inside the library, which the callers
// report under another reason. The path drawing in paths.cpp calls it too.
void RequireStops(const PGradient& gradient, const char* call) {
  if (gradient.GetStopCount() == 0) Refused(call, "the gradient has no stops");
}

// PGradient is registered before KdFillRectGradient, which takes one, so pybind11 can print the
// Python type name in that function's signature.
void BindPaint(py::module_& m) {
  m.def("KdRGBA", &KdRGBA, py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a"),
        "The colour value of red, green, blue with alpha a (255 opaque).");
  m.def("KdAlphaOfColour", &KdAlphaOfColour, py::arg("colour"),
        "The alpha a colour value carries (255 for one without alpha).");

  // Python sees these as plain ints, so nothing but the checks in the bindings stops a wrong
  // number. KD_OP_COUNT is a bound and not an operator: KdComposite refuses it. A new operator
  // needs a row here to be reachable by name.
  static const std::pair<const char*, int32_t> kConstants[] = {
      {"KD_OP_SRC_OVER", KD_OP_SRC_OVER},
      {"KD_OP_SRC", KD_OP_SRC},
      {"KD_OP_DST_OVER", KD_OP_DST_OVER},
      {"KD_OP_SRC_IN", KD_OP_SRC_IN},
      {"KD_OP_SRC_OUT", KD_OP_SRC_OUT},
      {"KD_OP_DST_IN", KD_OP_DST_IN},
      {"KD_OP_DST_OUT", KD_OP_DST_OUT},
      {"KD_OP_XOR", KD_OP_XOR},
      {"KD_OP_PLUS", KD_OP_PLUS},
      {"KD_OP_MULTIPLY", KD_OP_MULTIPLY},
      {"KD_OP_SCREEN", KD_OP_SCREEN},
      {"KD_OP_OVERLAY", KD_OP_OVERLAY},
      {"KD_OP_DARKEN", KD_OP_DARKEN},
      {"KD_OP_LIGHTEN", KD_OP_LIGHTEN},
      {"KD_OP_COLOR_DODGE", KD_OP_COLOR_DODGE},
      {"KD_OP_COLOR_BURN", KD_OP_COLOR_BURN},
      {"KD_OP_HARD_LIGHT", KD_OP_HARD_LIGHT},
      {"KD_OP_SOFT_LIGHT", KD_OP_SOFT_LIGHT},
      {"KD_OP_DIFFERENCE", KD_OP_DIFFERENCE},
      {"KD_OP_EXCLUSION", KD_OP_EXCLUSION},
      {"KD_OP_COUNT", KD_OP_COUNT},
      {"KD_GRADIENT_LINEAR", KD_GRADIENT_LINEAR},
      {"KD_GRADIENT_RADIAL", KD_GRADIENT_RADIAL},
      {"KD_GRADIENT_CONIC", KD_GRADIENT_CONIC},
      {"KD_EXTEND_PAD", KD_EXTEND_PAD},
      {"KD_EXTEND_REPEAT", KD_EXTEND_REPEAT},
      {"KD_EXTEND_REFLECT", KD_EXTEND_REFLECT},
  };
  for (const auto& [name, value] : kConstants) m.attr(name) = value;

  m.def(
      "KdComposite",
      [](PKelDraw& target, LONG x, LONG y, PKel& source, const OptRect& sourceRect, int32_t op,
         int32_t opacity) {
        // The checks run with the interpreter lock still held and before any pixel is touched.
        // They also take away the argument errors they know, which is why a zero result further
        // down is reported as lack of memory.
        RequireImage(target, "KdComposite");
        if (source.IsEmpty()) Fail("KdComposite", kdhost::Reason::kEmptySource);
        // The operators count from 0, so the last valid value is KD_OP_COUNT - 1.
        if (op < 0 || op >= KD_OP_COUNT)
          Refused("KdComposite", "op is one of the KD_OP_ constants");
        CheckOpacity(opacity, "KdComposite");
        // Kept in a local because the library gets a pointer into it; it has to live until the
        // drawing call has returned. Without a rectangle the pointer is null, which stands for the
        // whole source.
        const std::optional<RECT> rect = RectOf(sourceRect);
        // The scope covers both images and is built before the drawing starts. The lambda runs
        // without the interpreter lock, so it must not touch Python objects; it uses only C++
        // values converted beforehand.
        const int32_t done = Unlocked(DrawingScope(target, &source), [&] {
          return KdComposite(&target, x, y, &source, rect ? &*rect : nullptr, op, opacity);
        });
        if (!done) Fail("KdComposite", kdhost::Reason::kOutOfMemory);
      },
      py::arg("target"), py::arg("x"), py::arg("y"), py::arg("source"),
      py::arg("sourceRect") = py::none(), py::arg("op") = KD_OP_SRC_OVER, py::arg("opacity") = 255,
      "Draws sourceRect (left, top, right, bottom; None: all) of the source image at (x, y) of "
      "the target by the operator KD_OP_..., through the target's shield, texture and mask, "
      "its coverage scaled by opacity (0 to 255).");

  // The wrapped gradient has no busy count such as PyPath has in paths.cpp. That is why drawings
  // that read a gradient keep the interpreter lock instead of marking it as in use.
  py::class_<PGradient>(m, "PGradient",
                        "A linear, radial or conic gradient with colour stops, an extend mode "
                        "and a matrix (docs/compositing.md).")
      .def(py::init<>(), "A linear gradient from (0, 0) to (1, 0), no stops, pad.")
      .def(
          "CreateLinear",
          [](PGradient& g, double x0, double y0, double x1, double y1) {
            // The wrapper makes no test of its own: the library's false result is what becomes the
            // ArgumentError.
            if (!g.CreateLinear(x0, y0, x1, y1))
              Refused("CreateLinear", "the points must be finite");
          },
          py::arg("x0"), py::arg("y0"), py::arg("x1"), py::arg("y1"),
          "From (x0, y0) at offset 0 to (x1, y1) at offset 1; keeps the stops.")
      .def(
          "CreateRadial",
          [](PGradient& g, double cx0, double cy0, double r0, double cx1, double cy1, double r1) {
            // One message names both conditions because the false result does not tell which of
            // them failed.
            if (!g.CreateRadial(cx0, cy0, r0, cx1, cy1, r1))
              Refused("CreateRadial", "the circles must be finite, their radii 0 or more");
          },
          py::arg("cx0"), py::arg("cy0"), py::arg("r0"), py::arg("cx1"), py::arg("cy1"),
          py::arg("r1"), "From the circle (cx0, cy0, r0) at offset 0 to (cx1, cy1, r1) at 1.")
      .def(
          "CreateConic",
          [](PGradient& g, double cx, double cy, double angle) {
            if (!g.CreateConic(cx, cy, angle))
              Refused("CreateConic", "the arguments must be finite");
          },
          py::arg("cx"), py::arg("cy"), py::arg("angle"),
          "Around (cx, cy), clockwise from angle degrees.")
      .def(
          "AddStop",
          [](PGradient& g, double offset, const Colour& colour) {
            // NaN is caught first because a false result from AddStop is reported as lack of
            // memory, which would mislead here. Other offsets go on to the library as given.
            if (std::isnan(offset)) Refused("AddStop", "the offset must be a number");
            if (!g.AddStop(offset, StopColour(colour)))
              Fail("AddStop", kdhost::Reason::kOutOfMemory);
          },
          py::arg("offset"), py::arg("colour"),
          "A colour at offset 0 to 1: \"#rrggbb\", \"#rrggbbaa\", (r, g, b[, a]) or a colour "
          "value (KdRGBA).")
      .def("ClearStops", &PGradient::ClearStops, "Removes every stop.")
      .def("GetStopCount", &PGradient::GetStopCount, "The number of stops.")
      .def(
          "SetExtend",
          [](PGradient& g, int32_t extend) {
            // Unlike the operator of KdComposite, the range is not tested here; the library
            // decides which modes it knows.
            if (!g.SetExtend(extend))
              Refused("SetExtend", "extend is one of the KD_EXTEND_ constants");
          },
          py::arg("extend"), "KD_EXTEND_PAD, KD_EXTEND_REPEAT or KD_EXTEND_REFLECT.")
      .def("GetExtend", &PGradient::GetExtend, "The extend mode.")
      .def(
          "SetMatrix",
          [](PGradient& g, double a, double b, double c, double d, double e, double f) {
            // The order is column by column. With (2, 0, 0, 2, 10, 0) the point (3, 4) goes to x'
            // = 2*3 + 0*4 + 10 = 16 and y' = 0*3 + 2*4 + 0 = 8.
            if (!g.SetMatrix(a, b, c, d, e, f))
              Refused("SetMatrix", "the coefficients must be finite");
          },
          py::arg("a"), py::arg("b"), py::arg("c"), py::arg("d"), py::arg("e"), py::arg("f"),
          "Maps the gradient onto the image: x' = a x + c y + e, y' = b x + d y + f.")
      .def(
          "GetMatrix",
          [](const PGradient& g) {
            // The library fills an array of six that the caller provides, in the order SetMatrix
            // takes, so the tuple can be unpacked straight into SetMatrix.
            double m[6];
            g.GetMatrix(m);
            return std::make_tuple(m[0], m[1], m[2], m[3], m[4], m[5]);
          },
          "The matrix as (a, b, c, d, e, f).")
      .def("GetKind", &PGradient::GetKind, "KD_GRADIENT_LINEAR, _RADIAL or _CONIC.");

  m.def(
      "KdFillRectGradient",
      [](PKelDraw& dc, const PGradient& gradient, const OptRect& rect, int32_t opacity) {
        // Image, stops and opacity are checked before the image is marked as busy, so a refused
        // call leaves nothing to undo.
        RequireImage(dc, "KdFillRectGradient");
        RequireStops(gradient, "KdFillRectGradient");
        CheckOpacity(opacity, "KdFillRectGradient");
        const std::optional<RECT> area = RectOf(rect);
        // With the interpreter lock held: nothing else may change the gradient meanwhile.
        const BusyScope busy = DrawingScope(dc);
        // The gradient arrives by reference, so pybind11 turns down None before this code runs.
        // The rectangle pointer is null when none was given.
        if (!KdFillRectGradient(&dc, area ? &*area : nullptr, &gradient, opacity))
          Fail("KdFillRectGradient", kdhost::Reason::kOutOfMemory);
      },
      py::arg("dc"), py::arg("gradient"), py::arg("rect") = py::none(), py::arg("opacity") = 255,
      "Fills the rectangle (None: the whole image) with the gradient, over the pixels, through "
      "the shield, texture and mask, its coverage scaled by opacity (0 to 255). Runs with the "
      "interpreter lock held.");
}

}  // namespace kdpy
