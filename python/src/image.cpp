// PKel in Python: every public operation, and numpy views of the pixels.
#include "bindings_p.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include <pybind11/stl.h>


namespace kdpy {
namespace {

// Bytes of a row part of n pixels of the image's format.
size_t PixelBytes(const PKel& image, int64_t n) {
  // Raised before the bit count is used, so the row calls that size their buffers here report an
  // empty image as an error rather than as None or False.
  if (image.IsEmpty()) throw py::value_error("the image is empty");
  return LineBytes(n, image.GetBitCount());
}

// pybind11 leaves the memory of a new array uninitialised. Zeroing it means that bytes a line call
// does not write reach Python as 0 and not as stray memory.
py::array_t<BYTE> NewBytes(size_t n) {
  py::array_t<BYTE> out(static_cast<py::ssize_t>(n));
  std::fill_n(out.mutable_data(), n, BYTE{0});
  return out;
}

// A palette given as (n, 3) or (n, 4) bytes: blue, green, red and the reserved byte.
std::vector<RGBQUAD> PaletteFrom(const py::handle& entries) {
  // Converted to int64 and not straight to bytes, so that 256 or -1 arrives intact at the range
  // check below instead of wrapping to 0 or 255. With forcecast other number types are accepted
  // too, and a fraction is cut off: 1.9 becomes 1. ensure gives a null array when the conversion
  // fails.
  auto a = py::array_t<int64_t, py::array::c_style | py::array::forcecast>::ensure(entries);
  // The order of the tests matters: the null array has no dimensions to ask for, and shape(1)
  // exists once ndim is known to be 2. An array of shape (0, 3) passes and gives an empty palette.
  if (!a || a.ndim() != 2 || (a.shape(1) != 3 && a.shape(1) != 4) || a.shape(0) > 256)
    throw py::value_error("a palette is an (n, 3) or (n, 4) array of at most 256 entries");
  std::vector<RGBQUAD> out(static_cast<size_t>(a.shape(0)));
  auto v = a.unchecked<2>();
  for (py::ssize_t i = 0; i < v.shape(0); ++i) {
    // The fourth byte stays 0 when the input has three columns: a row (10, 20, 30) becomes blue
    // 10, green 20, red 30, reserved 0.
    BYTE c[4] = {0, 0, 0, 0};
    for (py::ssize_t j = 0; j < v.shape(1); ++j) {
      if (v(i, j) < 0 || v(i, j) > 255) throw py::value_error("palette bytes are 0..255");
      c[j] = static_cast<BYTE>(v(i, j));
    }
    out[static_cast<size_t>(i)] = RGBQUAD{c[0], c[1], c[2], c[3]};
  }
  return out;
}

// ---- numpy views ------------------------------------------------------------------------
struct ViewOwner {
  py::object image;  // keeps the image alive
  // Borrowed, not owned: it is reached through the image, so it may be used while the reference
  // above is held.
  PyState* state;
};

// Runs as the capsule's destructor, when the last array based on it is gone. The count goes down
// before the delete, because deleting the owner drops its reference to the image, and that may
// destroy the image together with its state.
void ReleaseView(void* pointer) {
  auto* owner = static_cast<ViewOwner*>(pointer);
  --owner->state->views;
  delete owner;
}

// Gives an array its base object. numpy keeps the base alive for slices as well, so a small slice
// of a dropped array still counts as a view and still blocks Replace. The count goes up after the
// allocation, so a failing new leaves it unchanged.
py::capsule ViewBase(const py::object& self, PKel& image) {
  PyState& state = StateOf(image);
  auto* owner = new ViewOwner{self, &state};
  ++state.views;
  return py::capsule(owner, &ReleaseView);
}

// The pixels as (height, width, channels) for whole-byte types and (height, row bytes) for
// packed ones, top row first; a bottom-up image gets a negative row stride.
py::array PixelArray(const py::object& self) {
  // The method takes the Python object and not a PKel reference, because ViewBase needs something
  // it can hold a reference to.
  PKel& image = self.cast<PKel&>();
  if (image.IsEmpty()) throw py::value_error("the image is empty");
  const py::ssize_t w = image.GetImageWidth(), h = image.GetImageHeight();
  // In a bottom-up image the top row lies last in memory and the next row down sits at a lower
  // address. With 3 rows of 300 bytes, top points at offset 600 and the stride of -300 leads to
  // 300 and then 0.
  const py::ssize_t rowStride = image.IsBottomUp() ? -image.GetLineBytes() : image.GetLineBytes();
  BYTE* top = image.GetRowBits(0);
  switch (image.GetImageType()) {
    case KD_TYPE_RGB24:
    case KD_TYPE_RGB32:
    case KD_TYPE_PAL8:
    case KD_TYPE_GRAY8: {
      // 8 bits give 1 channel, 24 give 3 and 32 give 4. Palette and grey images therefore keep a
      // third axis of length 1, and for palette images the values are indexes, not colours.
      const py::ssize_t c = image.GetBitCount() / 8;
      return py::array(py::dtype::of<uint8_t>(), {h, w, c}, {rowStride, c, py::ssize_t{1}}, top,
                       ViewBase(self, image));
    }
    // Three 16-bit channels, low byte first: channels are 2 bytes apart and pixels 6. The dtype is
    // spelled out so the byte order does not depend on the machine.
    case KD_TYPE_RGB48:
      return py::array(py::dtype("<u2"), {h, w, py::ssize_t{3}},
                       {rowStride, py::ssize_t{6}, py::ssize_t{2}}, top, ViewBase(self, image));
    default: {
      // Rounded up to whole bytes, so a partly used last byte is included: 10 pixels at 1 bit give
      // (10 + 7) / 8 = 2 bytes, and at 4 bits (40 + 7) / 8 = 5. Scripts have to unpack the pixels
      // themselves.
      const py::ssize_t rowBytes = (w * image.GetBitCount() + 7) / 8;
      return py::array(py::dtype::of<uint8_t>(), {h, rowBytes}, {rowStride, py::ssize_t{1}}, top,
                       ViewBase(self, image));
    }
  }
}

// Covers GetLineBytes bytes, the whole stored line, where PixelArray stops at the bytes that hold
// pixels. The result is counted as a view like any other, so keeping one row is enough to make
// Replace refuse.
py::object RowView(const py::object& self, LONG y) {
  PKel& image = self.cast<PKel&>();
  BYTE* row = image.GetRowBits(y);
  if (row == nullptr) return py::none();
  return py::array(py::dtype::of<uint8_t>(), {py::ssize_t{image.GetLineBytes()}},
                   {py::ssize_t{1}}, row, ViewBase(self, image));
}

// Replaces the pixel store: refused while arrays view it; selections are dropped first.
template <class Op>
bool Replace(PKel& image, Op&& op) {
  // An array points straight into the pixel store, so replacing the store under it would leave it
  // on freed memory. The check precedes DropSelections so that a refusal changes nothing; op runs
  // last, once both steps are done.
  CheckReplaceable(image);
  DropSelections(image);
  return ToBool(op());
}

}  // namespace

void BindImage(py::module_& m) {
  // Python's constructor makes a PyKel but hands it over as PKel, the registered class, so the
  // lambdas below take PKel and reach the view count through StateOf.
  py::class_<PKel>(m, "PKel", "An in-memory image in one of ten pixel formats.")
      .def(py::init([] { return static_cast<PKel*>(new PyKel); }))
      // ---- life
      .def(
          "CreateImage",
          [](PKel& self, int32_t type, int32_t width, int32_t height, int32_t flags,
             const py::object& palette, int32_t fillValue, int32_t undoLevels,
             int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
            // The palette is converted before Replace is entered: a malformed one raises while the
            // old pixels and selections are still untouched.
            std::vector<RGBQUAD> entries;
            if (!palette.is_none()) entries = PaletteFrom(palette);
            return Replace(self, [&] {
              // None and a palette of no rows both end up here as a null pointer with a count of
              // 0.
              return self.CreateImage(type, width, height, flags,
                                      entries.empty() ? nullptr : entries.data(),
                                      static_cast<int32_t>(entries.size()), fillValue,
                                      undoLevels, xPelsPerMeter, yPelsPerMeter);
            });
          },
          py::arg("type"), py::arg("width"), py::arg("height"), py::arg("flags") = 0,
          py::arg("palette") = py::none(), py::arg("fillValue") = 0, py::arg("undoLevels") = 15,
          py::arg("xPelsPerMeter") = 0, py::arg("yPelsPerMeter") = 0)
      .def("DestroyImage",
           [](PKel& self) { Replace(self, [&] { self.DestroyImage(); return 1; }); })
      .def("CopyImage",
           [](PKel& self, const PKel& src) {
             // Copying an image onto itself must not reach Replace, which would drop its
             // selections for no change. The answer is still False for an empty image, the same as
             // for an empty source below.
             if (&src == &self) return !src.IsEmpty();
             // Tested before Replace, so an empty source leaves the target's pixels and selections
             // as they were.
             if (src.IsEmpty()) return false;
             return Replace(self, [&] { return self.CopyImage(&src); });
           })
      .def("IsEmpty", [](const PKel& self) { return ToBool(self.IsEmpty()); })
      .def("EnableUndo", &PKel::EnableUndo)
      .def("IsEnableUndo", [](const PKel& self) { return ToBool(self.IsEnableUndo()); })
      // ---- bitmap files
      .def("OpenDIBImage",
           [](PKel& self, const std::string& path) {
             // The selections are dropped before the file is opened, so they stay dropped even
             // when the result is False.
             return Replace(self, [&] { return self.OpenDIBImage(path.c_str()); });
           })
      .def("OpenDIBImageFromMemory",
           [](PKel& self, const py::bytes& data) {
             // The copy lives until the lambda has run inside Replace, so capturing it by
             // reference is enough.
             const std::string bytes = data;
             return Replace(self,
                            [&] { return self.OpenDIBImageFromMemory(bytes.data(), bytes.size()); });
           })
      .def("SaveDIBImage",
           [](const PKel& self, const std::string& path) {
             return ToBool(self.SaveDIBImage(path.c_str()));
           })
      .def("SaveDIBImageToMemory",
           [](const PKel& self) -> py::object {
             std::vector<BYTE> out;
             // Failure is reported as None here, while the module function KdSaveImageToMemory
             // raises ValueError with a reason.
             if (!self.SaveDIBImageToMemory(&out)) return py::none();
             return py::bytes(reinterpret_cast<const char*>(out.data()), out.size());
           })
      // ---- format
      .def("GetImageWidth", &PKel::GetImageWidth)
      .def("GetImageHeight", &PKel::GetImageHeight)
      .def("GetBitCount", &PKel::GetBitCount)
      .def("GetLineBytes", &PKel::GetLineBytes)
      .def("GetImageType", &PKel::GetImageType)
      .def("IsBottomUp", [](const PKel& self) { return ToBool(self.IsBottomUp()); })
      .def("GetBitmapInfoHeader",
           [](const PKel& self) {
             // The fields are copied into a dict one by one, so the result is a snapshot: editing
             // it does not alter the image, and later changes to the image do not show in it.
             const BITMAPINFOHEADER& h = *self.GetBitmapInfoHeader();
             py::dict d;
             d["biSize"] = h.biSize;
             d["biWidth"] = h.biWidth;
             d["biHeight"] = h.biHeight;
             d["biPlanes"] = h.biPlanes;
             d["biBitCount"] = h.biBitCount;
             d["biCompression"] = h.biCompression;
             d["biSizeImage"] = h.biSizeImage;
             d["biXPelsPerMeter"] = h.biXPelsPerMeter;
             d["biYPelsPerMeter"] = h.biYPelsPerMeter;
             d["biClrUsed"] = h.biClrUsed;
             d["biClrImportant"] = h.biClrImportant;
             return d;
           })
      .def("GetPaletteSize", &PKel::GetPaletteSize)
      .def("GetPaletteEntries",
           [](const PKel& self) -> py::object {
             const RGBQUAD* entries = self.GetPaletteEntries();
             if (entries == nullptr) return py::none();
             const py::ssize_t n = self.GetPaletteSize();
             // Shape (n, 4) with blue first is a form that PaletteFrom accepts, so the array can
             // be edited and given back to SetPaletteEntries.
             py::array_t<BYTE> out({n, py::ssize_t{4}});
             // An RGBQUAD is 4 bytes without gaps, so the entries can be copied in one block: 256
             // of them take 1024 bytes.
             std::memcpy(out.mutable_data(), entries, static_cast<size_t>(n) * 4);
             // The lambda returns py::object while out is an array type; the move passes its
             // reference on instead of taking a second one.
             return std::move(out);
           })
      .def("SetPaletteEntries",
           [](PKel& self, const py::object& entries) {
             std::vector<RGBQUAD> palette = PaletteFrom(entries);
             return ToBool(self.SetPaletteEntries(palette.data(),
                                                  static_cast<int32_t>(palette.size())));
           })
      .def("GetRowBits", &RowView, "A writable view of the stored bytes of row y, or None.")
      // ---- rows
      .def("GetHorLine",
           [](const PKel& self, LONG y) -> py::object {
             // An empty image raises in PixelBytes, while a row the library refuses comes back as
             // None.
             auto out = NewBytes(PixelBytes(self, self.GetImageWidth()));
             if (!self.GetHorLine(y, out.mutable_data())) return py::none();
             return std::move(out);
           })
      .def("GetHorLine",
           [](const PKel& self, LONG x0, LONG x1, LONG y) -> py::object {
             auto out = NewBytes(PixelBytes(self, SpanPixels(x0, x1)));
             if (!self.GetHorLine(x0, x1, y, out.mutable_data())) return py::none();
             return std::move(out);
           })
      .def("PutHorLine",
           [](PKel& self, LONG y, const py::buffer& buf) {
             // PutHorLine takes a bare pointer without a length, so the number of bytes it needs
             // is given to ReadableBytes together with the buffer.
             return ToBool(
                 self.PutHorLine(y, ReadableBytes(buf, PixelBytes(self, self.GetImageWidth()))));
           })
      .def("PutHorLine",
           [](PKel& self, LONG x0, LONG x1, LONG y, const py::buffer& buf) {
             return ToBool(self.PutHorLine(
                 x0, x1, y, ReadableBytes(buf, PixelBytes(self, SpanPixels(x0, x1)))));
           })
      .def("Get24bitHorLine",
           [](const PKel& self, LONG x0, LONG x1, LONG y) -> py::object {
             // Sized for 24 bits a pixel whatever the image's own format is, so the bit count is
             // not consulted.
             auto out = NewBytes(LineBytes(SpanPixels(x0, x1), 24));
             if (!self.Get24bitHorLine(x0, x1, y, out.mutable_data())) return py::none();
             return std::move(out);
           })
      .def("GetGrayHorLine",
           [](const PKel& self, LONG x0, LONG x1, LONG y) -> py::object {
             // One byte a pixel, again independent of the image's format.
             auto out = NewBytes(LineBytes(SpanPixels(x0, x1), 8));
             if (!self.GetGrayHorLine(x0, x1, y, out.mutable_data())) return py::none();
             return std::move(out);
           })
      .def("GetPixel", [](const PKel& self, LONG x, LONG y) { return self.GetPixel(x, y); })
      .def("SetPixel",
           [](PKel& self, LONG x, LONG y, uint64_t value) {
             return ToBool(self.SetPixel(x, y, value));
           })
      // ---- coverage
      .def("MixHorLineWithGrayMask",
           [](PKel& self, LONG x0, LONG x1, LONG y, const py::buffer& colour,
              const py::buffer& target, const py::buffer& coverage) {
             const int64_t n = SpanPixels(x0, x1);
             // Colour and target are in the image's own format, coverage has one byte a pixel. For
             // 10 pixels of a 24-bit image the first two are sized at 24 bits a pixel and the
             // third at 8.
             const size_t bytes = PixelBytes(self, n);
             return ToBool(self.MixHorLineWithGrayMask(x0, x1, y, ReadableBytes(colour, bytes),
                                                       ReadableBytes(target, bytes),
                                                       ReadableBytes(coverage, LineBytes(n, 8))));
           })
      .def("CombineMaskLine",
           [](const PKel& self, LONG x0, LONG x1, LONG y, const py::buffer& coverage) {
             // The image is const here; the result goes back through the caller's coverage buffer,
             // which is changed in place and so has to be writable.
             return ToBool(self.CombineMaskLine(
                 x0, x1, y, WritableBytes(coverage, LineBytes(SpanPixels(x0, x1), 8))));
           })
      .def("FilterHorLine",
           [](const PKel& self, LONG x0, LONG x1, LONG y, const py::buffer& coverage) {
             return ToBool(self.FilterHorLine(
                 x0, x1, y, WritableBytes(coverage, LineBytes(SpanPixels(x0, x1), 8))));
           })
      // ---- shapes (without the interpreter lock: a shape may cover the whole image)
      .def("Clear",
           [](PKel& self, uint64_t value) {
             // BusyScope is built as an argument, while the interpreter lock is still held, and
             // covers the image for the whole unlocked call. The inner lambda runs without the
             // lock, so it must not touch Python objects.
             return ToBool(Unlocked(BusyScope{&self}, [&] { return self.Clear(value); }));
           })
      .def("FillRect",
           [](PKel& self, RECT rect, uint64_t value) {
             // rect was converted to a C++ value before the lock was dropped, and its address
             // stays valid because the call finishes before this function returns.
             return ToBool(
                 Unlocked(BusyScope{&self}, [&] { return self.FillRect(&rect, value); }));
           })
      .def("FillCircle",
           [](PKel& self, RECT rect, uint64_t value) {
             return ToBool(
                 Unlocked(BusyScope{&self}, [&] { return self.FillCircle(&rect, value); }));
           })
      .def("FillEllipse",
           [](PKel& self, POINT centre, LONG a, LONG b, double degrees, uint64_t value) {
             return ToBool(Unlocked(BusyScope{&self}, [&] {
               return self.FillEllipse(centre, a, b, degrees, value);
             }));
           })
      // ---- changed area
      .def("Validate", &PKel::Validate)
      .def("GetInvalidateRect",
           [](const PKel& self) -> py::object {
             CRect rect;
             // None stands for the library reporting no changed rectangle, so a script can tell
             // that from a rectangle of zeros.
             if (!self.GetInvalidateRect(&rect)) return py::none();
             return py::cast(static_cast<RECT>(rect));
           })
      // ---- transfer
      .def(
          "CopyRect",
          [](PKel& self, PKel& src, std::optional<POINT> dst, std::optional<RECT> srcRect,
             int32_t flags) {
            // Both images are named in the scope, since the copy reads src while it writes self.
            // An omitted dst or srcRect becomes a null pointer; a given one points into the
            // by-value optional, which outlives the call.
            return ToBool(Unlocked(BusyScope{&self, &src}, [&] {
              return self.CopyRect(&src, dst ? &*dst : nullptr, srcRect ? &*srcRect : nullptr,
                                   flags);
            }));
          },
          py::arg("src"), py::arg("dst") = py::none(), py::arg("srcRect") = py::none(),
          py::arg("flags") = 0)
      .def(
          "RescaleImage",
          [](PKel& self, PKel& src, const py::object& progress, int32_t lo, int32_t hi) {
            // The areas of both images are added, so a large source counts towards the amount of
            // work even when the target is small. lo and hi go to the library unchanged.
            return ToBool(WithProgress(progress, AreaOf(self) + AreaOf(src),
                                       BusyScope{&self, &src}, [&](KdProgressProc p) {
              // p is the callback that WithProgress supplies in place of the Python callable; the
              // library sees no Python object.
              return self.RescaleImage(&src, p, lo, hi);
            }));
          },
          py::arg("src"), py::arg("progress") = py::none(), py::arg("lo") = 0, py::arg("hi") = 100)
      .def(
          "ConvertImage",
          [](PKel& self, PKel& src, int32_t fromLevel, int32_t toLevel, int32_t dither,
             const py::object& progress, int32_t lo, int32_t hi) {
            // Takes the same path as RescaleImage, with both images covered by the scope and the
            // progress callable wrapped.
            return ToBool(WithProgress(progress, AreaOf(self) + AreaOf(src),
                                       BusyScope{&self, &src}, [&](KdProgressProc p) {
              return self.ConvertImage(&src, fromLevel, toLevel, dither, p, lo, hi);
            }));
          },
          py::arg("src"), py::arg("fromLevel") = 0, py::arg("toLevel") = 255, py::arg("dither") = 0,
          py::arg("progress") = py::none(), py::arg("lo") = 0, py::arg("hi") = 100)
      // ---- repeat and sub-pixel flags
      .def("EnableRepeat", &PKel::EnableRepeat)
      .def("IsEnableRepeat", [](const PKel& self) { return ToBool(self.IsEnableRepeat()); })
      .def("SetRepeat", &PKel::SetRepeat)
      .def("GetXRepeat", &PKel::GetXRepeat)
      .def("GetYRepeat", &PKel::GetYRepeat)
      .def("SetSameRepeat", [](PKel& self, const PKel& other) { self.SetSameRepeat(&other); })
      .def("EnableAntiAlias", &PKel::EnableAntiAlias)
      .def("IsEnableAntiAlias", [](const PKel& self) { return ToBool(self.IsEnableAntiAlias()); })
      // ---- Python
      .def("array", &PixelArray,
           "A writable numpy view of the pixels without a copy, top row first.")
      .def_property_readonly("_views", [](PKel& self) { return StateOf(self).views; })
      .def_property_readonly_static("m_byMonoORBit", [](const py::object&) {
        // The table is copied with an explicit length of 8, so zero bytes are kept and Python
        // cannot alter the original. The getter's unused argument is the class, which pybind11
        // passes to static properties.
        return py::bytes(reinterpret_cast<const char*>(PKel::m_byMonoORBit), 8);
      });
}

}  // namespace kdpy
