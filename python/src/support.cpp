// Point containers, colour functions, rectangle helpers and the constants.
#include <pybind11/stl.h>

#include "bindings_p.h"

namespace kdpy {

// Lambdas here turn the library's calling style, a result flag plus an out-parameter, into Python
// values: a filled POINT becomes an (x, y) tuple, and "nothing there" becomes None. Members that
// need no such change are bound directly.
void BindSupport(py::module_& m) {
  py::class_<PPointArray>(m, "PPointArray", "An append-only sequence of points.")
      .def(py::init([](const py::object& points) {
             // The unique_ptr owns the array until pybind11 takes it over, so an exception while
             // the points are being converted or added frees the half-filled array.
             auto array = std::make_unique<PPointArray>();
             if (!points.is_none()) {
               for (const POINT& p : PointsFrom(points)) {
                 // A zero result from Add is treated as a failed allocation and surfaces in Python
                 // as MemoryError, since a constructor has no result flag to hand back. The Add
                 // method below returns the flag as a bool instead.
                 if (!array->Add(p.x, p.y)) throw std::bad_alloc();
               }
             }
             return array;
           }),
           py::arg("points") = py::none(),
           "A point array holding the points ((x, y) pairs or an (n, 2) array), if given.")
      .def(
          "Add", [](PPointArray& self, LONG x, LONG y) { return ToBool(self.Add(x, y)); },
          py::arg("x"), py::arg("y"), "Appends the point (x, y).")
      .def("RemoveAll", &PPointArray::RemoveAll, "Removes every point.")
      .def("GetCount", &PPointArray::GetCount, "The number of points.")
      .def("__len__", &PPointArray::GetCount, "The number of points.")
      .def("SetPosition", &PPointArray::SetPosition, py::arg("position"),
           "Sets the index GetNext reads next.")
      .def(
          "GetNext",
          [](PPointArray& self) -> py::object {
            // The point is left uninitialised on purpose: GetNext fills it, and it is read only
            // after a nonzero result.
            POINT p;
            if (!self.GetNext(&p)) return py::none();
            return py::make_tuple(p.x, p.y);
          },
          "The point at the read position, which moves on; None at the end.")
      .def(
          "Sort", [](PPointArray& self) { return ToBool(self.Sort()); },
          "Sorts the points by x, then y.")
      .def(
          "to_array",
          [](PPointArray& self) {
            // The count is taken once and fixes the number of rows; an empty array gives shape (0,
            // 2).
            const DWORD n = self.GetCount();
            py::array_t<int32_t> out({static_cast<py::ssize_t>(n), py::ssize_t{2}});
            // The unchecked view skips bounds tests on each access, so the i < n test in the loop
            // is what keeps the writes inside the array.
            auto v = out.mutable_unchecked<2>();
            // GetNext reads from the position shared with Python callers, who may have moved it.
            // Starting at 0 makes row i hold point i.
            self.SetPosition(0);
            POINT p;
            // The bound is tested before GetNext, so no point beyond the n allocated rows is
            // fetched.
            for (DWORD i = 0; i < n && self.GetNext(&p); ++i) {
              v(i, 0) = p.x;
              v(i, 1) = p.y;
            }
            // The caller's earlier position is not restored. With three points and two already
            // read, the result still has three rows, and the next GetNext returns the first point,
            // not the third.
            self.SetPosition(0);
            return out;
          },
          "The points as an (n, 2) array; the read position goes back to the start.");

  py::class_<PPointStack>(m, "PPointStack", "A last-in, first-out stack of points.")
      .def(py::init<>(), "An empty stack.")
      .def(
          "Push", [](PPointStack& self, LONG x, LONG y) { return ToBool(self.Push(x, y)); },
          py::arg("x"), py::arg("y"), "Pushes the point (x, y).")
      .def(
          "Pop",
          [](PPointStack& self) -> py::object {
            POINT p;
            // An empty stack gives None rather than an exception, so a loop can pop until None.
            // Even the point (0, 0) comes back as a non-empty tuple and cannot be mistaken for the
            // end.
            if (!self.Pop(&p)) return py::none();
            return py::make_tuple(p.x, p.y);
          },
          "The point pushed last, taken off the stack; None when it is empty.");

  // ---- colours and rectangles
  m.def(
      "RGB", [](BYTE r, BYTE g, BYTE b) { return RGB(r, g, b); }, py::arg("r"), py::arg("g"),
      py::arg("b"), "The colour value of red, green and blue (red in bits 0-7).");
  // The three getters take apart what RGB packs, with green in bits 8-15 and blue in bits 16-23:
  // RGB(10, 20, 30) is 1971210, which gives back 10, 20 and 30.
  m.def(
      "GetRValue", [](COLORREF c) { return GetRValue(c); }, py::arg("color"),
      "The red of a colour value.");
  m.def(
      "GetGValue", [](COLORREF c) { return GetGValue(c); }, py::arg("color"),
      "The green of a colour value.");
  m.def(
      "GetBValue", [](COLORREF c) { return GetBValue(c); }, py::arg("color"),
      "The blue of a colour value.");
  m.def(
      "IsRectEmpty", [](RECT r) { return ToBool(IsRectEmpty(&r)); }, py::arg("rect"),
      "True when the rectangle holds no pixel.");
  m.def(
      "IntersectRect",
      [](RECT a, RECT b) -> std::optional<RECT> {
        RECT out;
        if (!IntersectRect(&out, &a, &b)) return std::nullopt;
        return out;
      },
      py::arg("a"), py::arg("b"), "The intersection of two rectangles, or None when it is empty.");
  // The result flag is not looked at, so the caller gets a rectangle whatever the inputs, where
  // IntersectRect may give None. (0, 0, 10, 10) and (5, 5, 20, 20) give (0, 0, 20, 20).
  m.def(
      "UnionRect",
      [](RECT a, RECT b) {
        RECT out;
        UnionRect(&out, &a, &b);
        return out;
      },
      py::arg("a"), py::arg("b"), "The smallest rectangle holding both; an empty one is ignored.");
  m.def("KdGetVersion", &KdGetVersion, "The library's version, \"major.minor.patch\".");

  // ---- constants
  const std::pair<const char*, int64_t> constants[] = {
      {"KD_TYPE_MONO", KD_TYPE_MONO},
      {"KD_TYPE_RGB24", KD_TYPE_RGB24},
      {"KD_TYPE_PAL4", KD_TYPE_PAL4},
      {"KD_TYPE_PAL8", KD_TYPE_PAL8},
      {"KD_TYPE_GRAY4", KD_TYPE_GRAY4},
      {"KD_TYPE_GRAY8", KD_TYPE_GRAY8},
      {"KD_TYPE_RGB555", KD_TYPE_RGB555},
      {"KD_TYPE_RGB565", KD_TYPE_RGB565},
      {"KD_TYPE_RGB32", KD_TYPE_RGB32},
      {"KD_TYPE_RGB48", KD_TYPE_RGB48},
      {"KD_TYPE_RGBA32", KD_TYPE_RGBA32},
      {"KD_TYPE_COUNT", KD_TYPE_COUNT},
      {"KD_CREATE_TOPDOWN", KD_CREATE_TOPDOWN},
      {"KD_MAX_IMAGE_SIDE", KD_MAX_IMAGE_SIDE},
      {"KD_MAX_IMAGE_BYTES", KD_MAX_IMAGE_BYTES},
      {"KD_HATCH_HORIZONTAL", KD_HATCH_HORIZONTAL},
      {"KD_HATCH_VERTICAL", KD_HATCH_VERTICAL},
      {"KD_HATCH_FDIAGONAL", KD_HATCH_FDIAGONAL},
      {"KD_HATCH_BDIAGONAL", KD_HATCH_BDIAGONAL},
      {"KD_HATCH_CROSS", KD_HATCH_CROSS},
      {"KD_HATCH_DIAGCROSS", KD_HATCH_DIAGCROSS},
      {"KD_BRUSH_SOLID", KD_BRUSH_SOLID},
      {"KD_BRUSH_PATTERN", KD_BRUSH_PATTERN},
      {"KD_LINE_SOLID", KD_LINE_SOLID},
      {"KD_LINE_DASH", KD_LINE_DASH},
      {"KD_LINE_DOT", KD_LINE_DOT},
      {"KD_LINE_DASHDOT", KD_LINE_DASHDOT},
      {"KD_LINE_DASHDOTDOT", KD_LINE_DASHDOTDOT},
      {"KD_PEN_CIRCLE", KD_PEN_CIRCLE},
      {"KD_PEN_SQUARE", KD_PEN_SQUARE},
      {"KD_PEN_ELLIPSE_135", KD_PEN_ELLIPSE_135},
      {"KD_PEN_ELLIPSE_45", KD_PEN_ELLIPSE_45},
      {"KD_PEN_ELLIPSE_0", KD_PEN_ELLIPSE_0},
      {"KD_PEN_ELLIPSE_90", KD_PEN_ELLIPSE_90},
      {"KD_PEN_LIBRARY", KD_PEN_LIBRARY},
      {"KD_PEN_IMAGE", KD_PEN_IMAGE},
      {"KD_SHIELD_NONE", KD_SHIELD_NONE},
      {"KD_SHIELD_COLOR", KD_SHIELD_COLOR},
      {"KD_SHIELD_TOLERANCE", KD_SHIELD_TOLERANCE},
      {"KD_SHIELD_HUE", KD_SHIELD_HUE},
      {"KD_SHIELD_LIGHTNESS", KD_SHIELD_LIGHTNESS},
  };
  // Each value passes through int64_t, so Python sees plain integers whatever the C++ type was. A
  // new constant needs only a row in the table; a name listed twice would keep the later value.
  for (const auto& [name, value] : constants) m.attr(name) = value;
}

}  // namespace kdpy
