// The drawing objects in Python: PGDIObject, PLineBaseObject, PPen, PBrush, PTexture,
// PShield and the shield condition record. Images handed to an object are copied, so the
// object owns its copy and the Python image stays the caller's.
#include "bindings_p.h"

#include <optional>

#include <pybind11/stl.h>


namespace kdpy {
namespace {

// A copy of the image for an object to own (null for None or an empty image).
PKel* OwnedCopy(const PKel* image) {
  // Both cases give null, so a caller that must tell None from an empty image has to check before
  // calling.
  if (image == nullptr || image->IsEmpty()) return nullptr;
  // A PyKel, like the images made from Python, because CopyOut hands such a copy to Python as an
  // ordinary image.
  auto* copy = new PyKel;
  // A failed copy is freed and reported as bad_alloc, which pybind11 turns into MemoryError. A
  // null result therefore means that there was no image to copy, not that copying went wrong.
  if (!copy->CopyImage(image)) {
    delete copy;
    throw std::bad_alloc();
  }
  return copy;
}

// Python gets copies of the images an object owns: the object may replace them any time.
py::object CopyOut(const PKel* image) {
  PKel* copy = OwnedCopy(image);
  if (copy == nullptr) return py::none();
  // The copy belongs to the Python object from here on, so it can outlive the pen, brush or shield
  // it was taken from.
  return py::cast(copy, py::return_value_policy::take_ownership);
}

// The context a pen's lines go to, as a Python object, or None.
py::object OwnerObject(const PGDIObject& object) {
  // The owner is stored as an image; the cast gives null when there is none or when it is not a
  // drawing context.
  auto* owner = dynamic_cast<PKelDraw*>(object.GetOwnerImage());
  // Contexts that are not PyKelDraw are reported as None. The reference policy on the next line
  // leaves ownership alone, and pybind11 returns the existing Python object if it knows the
  // pointer.
  if (owner == nullptr || dynamic_cast<PyKelDraw*>(owner) == nullptr) return py::none();
  return py::cast(owner, py::return_value_policy::reference);
}

// Line calls of a pen draw into its owner context.
template <class Op>
auto PenDraw(PLineBaseObject& pen, Op&& op) {
  // A pen without an owner context draws into nothing shared, so marking the pen busy is enough.
  // With an owner, the context is written to as well, so the scope takes both. In either case op
  // runs without the interpreter lock and must use plain C++ data.
  auto* owner = dynamic_cast<PKelDraw*>(pen.GetOwnerImage());
  if (owner == nullptr) return Unlocked(BusyScope{&pen}, std::forward<Op>(op));
  return Unlocked(DrawingScope(*owner, &pen), std::forward<Op>(op));
}

// A colour line at the object's bit depth; room for the widest pixels whatever it is.
template <class Fill>
py::object ColourLine(const PGDIObject& object, LONG x0, LONG x1, Fill&& fill) {
  const int64_t n = SpanPixels(x0, x1);
  // The line is filled before the object's depth is looked at, so the buffer has room for 48 bits
  // a pixel: 10 pixels get at least 60 bytes, even if 30 of them turn out to be enough at 24 bits.
  std::vector<BYTE> line(LineBytes(n, 48), 0);
  if (!fill(line.data())) return py::none();
  // A bit count of 0 or less is treated as 8, so the size is still computed from a usable depth.
  const size_t bytes = LineBytes(n, object.GetBitCount() > 0 ? object.GetBitCount() : 8);
  // The smaller size is taken, so a depth above 48 bits could not make the copy run past the
  // buffer.
  return py::bytes(reinterpret_cast<const char*>(line.data()), std::min(bytes, line.size()));
}

// A grey or coverage line of one byte a pixel.
template <class Fill>
py::object GreyLine(LONG x0, LONG x1, Fill&& fill) {
  // fill writes straight into the array's own memory, so no second copy is made. The array is
  // zeroed first, and it is thrown away in favour of None when fill reports failure.
  py::array_t<BYTE> out(static_cast<py::ssize_t>(LineBytes(SpanPixels(x0, x1), 8)));
  std::fill_n(out.mutable_data(), out.size(), BYTE{0});
  if (!fill(out.mutable_data())) return py::none();
  return std::move(out);
}

py::object PointTuple(POINT p) { return py::make_tuple(p.x, p.y); }

// The pattern origin of brushes and textures.
template <class T, class... Bases>
void BindOrigin(py::class_<T, Bases...>& cls) {
  // A template, because PBrush and PTexture each have their own pair of origin methods and
  // pybind11 needs the concrete class. It has to be called while the class object is at hand,
  // which is why both classes are kept in a local variable below.
  cls.def("GetOrgPoint",
          [](const T& self) {
            CPoint p;
            self.GetOrgPoint(&p);
            return PointTuple(p);
          })
      .def("SetOrgPoint", [](T& self, CPoint p) {
        // Drawing runs without the interpreter lock, so another Python thread could reach this
        // setter in the middle of it. CheckIdle comes before the change, so the object is not
        // altered while it is in use; the setters further down follow the same order.
        CheckIdle(self);
        self.SetOrgPoint(&p);
      });
}

}  // namespace

void BindObjects(py::module_& m) {
  // Registered first because pybind11 needs a base class to be known before a class derived from
  // it. It has no constructor in Python, and neither has PLineBaseObject; scripts create the
  // concrete objects.
  py::class_<PGDIObject>(m, "PGDIObject", "The base of every object a context can select.")
      .def("DeleteObject",
           [](PGDIObject& self) {
             CheckIdle(self);
             return ToBool(self.DeleteObject());
           })
      .def("GetSelectCount", &PGDIObject::GetSelectCount)
      .def("GetBitCount", &PGDIObject::GetBitCount)
      .def("GetOwnerImage", &OwnerObject);

  py::class_<PLineBaseObject, PGDIObject>(m, "PLineBaseObject", "The line state of a pen.")
      .def("SetPenSize",
           [](PLineBaseObject& self, int32_t size) {
             CheckIdle(self);
             return self.SetPenSize(size);
           })
      .def("SetLineStyle",
           [](PLineBaseObject& self, int32_t style) {
             CheckIdle(self);
             return self.SetLineStyle(style);
           })
      .def("MoveTo",
           [](PLineBaseObject& self, LONG x, LONG y) {
             CheckIdle(self);
             // MoveTo stores the old position here, and the script gets it as a tuple that can be
             // passed back to return to the same place.
             POINT previous{0, 0};
             self.MoveTo(x, y, &previous);
             return PointTuple(previous);
           },
           "Moves the current point; returns the previous one.")
      .def("LineTo",
           [](PLineBaseObject& self, LONG x, LONG y) {
             // Required by the call but not returned: LineTo answers with a success flag, unlike
             // MoveTo, which answers with the old point.
             POINT previous{0, 0};
             // No CheckIdle here: PenDraw sets up the scope for the pen, and for its context if it
             // has one.
             return ToBool(PenDraw(self, [&] { return self.LineTo(x, y, &previous); }));
           })
      .def("DrawLine",
           [](PLineBaseObject& self, LONG x0, LONG y0, LONG x1, LONG y1) {
             return ToBool(PenDraw(self, [&] { return self.DrawLine(x0, y0, x1, y1); }));
           })
      .def("DrawPolyLine",
           [](PLineBaseObject& self, const py::object& points) {
             // The points are read from the Python object before PenDraw gives up the lock. The
             // vector lives in this function, so its data stays valid for the whole drawing call.
             std::vector<POINT> p = PointsFrom(points);
             return ToBool(PenDraw(self, [&] {
               return self.DrawPolyLine(p.data(), static_cast<int32_t>(p.size()));
             }));
           })
      .def("GetPenSize", &PLineBaseObject::GetPenSize)
      .def("GetLineStyle", &PLineBaseObject::GetLineStyle)
      .def("GetStylePhase", &PLineBaseObject::GetStylePhase)
      .def("GetDistance", &PLineBaseObject::GetDistance)
      .def("GetStep", &PLineBaseObject::GetStep)
      .def("GetCurrentPoint", &PLineBaseObject::GetCurrentPoint)
      .def_property_readonly_static("m_awStyleBit",
                                    [](const py::object&) {
                                      // Returned as a list of integers built on each access, so
                                      // changing the list does not touch the library's table.
                                      return std::vector<WORD>(std::begin(PLineBaseObject::m_awStyleBit),
                                                               std::end(PLineBaseObject::m_awStyleBit));
                                    })
      .def_property_readonly_static("m_awLineStyle", [](const py::object&) {
        return std::vector<WORD>(std::begin(PLineBaseObject::m_awLineStyle),
                                 std::end(PLineBaseObject::m_awLineStyle));
      });

  // CreatePen and the two line getters are overloaded. pybind11 tries the overloads in the order
  // they are registered and takes the first whose arguments convert, so four numbers lead to one
  // CreatePen and two images, or None, to the other.
  py::class_<PPen, PLineBaseObject>(m, "PPen", "A grey coverage stamp painted in a colour.")
      .def(py::init([] { return static_cast<PPen*>(new PyPen); }))
      .def_static("LoadShape", [](const std::string& path) { return ToBool(PPen::LoadShape(path.c_str())); })
      .def("CreatePen",
           [](PPen& self, int32_t size, int32_t shape, int64_t color, int32_t feather) {
             CheckIdle(self);
             return ToBool(self.CreatePen(size, shape, color, feather));
           },
           py::arg("size"), py::arg("shape"), py::arg("color"), py::arg("feather"))
      .def("CreatePen",
           [](PPen& self, const PKel* colourImage, const PKel* shapeImage) {
             CheckIdle(self);
             // OwnedCopy may throw, and colour is a plain pointer at this stage. If the second
             // copy fails, the handler below frees the first and passes the error on; without it
             // the colour image would leak.
             PKel* colour = OwnedCopy(colourImage);
             PKel* shape = nullptr;
             try {
               shape = OwnedCopy(shapeImage);
             } catch (...) {
               delete colour;
               throw;
             }
             // From this call on the copies are the pen's, so nothing here deletes them. Either
             // may be null, when the argument was None or an empty image.
             return ToBool(self.CreatePen(colour, shape));
           },
           py::arg("colourImage").none(true), py::arg("shapeImage").none(true))
      .def("DeleteObject",
           [](PPen& self) {
             CheckIdle(self);
             return ToBool(self.DeleteObject());
           })
      .def("SetFeather",
           [](PPen& self, int32_t feather) {
             CheckIdle(self);
             return self.SetFeather(feather);
           })
      .def("EnableAntiAlias",
           [](PPen& self, BOOL enable) {
             CheckIdle(self);
             self.EnableAntiAlias(enable);
           })
      .def("RebuildShape",
           [](PPen& self) {
             CheckIdle(self);
             return ToBool(self.RebuildShape());
           })
      .def("SetPenColor",
           [](PPen& self, int64_t color) {
             CheckIdle(self);
             return ToBool(self.SetPenColor(color));
           })
      .def("GetHorLine",
           [](PPen& self, LONG y) -> py::object {
             // GetHorLine returns a bare pointer, so the number of bytes to copy has to come from
             // the pen separately.
             const size_t bytes = self.GetColorLineBytes();
             const BYTE* line = self.GetHorLine(y);
             if (line == nullptr) return py::none();
             // line points to memory that this function does not own; copying it gives Python
             // bytes that stay the same when the pen changes later.
             return py::bytes(reinterpret_cast<const char*>(line), bytes);
           },
           "A copy of the colour line holding row y, or None.")
      .def("GetHorLine",
           [](PPen& self, LONG x0, LONG x1, LONG y) {
             // In this form the caller supplies the memory: ColourLine passes a zeroed line, the
             // pen fills it, and the result is cut to the pen's own depth.
             return ColourLine(self, x0, x1,
                               [&](BYTE* line) { return self.GetHorLine(x0, x1, y, line); });
           },
           "Columns x0..x1 of row y of the colour image, or None.")
      .def("GetShapeLine",
           [](PPen& self, LONG y) {
             // Columns are counted with both ends included, so a shape 64 pixels wide is asked for
             // as 0..63. Without a shape image w is 0, and the pointer is not followed.
             const LONG w = self.GetShapeImage() ? self.GetShapeImage()->GetImageWidth() : 0;
             return GreyLine(0, w - 1, [&](BYTE* line) { return self.GetShapeLine(y, line); });
           })
      .def("GetShapeLine",
           [](PPen& self, LONG x0, LONG x1, LONG y) {
             return GreyLine(x0, x1,
                             [&](BYTE* line) { return self.GetShapeLine(x0, x1, y, line); });
           })
      .def("GetColorLineBytes", &PPen::GetColorLineBytes)
      .def("GetPenBuffer1Bytes", &PPen::GetPenBuffer1Bytes)
      .def("GetPenBuffer2Bytes", &PPen::GetPenBuffer2Bytes)
      .def("GetShape", &PPen::GetShape)
      .def("GetFeather", &PPen::GetFeather)
      .def("GetPenColor", &PPen::GetPenColor)
      .def("IsEnableAntiAlias", [](const PPen& self) { return ToBool(self.IsEnableAntiAlias()); })
      .def("GetShapeImage", [](const PPen& self) { return CopyOut(self.GetShapeImage()); })
      .def("GetColorImage", [](const PPen& self) { return CopyOut(self.GetColorImage()); })
      .def_property_readonly_static("m_lShapeHeight",
                                    [](const py::object&) { return PPen::m_lShapeHeight; })
      .def_property_readonly_static("m_lMaxShape",
                                    [](const py::object&) { return PPen::m_lMaxShape; });

  py::class_<PBrush, PGDIObject> brush(m, "PBrush", "Solid, hatched or pattern brush.");
  BindOrigin(brush);
  brush.def_property_readonly_static("m_pHatchPattern", [](const py::object&) {
    // Built anew on each access from copies, so a script may change the list freely. A pattern is
    // 8 bytes, and the length is given because a row of the pattern may be 0.
    py::list patterns;
    for (const auto& rows : PBrush::m_pHatchPattern)
      patterns.append(py::bytes(reinterpret_cast<const char*>(rows), 8));
    return patterns;
  });
  brush
      .def(py::init([] { return static_cast<PBrush*>(new PyBrush); }))
      .def("CreateSolidBrush",
           [](PBrush& self, int64_t color) {
             CheckIdle(self);
             return ToBool(self.CreateSolidBrush(color));
           })
      .def("CreateHatchBrush",
           [](PBrush& self, int32_t style, int64_t fore, int64_t back) {
             CheckIdle(self);
             return ToBool(self.CreateHatchBrush(style, fore, back));
           })
      .def("CreatePatternBrush",
           [](PBrush& self, const PKel& image) {
             CheckIdle(self);
             PKel* copy = OwnedCopy(&image);
             // image is a reference and cannot be null, so a null copy means that it was empty.
             // Returning here leaves the brush as it was.
             if (copy == nullptr) return false;
             return ToBool(self.CreatePatternBrush(copy));
           },
           "A pattern brush of a copy of the image.")
      .def("DeleteObject",
           [](PBrush& self) {
             CheckIdle(self);
             return ToBool(self.DeleteObject());
           })
      .def("SetBrushColor",
           [](PBrush& self, int64_t fore, int64_t back) {
             CheckIdle(self);
             return ToBool(self.SetBrushColor(fore, back));
           })
      .def("GetHorLine",
           [](PBrush& self, LONG x0, LONG x1, LONG y) {
             // Reading a line is guarded like a change, so it is not mixed with a drawing call
             // that is using this brush in another thread.
             CheckIdle(self);
             // The result has the brush's own bit depth, or 8 bits a pixel when the brush reports
             // none.
             return ColourLine(self, x0, x1,
                               [&](BYTE* line) { return self.GetHorLine(x0, x1, y, line); });
           })
      .def("GetStyle", &PBrush::GetStyle)
      .def("GetForeColor", &PBrush::GetForeColor)
      .def("GetBackColor", &PBrush::GetBackColor)
      .def("GetPattern", [](const PBrush& self) { return CopyOut(self.GetPattern()); });

  py::class_<PTexture, PGDIObject> texture(m, "PTexture",
                                           "A repeating grey image modulating coverage.");
  BindOrigin(texture);
  texture
      .def(py::init([] { return static_cast<PTexture*>(new PyTexture); }))
      .def("CreateTexture",
           [](PTexture& self, const PKel* image) {
             CheckIdle(self);
             // None or an empty image reaches CreateTexture as a null pointer and the library
             // decides the result, whereas CreatePatternBrush above answers False by itself.
             return ToBool(self.CreateTexture(OwnedCopy(image)));
           },
           py::arg("image").none(true), "A texture of a copy of the image.")
      .def("DeleteObject",
           [](PTexture& self) {
             CheckIdle(self);
             return ToBool(self.DeleteObject());
           })
      .def("CombineTextureLine",
           [](PTexture& self, LONG x0, LONG x1, LONG y, const py::buffer& coverage) {
             CheckIdle(self);
             // The texture is worked into the caller's buffer in place, one byte a pixel; the
             // return value is just the success flag.
             return ToBool(self.CombineTextureLine(
                 x0, x1, y, WritableBytes(coverage, LineBytes(SpanPixels(x0, x1), 8))));
           })
      .def("GetHorLine",
           [](PTexture& self, LONG x0, LONG x1, LONG y) {
             CheckIdle(self);
             return GreyLine(x0, x1, [&](BYTE* line) { return self.GetHorLine(x0, x1, y, line); });
           })
      .def("GetKelTexture", [](const PTexture& self) { return CopyOut(self.GetKelTexture()); });

  // A plain value record. AddCondition and RemoveCondition take it by value, so editing the Python
  // object after adding it does not change the shield.
  py::class_<tagShieldCondition>(m, "tagShieldCondition", "One shield condition.")
      .def(py::init([](int16_t sType, int64_t llValue, int16_t sTolerance, int32_t lReserved) {
             // The values are listed in the order in which the struct declares its fields. Numbers
             // that do not fit are refused by pybind11 before this runs: an sType of 40000 exceeds
             // the 16-bit limit of 32767 and raises TypeError.
             return tagShieldCondition{sType, llValue, sTolerance, lReserved};
           }),
           py::arg("sType") = 0, py::arg("llValue") = 0, py::arg("sTolerance") = 0,
           py::arg("lReserved") = 0)
      .def_readwrite("sType", &tagShieldCondition::sType)
      .def_readwrite("llValue", &tagShieldCondition::llValue)
      .def_readwrite("sTolerance", &tagShieldCondition::sTolerance)
      .def_readwrite("lReserved", &tagShieldCondition::lReserved)
      .def("__eq__",
           [](const tagShieldCondition& a, const tagShieldCondition& b) {
             // The reserved field counts too, so two conditions that differ in nothing but
             // lReserved are unequal.
             return a.sType == b.sType && a.llValue == b.llValue && a.sTolerance == b.sTolerance &&
                    a.lReserved == b.lReserved;
           })
      .def("__repr__", [](const tagShieldCondition& c) {
        // Uses the constructor's keyword names, so the text can be evaluated to get an equal
        // record; the default one prints as tagShieldCondition(sType=0, llValue=0, sTolerance=0,
        // lReserved=0).
        return "tagShieldCondition(sType=" + std::to_string(c.sType) +
               ", llValue=" + std::to_string(c.llValue) +
               ", sTolerance=" + std::to_string(c.sTolerance) +
               ", lReserved=" + std::to_string(c.lReserved) + ")";
      });

  py::class_<PShield, PGDIObject>(m, "PShield", "Protects pixels matching its conditions.")
      .def(py::init([] { return static_cast<PShield*>(new PyShield); }))
      .def_readonly_static("kMaxConditions", &PShield::kMaxConditions)
      .def("AddCondition",
           [](PShield& self, tagShieldCondition condition) {
             CheckIdle(self);
             // The pointer refers to this call's own copy of the record, which is gone after the
             // return.
             return ToBool(self.AddCondition(&condition));
           })
      .def("RemoveCondition",
           [](PShield& self, tagShieldCondition condition) {
             CheckIdle(self);
             return ToBool(self.RemoveCondition(&condition));
           })
      .def("DeleteObject",
           [](PShield& self) {
             CheckIdle(self);
             return ToBool(self.DeleteObject());
           })
      .def("RebuildShield",
           [](PShield& self, int32_t full) {
             // The rebuild involves the context as well as the shield, so the owner is looked up
             // first; the cast gives null when the shield has no context.
             auto* owner = dynamic_cast<PKelDraw*>(self.GetOwnerImage());
             // A named variable, so the scope lasts until the rebuild is finished; an unnamed
             // temporary would end on this line. Unlike the line calls of a pen, the rebuild keeps
             // the interpreter lock.
             BusyScope busy{&self, owner};
             return ToBool(self.RebuildShield(full));
           })
      .def("GetHorLine",
           [](PShield& self, LONG x0, LONG x1, LONG y) {
             CheckIdle(self);
             return GreyLine(x0, x1, [&](BYTE* line) { return self.GetHorLine(x0, x1, y, line); });
           })
      .def("FilterHorLine",
           [](PShield& self, LONG x0, LONG x1, LONG y, const py::buffer& coverage) {
             CheckIdle(self);
             // As with the texture, the coverage buffer is both input and output, so it has to be
             // writable and hold one byte for each pixel of the span.
             return ToBool(self.FilterHorLine(
                 x0, x1, y, WritableBytes(coverage, LineBytes(SpanPixels(x0, x1), 8))));
           })
      .def("SetSameRepeat",
           [](PShield& self, PKel& image) {
             CheckIdle(self);
             self.SetSameRepeat(&image);
           })
      .def("GetCondition",
           [](const PShield& self, int32_t index) -> std::optional<tagShieldCondition> {
             // The pointer leads into the shield's own list. Returning an optional copies the
             // record, so Python's copy stays valid after the condition is removed, and editing it
             // has no effect on the shield. An index without a condition gives None.
             const tagShieldCondition* c = self.GetCondition(index);
             if (c == nullptr) return std::nullopt;
             return *c;
           })
      .def("GetProtectImage", [](const PShield& self) { return CopyOut(self.GetProtectImage()); })
      .def("IsHueLight", [](const PShield& self) { return ToBool(self.IsHueLight()); });
}

}  // namespace kdpy
