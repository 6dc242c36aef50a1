// Colours given the Python way: "#rrggbb", "#rgb", "#rrggbbaa", (r, g, b) or (r, g, b, a),
// turned into what the image or object they paint with takes, so that one colour paints the
// same on every type.
#include <cctype>

#include "bindings_p.h"

namespace kdpy {
namespace {

// A channel of 8 bits rounded to `bits`.
uint64_t Narrow(uint64_t v, int bits) {
  const uint64_t top = (uint64_t{1} << bits) - 1;
  // Adding 127, about half of 255, rounds to the nearest step instead of down: 128 at 5 bits gives
  // (128 * 31 + 127) / 255 = 16, and 255 gives 31, so a full channel stays full.
  return (v * top + 127) / 255;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // tolower is defined only for unsigned char values and EOF, so a char that may be negative is
  // cast first.
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

int64_t ParseHexColour(const std::string& text) {
  const size_t n = text.size();
  if ((n == 4 || n == 7 || n == 9) && text[0] == '#') {
    // Eight digits are enough, as the longest accepted text has nine characters with the '#'.
    int digits[8];
    bool ok = true;
    // After the first bad digit the && stops storing, so digits may be partly unset; they are read
    // only while ok holds.
    for (size_t i = 1; i < n; ++i) ok = ok && (digits[i - 1] = HexDigit(text[i])) >= 0;
    const auto pair = [&](int i) { return static_cast<BYTE>(digits[i] * 16 + digits[i + 1]); };
    // A short digit is doubled: d * 17 equals d * 16 + d, so 'f' gives 255 and '8' gives 136
    // (0x88).
    if (ok && n == 4)
      return RGB(static_cast<BYTE>(digits[0] * 17), static_cast<BYTE>(digits[1] * 17),
                 static_cast<BYTE>(digits[2] * 17));
    if (ok) return KdRGBA(pair(0), pair(2), pair(4), n == 9 ? pair(6) : 255);
  }
  // A wrong length and a bad digit both end here; the text is cut to 20 characters to keep the
  // message short.
  throw ArgumentError("colour '" + text.substr(0, 20) +
                      "': give \"#rrggbb\", \"#rgb\", \"#rrggbbaa\", (r, g, b) or (r, g, b, a)");
}

uint64_t PixelValueOf(const PKel& image, int64_t colour) {
  const COLORREF rgb = static_cast<COLORREF>(colour);
  const uint64_t r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  switch (image.GetImageType()) {
    case KD_TYPE_RGB24:
    case KD_TYPE_RGB32:
      // Red moves from the low byte of the colour to the high byte of the pixel: 0x0000ff becomes
      // 0xff0000.
      return (r << 16) | (g << 8) | b;
    case KD_TYPE_RGBA32: {
      const uint64_t a = KdAlphaOfColour(colour);
      // Computes c * a / 255 rounded to nearest, in integers: c = 200 with a = 128 gives 51455 /
      // 510 = 100.
      const auto times = [a](uint64_t c) { return (c * a * 2 + 255) / 510; };
      return (a << 24) | (times(r) << 16) | (times(g) << 8) | times(b);
    }
    case KD_TYPE_RGB48:
      // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so 255 becomes
      // 65535.
      return ((r * 257) << 32) | ((g * 257) << 16) | (b * 257);
    case KD_TYPE_RGB555:
      return (Narrow(r, 5) << 10) | (Narrow(g, 5) << 5) | Narrow(b, 5);
    case KD_TYPE_RGB565:
      return (Narrow(r, 5) << 11) | (Narrow(g, 6) << 5) | Narrow(b, 5);
    default: {  // palette and grey types: the nearest entry
      HPALETTE palette = image.GetPalette(nullptr);
      if (palette == nullptr) return 0;
      const UINT index = GetNearestPaletteIndex(palette, rgb);
      DeleteObject(palette);
      return index;
    }
  }
}

int64_t ObjectColourOf(const PKel& context, int64_t colour) {
  const int32_t type = context.GetImageType();
  // Pens and brushes on 24- and 32-bit contexts take the colour and reorder it themselves.
  if (type == KD_TYPE_RGB24 || type == KD_TYPE_RGB32 || type == KD_TYPE_RGBA32) return colour;
  // Elsewhere the pixel value, with the colour's transparency above it (GetColorRef's rule).
  const int64_t transparency = colour ^ KdOpaqueColour(colour);
  // The XOR leaves just the bits in which the colour differs from its opaque form, so an opaque
  // colour adds nothing to the pixel value.
  return static_cast<int64_t>(PixelValueOf(context, KdOpaqueColour(colour))) | transparency;
}

int64_t ObjectColour(const PGDIObject& object, const Colour& colour) {
  if (!colour.rgb) return colour.value;
  const PKel* owner = object.GetOwnerImage();
  if (owner == nullptr || owner->IsEmpty()) return colour.value;
  return ObjectColourOf(*owner, colour.value);
}

uint64_t PixelArg(const PKel& image, const Colour& colour) {
  // The cast restores pixel values of 2^63 and more, which the caster carries as negative numbers.
  return colour.rgb ? PixelValueOf(image, colour.value) : static_cast<uint64_t>(colour.value);
}

void PrepareColours(const PKelDraw& dc, PBrush& brush) {
  auto* py = dynamic_cast<PyBrush*>(&brush);
  if (py == nullptr || dc.IsEmpty() || brush.GetStyle() == KD_BRUSH_PATTERN) return;
  if (!py->rgbFore && !py->rgbBack) return;
  // SetBrushColor takes both colours at once, so one that was not given as RGB is passed back as
  // the brush has it.
  const int64_t fore = py->rgbFore ? ObjectColourOf(dc, *py->rgbFore) : brush.GetForeColor();
  const int64_t back = py->rgbBack ? ObjectColourOf(dc, *py->rgbBack) : brush.GetBackColor();
  brush.SetBrushColor(fore, back);
}

void PrepareColours(const PKelDraw& dc, PPen& pen) {
  auto* py = dynamic_cast<PyPen*>(&pen);
  if (py == nullptr || dc.IsEmpty() || !py->rgbColour) return;
  pen.SetPenColor(ObjectColourOf(dc, *py->rgbColour));
}

}  // namespace kdpy

namespace pybind11::detail {
bool type_caster<kdpy::Colour>::load(handle src, bool) {
  if (PyLong_CheckExact(src.ptr())) {  // the common case first: a plain int
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(src.ptr(), &overflow);
    // An int too large for 64 signed bits falls through to the index branch below, which tries it
    // as unsigned.
    if (overflow == 0) {
      value = kdpy::Colour{v, false};
      return true;
    }
  }
  if (PyUnicode_Check(src.ptr())) {
    value = kdpy::Colour{kdpy::ParseHexColour(src.cast<std::string>()), true};
    return true;
  }
  const Py_ssize_t channels =
      PySequence_Check(src.ptr()) && !PyBytes_Check(src.ptr()) ? PySequence_Size(src.ptr()) : 0;
  if (channels < 0) PyErr_Clear();
  if (channels == 3 || channels == 4) {
    long long c[4] = {0, 0, 0, 255};
    for (Py_ssize_t i = 0; i < channels; ++i) {
      object item = reinterpret_steal<object>(PySequence_GetItem(src.ptr(), i));
      // Floats are turned down rather than truncated, so (0.5, 0, 0) does not match as a colour at
      // all.
      if (!item || PyFloat_Check(item.ptr()) || !PyIndex_Check(item.ptr())) {
        PyErr_Clear();
        return false;
      }
      c[i] = PyLong_AsLongLong(item.ptr());
      if (PyErr_Occurred() || c[i] < 0 || c[i] > 255) {
        PyErr_Clear();
        throw kdpy::ArgumentError("colour channels are 0 to 255");
      }
    }
    value = kdpy::Colour{KdRGBA(static_cast<BYTE>(c[0]), static_cast<BYTE>(c[1]),
                                static_cast<BYTE>(c[2]), static_cast<BYTE>(c[3])),
                         true};
    return true;
  }
  if (PyIndex_Check(src.ptr()) && !PyFloat_Check(src.ptr())) {
    object index = reinterpret_steal<object>(PyNumber_Index(src.ptr()));
    if (!index) {
      PyErr_Clear();
      return false;
    }
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow > 0) {  // a pixel value above 2^63 still fits 64 bits
      const unsigned long long u = PyLong_AsUnsignedLongLong(index.ptr());
      if (PyErr_Occurred()) throw kdpy::ArgumentError("a colour or pixel value must fit 64 bits");
      // The bits are kept and the sign changes: 2^64 - 1 is stored as -1.
      v = static_cast<long long>(u);
    } else if (overflow < 0) {
      throw kdpy::ArgumentError("a colour or pixel value must fit 64 bits");
    }
    value = kdpy::Colour{v, false};
    return true;
  }
  // A pending Python error must not outlive a refused conversion, since pybind11 may go on to try
  // another overload.
  PyErr_Clear();
  return false;
}
}  // namespace pybind11::detail
