// Fonts and text, when the library was built with them.
#include "bindings_p.h"

#if defined(KD_HAVE_TEXT)
#include <string>

#include "keldraw/paint/gradient.h"
#include "keldraw/text/font.h"
#endif

namespace kdpy {

#if defined(KD_HAVE_TEXT)
namespace {

// A font that knows when a call without the interpreter lock draws with it.
class PyFont : public PFont {
 public:
  // Nonzero while KdDrawText is drawing with this font. A plain integer is enough because it is
  // marked, tested and cleared with the interpreter lock held; only the drawing in between may run
  // without it.
  int32_t busy = 0;
};

// Called before a font's face is replaced, released, measured or drawn with, because another
// thread may be drawing with that face while Python code runs here. The exception reaches Python
// as RuntimeError.
void CheckFontIdle(const PyFont& font) {
  if (font.busy != 0)
    throw std::runtime_error("the font is in use by an operation in another thread");
}

// Both limits are themselves allowed sizes. The check relies on Fail not returning, as nothing
// after it stops a size that is out of range.
void CheckFontSize(int32_t pixelSize, const char* call) {
  if (pixelSize < kKdMinFontPixels || pixelSize > kKdMaxFontPixels) {
    Fail(call, kdhost::Reason::kFontSize,
         ": " + std::to_string(pixelSize) + " (" + std::to_string(kKdMinFontPixels) + " to " +
             std::to_string(kKdMaxFontPixels) + " pixels)");
  }
}

// UTF-8 bytes of a str, or the bytes as given, of a length the library takes.
std::string TextBytes(const py::object& text, const char* call) {
  std::string bytes;
  if (py::isinstance<py::str>(text)) {
    // The cast encodes the str as UTF-8. The result is a copy of its own, so later steps need no
    // Python object to read the text.
    bytes = text.cast<std::string>();
  } else if (py::isinstance<py::bytes>(text)) {
    // Bytes are copied with their full length, zero bytes included, and are not checked here for
    // being valid UTF-8.
    bytes = std::string(text.cast<py::bytes>());
  } else {
    throw py::type_error("text must be str or bytes");
  }
  // The limit counts bytes, not characters: "é" as a str counts as 2. A text of exactly
  // kKdMaxTextBytes passes.
  if (bytes.size() > kKdMaxTextBytes) {
    Fail(call, kdhost::Reason::kTextTooLong,
         ": " + std::to_string(bytes.size()) + " bytes, the most is " +
             std::to_string(kKdMaxTextBytes));
  }
  return bytes;
}

// The busy test comes first, so the face is looked at only when no other thread is drawing with
// the font.
void RequireFont(const PyFont& font, const char* call) {
  CheckFontIdle(font);
  if (font.IsEmpty()) Fail(call, kdhost::Reason::kEmptyFont);
}

}  // namespace

void BindText(py::module_& m) {
  // The limits that CheckFontSize and TextBytes enforce are exported so that scripts can test a
  // size or a length before calling.
  m.attr("kKdMinFontPixels") = kKdMinFontPixels;
  m.attr("kKdMaxFontPixels") = kKdMaxFontPixels;
  m.attr("kKdMaxTextBytes") = kKdMaxTextBytes;
  // Registered before the font class, whose MeasureText returns it. The fields are read-only in
  // Python: an extent is a result, returned by value and no longer tied to the font.
  py::class_<KdTextExtent>(m, "KdTextExtent", "What a text covers, relative to its position.")
      .def(py::init<>(), "An empty extent.")
      .def_readonly("advance", &KdTextExtent::advance,
                    "Where the pen ends, in whole pixels from x.")
      .def_readonly("ink", &KdTextExtent::ink,
                    "The pixels the glyphs cover (left, top, right, bottom); zeros for none.")
      .def(
          "__repr__",
          [](const KdTextExtent& e) {
            return "KdTextExtent(advance=" + std::to_string(e.advance) + ", ink=(" +
                   std::to_string(e.ink.left) + ", " + std::to_string(e.ink.top) + ", " +
                   std::to_string(e.ink.right) + ", " + std::to_string(e.ink.bottom) + "))";
          },
          "The extent's advance and ink box.");

  // Python's PFont is really PyFont, so every font made from Python carries the busy mark. The
  // Create methods share one order: idle check, size check, then the load, whose failure goes to
  // an error helper; they return True and never False.
  py::class_<PyFont>(m, "PFont", "One face of a font file at one pixel size.")
      .def(py::init<>(), "An empty font.")
      .def(
          "CreateFromFile",
          [](PyFont& self, const std::string& path, int32_t pixelSize, int32_t faceIndex) {
            // Loading replaces the face, which must not happen while a drawing without the
            // interpreter lock is using it.
            CheckFontIdle(self);
            CheckFontSize(pixelSize, "CreateFromFile");
            if (!self.CreateFromFile(path.c_str(), pixelSize, faceIndex))
              ReadFailed("CreateFromFile", path, kdhost::Reason::kNoFont);
            return true;
          },
          py::arg("path"), py::arg("pixelSize"), py::arg("faceIndex") = 0,
          "Face faceIndex of the font file at the pixel size.")
      .def(
          "CreateFromMemory",
          [](PyFont& self, const py::bytes& data, int32_t pixelSize, int32_t faceIndex) {
            CheckFontIdle(self);
            CheckFontSize(pixelSize, "CreateFromMemory");
            // This buffer ends with the call, so the code holds only while CreateFromMemory takes
            // what it needs before returning. The size is passed along because font data may
            // contain zero bytes.
            const std::string bytes = data;
            if (!self.CreateFromMemory(bytes.data(), bytes.size(), pixelSize, faceIndex))
              FailAbout("CreateFromMemory", "the data", kdhost::Reason::kNoFont);
            return true;
          },
          py::arg("data"), py::arg("pixelSize"), py::arg("faceIndex") = 0,
          "Face faceIndex of the font file's bytes at the pixel size.")
      .def(
          "CreateFromFamily",
          [](PyFont& self, const std::string& family, int32_t pixelSize) {
            CheckFontIdle(self);
            CheckFontSize(pixelSize, "CreateFromFamily");
            if (!self.CreateFromFamily(family.c_str(), pixelSize))
              Fail("CreateFromFamily", kdhost::Reason::kNoFontFamily, " '" + family + "'");
            return true;
          },
          py::arg("family"), py::arg("pixelSize"),
          "The font fontconfig finds for the family name, at the pixel size.")
      .def(
          "CreateDefault",
          [](PyFont& self, int32_t pixelSize) {
            CheckFontIdle(self);
            CheckFontSize(pixelSize, "CreateDefault");
            if (!self.CreateDefault(pixelSize))
              Fail("CreateDefault", kdhost::Reason::kNoDefaultFont);
            return true;
          },
          py::arg("pixelSize"), "DejaVu Sans at the pixel size.")
      .def(
          "DestroyFont",
          [](PyFont& self) {
            // Releasing the face during a drawing in another thread would take it away from under
            // that drawing.
            CheckFontIdle(self);
            self.DestroyFont();
          },
          "Releases the face; the font is empty.")
      .def(
          "IsEmpty", [](const PyFont& self) { return ToBool(self.IsEmpty()); },
          "True when the font holds no face.")
      .def("GetPixelSize", &PyFont::GetPixelSize, "The pixel size (0 when empty).")
      .def("GetAscent", &PyFont::GetAscent, "Pixels from the line's top to the baseline.")
      .def("GetDescent", &PyFont::GetDescent, "Pixels from the baseline to the line's bottom.")
      .def("GetLineHeight", &PyFont::GetLineHeight, "The distance of two lines' baselines.")
      .def("GetFileName", &PyFont::GetFileName,
           "The file the font was made from (empty for one made from memory).")
      .def(
          "MeasureText",
          [](PyFont& self, const py::object& text) {
            const std::string bytes = TextBytes(text, "MeasureText");
            // The text is converted first, so a wrong type raises TypeError even for an empty
            // font. The font is tested but not marked busy, because measuring keeps the
            // interpreter lock throughout.
            RequireFont(self, "MeasureText");
            KdTextExtent extent;
            if (!self.MeasureText(bytes.data(), bytes.size(), &extent))
              Fail("MeasureText", kdhost::Reason::kOutOfMemory);
            return extent;
          },
          py::arg("text"), "The extent of the text (str or UTF-8 bytes) without drawing it.");

  m.def(
      "KdDrawText",
      [](PKelDraw& dc, LONG x, LONG y, const py::object& text, PyFont& font, int32_t opacity,
         const PGradient* paint) {
        // The text is copied out before the lock may be released, so the drawing works on memory
        // that no Python code can reach.
        const std::string bytes = TextBytes(text, "KdDrawText");
        // None for paint arrives as a null pointer. Only then is the context's brush needed;
        // otherwise the gradient must have stops, and a context without a brush is accepted.
        if (paint == nullptr) RequireBrush(dc, "KdDrawText");
        else RequireStops(*paint, "KdDrawText");
        RequireFont(font, "KdDrawText");
        CheckOpacity(opacity, "KdDrawText");
        // Both scopes start after the checks, so a refused call marks nothing, and before the lock
        // can be released. They end in reverse order after drawing, also when an exception leaves
        // the function.
        BusyScope busy = DrawingScope(dc);
        // While this mark stands, another thread that gets the interpreter lock is turned away by
        // CheckFontIdle if it tries to reload, destroy, measure or draw with the font.
        const MarkScope marked(font.busy);
        // With a gradient the interpreter lock is kept: nothing may change it meanwhile.
        const int32_t result = UnlockedUnless(paint != nullptr, [&] {
          // Without a gradient this runs with the lock released, so it must touch no Python
          // object; it uses only the copied bytes and the C++ objects marked above.
          return KdDrawText(&dc, x, y, bytes.data(), bytes.size(), &font, opacity, paint);
        });
        if (!result) Fail("KdDrawText", kdhost::Reason::kOutOfMemory);
        return true;
      },
      py::arg("dc"), py::arg("x"), py::arg("y"), py::arg("text"), py::arg("font"),
      py::arg("opacity") = 255, py::arg("paint") = py::none(),
      "Paints the text (str or UTF-8 bytes) with the context's brush, or in the colours of the "
      "PGradient paint, its line's top-left corner at (x, y), its coverage scaled by opacity "
      "(0 to 255).");
}
#else
// Does nothing, so the module's setup can call BindText in either build; without text support the
// names are simply absent from the module.
void BindText(py::module_&) {}
#endif

}  // namespace kdpy
