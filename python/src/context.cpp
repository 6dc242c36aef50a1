// PKelDraw in Python: selections held by Python references, and the drawing operations,
// run without the interpreter lock unless a Python progress callback is given. A call that
// needs a brush or a pen raises keldraw.Error without one; one that paints nothing because
// it is clipped away, or that the caller's progress callable stopped, returns False.
#include <pybind11/stl.h>

#include <algorithm>
#include <optional>

#include "bindings_p.h"

namespace kdpy {
namespace {

using OptRect = std::optional<RECT>;

// The pointer leads into the caller's optional, which therefore has to outlive the library call;
// the lambdas below capture it by reference and run before their binding returns.
RECT* RectOrNull(OptRect& rect) { return rect ? &*rect : nullptr; }

// The reference cast throws std::bad_cast for a context that is not a PyKelDraw, since such a
// context has no slots to keep references in.
PyKelDraw& Py(PKelDraw& dc) { return dynamic_cast<PyKelDraw&>(dc); }

// The library object of a Python argument of the class T (None: null); TypeError for
// any other type.
template <class T>
T* ObjectArg(const py::object& o, const char* what) {
  if (o.is_none()) return nullptr;
  if (!py::isinstance<T>(o)) throw py::type_error(std::string("expected ") + what + " or None");
  // The pointer is borrowed: the Python object still owns what it points to, so whoever stores the
  // pointer beyond the call must hold the object too, as Slot does.
  return o.cast<T*>();
}

// Objects given RGB colours take this context's values as they are selected.
void PrepareForSelection(const PKelDraw& dc, PBrush& brush) { PrepareColours(dc, brush); }
void PrepareForSelection(const PKelDraw& dc, PPen& pen) { PrepareColours(dc, pen); }
// The fallback for textures and shields, which carry no colours to convert. Overload resolution
// prefers the brush and pen versions above, so Select can make the same call for each class.
void PrepareForSelection(const PKelDraw&, PGDIObject&) {}

// One selection protocol for the four counted slots: the previous Python object is
// returned, the new one is held while the library keeps it selected.
template <class T>
py::object Select(PKelDraw& dc, Slot PyKelDraw::*slot, T* (PKelDraw::*get)() const,
                  T* (PKelDraw::*select)(T*), const py::object& object, const char* what) {
  // The context, the new object and the old one are all checked before anything changes, so an
  // exception from these checks leaves the selection as it was.
  PyKelDraw& self = Py(dc);
  CheckIdle(self);
  T* next = ObjectArg<T>(object, what);
  if (next != nullptr) CheckIdle(*next);
  T* before = (self.*get)();
  if (before != nullptr) CheckIdle(*before);
  if (next != nullptr) PrepareForSelection(self, *next);
  // Read before the library call, while the slot still matches the selected pointer. Afterwards
  // the slot would describe an object that is no longer selected, and Get would return None.
  py::object previous = (self.*slot).Get(before);
  (self.*select)(next);
  // Asked again because the library may refuse the object and leave the slot empty. Only an object
  // it really took is held, otherwise the context would keep alive something it does not use.
  T* now = (self.*get)();
  // The old reference is dropped only after the library has let go of the object. The local
  // variable delays this to the end of the function, so the object cannot be destroyed while it is
  // still selected.
  py::object released = (self.*slot).Release();
  if (now != nullptr && now == next) (self.*slot).Hold(object, now);
  return previous;
}

// Registry neighbours, as the Python objects that are those contexts.
py::object ContextObject(PKelDraw* dc, PKelDraw* (PKelDraw::*step)() const) {
  while (dc != nullptr && dynamic_cast<PyKelDraw*>(dc) == nullptr) dc = (dc->*step)();
  if (dc == nullptr) return py::none();
  // The reference policy gives Python no ownership: the context belongs to the Python object that
  // made it, and pybind11 finds that existing object by its address.
  return py::cast(dc, py::return_value_policy::reference);
}

// What a drawing call needs besides its arguments.
enum class Needs { kImage, kPen, kBrush };

// Called with the interpreter lock held and before any object is marked busy, so a failure leaves
// no marks behind.
void Require(const PKelDraw& dc, Needs needs, const char* call) {
  if (needs == Needs::kPen) return RequirePen(dc, call);
  if (needs == Needs::kBrush) return RequireBrush(dc, call);
  RequireImage(dc, call);
}

template <class Op>
auto Draw(PKelDraw& dc, Needs needs, const char* call, Op&& op) {
  // The order matters: the check and DrawingScope need the interpreter lock, which Unlocked then
  // releases for op alone. An op must therefore touch no Python object. The lock is taken again
  // before the busy marks are cleared, because the scope is a parameter of Unlocked and outlives
  // its locals.
  Require(dc, needs, call);
  return Unlocked(DrawingScope(dc), std::forward<Op>(op));
}

// The arguments are checked before the context: a progress that cannot be called is a
// TypeError whatever is selected.
template <class Op>
auto DrawWithProgress(PKelDraw& dc, Needs needs, const char* call, const py::object& progress,
                      int64_t pixels, Op&& op, CObject* extra = nullptr, CObject* more = nullptr) {
  CheckProgress(progress);
  Require(dc, needs, call);
  // Objects the operation uses beyond the context's own selections come in as extra and more, so
  // that other threads are refused them as well. Null entries are skipped, and an object named
  // twice is marked once.
  return WithProgress(progress, pixels, DrawingScope(dc, extra, more), std::forward<Op>(op));
}

// The work of a fill of the rectangle (null: the whole image).
int64_t FillArea(const PKelDraw& dc, const OptRect& rect) {
  // The rectangle is not clipped to the image. The figure only decides whether Ctrl-C is caught:
  // 256 x 256 gives 65536 and reaches kInterruptiblePixels, while 255 x 256 gives 65280 and runs
  // without a callback.
  return rect ? AreaOf(*rect) : AreaOf(dc);
}

// The work of a fill of the points' bounding box.
int64_t BoundsArea(const POINT* points, size_t count) {
  // Without points there is no first one to start the bounds from.
  if (count == 0) return 0;
  // The bounds are kept in 64 bits so that the differences below do not overflow for points far
  // apart.
  int64_t x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (size_t i = 1; i < count; ++i) {
    x0 = std::min<int64_t>(x0, points[i].x);
    x1 = std::max<int64_t>(x1, points[i].x);
    y0 = std::min<int64_t>(y0, points[i].y);
    y1 = std::max<int64_t>(y1, points[i].y);
  }
  // Both edges count, hence the + 1: the points (0, 0), (9, 0) and (0, 9) give 10 * 10 = 100.
  return (x1 - x0 + 1) * (y1 - y0 + 1);
}

// The pen's colour argument: an RGB colour becomes the value of the context it draws into.
int64_t PenColour(PKelDraw& dc, const Colour& colour) {
  // The pen is dereferenced without a test, so callers run RequirePen first.
  PPen& pen = *dc.GetPen();
  if (auto* py = dynamic_cast<PyPen*>(&pen)) {
    // The RGB colour is remembered so that PrepareColours can convert it again when the pen is
    // selected into a context of another type. A plain value clears the memory; otherwise the next
    // selection would bring the old RGB colour back.
    py->rgbColour = colour.rgb ? std::optional<int64_t>(colour.value) : std::nullopt;
  }
  if (!colour.rgb) return colour.value;
  const PKel* owner = pen.GetOwnerImage();
  // The conversion follows the image the pen is tied to, and falls back on this context when the
  // pen names none.
  return ObjectColourOf(owner != nullptr ? *owner : dc, colour.value);
}

}  // namespace

void BindContext(py::module_& m) {
  // These argument objects are shared by the bindings below, which keeps the names and defaults of
  // the progress arguments alike. lo and hi go to the library unchanged.
  const auto progress = py::arg("progress") = py::none();
  const auto lo = py::arg("lo") = 0;
  const auto hi = py::arg("hi") = 100;
  const auto rect = py::arg("rect") = py::none();
  // PKel has to be registered before this runs, since pybind11 looks up the base class here.
  // Python sees the class as PKelDraw, but the constructor makes a PyKelDraw, and the casts in
  // Py() rely on that.
  py::class_<PKelDraw, PKel>(m, "PKelDraw",
                             "A drawing context: an image with a pen, brush, texture, shield "
                             "and mask selected.")
      .def(py::init([] { return static_cast<PKelDraw*>(new PyKelDraw); }),
           "An empty context, added to the registry of live contexts.")
      // ---- selection
      .def(
          "SelectTexture",
          [](PKelDraw& dc, const py::object& texture) {
            return Select<PTexture>(dc, &PyKelDraw::texture, &PKelDraw::GetTexture,
                                    &PKelDraw::SelectTexture, texture, "PTexture");
          },
          py::arg("texture").none(true), "Selects the texture (None: none); the previous one.")
      .def(
          "SelectPen",
          [](PKelDraw& dc, const py::object& pen) {
            // A pen that was given an RGB colour has it converted for this context before the
            // library sees the pen.
            return Select<PPen>(dc, &PyKelDraw::pen, &PKelDraw::GetPen, &PKelDraw::SelectPen, pen,
                                "PPen");
          },
          py::arg("pen").none(true),
          "Selects the pen (None: none); the previous one. A pen bound to another bit depth "
          "is refused and the slot left empty.")
      .def(
          "SelectBrush",
          [](PKelDraw& dc, const py::object& brush) {
            // As with pens, the brush's RGB colours are converted first; pattern brushes are left
            // alone by PrepareColours.
            return Select<PBrush>(dc, &PyKelDraw::brush, &PKelDraw::GetBrush,
                                  &PKelDraw::SelectBrush, brush, "PBrush");
          },
          py::arg("brush").none(true),
          "Selects the brush (None: none); the previous one. A brush bound to another bit "
          "depth is refused and the slot left empty.")
      .def(
          "SelectShield",
          [](PKelDraw& dc, const py::object& shield) {
            return Select<PShield>(dc, &PyKelDraw::shield, &PKelDraw::GetShield,
                                   &PKelDraw::SelectShield, shield, "PShield");
          },
          py::arg("shield").none(true), "Selects the shield (None: none); the previous one.")
      .def(
          "SelectMask",
          [](PKelDraw& dc, const py::object& o) -> py::object {
            // The mask does not go through Select: it is an image rather than a drawing object, it
            // may be the context itself, and a refusal must leave the old mask and its reference
            // in place.
            PyKelDraw& self = Py(dc);
            CheckIdle(self);
            PKel* mask = ObjectArg<PKel>(o, "PKel");
            PKel* before = self.GetMask();
            // For a context that is its own mask the slot is empty and Get returns None, so the
            // lines below build the result from the context.
            py::object previous = self.mask.Get(before);
            if (before == &self)
              previous =
                  py::cast(static_cast<PKelDraw*>(&self), py::return_value_policy::reference);
            // A null result although there was a mask before means a refusal. The slot has not
            // been touched yet, so it still matches the old mask.
            if (self.SelectMask(mask) == nullptr && before != nullptr) return py::none();
            // With no mask before, a null result says nothing by itself, so the mask now in place
            // is compared with the one asked for.
            if (self.GetMask() != mask) return py::none();
            // A context that is its own mask holds no reference to itself.
            py::object released = self.mask.Release();
            // A reference to itself would keep the context's count above zero, and its destructor
            // would never run.
            if (mask != nullptr && mask != &self) self.mask.Hold(o, mask);
            return previous;
          },
          py::arg("mask").none(true),
          "Selects the mask image (None: none); the previous one, or None when a "
          "non-repeating mask of another size is refused.")
      .def(
          "IsSelect", [](PKelDraw& dc, PGDIObject* object) { return ToBool(dc.IsSelect(object)); },
          py::arg("object").none(true),
          "True when the object is None or sits in one of the context's slots.")
      .def(
          "UnSelect",
          [](PKelDraw& dc, const py::object& o) -> py::object {
            PyKelDraw& self = Py(dc);
            CheckIdle(self);
            // None is in no slot, so there is nothing to empty and the library is not asked.
            if (o.is_none()) return py::none();
            auto* object = ObjectArg<PGDIObject>(o, "a drawing object");
            if (self.UnSelect(object) == nullptr) return py::none();
            // The library has already let go of the object, so its slot can give up the reference,
            // which becomes the return value. The mask is not among the slots searched;
            // SelectMask(None) clears it.
            for (Slot* slot : {&self.texture, &self.shield, &self.pen, &self.brush}) {
              if (slot->pointer == object) return slot->Release();
            }
            // The library had the object selected but no slot recorded it, so the caller's own
            // argument is returned.
            return o;
          },
          py::arg("object").none(true),
          "Empties the slot holding the object; the object, or None when no slot holds it.")
      .def(
          "GetMask",
          [](PKelDraw& dc) -> py::object {
            // The context itself is tested first because a self-mask is never recorded in the
            // slot.
            PyKelDraw& self = Py(dc);
            if (self.GetMask() == &self)
              return py::cast(static_cast<PKelDraw*>(&self), py::return_value_policy::reference);
            return self.mask.Get(self.GetMask());
          },
          "The selected mask image, or None.")
      .def(
          "GetTexture", [](PKelDraw& dc) { return Py(dc).texture.Get(dc.GetTexture()); },
          "The selected texture, or None.")
      .def(
          "GetShield", [](PKelDraw& dc) { return Py(dc).shield.Get(dc.GetShield()); },
          "The selected shield, or None.")
      .def(
          "GetPen", [](PKelDraw& dc) { return Py(dc).pen.Get(dc.GetPen()); },
          "The selected pen, or None.")
      .def(
          "GetBrush", [](PKelDraw& dc) { return Py(dc).brush.Get(dc.GetBrush()); },
          "The selected brush, or None.")
      .def(
          "GetNext", [](PKelDraw& dc) { return ContextObject(dc.GetNext(), &PKelDraw::GetNext); },
          "The next live context made by Python, in the order of construction, or None.")
      .def(
          "GetPrev", [](PKelDraw& dc) { return ContextObject(dc.GetPrev(), &PKelDraw::GetPrev); },
          "The previous live context made by Python, or None.")
      // ---- colours
      .def_static("GetFgColor", &PKelDraw::GetFgColor, "The process-wide foreground colour.")
      .def_static("GetBkColor", &PKelDraw::GetBkColor, "The process-wide background colour.")
      .def_static(
          "SetFgColor", [](const Colour& color) { PKelDraw::SetFgColor(color.value); },
          py::arg("color"), "Sets the process-wide foreground colour.")
      .def_static(
          "SetBkColor", [](const Colour& color) { PKelDraw::SetBkColor(color.value); },
          py::arg("color"), "Sets the process-wide background colour.")
      .def(
          "GetColorRef",
          [](PKelDraw& dc, const Colour& color) { return dc.GetColorRef(color.value); },
          py::arg("color"),
          "The colour (red in bits 0-7) as the library's pen and brush value for this "
          "context: the nearest palette entry, the low bits of each channel on 16-bit types.")
      // ---- forwarding
      .def(
          "SetFeather",
          [](PKelDraw& dc, int32_t feather, int32_t second) {
            // This short setter keeps the interpreter lock throughout, so it only checks that the
            // context is idle and marks nothing. The same holds for the pen colour and the line
            // style.
            CheckIdle(dc);
            RequirePen(dc, "SetFeather");
            return dc.SetFeather(feather, second);
          },
          py::arg("feather"), py::arg("second") = 0,
          "Sets the selected pen's feather (0 sharp .. 255 soft); the previous one.")
      .def(
          "ChangePenColor",
          [](PKelDraw& dc, const Colour& color) {
            CheckIdle(dc);
            // Must come before PenColour, which dereferences the selected pen.
            RequirePen(dc, "ChangePenColor");
            return ToBool(dc.ChangePenColor(PenColour(dc, color)));
          },
          py::arg("color"), "Gives the selected pen a new colour.")
      .def(
          "SetLineStyle",
          [](PKelDraw& dc, int32_t style) {
            CheckIdle(dc);
            RequirePen(dc, "SetLineStyle");
            // An unknown style raises ArgumentError here and does not reach the pen.
            CheckLineStyle(style, "SetLineStyle");
            return ToBool(dc.SetLineStyle(style));
          },
          py::arg("style"), "Sets the selected pen's line style (KD_LINE_...).")
      .def(
          "EnableRepeat", [](PKelDraw& dc, bool enable) { dc.EnableRepeat(enable); },
          py::arg("enable"), "Switches repeat on or off, for the image and its shield.")
      .def(
          "SetRepeat", [](PKelDraw& dc, LONG x, LONG y) { dc.SetRepeat(x, y); }, py::arg("x"),
          py::arg("y"), "Switches repeat on with the offset (x, y), for the image and its shield.")
      // ---- brush fills
      .def(
          "FillBrushHorLine",
          [](PKelDraw& dc, LONG x0, LONG x1, LONG y) {
            // There is no progress argument, so the row is painted without the interpreter lock
            // and Ctrl-C takes effect after the call returns.
            return ToBool(Draw(dc, Needs::kBrush, "FillBrushHorLine",
                               [&] { return dc.FillBrushHorLine(x0, x1, y); }));
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"),
          "Paints columns x0..x1 of row y with the brush.")
      .def(
          "FillRect",
          [](PKelDraw& dc, OptRect rect, const py::object& p, int32_t l, int32_t h) {
            // proc is null for a small fill without a Python callable, a Ctrl-C poll for a large
            // one, and the bridge to the callable when one is given. A rect of None reaches the
            // library as a null pointer.
            return ToBool(DrawWithProgress(
                dc, Needs::kBrush, "FillRect", p, FillArea(dc, rect),
                [&](KdProgressProc proc) { return dc.FillRect(RectOrNull(rect), proc, l, h); }));
          },
          rect, progress, lo, hi,
          "Fills the rectangle (left, top, right, bottom; None: the whole image) with the "
          "brush.")
      .def(
          "BitBlt",
          [](PKelDraw& dc, LONG x, LONG y, LONG width, LONG height, PKelDraw& source, LONG sx,
             LONG sy, const py::object& p, int32_t l, int32_t h) {
            // Tested before the progress argument and the destination, so an empty source is the
            // first error reported.
            if (source.IsEmpty()) Fail("BitBlt", kdhost::Reason::kEmptySource);
            // A negative side counts as no work. The product is formed in 64 bits, as 70000 x
            // 70000 = 4900000000 does not fit 32. The source and its mask are marked busy too,
            // because the transfer reads both; a source that is also the destination is marked
            // once.
            return ToBool(DrawWithProgress(
                dc, Needs::kImage, "BitBlt", p, int64_t{std::max(width, 0)} * std::max(height, 0),
                [&](KdProgressProc proc) {
                  return dc.BitBlt(x, y, width, height, &source, sx, sy, proc, l, h);
                },
                &source, source.GetMask()));
          },
          py::arg("x"), py::arg("y"), py::arg("width"), py::arg("height"), py::arg("source"),
          py::arg("sx"), py::arg("sy"), progress, lo, hi,
          "Transfers width x height pixels of the source context from (sx, sy) to (x, y), "
          "merged under the source's mask.")
      .def(
          "Update", [](PKelDraw& dc) { Draw(dc, Needs::kImage, "Update", [&] { dc.Update(); }); },
          "Brings the shield's protection up to date over the changed area, then validates.")
      // ---- pen drawing
      .def(
          "DrawPixel",
          [](PKelDraw& dc, LONG x, LONG y) {
            return ToBool(Draw(dc, Needs::kPen, "DrawPixel", [&] { return dc.DrawPixel(x, y); }));
          },
          py::arg("x"), py::arg("y"), "Stamps the pen centred at (x, y).")
      .def(
          "DrawPixel",
          [](PKelDraw& dc, POINT point) {
            // This overload and the one above are told apart by the number of arguments. The point
            // is a local copy, so its address stays valid for the call.
            return ToBool(Draw(dc, Needs::kPen, "DrawPixel", [&] { return dc.DrawPixel(&point); }));
          },
          py::arg("point"), "Stamps the pen centred at the point (x, y).")
      .def(
          "MoveTo",
          [](PKelDraw& dc, POINT point) {
            return ToBool(Draw(dc, Needs::kPen, "MoveTo", [&] { return dc.MoveTo(&point); }));
          },
          py::arg("point"), "Moves the pen's current point; the next line starts there.")
      .def(
          "LineTo",
          [](PKelDraw& dc, POINT point) {
            // The line starts at the current point kept by the pen, so the result depends on the
            // MoveTo or line drawn before it.
            return ToBool(Draw(dc, Needs::kPen, "LineTo", [&] { return dc.LineTo(&point); }));
          },
          py::arg("point"), "Draws a line from the current point to the point.")
      .def(
          "DrawLine",
          [](PKelDraw& dc, LONG x0, LONG y0, LONG x1, LONG y1) {
            return ToBool(
                Draw(dc, Needs::kPen, "DrawLine", [&] { return dc.DrawLine(x0, y0, x1, y1); }));
          },
          py::arg("x0"), py::arg("y0"), py::arg("x1"), py::arg("y1"),
          "Draws a line from (x0, y0) to (x1, y1) with the pen.")
      .def(
          "DrawPolyLine",
          [](PKelDraw& dc, const py::object& points) {
            // The points are copied out of the Python sequence or array while the lock is held;
            // the drawing then reads only the vector. Bad points are reported before a missing
            // pen.
            std::vector<POINT> p = PointsFrom(points);
            return ToBool(Draw(dc, Needs::kPen, "DrawPolyLine", [&] {
              return dc.DrawPolyLine(p.data(), static_cast<int32_t>(p.size()));
            }));
          },
          py::arg("points"), "Draws lines through the points ((x, y) pairs or an (n, 2) array).")
      .def(
          "FrameRect",
          [](PKelDraw& dc, RECT rect) {
            Draw(dc, Needs::kPen, "FrameRect", [&] { dc.FrameRect(&rect); });
          },
          py::arg("rect"), "Draws the outline of the rectangle with the pen, inside it.")
      .def(
          "DoStroke",
          [](PKelDraw& dc, PPointArray& points, PPen& pen) {
            // Only an image is required: the pen is an argument here and need not be selected.
            Require(dc, Needs::kImage, "DoStroke");
            // DrawingScope finds just the selected pen by itself, so the lent pen and the image it
            // is tied to are added by hand.
            return ToBool(Unlocked(DrawingScope(dc, &pen, pen.GetOwnerImage()),
                                   [&] { return dc.DoStroke(&points, &pen); }));
          },
          py::arg("points"), py::arg("pen"), "Stamps the pen once at each of the points.")
      // ---- ellipses, triangles, polygons, flood fill
      .def(
          "FillEllipse",
          [](PKelDraw& dc, OptRect rect, const py::object& p, int32_t l, int32_t h) {
            // The estimate is the whole rectangle, somewhat more than the ellipse covers, which is
            // close enough for choosing whether to catch Ctrl-C.
            return ToBool(DrawWithProgress(
                dc, Needs::kBrush, "FillEllipse", p, FillArea(dc, rect),
                [&](KdProgressProc proc) { return dc.FillEllipse(RectOrNull(rect), proc, l, h); }));
          },
          rect, progress, lo, hi,
          "Fills the ellipse inscribed in the rectangle (None: the whole image) with the "
          "brush.")
      .def(
          "FrameEllipse",
          [](PKelDraw& dc, OptRect rect) {
            return ToBool(Draw(dc, Needs::kPen, "FrameEllipse",
                               [&] { return dc.FrameEllipse(RectOrNull(rect)); }));
          },
          rect, "Draws the outline of the ellipse inscribed in the rectangle with the pen.")
      .def(
          "FillTriangle",
          [](PKelDraw& dc, CPoint p0, CPoint p1, CPoint p2, const py::object& p, int32_t l,
             int32_t h) {
            // The corners are gathered only for the estimate; the bounding box is about twice the
            // triangle's area or more.
            const POINT corners[3] = {p0, p1, p2};
            return ToBool(DrawWithProgress(
                dc, Needs::kBrush, "FillTriangle", p, BoundsArea(corners, 3),
                [&](KdProgressProc proc) { return dc.FillTriangle(p0, p1, p2, proc, l, h); }));
          },
          py::arg("p0"), py::arg("p1"), py::arg("p2"), progress, lo, hi,
          "Fills the triangle of the three points with the brush.")
      .def(
          "FillPolygon",
          [](PKelDraw& dc, const py::object& points, const py::object& p, int32_t l, int32_t h) {
            // The vector is captured by reference and lives until the fill has ended. An empty
            // list gives an estimate of 0.
            std::vector<POINT> pts = PointsFrom(points);
            // The lambda returns nothing, so Python gets None from this call rather than a bool.
            DrawWithProgress(dc, Needs::kBrush, "FillPolygon", p,
                             BoundsArea(pts.data(), pts.size()), [&](KdProgressProc proc) {
                               dc.FillPolygon(pts.data(), static_cast<int32_t>(pts.size()), proc, l,
                                              h);
                             });
          },
          py::arg("points"), progress, lo, hi,
          "Fills the polygon of the points with the brush, by the even-odd rule.")
      .def(
          "FloodFill",
          [](PKelDraw& dc, CPoint seed, int16_t tolerance, PKel* source) {
            Require(dc, Needs::kBrush, "FloodFill");
            // The source is marked busy as well when one is given; without one the null entry is
            // skipped.
            return ToBool(Unlocked(DrawingScope(dc, source),
                                   [&] { return dc.FloodFill(seed, tolerance, source); }));
          },
          py::arg("seed"), py::arg("tolerance"), py::arg("source") = nullptr,
          "Fills with the brush the region around the seed whose colours lie within the "
          "tolerance of the seed's, in this image or the source.")
      .def(
          "GetUnMaskHorLine",
          [](PKelDraw& dc, LONG x0, LONG x1, LONG y, const py::buffer& background) -> py::object {
            // An image is needed first because the byte count below depends on its bit depth. The
            // whole call keeps the interpreter lock, as it works on Python buffers.
            Require(dc, Needs::kImage, "GetUnMaskHorLine");
            // The span includes both ends: columns 0..9 at 24 bits are 10 pixels and 30 bytes.
            // When x1 < x0 the span is 0 pixels.
            const size_t bytes = LineBytes(SpanPixels(x0, x1), dc.GetBitCount());
            const BYTE* in = ReadableBytes(background, bytes);
            // The library gets a private copy of the background, so nothing it writes there can
            // reach the caller's buffer.
            std::vector<BYTE> copy(in, in + bytes);
            py::array_t<BYTE> out(static_cast<py::ssize_t>(bytes));
            // A new numpy array is not initialised, so it is cleared first; bytes the library
            // leaves unwritten then read as 0.
            std::fill_n(out.mutable_data(), bytes, BYTE{0});
            if (!dc.GetUnMaskHorLine(x0, x1, y, copy.data(), out.mutable_data())) return py::none();
            return std::move(out);
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"), py::arg("background"),
          "Columns x0..x1 of row y merged over the background under the mask, or None.");
}

}  // namespace kdpy
