// PKelDraw in Python: selections held by Python references, and the drawing operations,
// run without the interpreter lock unless a Python progress callback is given.
#include "bindings_p.h"

#include <algorithm>
#include <optional>

#include <pybind11/stl.h>


namespace kdpy {
namespace {

using OptRect = std::optional<RECT>;

// Null stands for the whole image. The pointer leads into the caller's optional, which must
// outlive the library call; the bindings below keep it as a by-value parameter for that reason.
RECT* RectOrNull(OptRect& rect) { return rect ? &*rect : nullptr; }

PyKelDraw& Py(PKelDraw& dc) { return dynamic_cast<PyKelDraw&>(dc); }

// The library object of a Python argument of the class T (None: null); TypeError for
// any other type.
template <class T>
T* ObjectArg(const py::object& o, const char* what) {
  // None becomes null, which the selection calls use to unselect. The type is tested before the
  // cast so that the caller gets a TypeError naming the expected class.
  if (o.is_none()) return nullptr;
  if (!py::isinstance<T>(o)) throw py::type_error(std::string("expected ") + what + " or None");
  return o.cast<T*>();
}

// One selection protocol for the four counted slots: the previous Python object is
// returned, the new one is held while the library keeps it selected.
template <class T>
py::object Select(PKelDraw& dc, Slot PyKelDraw::*slot, T* (PKelDraw::*get)() const,
                  T* (PKelDraw::*select)(T*), const py::object& object, const char* what) {
  PyKelDraw& self = Py(dc);
  CheckIdle(self);
  // The argument is converted and checked before the library is called, so a wrong type or a busy
  // object leaves both the selection and the slot as they were.
  T* next = ObjectArg<T>(object, what);
  if (next != nullptr) CheckIdle(*next);
  T* before = (self.*get)();
  // The outgoing object is checked too, because another context may be drawing with it in a
  // different thread.
  if (before != nullptr) CheckIdle(*before);
  // This has to come before the select call: Get compares the slot's pointer with what the library
  // has selected now, and afterwards that would no longer be the old object.
  py::object previous = (self.*slot).Get(before);
  (self.*select)(next);
  T* now = (self.*get)();
  // The old reference stays in this local until the function returns, so the old object outlives
  // the library's switch to the new one. The slot is then free for Hold.
  py::object released = (self.*slot).Release();
  if (now != nullptr && now == next) (self.*slot).Hold(object, now);
  return previous;
}

// Registry neighbours, as the Python objects that are those contexts.
py::object ContextObject(PKelDraw* dc) {
  while (dc != nullptr && dynamic_cast<PyKelDraw*>(dc) == nullptr) dc = dc->GetNext();
  // Contexts not made by Python were skipped by the loop above, since they have no PyState and no
  // Python object to hand back. The reference policy finds the existing Python object and gives
  // Python no ownership.
  if (dc == nullptr) return py::none();
  return py::cast(dc, py::return_value_policy::reference);
}

template <class Op>
auto Draw(PKelDraw& dc, Op&& op) {
  // DrawingScope is built while the interpreter lock is held, as it reads and sets the Python
  // state. The scope is a parameter of Unlocked, so it is destroyed after the local that releases
  // the lock, and the marks are cleared with the lock held again, also when op throws.
  return Unlocked(DrawingScope(dc), std::forward<Op>(op));
}

template <class Op>
auto DrawWithProgress(PKelDraw& dc, const py::object& progress, int64_t pixels, Op&& op,
                      CObject* extra = nullptr) {
  // An object that is not selected, such as a blit source, must come in through extra; otherwise
  // another thread could change it during the operation.
  return WithProgress(progress, pixels, DrawingScope(dc, extra), std::forward<Op>(op));
}

// The work of a fill of the rectangle (null: the whole image).
int64_t FillArea(const PKelDraw& dc, const OptRect& rect) {
  // The rectangle is not clipped to the image. The result only decides whether Ctrl-C is watched
  // for, so an overestimate costs little: 300 x 300 gives 90000 and is watched even on a small
  // image.
  return rect ? AreaOf(*rect) : AreaOf(dc);
}

// The work of a fill of the points' bounding box.
int64_t BoundsArea(const POINT* points, size_t count) {
  // An empty list has no first point to start the bounds from, so it counts as no work.
  if (count == 0) return 0;
  int64_t x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (size_t i = 1; i < count; ++i) {
    x0 = std::min<int64_t>(x0, points[i].x);
    x1 = std::max<int64_t>(x1, points[i].x);
    y0 = std::min<int64_t>(y0, points[i].y);
    y1 = std::max<int64_t>(y1, points[i].y);
  }
  // Both edges count, hence the + 1: the points (0,0), (255,0) and (0,255) give 256 x 256 = 65536,
  // just enough to be watched for Ctrl-C.
  return (x1 - x0 + 1) * (y1 - y0 + 1);
}

}  // namespace

void BindContext(py::module_& m) {
  // These three defaults are shared by the calls that take a progress callback, so all of them
  // report from 0 to 100 unless told otherwise.
  const auto progress = py::arg("progress") = py::none();
  const auto lo = py::arg("lo") = 0;
  const auto hi = py::arg("hi") = 100;
  // Python sees the library class, but the constructor makes a PyKelDraw, which is what lets Py()
  // and StateOf succeed on it. The virtual destructor makes deletion through the library type
  // reach ~PyKelDraw and its unselecting.
  py::class_<PKelDraw, PKel>(m, "PKelDraw",
                             "A drawing context: an image with a pen, brush, texture, shield "
                             "and mask selected.")
      .def(py::init([] { return static_cast<PKelDraw*>(new PyKelDraw); }))
      // ---- selection
      .def("SelectTexture",
           [](PKelDraw& dc, const py::object& o) {
             return Select<PTexture>(dc, &PyKelDraw::texture, &PKelDraw::GetTexture,
                                     &PKelDraw::SelectTexture, o, "PTexture");
           })
      .def("SelectPen",
           [](PKelDraw& dc, const py::object& o) {
             return Select<PPen>(dc, &PyKelDraw::pen, &PKelDraw::GetPen, &PKelDraw::SelectPen, o, "PPen");
           })
      .def("SelectBrush",
           [](PKelDraw& dc, const py::object& o) {
             return Select<PBrush>(dc, &PyKelDraw::brush, &PKelDraw::GetBrush,
                                   &PKelDraw::SelectBrush, o, "PBrush");
           })
      .def("SelectShield",
           [](PKelDraw& dc, const py::object& o) {
             return Select<PShield>(dc, &PyKelDraw::shield, &PKelDraw::GetShield,
                                    &PKelDraw::SelectShield, o, "PShield");
           })
      .def("SelectMask",
           [](PKelDraw& dc, const py::object& o) -> py::object {
             // The mask does not go through Select because a context may be its own mask, and a
             // reference from the slot to its own owner would keep the context alive forever.
             PyKelDraw& self = Py(dc);
             CheckIdle(self);
             PKel* mask = ObjectArg<PKel>(o, "PKel");
             PKel* before = self.GetMask();
             py::object previous = self.mask.Get(before);
             // For a context that masks itself the slot is empty and Get would give None, so the
             // previous object is made from the context itself.
             if (before == &self) previous = py::cast(static_cast<PKelDraw*>(&self), py::return_value_policy::reference);
             // A null result although a mask was selected before means the library did not make
             // the change. The slot is then left as it is, still holding the old mask.
             if (self.SelectMask(mask) == nullptr && before != nullptr) return py::none();
             // The slot follows what the library reports, not what was asked for. Holding a mask
             // that was not taken would keep an object alive for no use.
             if (self.GetMask() != mask) return py::none();
             // A context that is its own mask holds no reference to itself.
             py::object released = self.mask.Release();
             if (mask != nullptr && mask != &self) self.mask.Hold(o, mask);
             return previous;
           })
      .def("IsSelect",
           [](PKelDraw& dc, PGDIObject* object) { return ToBool(dc.IsSelect(object)); },
           py::arg("object").none(true))
      .def("UnSelect",
           [](PKelDraw& dc, const py::object& o) -> py::object {
             PyKelDraw& self = Py(dc);
             CheckIdle(self);
             if (o.is_none()) return py::none();
             auto* object = ObjectArg<PGDIObject>(o, "a drawing object");
             if (self.UnSelect(object) == nullptr) return py::none();
             // The slot that holds this object gives its reference to the caller, so the object
             // survives being unselected even if nothing else in Python refers to it.
             for (Slot* slot : {&self.texture, &self.shield, &self.pen, &self.brush}) {
               if (slot->pointer == object) return slot->Release();
             }
             return o;
           })
      .def("GetMask",
           [](PKelDraw& dc) -> py::object {
             PyKelDraw& self = Py(dc);
             if (self.GetMask() == &self) return py::cast(static_cast<PKelDraw*>(&self), py::return_value_policy::reference);
             return self.mask.Get(self.GetMask());
           })
      .def("GetTexture", [](PKelDraw& dc) { return Py(dc).texture.Get(dc.GetTexture()); })
      .def("GetShield", [](PKelDraw& dc) { return Py(dc).shield.Get(dc.GetShield()); })
      .def("GetPen", [](PKelDraw& dc) { return Py(dc).pen.Get(dc.GetPen()); })
      .def("GetBrush", [](PKelDraw& dc) { return Py(dc).brush.Get(dc.GetBrush()); })
      .def("GetNext", [](PKelDraw& dc) { return ContextObject(dc.GetNext()); })
      .def("GetPrev",
           [](PKelDraw& dc) {
             PKelDraw* c = dc.GetPrev();
             while (c != nullptr && dynamic_cast<PyKelDraw*>(c) == nullptr) c = c->GetPrev();
             // Both branches of the conditional must have one type, so None is wrapped as a plain
             // object.
             return c == nullptr ? py::object(py::none())
                                 : py::cast(c, py::return_value_policy::reference);
           })
      // ---- colours
      .def_static("GetFgColor", &PKelDraw::GetFgColor)
      .def_static("GetBkColor", &PKelDraw::GetBkColor)
      .def_static("SetFgColor", &PKelDraw::SetFgColor)
      .def_static("SetBkColor", &PKelDraw::SetBkColor)
      .def("GetColorRef", &PKelDraw::GetColorRef)
      // ---- forwarding
      .def("SetFeather",
           [](PKelDraw& dc, int32_t feather, int32_t second) {
             // A drawing call in another thread marks the context busy while it runs without the
             // lock. This check makes the setting raise then, instead of changing the context in
             // the middle of a drawing.
             CheckIdle(dc);
             return dc.SetFeather(feather, second);
           },
           py::arg("feather"), py::arg("second") = 0)
      .def("ChangePenColor",
           [](PKelDraw& dc, int64_t color) {
             CheckIdle(dc);
             return ToBool(dc.ChangePenColor(color));
           })
      .def("SetLineStyle",
           [](PKelDraw& dc, int32_t style) {
             CheckIdle(dc);
             return dc.SetLineStyle(style);
           })
      .def("EnableRepeat", [](PKelDraw& dc, BOOL enable) { dc.EnableRepeat(enable); })
      .def("SetRepeat", [](PKelDraw& dc, LONG x, LONG y) { dc.SetRepeat(x, y); })
      // ---- brush fills
      .def("FillBrushHorLine",
           [](PKelDraw& dc, LONG x0, LONG x1, LONG y) {
             return ToBool(Draw(dc, [&] { return dc.FillBrushHorLine(x0, x1, y); }));
           })
      .def("FillRect",
           [](PKelDraw& dc, OptRect rect, const py::object& p, int32_t l, int32_t h) {
             // The lambda captures by reference, which is fine because the operation has ended
             // before this call returns. With a Python callback the lock is kept; with None the
             // fill runs unlocked.
             return ToBool(DrawWithProgress(dc, p, FillArea(dc, rect), [&](KdProgressProc proc) {
               return dc.FillRect(RectOrNull(rect), proc, l, h);
             }));
           },
           py::arg("rect") = py::none(), progress, lo, hi)
      .def("BitBlt",
           [](PKelDraw& dc, LONG x, LONG y, LONG width, LONG height, PKelDraw& source, LONG sx,
              LONG sy, const py::object& p, int32_t l, int32_t h) {
             // A negative width or height counts as 0 in the estimate. One factor is widened first
             // because 70000 x 70000 = 4.9 billion does not fit in 32 bits.
             return ToBool(DrawWithProgress(
                 dc, p, int64_t{std::max(width, 0)} * std::max(height, 0),
                 [&](KdProgressProc proc) {
                   return dc.BitBlt(x, y, width, height, &source, sx, sy, proc, l, h);
                 },
                 &source));
           },
           py::arg("x"), py::arg("y"), py::arg("width"), py::arg("height"), py::arg("source"),
           py::arg("sx"), py::arg("sy"), progress, lo, hi)
      .def("Update", [](PKelDraw& dc) { Draw(dc, [&] { dc.Update(); }); })
      // ---- pen drawing
      .def("DrawPixel",
           [](PKelDraw& dc, LONG x, LONG y) { return ToBool(Draw(dc, [&] { return dc.DrawPixel(x, y); })); })
      .def("DrawPixel",
           [](PKelDraw& dc, POINT point) {
             return ToBool(Draw(dc, [&] { return dc.DrawPixel(&point); }));
           })
      .def("MoveTo",
           [](PKelDraw& dc, POINT point) { return ToBool(Draw(dc, [&] { return dc.MoveTo(&point); })); })
      .def("LineTo",
           [](PKelDraw& dc, POINT point) { return ToBool(Draw(dc, [&] { return dc.LineTo(&point); })); })
      .def("DrawLine",
           [](PKelDraw& dc, LONG x0, LONG y0, LONG x1, LONG y1) {
             return ToBool(Draw(dc, [&] { return dc.DrawLine(x0, y0, x1, y1); }));
           })
      .def("DrawPolyLine",
           [](PKelDraw& dc, const py::object& points) {
             // Reading the points needs the interpreter lock, so they are copied into a vector
             // before Draw gives it up. Python code may then change its own list while the line is
             // drawn.
             std::vector<POINT> p = PointsFrom(points);
             return ToBool(Draw(dc, [&] {
               return dc.DrawPolyLine(p.data(), static_cast<int32_t>(p.size()));
             }));
           })
      .def("FrameRect",
           [](PKelDraw& dc, RECT rect) { Draw(dc, [&] { dc.FrameRect(&rect); }); })
      .def("DoStroke",
           [](PKelDraw& dc, PPointArray& points, PPen& pen) {
             // The stroke pen need not be the selected one, so the pen and the image it draws into
             // are marked as well. If it is the selected pen, BusyScope drops the duplicates. No
             // progress callback is passed, so Ctrl-C is acted on only after the stroke ends.
             return ToBool(Unlocked(DrawingScope(dc, &pen, pen.GetOwnerImage()),
                                    [&] { return dc.DoStroke(&points, &pen); }));
           })
      // ---- ellipses, triangles, polygons, flood fill
      .def("FillEllipse",
           [](PKelDraw& dc, OptRect rect, const py::object& p, int32_t l, int32_t h) {
             return ToBool(DrawWithProgress(dc, p, FillArea(dc, rect), [&](KdProgressProc proc) {
               return dc.FillEllipse(RectOrNull(rect), proc, l, h);
             }));
           },
           py::arg("rect") = py::none(), progress, lo, hi)
      .def("FrameEllipse",
           [](PKelDraw& dc, OptRect rect) {
             return ToBool(Draw(dc, [&] { return dc.FrameEllipse(RectOrNull(rect)); }));
           },
           py::arg("rect") = py::none())
      .def("FillTriangle",
           [](PKelDraw& dc, CPoint p0, CPoint p1, CPoint p2, const py::object& p, int32_t l,
              int32_t h) {
             // The corners are copied to a plain array only for the work estimate; the fill itself
             // takes the points as given.
             const POINT corners[3] = {p0, p1, p2};
             return ToBool(DrawWithProgress(dc, p, BoundsArea(corners, 3), [&](KdProgressProc proc) {
               return dc.FillTriangle(p0, p1, p2, proc, l, h);
             }));
           },
           py::arg("p0"), py::arg("p1"), py::arg("p2"), progress, lo, hi)
      .def("FillPolygon",
           [](PKelDraw& dc, const py::object& points, const py::object& p, int32_t l, int32_t h) {
             std::vector<POINT> pts = PointsFrom(points);
             // This fill returns nothing, so WithProgress takes its void branch and Python gets
             // None. A stop by exception or Ctrl-C is still raised from there.
             DrawWithProgress(dc, p, BoundsArea(pts.data(), pts.size()), [&](KdProgressProc proc) {
               dc.FillPolygon(pts.data(), static_cast<int32_t>(pts.size()), proc, l, h);
             });
           },
           py::arg("points"), progress, lo, hi)
      .def("FloodFill",
           [](PKelDraw& dc, CPoint seed, int16_t tolerance, PKel* source) {
             // Without a source the pointer is null, which BusyScope skips. With one, the source
             // is marked so that its pixels stay put while the lock is released.
             return ToBool(Unlocked(DrawingScope(dc, source),
                                    [&] { return dc.FloodFill(seed, tolerance, source); }));
           },
           py::arg("seed"), py::arg("tolerance"), py::arg("source") = nullptr)
      .def("GetUnMaskHorLine",
           [](PKelDraw& dc, LONG x0, LONG x1, LONG y, const py::buffer& background) -> py::object {
             if (dc.IsEmpty()) throw py::value_error("the image is empty");
             // The span includes both ends: x0 = 10 and x1 = 19 are 10 pixels, which take 30 bytes
             // at 24 bits and 2 bytes at 1 bit. The background must have at least that many.
             const size_t bytes = LineBytes(SpanPixels(x0, x1), dc.GetBitCount());
             const BYTE* in = ReadableBytes(background, bytes);
             // The library works on a private copy, so the caller's buffer is not changed whatever
             // happens to the row.
             std::vector<BYTE> copy(in, in + bytes);
             py::array_t<BYTE> out(static_cast<py::ssize_t>(bytes));
             // A new numpy array is not initialised. Zeroing it means that bytes the library does
             // not write come back as 0 and not as leftover memory.
             std::fill_n(out.mutable_data(), bytes, BYTE{0});
             if (!dc.GetUnMaskHorLine(x0, x1, y, copy.data(), out.mutable_data()))
               return py::none();
             return std::move(out);
           });
}

}  // namespace kdpy
