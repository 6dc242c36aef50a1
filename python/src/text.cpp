// Fonts and text, when the library was built with them.
#include "bindings_p.h"

#if defined(KD_HAVE_TEXT)
#include <string>

#include "keldraw/text/font.h"
#endif

namespace kdpy {

#if defined(KD_HAVE_TEXT)
namespace {

// A font that knows when a call without the interpreter lock draws with it.
class PyFont : public PFont {
 public:
  // 1 while KdDrawText runs with this font, otherwise 0. It is read and written only with the
  // interpreter lock held, so a plain integer is enough.
  int32_t busy = 0;
};

// Must run before an operation that replaces, frees, measures or draws with the font; the
// exception reaches Python as RuntimeError.
void CheckFontIdle(const PyFont& font) {
  if (font.busy != 0) throw std::runtime_error("the font is in use by an operation in another thread");
}

// UTF-8 bytes of a str, or the bytes as given.
std::string TextBytes(const py::object& text) {
  // pybind11 encodes the str as UTF-8. In both cases the result is a copy, so it stays valid
  // without the lock and without the Python object.
  if (py::isinstance<py::str>(text)) return text.cast<std::string>();
  if (py::isinstance<py::bytes>(text)) return std::string(text.cast<py::bytes>());
  throw py::type_error("text must be str or bytes");
}

}  // namespace

void BindText(py::module_& m) {
  m.attr("kKdMinFontPixels") = kKdMinFontPixels;
  m.attr("kKdMaxFontPixels") = kKdMaxFontPixels;
  m.attr("kKdMaxTextBytes") = kKdMaxTextBytes;
  py::class_<KdTextExtent>(m, "KdTextExtent")
      .def(py::init<>())
      .def_readonly("advance", &KdTextExtent::advance)
      .def_readonly("ink", &KdTextExtent::ink)
      .def("__repr__", [](const KdTextExtent& e) {
        // An advance of 12 with ink from (0, -9) to (11, 2) prints as KdTextExtent(advance=12,
        // ink=(0, -9, 11, 2)).
        return "KdTextExtent(advance=" + std::to_string(e.advance) + ", ink=(" +
               std::to_string(e.ink.left) + ", " + std::to_string(e.ink.top) + ", " +
               std::to_string(e.ink.right) + ", " + std::to_string(e.ink.bottom) + "))";
      });

  // Scripts see PyFont under the name PFont, so each font they construct carries the busy mark
  // that KdDrawText sets.
  py::class_<PyFont>(m, "PFont", "One face of a font file at one pixel size.")
      .def(py::init<>())
      .def("CreateFromFile",
           [](PyFont& self, const std::string& path, int32_t pixelSize, int32_t faceIndex) {
             // Checked first, since loading another face would change the font under a draw
             // running in another thread.
             CheckFontIdle(self);
             return ToBool(self.CreateFromFile(path.c_str(), pixelSize, faceIndex));
           },
           py::arg("path"), py::arg("pixelSize"), py::arg("faceIndex") = 0)
      .def("CreateFromMemory",
           [](PyFont& self, const py::bytes& data, int32_t pixelSize, int32_t faceIndex) {
             CheckFontIdle(self);
             const std::string bytes = data;
             // The length travels with the pointer because font data contains zero bytes and
             // cannot be treated as a C string.
             return ToBool(self.CreateFromMemory(bytes.data(), bytes.size(), pixelSize, faceIndex));
           },
           py::arg("data"), py::arg("pixelSize"), py::arg("faceIndex") = 0)
      .def("CreateFromFamily",
           [](PyFont& self, const std::string& family, int32_t pixelSize) {
             CheckFontIdle(self);
             return ToBool(self.CreateFromFamily(family.c_str(), pixelSize));
           })
      .def("CreateDefault",
           [](PyFont& self, int32_t pixelSize) {
             CheckFontIdle(self);
             return ToBool(self.CreateDefault(pixelSize));
           })
      .def("DestroyFont",
           [](PyFont& self) {
             CheckFontIdle(self);
             self.DestroyFont();
           })
      .def("IsEmpty", [](const PyFont& self) { return ToBool(self.IsEmpty()); })
      .def("GetPixelSize", &PyFont::GetPixelSize)
      .def("GetAscent", &PyFont::GetAscent)
      .def("GetDescent", &PyFont::GetDescent)
      .def("GetLineHeight", &PyFont::GetLineHeight)
      .def("GetFileName", &PyFont::GetFileName)
      .def("MeasureText",
           [](PyFont& self, const py::object& text) -> py::object {
             CheckFontIdle(self);
             const std::string bytes = TextBytes(text);
             KdTextExtent extent;
             // The extent is read only after success; py::cast then gives Python its own copy of
             // this local.
             if (!self.MeasureText(bytes.data(), bytes.size(), &extent)) return py::none();
             return py::cast(extent);
           },
           "The extent of the text (str or UTF-8 bytes), or None.");

  m.def(
      "KdDrawText",
      [](PKelDraw& dc, LONG x, LONG y, const py::object& text, PyFont& font) {
        // Whatever can throw over the arguments comes before the font is marked, because an
        // exception after that would leave it marked busy for good.
        const std::string bytes = TextBytes(text);
        CheckFontIdle(font);
        BusyScope busy = DrawingScope(dc);
        // Set before the lock is released, so a thread that gets the lock meanwhile is turned away
        // by CheckFontIdle, even if it draws on another context.
        font.busy = 1;
        int32_t result;
        {
          // The inner block ends the release: the lock is held again before the mark is cleared
          // and the result converted. Until then only C++ objects are touched.
          py::gil_scoped_release release;
          result = KdDrawText(&dc, x, y, bytes.data(), bytes.size(), &font);
        }
        font.busy = 0;
        return ToBool(result);
      },
      py::arg("dc"), py::arg("x"), py::arg("y"), py::arg("text"), py::arg("font"),
      "Paints the text (str or UTF-8 bytes) with the context's brush, its line's top-left "
      "corner at (x, y).");
}
#else
// Keeps the same entry point in a build without text, where the module simply has no PFont,
// KdDrawText or font limits.
void BindText(py::module_&) {}
#endif

}  // namespace kdpy
