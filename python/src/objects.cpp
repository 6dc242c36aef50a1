// The drawing objects in Python: PGDIObject, PLineBaseObject, PPen, PBrush, PTexture,
// PShield and the shield condition record. Images handed to an object are copied, so the
// object owns its copy and the Python image stays the caller's.
#include <pybind11/stl.h>

#include <optional>

#include "bindings_p.h"

namespace kdpy {
namespace {

// A copy of the image for an object to own (null for None or an empty image).
PKel* OwnedCopy(const PKel* image) {
  // Null stands for "no image" and not for a failure; running out of memory is thrown below.
  // Callers can thus pass null on to the library as a missing image.
  if (image == nullptr || image->IsEmpty()) return nullptr;
  // Made as a PyKel, the same class that Python's own images have, because CopyOut hands such
  // copies over to Python.
  auto* copy = new PyKel;
  if (!copy->CopyImage(image)) {
    delete copy;
    // The half-made copy is deleted first, since nobody else knows of it yet. pybind11 turns this
    // exception into a MemoryError.
    throw std::bad_alloc();
  }
  // The caller now owns a bare pointer and must hand it to an object that keeps it, or delete it.
  return copy;
}

// Python gets copies of the images an object owns: the object may replace them any time.
py::object CopyOut(const PKel* image) {
  PKel* copy = OwnedCopy(image);
  if (copy == nullptr) return py::none();
  // Python takes over the copy and deletes it with the last reference, so the result remains valid
  // after the pen, brush or other object has changed or gone.
  return py::cast(copy, py::return_value_policy::take_ownership);
}

// The context a pen's lines go to, as a Python object, or None.
py::object OwnerObject(const PGDIObject& object) {
  // The cast also copes with a missing owner: a dynamic_cast of a null pointer gives null. The
  // second cast lets through just those contexts that are PyKelDraw objects; for others the caller
  // gets None.
  auto* owner = dynamic_cast<PKelDraw*>(object.GetOwnerImage());
  if (owner == nullptr || dynamic_cast<PyKelDraw*>(owner) == nullptr) return py::none();
  // Python gets a reference without ownership, so dropping the result does not delete the context.
  // If the context already has a Python object, pybind11 returns that same one.
  return py::cast(owner, py::return_value_policy::reference);
}

// Line calls of a pen draw into its owner context.
template <class Op>
auto PenDraw(PLineBaseObject& pen, Op&& op) {
  // With a context, the scope covers both the context being drawn into and the pen. Without one,
  // just the pen is marked busy. In both cases the work runs without the interpreter lock, so op
  // must not touch Python objects.
  auto* owner = dynamic_cast<PKelDraw*>(pen.GetOwnerImage());
  if (owner == nullptr) return Unlocked(BusyScope{&pen}, std::forward<Op>(op));
  return Unlocked(DrawingScope(*owner, &pen), std::forward<Op>(op));
}

// A colour line at the object's bit depth; room for the widest pixels whatever it is.
template <class Fill>
py::object ColourLine(const PGDIObject& object, LONG x0, LONG x1, Fill&& fill) {
  const int64_t n = SpanPixels(x0, x1);
  // The buffer is sized for 48 bits a pixel before the object's depth is looked at, so fill has
  // room even when the object is not bound to a depth yet.
  std::vector<BYTE> line(LineBytes(n, 48), 0);
  if (!fill(line.data())) return py::none();
  // Just the part that the object's depth uses is returned; an object without a depth counts as 8
  // bits. For 4 pixels the buffer has 24 bytes, of which a 24-bit object returns 12 and an unbound
  // one 4. The minimum below keeps the length within the buffer.
  const size_t bytes = LineBytes(n, object.GetBitCount() > 0 ? object.GetBitCount() : 8);
  return py::bytes(reinterpret_cast<const char*>(line.data()), std::min(bytes, line.size()));
}

// A grey or coverage line of one byte a pixel.
template <class Fill>
py::object GreyLine(LONG x0, LONG x1, Fill&& fill) {
  // The array is new for each call and belongs to the caller. It is set to zero before fill runs,
  // since numpy does not clear it, and it is thrown away for None when fill reports failure.
  py::array_t<BYTE> out(static_cast<py::ssize_t>(LineBytes(SpanPixels(x0, x1), 8)));
  std::fill_n(out.mutable_data(), out.size(), BYTE{0});
  if (!fill(out.mutable_data())) return py::none();
  return std::move(out);
}

py::object PointTuple(POINT p) { return py::make_tuple(p.x, p.y); }

// The pattern origin of brushes and textures.
template <class T, class... Bases>
void BindOrigin(py::class_<T, Bases...>& cls) {
  // Written once as a template and called for both PBrush and PTexture. The class object is passed
  // in so that the methods land on the class itself and not on the shared base, where pens and
  // shields would get them too.
  cls.def(
         "GetOrgPoint",
         [](const T& self) {
           CPoint p;
           self.GetOrgPoint(&p);
           return PointTuple(p);
         },
         "The pattern origin.")
      .def(
          "SetOrgPoint",
          [](T& self, CPoint point) {
            // Drawing runs without the interpreter lock, so another Python thread can get here
            // while the object is in use. The check therefore comes before the change, here and in
            // the other calls that alter an object.
            CheckIdle(self);
            self.SetOrgPoint(&point);
          },
          py::arg("point"), "Sets the pattern origin.");
}

// The pen's owner context; keldraw.Error without one (the pen's own line calls draw there).
void RequireOwner(const PLineBaseObject& pen, const char* call) {
  // Covers two cases with one test: a pen without an owner, and an owner that is not a drawing
  // context. Both end in an error that names the call, where the library's own answer would be a
  // bare false.
  if (dynamic_cast<PKelDraw*>(pen.GetOwnerImage()) == nullptr)
    Fail(call, kdhost::Reason::kNoPenContext);
}

// Sorts out the bad arguments before the pen is created, so that a CreatePen which still fails can
// be reported as out of memory.
void CheckPenArguments(const PPen& pen, int32_t size, int32_t shape, int32_t feather) {
  // The stamp is an 8-bit grey image of size x size.
  const int64_t stampBytes = (int64_t{size} + 3) / 4 * 4 * size;
  // The stamp has rows padded to 4 bytes: for size 10 that is (10 + 3) / 4 * 4 = 12 bytes a row
  // and 120 in all. The product is taken in 64 bits and stays in range for any 32-bit size, so it
  // may be computed before the size itself is checked.
  if (size < 1 || size > KD_MAX_IMAGE_SIDE || stampBytes > KD_MAX_IMAGE_BYTES)
    Fail("CreatePen", kdhost::Reason::kPenSize, ": " + std::to_string(size));
  const bool builtIn = shape >= KD_PEN_CIRCLE && shape <= KD_PEN_ELLIPSE_90;
  // Shape k of the library has the number KD_PEN_LIBRARY + k, with k from 0 to m_lMaxShape - 1. If
  // the library holds 3 shapes, the offsets 0, 1 and 2 pass and 3 is refused. The sum is taken in
  // 64 bits so that it cannot overflow.
  if (!builtIn &&
      (shape < KD_PEN_LIBRARY || int64_t{shape} >= int64_t{PPen::m_lMaxShape} + KD_PEN_LIBRARY)) {
    Fail("CreatePen", kdhost::Reason::kUnknownPenShape,
         " " + std::to_string(shape) +
             " (KD_PEN_CIRCLE to KD_PEN_ELLIPSE_90, or KD_PEN_LIBRARY + k "
             "for shape k of the shape library, which holds " +
             std::to_string(PPen::m_lMaxShape) + ")");
  }
  // A negative feather is refused just for a pen with the anti-alias flag on, so the result
  // depends on whether EnableAntiAlias was called before CreatePen.
  if (feather < 0 && pen.IsEnableAntiAlias())
    Fail("CreatePen", kdhost::Reason::kNegativeFeather, ": " + std::to_string(feather));
}

void CheckPenImages(const PKel* colour, const PKel* shape) {
  // A missing image is skipped, since either one may be None. An empty colour image is 0 x 0 and
  // so passes as square; OwnedCopy later turns it into null.
  for (const PKel* image : {colour, shape}) {
    if (image != nullptr && image->GetImageWidth() != image->GetImageHeight())
      Fail("CreatePen", kdhost::Reason::kPenImagesSquare);
  }
  // An empty shape image has no type and is refused here, while None is accepted.
  if (shape != nullptr && shape->GetImageType() != KD_TYPE_GRAY8)
    Fail("CreatePen", kdhost::Reason::kPenShapeGrey);
  // Both images are known to be square by now, so comparing the widths compares the heights too.
  if (colour != nullptr && shape != nullptr && colour->GetImageWidth() != shape->GetImageWidth())
    Fail("CreatePen", kdhost::Reason::kPenImagesOneSize);
}

// What an object's RGB colour argument leaves behind for later selections.
std::optional<int64_t> RgbOf(const Colour& colour) {
  // A plain pixel value has no RGB colour to remember, and the empty result says so. Storing it
  // also wipes what an earlier call left behind.
  if (!colour.rgb) return std::nullopt;
  return colour.value;
}

void RememberColours(PBrush& brush, const Colour& fore, const Colour& back) {
  // The cast to a reference throws if the brush is not a PyBrush; the constructor bound below
  // makes no other kind. The local name py hides the pybind11 namespace within this function.
  auto& py = dynamic_cast<PyBrush&>(brush);
  // Both entries are overwritten each time, so a colour from an earlier call cannot come back when
  // the brush is selected later.
  py.rgbFore = RgbOf(fore);
  py.rgbBack = RgbOf(back);
}

void RememberColour(PPen& pen, const Colour& colour) {
  // Replaces the earlier entry even when the new colour is a plain value, so the remembered colour
  // goes with the latest colour given to the pen.
  dynamic_cast<PyPen&>(pen).rgbColour = RgbOf(colour);
}

// Both ends of the range are valid styles. The check comes before the brush is touched, so an
// unknown style leaves the old brush as it was.
void CheckHatchStyle(int32_t style) {
  if (style < KD_HATCH_HORIZONTAL || style > KD_HATCH_DIAGCROSS)
    Fail("CreateHatchBrush", kdhost::Reason::kUnknownHatchStyle,
         " " + std::to_string(style) + " (KD_HATCH_HORIZONTAL to KD_HATCH_DIAGCROSS, 0 to 5)");
}

// Looks at the kind alone; the colour and the tolerance are stored as given. With the kind settled
// here, AddCondition can report a failure of the library as a full shield.
void CheckCondition(const tagShieldCondition& condition) {
  if (condition.sType < KD_SHIELD_COLOR || condition.sType > KD_SHIELD_LIGHTNESS)
    Fail("AddCondition", kdhost::Reason::kUnknownShieldType,
         " " + std::to_string(condition.sType) +
             " (KD_SHIELD_COLOR to KD_SHIELD_LIGHTNESS, 1 to 4)");
}

}  // namespace

void BindObjects(py::module_& m) {
  // The base classes are registered first because pybind11 has to know a base before a class that
  // names it: PGDIObject, then PLineBaseObject, then PPen. The brush, texture and shield build on
  // PGDIObject directly.
  py::class_<PGDIObject>(m, "PGDIObject", "The base of every object a context can select.")
      .def(
          "DeleteObject",
          [](PGDIObject& self) {
            CheckIdle(self);
            return ToBool(self.DeleteObject());
          },
          "Unselects the object from every context and empties it.")
      .def("GetSelectCount", &PGDIObject::GetSelectCount,
           "How many contexts have the object selected.")
      .def("GetBitCount", &PGDIObject::GetBitCount,
           "The bit depth the object is bound to by its selections (0: none yet).")
      .def("GetOwnerImage", &OwnerObject,
           "The context that selected the object last (a pen draws its lines there), or None.");

  py::class_<PLineBaseObject, PGDIObject>(m, "PLineBaseObject", "The line state of a pen.")
      .def(
          "SetPenSize",
          [](PLineBaseObject& self, int32_t size) {
            CheckIdle(self);
            return self.SetPenSize(size);
          },
          py::arg("size"), "Sets the size the stamps are spaced by; the previous size.")
      .def(
          "SetLineStyle",
          [](PLineBaseObject& self, int32_t style) {
            CheckIdle(self);
            // The style is checked before it is stored, so an unknown number raises an error and
            // the pen keeps its old style.
            CheckLineStyle(style, "SetLineStyle");
            return self.SetLineStyle(style);
          },
          py::arg("style"), "Sets the line style (KD_LINE_...); the previous one.")
      .def(
          "MoveTo",
          [](PLineBaseObject& self, LONG x, LONG y) {
            CheckIdle(self);
            // Given a value so that the returned tuple is defined whatever MoveTo does with the
            // pointer.
            POINT previous{0, 0};
            self.MoveTo(x, y, &previous);
            return PointTuple(previous);
          },
          py::arg("x"), py::arg("y"), "Moves the current point; returns the previous one.")
      .def(
          "LineTo",
          [](PLineBaseObject& self, LONG x, LONG y) {
            // Comes before PenDraw, so a pen that is selected nowhere raises an error instead of
            // drawing into nothing. DrawLine and DrawPolyLine begin in the same way.
            RequireOwner(self, "LineTo");
            // Filled by the library but not returned: Python gets just the success of the line.
            // MoveTo is the call that reports the earlier point.
            POINT previous{0, 0};
            return ToBool(PenDraw(self, [&] { return self.LineTo(x, y, &previous); }));
          },
          py::arg("x"), py::arg("y"),
          "Draws from the current point to (x, y) into the owner context.")
      .def(
          "DrawLine",
          [](PLineBaseObject& self, LONG x0, LONG y0, LONG x1, LONG y1) {
            RequireOwner(self, "DrawLine");
            return ToBool(PenDraw(self, [&] { return self.DrawLine(x0, y0, x1, y1); }));
          },
          py::arg("x0"), py::arg("y0"), py::arg("x1"), py::arg("y1"),
          "Draws a line from (x0, y0) to (x1, y1) into the owner context.")
      .def(
          "DrawPolyLine",
          [](PLineBaseObject& self, const py::object& points) {
            RequireOwner(self, "DrawPolyLine");
            // The points are converted into plain memory before PenDraw releases the interpreter
            // lock, because reading a Python sequence needs that lock. The vector lives until the
            // drawing has returned.
            std::vector<POINT> p = PointsFrom(points);
            return ToBool(PenDraw(
                self, [&] { return self.DrawPolyLine(p.data(), static_cast<int32_t>(p.size())); }));
          },
          py::arg("points"), "Draws lines through the points into the owner context.")
      .def("GetPenSize", &PLineBaseObject::GetPenSize, "The stamp side in pixels.")
      .def("GetLineStyle", &PLineBaseObject::GetLineStyle, "The line style (KD_LINE_...).")
      .def("GetStylePhase", &PLineBaseObject::GetStylePhase,
           "The position in the dash pattern, 0 to 4095.")
      .def("GetDistance", &PLineBaseObject::GetDistance,
           "Where along the next line its first stamp falls.")
      .def("GetStep", &PLineBaseObject::GetStep, "The stamp spacing as a fraction of the pen size.")
      .def("GetCurrentPoint", &PLineBaseObject::GetCurrentPoint, "The current point.")
      .def_property_readonly_static(
          "m_awStyleBit",
          [](const py::object&) {
            // Copied into a new Python list on each access, so changing the list leaves the
            // library's table alone.
            return std::vector<WORD>(std::begin(PLineBaseObject::m_awStyleBit),
                                     std::end(PLineBaseObject::m_awStyleBit));
          },
          "Entry i is 0x8000 >> i: the dash position of phase i * 256.")
      .def_property_readonly_static(
          "m_awLineStyle",
          [](const py::object&) {
            return std::vector<WORD>(std::begin(PLineBaseObject::m_awLineStyle),
                                     std::end(PLineBaseObject::m_awLineStyle));
          },
          "The dash pattern of each line style, most significant bit first.");

  py::class_<PPen, PLineBaseObject>(m, "PPen", "A grey coverage stamp painted in a colour.")
      .def(py::init([] { return static_cast<PPen*>(new PyPen); }), "An empty pen.")
      .def_static(
          "LoadShape",
          [](const std::string& path) {
            // The library is shared by all pens of the process and can be loaded once. With one
            // already in place the call returns False without looking at the path, so False does
            // not mean that the file was bad.
            if (!PPen::m_oExtShape.IsEmpty()) return false;
            if (!PPen::LoadShape(path.c_str()))
              Fail("LoadShape", kdhost::Reason::kNoShapeLibrary, " '" + path + "'");
            return true;
          },
          py::arg("path"),
          "Loads the process-wide shape library from a BMP file; False when one is "
          "loaded already.")
      .def(
          "CreatePen",
          [](PPen& self, int32_t size, int32_t shape, const Colour& color, int32_t feather) {
            CheckIdle(self);
            // The order is check, create, remember. An error in the arguments leaves the pen
            // alone, and the colour is remembered after the library has accepted the new pen.
            CheckPenArguments(self, size, shape, feather);
            if (!self.CreatePen(size, shape, ObjectColour(self, color), feather))
              Fail("CreatePen", kdhost::Reason::kOutOfMemory);
            // ObjectColour has given the library a value for the pen as it is now. The RGB colour
            // is kept as well, so that a later selection can work from the colour itself.
            RememberColour(self, color);
            return true;
          },
          py::arg("size"), py::arg("shape"), py::arg("color"), py::arg("feather") = 0,
          "A pen of size x size pixels of the shape (KD_PEN_...), the colour and the feather "
          "(0 sharp .. 255 soft).")
      .def(
          "CreatePen",
          [](PPen& self, const PKel* colourImage, const PKel* shapeImage) {
            CheckIdle(self);
            // The caller's images are checked before any copy is made, so a refused pair costs no
            // memory and leaves nothing to free.
            CheckPenImages(colourImage, shapeImage);
            PKel* colour = OwnedCopy(colourImage);
            PKel* shape = nullptr;
            // Until CreatePen is called, nothing but this function knows of the first copy. If
            // making the second one runs out of memory, the first has to be deleted here or it
            // would be lost.
            try {
              shape = OwnedCopy(shapeImage);
            } catch (...) {
              delete colour;
              throw;
            }
            // An image pen takes its colours from its image, so the colour remembered from an
            // earlier solid pen is replaced by a default one.
            RememberColour(self, Colour{});
            // Both copies are handed over here as bare pointers and are not touched afterwards.
            // The caller's own images were just read and can be changed freely.
            return ToBool(self.CreatePen(colour, shape));
          },
          py::arg("colourImage").none(true), py::arg("shapeImage").none(true),
          "An image pen: colours from copies of a square colour image, the stamp from a "
          "square 8-bit grey shape image of the same size.")
      .def(
          "DeleteObject",
          [](PPen& self) {
            CheckIdle(self);
            return ToBool(self.DeleteObject());
          },
          "Unselects the pen everywhere and empties it.")
      .def(
          "SetFeather",
          [](PPen& self, int32_t feather) {
            CheckIdle(self);
            return self.SetFeather(feather);
          },
          py::arg("feather"), "Sets the feather and redraws the stamp; the previous feather.")
      .def(
          "EnableAntiAlias",
          [](PPen& self, bool enable) {
            CheckIdle(self);
            self.EnableAntiAlias(enable);
          },
          py::arg("enable"), "Draw stamps with sub-pixel precision from the next rebuild on.")
      .def(
          "RebuildShape",
          [](PPen& self) {
            CheckIdle(self);
            return ToBool(self.RebuildShape());
          },
          "Redraws the stamp from the shape, size, feather and anti-alias flag.")
      .def(
          "SetPenColor",
          [](PPen& self, const Colour& color) {
            CheckIdle(self);
            const bool set = ToBool(self.SetPenColor(ObjectColour(self, color)));
            // Remembered just when the pen took the colour. An image pen returns False, and its
            // record then stays as it was.
            if (set) RememberColour(self, color);
            return set;
          },
          py::arg("color"), "A new solid colour; False for an image pen.")
      .def(
          "GetHorLine",
          [](PPen& self, LONG y) -> py::object {
            // The library returns a pointer into a line held by the pen and no length, so the
            // length is asked for separately. The bytes are copied, which keeps the result
            // unchanged when the pen later reuses that line.
            const size_t bytes = self.GetColorLineBytes();
            const BYTE* line = self.GetHorLine(y);
            if (line == nullptr) return py::none();
            return py::bytes(reinterpret_cast<const char*>(line), bytes);
          },
          py::arg("y"), "A copy of the colour line holding row y, or None.")
      .def(
          "GetHorLine",
          [](PPen& self, LONG x0, LONG x1, LONG y) {
            return ColourLine(self, x0, x1,
                              [&](BYTE* line) { return self.GetHorLine(x0, x1, y, line); });
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"),
          "Columns x0..x1 of row y of the colour image, or None.")
      .def(
          "GetShapeLine",
          [](PPen& self, LONG y) {
            // The width of the stamp sets the span: a stamp 16 pixels wide is read as columns
            // 0..15. A pen without a stamp has no image to ask, so the width is taken as 0.
            const LONG w = self.GetShapeImage() ? self.GetShapeImage()->GetImageWidth() : 0;
            return GreyLine(0, w - 1, [&](BYTE* line) { return self.GetShapeLine(y, line); });
          },
          py::arg("y"), "Row y of the stamp as coverage bytes, or None.")
      .def(
          "GetShapeLine",
          [](PPen& self, LONG x0, LONG x1, LONG y) {
            return GreyLine(x0, x1, [&](BYTE* line) { return self.GetShapeLine(x0, x1, y, line); });
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"),
          "Columns x0..x1 of stamp row y as coverage bytes (255 beyond the stamp), or None.")
      .def("GetColorLineBytes", &PPen::GetColorLineBytes, "Bytes of the colour line.")
      .def("GetPenBuffer1Bytes", &PPen::GetPenBuffer1Bytes, "Bytes of the target line.")
      .def("GetPenBuffer2Bytes", &PPen::GetPenBuffer2Bytes, "Bytes of the coverage line.")
      .def("GetShape", &PPen::GetShape, "The shape number (KD_PEN_...).")
      .def("GetFeather", &PPen::GetFeather, "The feather, 0 sharp .. 255 soft.")
      .def("GetPenColor", &PPen::GetPenColor, "The colour value the pen holds.")
      .def(
          "IsEnableAntiAlias", [](const PPen& self) { return ToBool(self.IsEnableAntiAlias()); },
          "True when stamps are drawn with sub-pixel precision.")
      .def(
          "GetShapeImage", [](const PPen& self) { return CopyOut(self.GetShapeImage()); },
          "A copy of the stamp image, or None.")
      .def(
          "GetColorImage", [](const PPen& self) { return CopyOut(self.GetColorImage()); },
          "A copy of an image pen's colour image, or None.")
      .def_property_readonly_static(
          "m_lShapeHeight", [](const py::object&) { return PPen::m_lShapeHeight; },
          "The side of each shape of the shape library.")
      .def_property_readonly_static(
          "m_lMaxShape", [](const py::object&) { return PPen::m_lMaxShape; },
          "How many shapes the shape library holds.");

  // Kept in a variable, unlike the pen above, because BindOrigin has to add its methods to the
  // same class object.
  py::class_<PBrush, PGDIObject> brush(m, "PBrush", "Solid, hatched or pattern brush.");
  BindOrigin(brush);
  brush.def_property_readonly_static(
      "m_pHatchPattern",
      [](const py::object&) {
        py::list patterns;
        // Each pattern is turned into bytes with an explicit length of 8. A row of a pattern may
        // be 0, and without a length the conversion would stop at that byte.
        for (const auto& rows : PBrush::m_pHatchPattern)
          patterns.append(py::bytes(reinterpret_cast<const char*>(rows), 8));
        return patterns;
      },
      "The six hatch patterns, eight row bytes each, the top bit being column 0.");
  brush.def(py::init([] { return static_cast<PBrush*>(new PyBrush); }), "An empty brush.")
      .def(
          "CreateSolidBrush",
          [](PBrush& self, const Colour& color) {
            CheckIdle(self);
            const bool made = ToBool(self.CreateSolidBrush(ObjectColour(self, color)));
            // A solid brush has no back colour, so a default one is stored. That replaces the back
            // colour remembered from an earlier hatch brush.
            RememberColours(self, color, Colour{});
            return made;
          },
          py::arg("color"), "A brush of one colour.")
      .def(
          "CreateHatchBrush",
          [](PBrush& self, int32_t style, const Colour& fore, const Colour& back) {
            CheckIdle(self);
            CheckHatchStyle(style);
            const bool made = ToBool(
                self.CreateHatchBrush(style, ObjectColour(self, fore), ObjectColour(self, back)));
            RememberColours(self, fore, back);
            return made;
          },
          py::arg("style"), py::arg("fore"), py::arg("back"),
          "A hatch brush of the style (KD_HATCH_...), fore colour over back colour.")
      .def(
          "CreatePatternBrush",
          [](PBrush& self, const PKel& image) {
            CheckIdle(self);
            // Has to be refused before the copy: OwnedCopy returns null for an empty image, and
            // the brush would then be given no pattern at all.
            if (image.IsEmpty()) Fail("CreatePatternBrush", kdhost::Reason::kEmptySource);
            PKel* copy = OwnedCopy(&image);
            if (!self.CreatePatternBrush(copy)) {
              // The brush takes the copy over when it succeeds. After a failure the copy still
              // belongs to this function and is deleted before the error is raised.
              delete copy;
              Fail("CreatePatternBrush", kdhost::Reason::kOutOfMemory);
            }
            // The pattern image brings its own colours, so the fore and back colours of an earlier
            // solid or hatch brush are replaced by default ones.
            RememberColours(self, Colour{}, Colour{});
            return true;
          },
          py::arg("image"), "A pattern brush of a copy of the image, tiled over the plane.")
      .def(
          "DeleteObject",
          [](PBrush& self) {
            CheckIdle(self);
            return ToBool(self.DeleteObject());
          },
          "Unselects the brush everywhere and empties it.")
      .def(
          "SetBrushColor",
          [](PBrush& self, const Colour& fore, const Colour& back) {
            CheckIdle(self);
            // Remembered before the call and whatever it returns: the result tells about redrawing
            // the hatch tile, not about whether the colours were taken. SetPenColor differs in
            // this, since its False means that the colour was refused.
            RememberColours(self, fore, back);
            return ToBool(self.SetBrushColor(ObjectColour(self, fore), ObjectColour(self, back)));
          },
          py::arg("fore"), py::arg("back"),
          "Sets both colours and redraws the hatch tile; the result of the redraw.")
      .def(
          "GetHorLine",
          [](PBrush& self, LONG x0, LONG x1, LONG y) {
            CheckIdle(self);
            return ColourLine(self, x0, x1,
                              [&](BYTE* line) { return self.GetHorLine(x0, x1, y, line); });
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"),
          "The colour line of columns x0..x1 of row y, or None.")
      .def("GetStyle", &PBrush::GetStyle,
           "KD_HATCH_... for a hatch brush, KD_BRUSH_SOLID or KD_BRUSH_PATTERN.")
      .def("GetForeColor", &PBrush::GetForeColor, "The solid or hatch fore colour value.")
      .def("GetBackColor", &PBrush::GetBackColor, "The hatch back colour value.")
      .def(
          "GetPattern", [](const PBrush& self) { return CopyOut(self.GetPattern()); },
          "A copy of the hatch tile or the pattern image, or None.");

  py::class_<PTexture, PGDIObject> texture(m, "PTexture",
                                           "A repeating grey image modulating coverage.");
  BindOrigin(texture);
  texture.def(py::init([] { return static_cast<PTexture*>(new PyTexture); }), "An empty texture.")
      .def(
          "CreateTexture",
          [](PTexture& self, const PKel* image) {
            CheckIdle(self);
            // None and an empty image both reach the library as null. For other images the texture
            // gets a copy of its own, so changing the Python image later does not change the
            // texture.
            return ToBool(self.CreateTexture(OwnedCopy(image)));
          },
          py::arg("image").none(true),
          "A texture of a copy of the image: white lets paint through, black blocks it.")
      .def(
          "DeleteObject",
          [](PTexture& self) {
            CheckIdle(self);
            return ToBool(self.DeleteObject());
          },
          "Unselects the texture everywhere and empties it.")
      .def(
          "CombineTextureLine",
          [](PTexture& self, LONG x0, LONG x1, LONG y, const py::buffer& coverage) {
            CheckIdle(self);
            // The size asked of the buffer is one byte for each column of the span, both ends
            // included: columns 10..19 need 10 bytes. The buffer must be writable, as the result
            // replaces its contents.
            return ToBool(self.CombineTextureLine(
                x0, x1, y, WritableBytes(coverage, LineBytes(SpanPixels(x0, x1), 8))));
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"), py::arg("coverage"),
          "Lets the texture modulate the coverage of columns x0..x1 of row y in place.")
      .def(
          "GetHorLine",
          [](PTexture& self, LONG x0, LONG x1, LONG y) {
            CheckIdle(self);
            return GreyLine(x0, x1, [&](BYTE* line) { return self.GetHorLine(x0, x1, y, line); });
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"),
          "The texture's grey of columns x0..x1 of row y, or None.")
      .def(
          "GetKelTexture", [](const PTexture& self) { return CopyOut(self.GetKelTexture()); },
          "A copy of the texture image, or None.");

  py::class_<tagShieldCondition>(m, "tagShieldCondition", "One shield condition.")
      .def(
          py::init([](int16_t sType, const Colour& llValue, int16_t sTolerance, int32_t lReserved) {
            // Just the number of the colour is stored, not whether it was given as RGB or as a
            // plain value. The values are matched to the fields by position, so their order here
            // has to follow the order of the fields in the record.
            return tagShieldCondition{sType, llValue.value, sTolerance, lReserved};
          }),
          py::arg("sType") = 0, py::arg("llValue") = Colour{}, py::arg("sTolerance") = 0,
          py::arg("lReserved") = 0,
          "A condition of the kind (KD_SHIELD_...), the colour (or hue, lightness) and the "
          "tolerance.")
      .def_readwrite("sType", &tagShieldCondition::sType, "The kind, KD_SHIELD_...")
      .def_readwrite("llValue", &tagShieldCondition::llValue,
                     "The colour (red in bits 0-7), or the hue or lightness.")
      .def_readwrite("sTolerance", &tagShieldCondition::sTolerance,
                     "The tolerance of kinds 2, 3 and 4.")
      .def_readwrite("lReserved", &tagShieldCondition::lReserved,
                     "Not used by the shield; compared by RemoveCondition.")
      .def(
          "__eq__",
          [](const tagShieldCondition& a, const py::object& other) -> py::object {
            // Returning NotImplemented lets Python ask the other operand and then fall back to
            // comparing identity. A comparison such as condition == 3 is thus False and not an
            // error.
            if (!py::isinstance<tagShieldCondition>(other))
              return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            const auto& b = other.cast<const tagShieldCondition&>();
            // Compares the same four fields that the constructor sets, one by one. Comparing the
            // raw memory could also pick up padding bytes between the fields.
            return py::bool_(a.sType == b.sType && a.llValue == b.llValue &&
                             a.sTolerance == b.sTolerance && a.lReserved == b.lReserved);
          },
          py::arg("other"), "True when every field is equal.")
      .def(
          "__repr__",
          [](const tagShieldCondition& c) {
            // The 16-bit fields are promoted to int by to_string and so print as numbers. A
            // condition of kind 2 with value 120 and tolerance 10 reads
            // tagShieldCondition(sType=2, llValue=120, sTolerance=10, lReserved=0).
            return "tagShieldCondition(sType=" + std::to_string(c.sType) +
                   ", llValue=" + std::to_string(c.llValue) +
                   ", sTolerance=" + std::to_string(c.sTolerance) +
                   ", lReserved=" + std::to_string(c.lReserved) + ")";
          },
          "The condition as its constructor call.");

  py::class_<PShield, PGDIObject>(m, "PShield", "Protects pixels matching its conditions.")
      .def(py::init([] { return static_cast<PShield*>(new PyShield); }), "An empty shield.")
      .def_readonly_static("kMaxConditions", &PShield::kMaxConditions,
                           "How many conditions a shield holds.")
      .def(
          "AddCondition",
          [](PShield& self, tagShieldCondition condition) {
            CheckIdle(self);
            CheckCondition(condition);
            // The kind has passed its check, so a failure here is reported as a shield that
            // already holds its kMaxConditions.
            if (!self.AddCondition(&condition)) Fail("AddCondition", kdhost::Reason::kShieldFull);
            return true;
          },
          py::arg("condition"), "Adds a condition (at most kMaxConditions).")
      .def(
          "RemoveCondition",
          [](PShield& self, tagShieldCondition condition) {
            CheckIdle(self);
            // The condition is this call's own copy and is matched by its contents. Python can
            // therefore build a new record with the same fields and need not keep the one it
            // added.
            return ToBool(self.RemoveCondition(&condition));
          },
          py::arg("condition"), "Removes every condition equal to this one.")
      .def(
          "DeleteObject",
          [](PShield& self) {
            CheckIdle(self);
            return ToBool(self.DeleteObject());
          },
          "Unselects the shield everywhere and empties it.")
      .def(
          "RebuildShield",
          [](PShield& self, int32_t full) {
            auto* owner = dynamic_cast<PKelDraw*>(self.GetOwnerImage());
            // The rebuild looks at the context's image as well as the shield, so both are marked
            // busy. The scope has a name so that it lasts until the function returns; without one
            // it would end on this very line. The owner may be null when no context has selected
            // the shield.
            BusyScope busy{&self, owner};
            return ToBool(self.RebuildShield(full));
          },
          py::arg("full"),
          "Evaluates the conditions again over the owner's image (full) or its changed area.")
      .def(
          "GetHorLine",
          [](PShield& self, LONG x0, LONG x1, LONG y) {
            CheckIdle(self);
            // The protection image holds one bit a pixel, but the line comes back as one byte a
            // pixel, 255 where the pixel is protected, so it can be used directly as coverage.
            return GreyLine(x0, x1, [&](BYTE* line) { return self.GetHorLine(x0, x1, y, line); });
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"),
          "The protection of columns x0..x1 of row y (255 protected), or None.")
      .def(
          "FilterHorLine",
          [](PShield& self, LONG x0, LONG x1, LONG y, const py::buffer& coverage) {
            CheckIdle(self);
            // A coverage of 255 leaves a pixel as it is, so raising it is what protects. A value
            // of 40 becomes 255 on a protected pixel and stays 40 on the others.
            return ToBool(self.FilterHorLine(
                x0, x1, y, WritableBytes(coverage, LineBytes(SpanPixels(x0, x1), 8))));
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"), py::arg("coverage"),
          "Raises the coverage of protected pixels to 255 in place.")
      .def(
          "SetSameRepeat",
          [](PShield& self, PKel& image) {
            CheckIdle(self);
            self.SetSameRepeat(&image);
          },
          py::arg("image"), "Gives the protection image the image's repeat flag and offset.")
      .def(
          "GetCondition",
          [](const PShield& self, int32_t index) -> std::optional<tagShieldCondition> {
            const tagShieldCondition* c = self.GetCondition(index);
            // The library's pointer leads into the shield itself, so the condition is returned by
            // value. Changing the record in Python does not alter the shield; that takes
            // RemoveCondition and AddCondition.
            if (c == nullptr) return std::nullopt;
            return *c;
          },
          py::arg("index"), "Condition number index, or None.")
      .def(
          "GetProtectImage", [](const PShield& self) { return CopyOut(self.GetProtectImage()); },
          "A copy of the one-bit protection image, or None.")
      .def(
          "IsHueLight", [](const PShield& self) { return ToBool(self.IsHueLight()); },
          "True when a hue or lightness condition is present.");
}

}  // namespace kdpy
