// Paths in Python: PPath with the library's names (points from sequences or (n, 2) arrays),
// PPath.from_svg, KdMatrix, KdStroke, and the anti-aliased fill and stroke, run without the
// interpreter lock.
#include <pybind11/stl.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bindings_p.h"
#include "keldraw/paint/gradient.h"
#include "keldraw/vector/path.h"

namespace kdpy {
namespace {

// A path that knows when a call without the interpreter lock draws it, so that nothing
// changes it meanwhile.
class PyPath : public PPath {
 public:
  // Has to be spelled out, since declaring the other constructors takes the implicit default one
  // away.
  PyPath() = default;
  // Copies the path data only. The count starts at 0 again, so a copy taken while another thread
  // draws the original can be changed at once.
  PyPath(const PyPath& other) : PPath(other) {}
  // Used when from_svg hands its local path over to Python. Declaring it also deletes the implicit
  // copy assignment, so no assignment can overwrite the count of a path that is being drawn.
  PyPath(PyPath&& other) noexcept : PPath(std::move(other)) {}
  // Above 0 while Draw works on the path. Draw sets the mark before the interpreter lock is given
  // up and removes it after the library call has returned, so a plain integer is enough.
  int32_t busy = 0;
};

// Gives back the same path, so a changing call can be chained to the check and is not reached when
// the check throws. Methods that only read the path do without it. Draw uses it as well, so a
// second drawing of the same path at the same time is refused.
PyPath& Idle(PyPath& path) {
  if (path.busy != 0)
    throw std::runtime_error("the path is in use by an operation in another thread");
  return path;
}

// x0, y0, x1, y1, ... from a sequence of (x, y) pairs or an (n, 2) array of numbers.
std::vector<double> CoordinatesFrom(const py::handle& points) {
  std::vector<double> xy;
  // Arrays are handled first because their numbers can be copied in one block instead of being
  // cast row by row.
  if (py::isinstance<py::array>(points)) {
    auto a = py::reinterpret_borrow<py::array>(points);
    // The number of dimensions is tested first: asking a one-dimensional array for shape(1) would
    // raise pybind11's own index error instead of this message. An array of shape (0, 2) passes
    // and gives no coordinates.
    if (a.ndim() != 2 || a.shape(1) != 2)
      throw py::value_error("a point array must have the shape (n, 2)");
    // Signed, unsigned and floating types are let through. The forced cast below would otherwise
    // also take kinds such as booleans, or complex numbers by dropping their imaginary part.
    const char kind = a.dtype().kind();
    if (kind != 'i' && kind != 'u' && kind != 'f')
      throw py::type_error("a point array must hold numbers");
    // Brings other number types, strides and memory orders to contiguous doubles in row order, so
    // that a row's x and y lie next to each other. An array that already has this form is used
    // without a copy.
    auto values = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(a);
    const double* data = values.data();
    // Two doubles for each row: shape (3, 2) gives six values. They are copied, so the result does
    // not depend on the array afterwards.
    xy.assign(data, data + 2 * values.shape(0));
    return xy;
  }
  // A string is a sequence to Python too, so it is excluded by name to get this message rather
  // than a failed cast of its first character. Sets and generators fail the sequence test.
  if (!PySequence_Check(points.ptr()) || PyUnicode_Check(points.ptr()))
    throw py::type_error("points must be a sequence of (x, y) pairs or an (n, 2) array");
  for (py::handle item : py::reinterpret_borrow<py::sequence>(points)) {
    // An item that is not exactly two numbers makes the cast throw. Only the local vector is lost
    // then, as the path has not been touched yet.
    const auto pair = item.cast<std::pair<double, double>>();
    xy.push_back(pair.first);
    xy.push_back(pair.second);
  }
  return xy;
}

// A building call's result: ArgumentError when an argument is not finite (the path was left
// as it was), Error when memory ran out.
bool Built(const char* call, int32_t result, std::initializer_list<double> arguments) {
  // The arguments are looked at only after a failure, to find its reason; a call that worked
  // returns True to Python.
  if (result != 0) return true;
  // LineTo(nan, 5) returns 0, and the NaN found here makes it an argument error. With an empty
  // list, as Close and AddPolygon pass, a failure goes straight to the memory error below.
  for (const double v : arguments) {
    if (!std::isfinite(v)) Fail(call, kdhost::Reason::kNotFinite);
  }
  // Ends the function by throwing, which is why no return follows.
  Fail(call, kdhost::Reason::kOutOfMemory);
}

// ArgumentError unless the path's points are finite (a transform may have carried them
// beyond the doubles' range).
void RequireFinite(const PPath& path, const char* call) {
  // The zeros give the test below defined values even if GetBounds returns without writing any.
  double l = 0, t = 0, r = 0, b = 0;
  path.GetBounds(&l, &t, &r, &b);
  // Testing the box spares a walk over the points, since an infinite coordinate ends up on one of
  // its edges. Scaling 1e200 by 1e200, for example, overflows to infinity although both numbers
  // are finite.
  if (!(std::isfinite(l) && std::isfinite(t) && std::isfinite(r) && std::isfinite(b)))
    Fail(call, kdhost::Reason::kNotFinite, " (after a transform)");
}

void CheckStroke(const KdStroke& s, const char* call) {
  // Zero is valid and means a hairline. The negated form refuses NaN together with infinities and
  // negative widths.
  if (!(std::isfinite(s.width) && s.width >= 0)) Fail(call, kdhost::Reason::kStrokeWidth);
  // The range test relies on the join constants being consecutive, with miter lowest and bevel
  // highest; the caps below are tested in the same way. A constant added outside that range would
  // be refused until the bounds move.
  if (s.join < KD_JOIN_MITER || s.join > KD_JOIN_BEVEL)
    Fail(call, kdhost::Reason::kUnknownJoin, " " + std::to_string(s.join) + " (KD_JOIN_...)");
  if (s.cap < KD_CAP_BUTT || s.cap > KD_CAP_SQUARE)
    Fail(call, kdhost::Reason::kUnknownCap, " " + std::to_string(s.cap) + " (KD_CAP_...)");
  // The two fields have different rules: an infinite miter limit passes and only NaN is refused,
  // while the dash offset must be finite but may be negative.
  if (std::isnan(s.miterLimit) || !std::isfinite(s.dashOffset))
    Fail(call, kdhost::Reason::kNotFinite, " (the miter limit or the dash offset)");
  double total = 0;
  for (const double d : s.dashes) {
    // A single length of zero is allowed; whether the pattern as a whole gets anywhere is decided
    // by the sum.
    if (!(std::isfinite(d) && d >= 0)) Fail(call, kdhost::Reason::kDashLengths);
    total += d;
  }
  // A pattern must advance along the path: [4, 0] has the sum 4 and passes, [0, 0] is refused.
  // Lengths that are finite one by one can still overflow together, as two of 1e308 do. An empty
  // list means a solid line and skips the test.
  if (!s.dashes.empty() && !(total > 0 && std::isfinite(total)))
    Fail(call, kdhost::Reason::kDashLengths);
}

// The fill or stroke of the path, without the interpreter lock unless a gradient paints it
// (nothing may change the gradient meanwhile);
// `failed` says why the library refused, its arguments checked.
template <class Op>
bool Draw(PKelDraw& dc, PyPath& path, const PGradient* paint, const char* call,
          kdhost::Reason failed, Op&& op) {
  // The brush matters only when no gradient is given, so a context without one can still draw with
  // a gradient, which in turn needs at least one stop.
  if (paint == nullptr) {
    RequireBrush(dc, call);
  } else {
    RequireStops(*paint, call);
  }
  // Done before anything is marked and with the interpreter lock held, since it reads the path.
  RequireFinite(path, call);
  // Both marks are locals, so they are taken back in reverse order however the function ends. If
  // Idle throws on the next line, the scope on the context is released again.
  BusyScope busy = DrawingScope(dc);
  const MarkScope marked(Idle(path).busy);
  // The operation runs while both marks stand. With a gradient the lock is kept; without one,
  // other Python threads go on and are turned away by Idle if they try to change this path. A zero
  // result becomes the reason the caller chose.
  if (UnlockedUnless(paint != nullptr, op) == 0) Fail(call, failed);
  return true;
}

// Reads the data into the path; ArgumentError naming the byte at fault.
void ReadData(const char* call, const std::string& data, PPath* path) {
  // Filled in by the parser when it fails, and read only in that case.
  size_t offset = 0;
  const char* reason = nullptr;
  if (!KdParsePathData(data.c_str(), path, &offset, &reason)) {
    // The position counts bytes of the UTF-8 text, so after a non-ASCII character it runs ahead of
    // Python's character index. The null test is needed because appending a null pointer to a
    // string is undefined.
    Fail(call, kdhost::Reason::kBadPathData,
         ", byte " + std::to_string(offset) + ": " + (reason != nullptr ? reason : ""));
  }
}

}  // namespace

// The classes come before the functions that use them: the default stroke of KdStrokePath is
// converted to a Python object during registration and needs KdStroke to be known by then.
void BindPaths(py::module_& m) {
  // Exported as plain ints, so any number can come back from Python; CheckStroke and KdFillPath
  // refuse the unknown ones.
  m.attr("KD_FILL_NONZERO") = KD_FILL_NONZERO;
  m.attr("KD_FILL_EVENODD") = KD_FILL_EVENODD;
  m.attr("KD_JOIN_MITER") = KD_JOIN_MITER;
  m.attr("KD_JOIN_ROUND") = KD_JOIN_ROUND;
  m.attr("KD_JOIN_BEVEL") = KD_JOIN_BEVEL;
  m.attr("KD_CAP_BUTT") = KD_CAP_BUTT;
  m.attr("KD_CAP_ROUND") = KD_CAP_ROUND;
  m.attr("KD_CAP_SQUARE") = KD_CAP_SQUARE;

  // The chaining methods return a reference to the matrix itself, so Python gets the same object
  // back and a chain changes the original. Order matters: Translate(10, 0) then Scale(2, 2) takes
  // (1, 1) to (22, 2), while the reverse order takes it to (12, 2).
  py::class_<KdMatrix>(m, "KdMatrix",
                       "An affine map: x' = a x + c y + e, y' = b x + d y + f. Translate, Scale, "
                       "Rotate and Skew append a step after the existing ones and return the "
                       "matrix.")
      .def(py::init<>(), "The identity.")
      .def(py::init([](double a, double b, double c, double d, double e, double f) {
             // The coefficients are not checked for being finite. A path transformed by such a
             // matrix is caught by RequireFinite when it is drawn.
             KdMatrix matrix;
             matrix.a = a;
             matrix.b = b;
             matrix.c = c;
             matrix.d = d;
             matrix.e = e;
             matrix.f = f;
             return matrix;
           }),
           py::arg("a"), py::arg("b"), py::arg("c"), py::arg("d"), py::arg("e"), py::arg("f"),
           "The map of the six coefficients.")
      .def_readwrite("a", &KdMatrix::a)
      .def_readwrite("b", &KdMatrix::b)
      .def_readwrite("c", &KdMatrix::c)
      .def_readwrite("d", &KdMatrix::d)
      .def_readwrite("e", &KdMatrix::e)
      .def_readwrite("f", &KdMatrix::f)
      .def("Translate", &KdMatrix::Translate, py::arg("tx"), py::arg("ty"),
           py::return_value_policy::reference_internal, "Then moves by (tx, ty).")
      .def("Scale", &KdMatrix::Scale, py::arg("sx"), py::arg("sy"),
           py::return_value_policy::reference_internal, "Then scales from the origin.")
      .def("Rotate", &KdMatrix::Rotate, py::arg("degrees"),
           py::return_value_policy::reference_internal,
           "Then turns about the origin, clockwise on the screen (y down).")
      .def("Skew", &KdMatrix::Skew, py::arg("degreesX"), py::arg("degreesY"),
           py::return_value_policy::reference_internal,
           "Then skews: x += tan(degreesX) y, y += tan(degreesY) x.")
      .def("Then", &KdMatrix::Then, py::arg("then"),
           "This map followed by the other, as a new matrix.")
      .def("Invert", &KdMatrix::Invert,
           "Inverts the matrix in place; False (and the matrix unchanged) when it has no inverse.")
      .def(
          "Apply",
          [](const KdMatrix& self, double x, double y) {
            // Apply reads and overwrites the two local copies. Python numbers cannot be changed in
            // place, hence the tuple.
            self.Apply(&x, &y);
            return py::make_tuple(x, y);
          },
          py::arg("x"), py::arg("y"), "The image of the point (x, y), as a tuple.")
      .def("__repr__", [](const KdMatrix& k) {
        // std::to_string prints six decimals, so a coefficient of 1e-7 shows as 0.000000; the text
        // is for reading and not for rebuilding the matrix.
        return "KdMatrix(" + std::to_string(k.a) + ", " + std::to_string(k.b) + ", " +
               std::to_string(k.c) + ", " + std::to_string(k.d) + ", " + std::to_string(k.e) +
               ", " + std::to_string(k.f) + ")";
      });

  // Nothing is checked when a stroke is built or a field is set; CheckStroke does that at each
  // KdStrokePath. Reading dashes gives a new list, so appending to it leaves the stroke as it was:
  // assign a whole list instead.
  py::class_<KdStroke>(m, "KdStroke",
                       "How a path is stroked: width (0: a hairline, one pixel wide), join and "
                       "miterLimit, cap, and dashes (lengths of dashes and gaps in turn, empty: "
                       "solid) starting dashOffset into the pattern.")
      .def(py::init([](double width, int32_t join, int32_t cap, double miterLimit,
                       std::vector<double> dashes, double dashOffset) {
             // The values are matched to the fields by position, so this order must follow the
             // declaration of KdStroke. Swapping two fields of the same type there would compile
             // and silently mix them up.
             return KdStroke{width, join, cap, miterLimit, std::move(dashes), dashOffset};
           }),
           py::arg("width") = 1.0, py::arg("join") = KD_JOIN_MITER, py::arg("cap") = KD_CAP_BUTT,
           py::arg("miterLimit") = 4.0, py::arg("dashes") = std::vector<double>{},
           py::arg("dashOffset") = 0.0, "A stroke; every field may be given by name.")
      .def_readwrite("width", &KdStroke::width)
      .def_readwrite("join", &KdStroke::join)
      .def_readwrite("cap", &KdStroke::cap)
      .def_readwrite("miterLimit", &KdStroke::miterLimit)
      .def_readwrite("dashes", &KdStroke::dashes)
      .def_readwrite("dashOffset", &KdStroke::dashOffset);

  // Python's PPath is the PyPath above, so each object carries its busy count. Every binding that
  // changes a path goes through Idle first.
  py::class_<PyPath>(m, "PPath",
                     "Sub-paths of lines, quadratic and cubic Bezier curves and elliptical arcs in "
                     "pixels (y down). A building call given a value that is not finite raises "
                     "ArgumentError and leaves the path as it was.")
      .def(py::init<>(), "An empty path.")
      .def_static(
          "from_svg",
          [](const std::string& data) {
            // Parsed into a local path, so bad data throws before Python gets an object; otherwise
            // the path is moved out.
            PyPath path;
            ReadData("PPath.from_svg", data, &path);
            return path;
          },
          py::arg("data"), "The path of SVG path data; ArgumentError naming the byte at fault.")
      .def(
          "copy", [](const PyPath& self) { return PyPath(self); }, "A copy of the path.")
      .def(
          "MoveTo",
          [](PyPath& self, double x, double y) {
            // The pattern of the building calls: Idle refuses a path in use, the library does the
            // work and returns 0 on failure, and the repeated arguments let Built tell the reason.
            return Built("MoveTo", Idle(self).MoveTo(x, y), {x, y});
          },
          py::arg("x"), py::arg("y"), "Starts a sub-path at (x, y).")
      .def(
          "LineTo",
          [](PyPath& self, double x, double y) {
            return Built("LineTo", Idle(self).LineTo(x, y), {x, y});
          },
          py::arg("x"), py::arg("y"), "Adds a line to (x, y).")
      .def(
          "QuadTo",
          [](PyPath& self, double cx, double cy, double x, double y) {
            return Built("QuadTo", Idle(self).QuadTo(cx, cy, x, y), {cx, cy, x, y});
          },
          py::arg("cx"), py::arg("cy"), py::arg("x"), py::arg("y"),
          "Adds a quadratic curve pulled towards (cx, cy), ending at (x, y).")
      .def(
          "CubicTo",
          [](PyPath& self, double c1x, double c1y, double c2x, double c2y, double x, double y) {
            return Built("CubicTo", Idle(self).CubicTo(c1x, c1y, c2x, c2y, x, y),
                         {c1x, c1y, c2x, c2y, x, y});
          },
          py::arg("c1x"), py::arg("c1y"), py::arg("c2x"), py::arg("c2y"), py::arg("x"),
          py::arg("y"), "Adds a cubic curve with the two control points, ending at (x, y).")
      .def(
          "ArcTo",
          [](PyPath& self, double rx, double ry, double rotation, bool large, bool sweep, double x,
             double y) {
            // The two flags are left out of the list, as a bool cannot be non-finite.
            return Built("ArcTo", Idle(self).ArcTo(rx, ry, rotation, large, sweep, x, y),
                         {rx, ry, rotation, x, y});
          },
          py::arg("rx"), py::arg("ry"), py::arg("rotationDegrees"), py::arg("largeArc"),
          py::arg("sweep"), py::arg("x"), py::arg("y"), "Adds SVG's elliptical arc to (x, y).")
      .def(
          "Close", [](PyPath& self) { return Built("Close", Idle(self).Close(), {}); },
          "Closes the sub-path back to its start.")
      .def(
          "AddRect",
          [](PyPath& self, double l, double t, double r, double b) {
            return Built("AddRect", Idle(self).AddRect(l, t, r, b), {l, t, r, b});
          },
          py::arg("left"), py::arg("top"), py::arg("right"), py::arg("bottom"),
          "Adds the rectangle as a closed sub-path.")
      .def(
          "AddRoundRect",
          [](PyPath& self, double l, double t, double r, double b, double rx, double ry) {
            return Built("AddRoundRect", Idle(self).AddRoundRect(l, t, r, b, rx, ry),
                         {l, t, r, b, rx, ry});
          },
          py::arg("left"), py::arg("top"), py::arg("right"), py::arg("bottom"), py::arg("rx"),
          py::arg("ry"), "Adds the rectangle with corners rounded by rx and ry.")
      .def(
          "AddEllipse",
          [](PyPath& self, double cx, double cy, double rx, double ry) {
            return Built("AddEllipse", Idle(self).AddEllipse(cx, cy, rx, ry), {cx, cy, rx, ry});
          },
          py::arg("cx"), py::arg("cy"), py::arg("rx"), py::arg("ry"),
          "Adds the ellipse of centre (cx, cy) and radii rx, ry.")
      .def(
          "AddPolygon",
          [](PyPath& self, const py::object& points) {
            // Converting the points can run Python code, such as an item's own number conversion,
            // so it is finished before Idle looks at the path.
            const std::vector<double> xy = CoordinatesFrom(points);
            // Checked here because the list Built takes has its length fixed in the source and
            // cannot hold a vector.
            for (const double v : xy) {
              if (!std::isfinite(v)) Fail("AddPolygon", kdhost::Reason::kNotFinite);
            }
            // The library wants the number of points, not of doubles: six values are three points.
            return Built("AddPolygon", Idle(self).AddPolygon(xy.data(), xy.size() / 2), {});
          },
          py::arg("points"),
          "Adds the closed polygon through the points: (x, y) pairs or an (n, 2) array.")
      .def(
          "Transform", [](PyPath& self, const KdMatrix& matrix) { Idle(self).Transform(matrix); },
          py::arg("matrix"), "Maps every point of the path.")
      .def(
          "GetBounds",
          [](const PyPath& self) -> py::object {
            // Left without values because they are read only after GetBounds has returned true.
            // The return type is spelled out since the two results, None and a tuple, differ in
            // type.
            double l, t, r, b;
            if (!self.GetBounds(&l, &t, &r, &b)) return py::none();
            return py::make_tuple(l, t, r, b);
          },
          "(left, top, right, bottom) holding every point and control point, or None when empty.")
      .def("IsEmpty", &PyPath::IsEmpty, "True when the path has no sub-path.")
      .def(
          "Clear", [](PyPath& self) { Idle(self).Clear(); }, "Removes every sub-path.");

  m.def(
      "KdParsePathData",
      [](const std::string& data, PyPath& path) {
        // Idle comes before the parser sees the path. Failure leaves by an exception, so the True
        // below is the only value returned.
        ReadData("KdParsePathData", data, &Idle(path));
        return true;
      },
      py::arg("data"), py::arg("path"),
      "Appends the sub-paths of SVG path data to the path; bad data raises ArgumentError naming "
      "the byte at fault and leaves the path as it was.");
  m.def(
      "KdFillPath",
      [](PKelDraw& dc, PyPath& path, int32_t rule, int32_t opacity, const PGradient* paint) {
        // Tested before Draw, which would report a zero result from the library as lack of memory.
        if (rule != KD_FILL_NONZERO && rule != KD_FILL_EVENODD) {
          Fail("KdFillPath", kdhost::Reason::kUnknownFillRule,
               " " + std::to_string(rule) + " (KD_FILL_NONZERO or KD_FILL_EVENODD)");
        }
        // Capturing by reference works because Draw runs the lambda before it returns. The
        // gradient is passed twice: Draw uses it to decide about the brush and the lock, the
        // library to colour the fill.
        return Draw(dc, path, paint, "KdFillPath", kdhost::Reason::kOutOfMemory,
                    [&] { return KdFillPath(&dc, path, rule, opacity, paint); });
      },
      py::arg("dc"), py::arg("path"), py::arg("rule") = KD_FILL_NONZERO, py::arg("opacity") = 255,
      py::arg("paint") = py::none(),
      "Fills the path anti-aliased with the context's brush, or in the colours of the PGradient "
      "paint, through its shield, texture and mask, by the rule (KD_FILL_NONZERO or "
      "KD_FILL_EVENODD), the coverage times opacity / 255.");
  // The default stroke is one Python object made at registration and shared by the calls that omit
  // it; it is taken as const, so no call changes it for the next.
  m.def(
      "KdStrokePath",
      [](PKelDraw& dc, PyPath& path, const KdStroke& stroke, int32_t opacity,
         const PGradient* paint) {
        CheckStroke(stroke, "KdStrokePath");
        // With the stroke's fields already checked, a zero result is reported as a failure of the
        // stroke's outline instead of the memory error used for fills.
        return Draw(dc, path, paint, "KdStrokePath", kdhost::Reason::kStrokeOutline,
                    [&] { return KdStrokePath(&dc, path, stroke, opacity, paint); });
      },
      py::arg("dc"), py::arg("path"), py::arg("stroke") = KdStroke{}, py::arg("opacity") = 255,
      py::arg("paint") = py::none(),
      "Strokes the path anti-aliased with the context's brush, or in the colours of the "
      "PGradient paint (its outline filled by the non-zero rule, so overlaps paint once), the "
      "coverage times opacity / 255.");
}

}  // namespace kdpy
