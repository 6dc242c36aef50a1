// PKel in Python: every public operation, and numpy views of the pixels.
#include <pybind11/stl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "bindings_p.h"

namespace kdpy {
namespace {

// Bytes of a row part of n pixels of the image's format.
size_t PixelBytes(const PKel& image, int64_t n, const char* call) {
  // The image check runs before the bit count is read, so a size is worked out only for an image
  // that passed it. The call name is handed on so that an error can say which Python method was
  // used.
  RequireImage(image, call);
  return LineBytes(n, image.GetBitCount());
}

// Gives the line calls a buffer to write into. numpy leaves the memory of a new array unset, so it
// is filled with zeros: bytes that a line call does not write then read as 0 and not as leftover
// memory.
py::array_t<BYTE> NewBytes(size_t n) {
  py::array_t<BYTE> out(static_cast<py::ssize_t>(n));
  std::fill_n(out.mutable_data(), n, BYTE{0});
  return out;
}

// A palette given as (n, 3) or (n, 4) bytes: blue, green, red and the reserved byte.
std::vector<RGBQUAD> PaletteFrom(const py::handle& entries) {
  // The entries are read as 64-bit integers, not as bytes, so that values such as 300 or -1 arrive
  // unchanged at the range check below instead of wrapping into 0..255. On input that cannot be
  // converted, ensure gives an empty handle and does not throw; the next test catches that.
  auto a = py::array_t<int64_t, py::array::c_style | py::array::forcecast>::ensure(entries);
  // The order matters: the handle is tested before it is used, and the number of dimensions before
  // shape(1), which a one-dimensional array does not have. An array of 0 rows passes and gives an
  // empty palette.
  if (!a || a.ndim() != 2 || (a.shape(1) != 3 && a.shape(1) != 4) || a.shape(0) > 256)
    throw ArgumentError("a palette is an (n, 3) or (n, 4) array of at most 256 entries");
  std::vector<RGBQUAD> out(static_cast<size_t>(a.shape(0)));
  auto v = a.unchecked<2>();
  for (py::ssize_t i = 0; i < v.shape(0); ++i) {
    // Starts at zero so that a row of three bytes gets 0 as its reserved byte: (10, 20, 30)
    // becomes blue 10, green 20, red 30, reserved 0.
    BYTE c[4] = {0, 0, 0, 0};
    for (py::ssize_t j = 0; j < v.shape(1); ++j) {
      if (v(i, j) < 0 || v(i, j) > 255) throw ArgumentError("palette bytes are 0..255");
      c[j] = static_cast<BYTE>(v(i, j));
    }
    out[static_cast<size_t>(i)] = RGBQUAD{c[0], c[1], c[2], c[3]};
  }
  return out;
}

// ---- numpy views ------------------------------------------------------------------------
struct ViewOwner {
  py::object image;  // keeps the image alive
  // Where the live views of the image are counted. ViewBase raises the count and ReleaseView
  // lowers it.
  PyState* state;
};

// Runs as the capsule's destructor, once the last array that rests on the capsule is gone. A numpy
// slice of a view keeps the capsule alive too, so the count stays up until the slices have gone as
// well. The count is lowered before the owner is deleted, because deleting it gives up the
// reference that keeps the image alive.
void ReleaseView(void* pointer) {
  auto* owner = static_cast<ViewOwner*>(pointer);
  --owner->state->views;
  delete owner;
}

// Makes the base object of one view and counts it. Passing a base to py::array is also what makes
// the array refer to the pixels; without a base pybind11 would copy them. Each call adds exactly
// one to the count, and the capsule takes one off again, so every base made here must end up in an
// array.
py::capsule ViewBase(const py::object& self, PKel& image) {
  PyState& state = StateOf(image);
  auto* owner = new ViewOwner{self, &state};
  ++state.views;
  return py::capsule(owner, &ReleaseView);
}

// The pixels as (height, width, channels) for whole-byte types and (height, row bytes) for
// packed ones, top row first; a bottom-up image gets a negative row stride.
py::array PixelArray(const py::object& self) {
  // The method takes the Python object rather than the PKel, because ViewBase has to hold a
  // reference to that object.
  PKel& image = self.cast<PKel&>();
  RequireImage(image, "array");
  const py::ssize_t w = image.GetImageWidth(), h = image.GetImageHeight();
  // In a bottom-up image the row below the current one lies at a lower address, hence the negative
  // stride. The stride counts the padding that the shape leaves out: a 24-bit image 3 pixels wide
  // has 9 pixel bytes a row, stored as 12, so the stride is 12 or -12.
  const py::ssize_t rowStride = image.IsBottomUp() ? -image.GetLineBytes() : image.GetLineBytes();
  // The address of row 0, the top row, serves both row orders: from there the sign of the stride
  // leads to the rows below.
  BYTE* top = image.GetRowBits(0);
  switch (image.GetImageType()) {
    case KD_TYPE_RGB24:
    case KD_TYPE_RGB32:
    case KD_TYPE_RGBA32:
    case KD_TYPE_PAL8:
    case KD_TYPE_GRAY8: {
      // Whole bytes a pixel become the last axis: 3 for 24 bits, 4 for 32 bits and 1 for 8 bits.
      // The 8-bit types therefore also have three dimensions, with a last axis of length 1.
      const py::ssize_t c = image.GetBitCount() / 8;
      return py::array(py::dtype::of<uint8_t>(), {h, w, c}, {rowStride, c, py::ssize_t{1}}, top,
                       ViewBase(self, image));
    }
    case KD_TYPE_RGB48:
      // Samples of 16 bits, three to a pixel: 2 bytes from sample to sample and 6 from pixel to
      // pixel. The dtype names little-endian order outright, so it does not depend on the host.
      return py::array(py::dtype("<u2"), {h, w, py::ssize_t{3}},
                       {rowStride, py::ssize_t{6}, py::ssize_t{2}}, top, ViewBase(self, image));
    default: {
      // Several pixels can share a byte here, so no pixel axis is possible and the view shows the
      // packed bytes. The count rounds up to take in a partly used last byte: 10 pixels of 1 bit
      // give (10 + 7) / 8 = 2 bytes, and 3 pixels of 4 bits give (12 + 7) / 8 = 2.
      const py::ssize_t rowBytes = (w * image.GetBitCount() + 7) / 8;
      return py::array(py::dtype::of<uint8_t>(), {h, rowBytes}, {rowStride, py::ssize_t{1}}, top,
                       ViewBase(self, image));
    }
  }
}

// A view of one stored row, over all of GetLineBytes and so with the padding at its end, unlike
// PixelArray. It goes through ViewBase like the full view, so it too counts as a view and holds
// off Replace until it is gone.
py::object RowView(const py::object& self, LONG y) {
  PKel& image = self.cast<PKel&>();
  BYTE* row = image.GetRowBits(y);
  // A null row pointer becomes None before ViewBase is called, so a refused row leaves the view
  // count alone.
  if (row == nullptr) return py::none();
  return py::array(py::dtype::of<uint8_t>(), {py::ssize_t{image.GetLineBytes()}}, {py::ssize_t{1}},
                   row, ViewBase(self, image));
}

// Replaces the pixel store: refused while arrays view it; selections are dropped first.
template <class Op>
bool Replace(PKel& image, Op&& op) {
  // Must come before the selections are dropped and the store is changed: a live view points
  // straight into the old pixels, and a refusal here leaves the image and its selections as they
  // were.
  CheckReplaceable(image);
  DropSelections(image);
  // If op fails, the selections are already gone; the callers turn the false result into an error.
  // The op has to return a number for ToBool, which is why DestroyImage wraps its call to return
  // 1.
  return ToBool(op());
}

// Why CreateImage refused arguments that name a type and sides in range: the store's
// size (bits a pixel asked of the library itself, with a one-pixel image), or memory.
[[noreturn]] void CreateImageFailed(int32_t type, int32_t width, int32_t height) {
  // A local image of one pixel, made just to learn the bits a pixel of the type, so that no table
  // of types has to be kept here. The type has been checked by then.
  PKel probe;
  probe.CreateImage(type, 1, 1);
  // A row is rounded up to whole groups of 32 bits. For 10 pixels of 24 bits: 240 + 31 = 271,
  // divided by 32 is 8, times 4 is 32 bytes. The width is widened to 64 bits first, so that a
  // large width times the bit count does not overflow.
  const int64_t lineBytes = (int64_t{width} * probe.GetBitCount() + 31) / 32 * 4;
  if (lineBytes * height > KD_MAX_IMAGE_BYTES) {
    Fail("CreateImage", kdhost::Reason::kImageTooLarge,
         ": " + std::to_string(width) + " x " + std::to_string(height) + " of type " +
             std::to_string(type) + " needs " + std::to_string(lineBytes * height) +
             " bytes, the most is " + std::to_string(KD_MAX_IMAGE_BYTES));
  }
  // The type, the sides and the total size have all been ruled out as the reason by now, which
  // leaves memory.
  Fail("CreateImage", kdhost::Reason::kOutOfMemory);
}

// Runs before Replace, so a bad type or side raises an error while the old pixels and selections
// are still in place. CreateImageFailed relies on it too: it assumes that the type and both sides
// are in range.
void CheckImageArguments(int32_t type, int32_t width, int32_t height) {
  if (type < 0 || type >= KD_TYPE_COUNT) {
    Fail("CreateImage", kdhost::Reason::kUnknownImageType,
         " " + std::to_string(type) + " (0 to " + std::to_string(KD_TYPE_COUNT - 1) + ")");
  }
  // Both ends are allowed: a side of 1 and a side of KD_MAX_IMAGE_SIDE pass, while 0 and negative
  // sides are refused.
  if (width < 1 || height < 1 || width > KD_MAX_IMAGE_SIDE || height > KD_MAX_IMAGE_SIDE) {
    Fail("CreateImage", kdhost::Reason::kImageSide,
         ": " + std::to_string(width) + " x " + std::to_string(height) + " (each 1 to " +
             std::to_string(KD_MAX_IMAGE_SIDE) + ")");
  }
}

}  // namespace

void BindImage(py::module_& m) {
  // Images made from Python are PyKel objects registered under their base PKel, so the methods
  // below can take plain PKel references. The factory casts to the base because the class is bound
  // as PKel.
  py::class_<PKel>(m, "PKel", "An in-memory image in one of ten pixel formats.")
      .def(py::init([] { return static_cast<PKel*>(new PyKel); }), "An empty image.")
      // ---- life
      .def(
          "CreateImage",
          [](PKel& self, int32_t type, int32_t width, int32_t height, int32_t flags,
             const py::object& palette, const Colour& fillValue, int32_t undoLevels,
             int32_t xPelsPerMeter, int32_t yPelsPerMeter) {
            // The arguments are checked and the palette is converted before Replace starts. An
            // error in either one leaves the image untouched.
            CheckImageArguments(type, width, height);
            std::vector<RGBQUAD> entries;
            if (!palette.is_none()) entries = PaletteFrom(palette);
            const bool made = Replace(self, [&] {
              // An empty palette is passed as a null pointer with a count of 0, the same as None.
              // A fill colour given as RGB is passed as 0 for now, since its pixel value depends
              // on the image being made; the pixels get the real colour after creation.
              return self.CreateImage(type, width, height, flags,
                                      entries.empty() ? nullptr : entries.data(),
                                      static_cast<int32_t>(entries.size()),
                                      fillValue.rgb ? 0 : static_cast<int32_t>(fillValue.value),
                                      undoLevels, xPelsPerMeter, yPelsPerMeter);
            });
            if (!made) CreateImageFailed(type, width, height);
            // An RGB colour needs the image (its palette) to become a pixel value.
            if (fillValue.rgb) {
              // PixelArg turns the colour into a pixel value by way of the new image, so this has
              // to follow a successful CreateImage.
              self.Clear(PixelArg(self, fillValue));
              // Clear counts as writing to the whole image. Emptying the changed area afterwards
              // lets the new image start with nothing marked as changed, whichever way the fill
              // was given.
              self.Validate();
            }
            return true;
          },
          py::arg("type"), py::arg("width"), py::arg("height"), py::arg("flags") = 0,
          py::arg("palette") = py::none(), py::arg("fillValue") = Colour{},
          py::arg("undoLevels") = 15, py::arg("xPelsPerMeter") = 0, py::arg("yPelsPerMeter") = 0,
          "Makes a blank image of the type (KD_TYPE_...), width and height, every pixel "
          "fillValue; flags KD_CREATE_TOPDOWN stores rows top-down; palette: (n, 3) or (n, 4) "
          "bytes blue, green, red.")
      .def(
          "DestroyImage",
          [](PKel& self) {
            // Goes through Replace like the calls that make pixels, because releasing the store
            // would leave live numpy views pointing at freed memory.
            Replace(self, [&] {
              self.DestroyImage();
              return 1;
            });
          },
          "Releases the pixels; the image is empty.")
      .def(
          "CopyImage",
          [](PKel& self, const PKel& src) {
            // Tested before the self-copy below, so copying an empty image onto itself is an error
            // as well, and before Replace, so this image keeps its pixels.
            if (src.IsEmpty()) Fail("CopyImage", kdhost::Reason::kEmptySource);
            // Copying an image onto itself has nothing to do. Returning before Replace means that
            // it succeeds even while numpy views are alive, and that the selections stay.
            if (&src == &self) return true;
            if (!Replace(self, [&] { return self.CopyImage(&src); }))
              Fail("CopyImage", kdhost::Reason::kOutOfMemory);
            return true;
          },
          py::arg("src"), "Makes this image a copy of src: pixels, palette, row order, flags.")
      .def(
          "IsEmpty", [](const PKel& self) { return ToBool(self.IsEmpty()); },
          "True when the image holds no pixels.")
      .def(
          "EnableUndo", [](PKel& self, bool enable) { self.EnableUndo(enable); }, py::arg("enable"),
          "Sets the undo flag (kept only: no history is recorded).")
      .def(
          "IsEnableUndo", [](const PKel& self) { return ToBool(self.IsEnableUndo()); },
          "The undo flag.")
      // ---- bitmap files
      .def(
          "OpenDIBImage",
          [](PKel& self, const std::string& path) {
            // The file is read inside Replace, after the selections are dropped, so a path that
            // cannot be read still costs the image its selections.
            if (!Replace(self, [&] { return self.OpenDIBImage(path.c_str()); }))
              ReadFailed("OpenDIBImage", path, kdhost::Reason::kNoBmpFile);
            return true;
          },
          py::arg("path"), "Reads a BMP file into the image (kd.open reads PNG and JPEG too).")
      .def(
          "OpenDIBImageFromMemory",
          [](PKel& self, const py::bytes& data) {
            // The copy keeps the length of the bytes object, so zero bytes within the file data do
            // not cut it short.
            const std::string bytes = data;
            if (!Replace(self,
                         [&] { return self.OpenDIBImageFromMemory(bytes.data(), bytes.size()); }))
              FailAbout("OpenDIBImageFromMemory", "the data", kdhost::Reason::kNoBmpFile);
            return true;
          },
          py::arg("data"), "Reads the bytes of a BMP file into the image.")
      .def(
          "SaveDIBImage",
          [](const PKel& self, const std::string& path) {
            RequireImage(self, "SaveDIBImage");
            // Cleared first so that a value left by some earlier call is not reported as the
            // reason for this failure. If it is still 0 after a failed save, the message gives the
            // path without a system reason.
            errno = 0;
            if (!self.SaveDIBImage(path.c_str())) {
              // Taken at once, because building the message below allocates memory and may change
              // errno.
              const int error = errno;
              Fail(
                  "SaveDIBImage", kdhost::Reason::kCannotWrite,
                  " '" + path + "'" + (error != 0 ? std::string(": ") + std::strerror(error) : ""));
            }
            return true;
          },
          py::arg("path"), "Writes the image as a BMP file (48-bit images as 24-bit).")
      .def(
          "SaveDIBImageToMemory",
          [](const PKel& self) {
            RequireImage(self, "SaveDIBImageToMemory");
            std::vector<BYTE> out;
            if (!self.SaveDIBImageToMemory(&out))
              Fail("SaveDIBImageToMemory", kdhost::Reason::kOutOfMemory);
            // The Python object gets its own copy of the bytes, so the vector may go when the call
            // returns.
            return py::bytes(reinterpret_cast<const char*>(out.data()), out.size());
          },
          "The bytes of the image as a BMP file.")
      // ---- format
      .def("GetImageWidth", &PKel::GetImageWidth, "The width in pixels (0 when empty).")
      .def("GetImageHeight", &PKel::GetImageHeight, "The height in pixels (0 when empty).")
      .def("GetBitCount", &PKel::GetBitCount, "Bits a pixel: 1, 4, 8, 16, 24, 32 or 48.")
      .def("GetLineBytes", &PKel::GetLineBytes, "Bytes of one stored row, padded to 4.")
      .def("GetImageType", &PKel::GetImageType, "The type code (KD_TYPE_...), -1 when empty.")
      .def(
          "IsBottomUp", [](const PKel& self) { return ToBool(self.IsBottomUp()); },
          "True when the rows are stored bottom-up (the default of CreateImage).")
      .def(
          "GetBitmapInfoHeader",
          [](const PKel& self) {
            const BITMAPINFOHEADER& h = *self.GetBitmapInfoHeader();
            // A snapshot of the header: changing the dict in Python does not change the image.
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
          },
          "The bitmap header as a dict of its fields.")
      .def("GetPaletteSize", &PKel::GetPaletteSize, "The number of palette entries (0: none).")
      .def(
          "GetPaletteEntries",
          [](const PKel& self) -> py::object {
            const RGBQUAD* entries = self.GetPaletteEntries();
            if (entries == nullptr) return py::none();
            const py::ssize_t n = self.GetPaletteSize();
            py::array_t<BYTE> out({n, py::ssize_t{4}});
            // An RGBQUAD is four bytes in the order blue, green, red, reserved, which is just the
            // row layout of the (n, 4) array, so the palette can be copied as one block. With 256
            // entries that is 1024 bytes.
            std::memcpy(out.mutable_data(), entries, static_cast<size_t>(n) * 4);
            return std::move(out);
          },
          "The palette as an (n, 4) array of blue, green, red, reserved bytes, or None.")
      .def(
          "SetPaletteEntries",
          [](PKel& self, const py::object& entries) {
            // Does not go through Replace: the pixels stay where they are, so live views and
            // selections do not stand in the way of a new palette.
            std::vector<RGBQUAD> palette = PaletteFrom(entries);
            return ToBool(
                self.SetPaletteEntries(palette.data(), static_cast<int32_t>(palette.size())));
          },
          py::arg("entries"),
          "Replaces the palette of a palette type with (n, 3) or (n, 4) bytes; False for "
          "another type or count.")
      .def("GetRowBits", &RowView, py::arg("y"),
           "A writable view of the stored bytes of row y, or None.")
      // ---- rows
      .def(
          "GetHorLine",
          [](const PKel& self, LONG y) -> py::object {
            // The buffer is sized from the image's own width and format, so it holds one full row
            // before the library writes into it. If the library refuses the row, the buffer is
            // dropped and the caller gets None.
            auto out = NewBytes(PixelBytes(self, self.GetImageWidth(), "GetHorLine"));
            if (!self.GetHorLine(y, out.mutable_data())) return py::none();
            return std::move(out);
          },
          py::arg("y"), "A copy of row y in the image's format, or None.")
      .def(
          "GetHorLine",
          [](const PKel& self, LONG x0, LONG x1, LONG y) -> py::object {
            // Both x0 and x1 belong to the span: columns 2..5 are 4 pixels, or 12 bytes in a
            // 24-bit image. pybind11 tells this overload from the one above by the number of
            // arguments.
            auto out = NewBytes(PixelBytes(self, SpanPixels(x0, x1), "GetHorLine"));
            if (!self.GetHorLine(x0, x1, y, out.mutable_data())) return py::none();
            return std::move(out);
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"), "A copy of columns x0..x1 of row y, or None.")
      .def(
          "PutHorLine",
          [](PKel& self, LONG y, const py::buffer& buf) {
            // The byte count that the row needs goes to ReadableBytes along with the buffer, so
            // the length is settled before the library gets a bare pointer, which carries no size.
            return ToBool(self.PutHorLine(
                y, ReadableBytes(buf, PixelBytes(self, self.GetImageWidth(), "PutHorLine"))));
          },
          py::arg("y"), py::arg("buf"), "Stores the bytes as row y; False outside the image.")
      .def(
          "PutHorLine",
          [](PKel& self, LONG x0, LONG x1, LONG y, const py::buffer& buf) {
            return ToBool(self.PutHorLine(
                x0, x1, y, ReadableBytes(buf, PixelBytes(self, SpanPixels(x0, x1), "PutHorLine"))));
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"), py::arg("buf"),
          "Stores the bytes as columns x0..x1 of row y; False outside the image.")
      .def(
          "Get24bitHorLine",
          [](const PKel& self, LONG x0, LONG x1, LONG y) -> py::object {
            // The size follows from the span and the fixed 24 bits and not from the image's
            // format, so no image check is needed to work it out. The library's own result decides
            // between bytes and None.
            auto out = NewBytes(LineBytes(SpanPixels(x0, x1), 24));
            if (!self.Get24bitHorLine(x0, x1, y, out.mutable_data())) return py::none();
            return std::move(out);
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"),
          "Columns x0..x1 of row y as blue, green, red bytes, or None.")
      .def(
          "GetGrayHorLine",
          [](const PKel& self, LONG x0, LONG x1, LONG y) -> py::object {
            auto out = NewBytes(LineBytes(SpanPixels(x0, x1), 8));
            if (!self.GetGrayHorLine(x0, x1, y, out.mutable_data())) return py::none();
            return std::move(out);
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"),
          "Columns x0..x1 of row y as grey bytes, or None.")
      .def(
          "GetPixel", [](const PKel& self, LONG x, LONG y) { return self.GetPixel(x, y); },
          py::arg("x"), py::arg("y"), "The pixel value at (x, y); 0 outside the image.")
      .def(
          "SetPixel",
          [](PKel& self, LONG x, LONG y, const Colour& value) {
            // The image is passed to PixelArg because the same colour gives different pixel values
            // in different formats and palettes.
            return ToBool(self.SetPixel(x, y, PixelArg(self, value)));
          },
          py::arg("x"), py::arg("y"), py::arg("value"),
          "Sets the pixel at (x, y) to a pixel value, or to a colour \"#rrggbb\" or (r, g, b); "
          "False outside the image.")
      // ---- coverage
      .def(
          "MixHorLineWithGrayMask",
          [](PKel& self, LONG x0, LONG x1, LONG y, const py::buffer& colour,
             const py::buffer& target, const py::buffer& coverage) {
            const int64_t n = SpanPixels(x0, x1);
            // The colour and target lines are in the image's format, while the coverage has one
            // byte a pixel. For 4 pixels of a 24-bit image the three buffers need 12, 12 and 4
            // bytes.
            const size_t bytes = PixelBytes(self, n, "MixHorLineWithGrayMask");
            return ToBool(self.MixHorLineWithGrayMask(x0, x1, y, ReadableBytes(colour, bytes),
                                                      ReadableBytes(target, bytes),
                                                      ReadableBytes(coverage, LineBytes(n, 8))));
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"), py::arg("colour"), py::arg("target"),
          py::arg("coverage"),
          "Stores into columns x0..x1 of row y the colour line mixed over the target line by "
          "the coverage (0 paints fully, 255 leaves the pixel).")
      .def(
          "CombineMaskLine",
          [](const PKel& self, LONG x0, LONG x1, LONG y, const py::buffer& coverage) {
            // The result is written back into the caller's buffer, so the buffer has to be
            // writable: a bytearray or a numpy array will do, a bytes object will not.
            return ToBool(self.CombineMaskLine(
                x0, x1, y, WritableBytes(coverage, LineBytes(SpanPixels(x0, x1), 8))));
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"), py::arg("coverage"),
          "Lets this image's grey modulate the coverage in place: white lets paint through, "
          "black blocks it.")
      .def(
          "FilterHorLine",
          [](const PKel& self, LONG x0, LONG x1, LONG y, const py::buffer& coverage) {
            // A coverage of 255 leaves the pixel alone, so raising it protects: where this image
            // is white, nothing will be painted.
            return ToBool(self.FilterHorLine(
                x0, x1, y, WritableBytes(coverage, LineBytes(SpanPixels(x0, x1), 8))));
          },
          py::arg("x0"), py::arg("x1"), py::arg("y"), py::arg("coverage"),
          "Raises the coverage in place to this image's grey (a set bit of a one-bit image: "
          "255).")
      // ---- shapes (without the interpreter lock: a shape may cover the whole image)
      .def(
          "Clear",
          [](PKel& self, const Colour& value) {
            RequireImage(self, "Clear");
            // The pixel value is worked out while the interpreter lock is still held. The part
            // that runs without the lock then needs just a plain number and no Python object.
            const uint64_t pixel = PixelArg(self, value);
            // Other Python threads can run while the fill does. The BusyScope marks the image as
            // in use for that time, and every shape call below is wrapped in the same way.
            return ToBool(Unlocked(BusyScope{&self}, [&] { return self.Clear(pixel); }));
          },
          py::arg("value"),
          "Sets every pixel to a pixel value, or to a colour \"#rrggbb\" or (r, g, b).")
      .def(
          "FillRect",
          [](PKel& self, RECT rect, const Colour& value) {
            RequireImage(self, "FillRect");
            const uint64_t pixel = PixelArg(self, value);
            // The rectangle is a parameter taken by value, so the pointer refers to this call's
            // own copy and stays valid while the lock is released.
            return ToBool(Unlocked(BusyScope{&self}, [&] { return self.FillRect(&rect, pixel); }));
          },
          py::arg("rect"), py::arg("value"),
          "Sets the pixels of the rectangle to the value (a pixel value or a colour).")
      .def(
          "FillCircle",
          [](PKel& self, RECT rect, const Colour& value) {
            RequireImage(self, "FillCircle");
            const uint64_t pixel = PixelArg(self, value);
            return ToBool(
                Unlocked(BusyScope{&self}, [&] { return self.FillCircle(&rect, pixel); }));
          },
          py::arg("rect"), py::arg("value"),
          "Sets the pixels of the ellipse inscribed in the rectangle to the value.")
      .def(
          "FillEllipse",
          [](PKel& self, POINT centre, LONG a, LONG b, double degrees, const Colour& value) {
            RequireImage(self, "FillEllipse");
            const uint64_t pixel = PixelArg(self, value);
            return ToBool(Unlocked(BusyScope{&self},
                                   [&] { return self.FillEllipse(centre, a, b, degrees, pixel); }));
          },
          py::arg("centre"), py::arg("a"), py::arg("b"), py::arg("degrees"), py::arg("value"),
          "Sets the pixels of the ellipse of full axes a and b about the centre, turned by "
          "the degrees, to the value.")
      // ---- changed area
      .def("Validate", &PKel::Validate, "Empties the changed area.")
      .def(
          "GetInvalidateRect",
          [](const PKel& self) -> py::object {
            // Filled in by the library when something has been written. It is cast to a plain RECT
            // below so that Python gets the same kind of rectangle that the other calls accept.
            CRect rect;
            if (!self.GetInvalidateRect(&rect)) return py::none();
            return py::cast(static_cast<RECT>(rect));
          },
          "The rectangle written since the last Validate, or None.")
      // ---- transfer
      .def(
          "CopyRect",
          [](PKel& self, PKel& src, std::optional<POINT> dst, std::optional<RECT> srcRect,
             int32_t flags) {
            RequireImage(self, "CopyRect");
            if (src.IsEmpty()) Fail("CopyRect", kdhost::Reason::kEmptySource);
            // CopyRect moves pixels without converting them, so both images need the same type.
            // ConvertImage is the call for changing from one format to another.
            if (src.GetImageType() != self.GetImageType())
              Fail("CopyRect", kdhost::Reason::kOtherFormat);
            return ToBool(Unlocked(BusyScope{&self, &src}, [&] {
              // None arrives as an empty optional and is passed on as a null pointer. Otherwise
              // the pointer leads to the value inside the optional, which lives until this call
              // returns.
              return self.CopyRect(&src, dst ? &*dst : nullptr, srcRect ? &*srcRect : nullptr,
                                   flags);
            }));
          },
          py::arg("src"), py::arg("dst") = py::none(), py::arg("srcRect") = py::none(),
          py::arg("flags") = 0,
          "Copies src's rectangle (None: all of it) to dst (None: the origin), clipped; src "
          "has this image's type. False when nothing is left to copy.")
      .def(
          "RescaleImage",
          [](PKel& self, PKel& src, const py::object& progress, int32_t lo, int32_t hi) {
            RequireImage(self, "RescaleImage");
            if (src.IsEmpty()) Fail("RescaleImage", kdhost::Reason::kEmptySource);
            // Both images are marked busy, since one is read and the other written while Python
            // code may run. The lo and hi values pass through to the library along with the
            // progress callback. Unlike in ConvertImage, the sizes of the images may differ.
            return ToBool(
                WithProgress(progress, AreaOf(self) + AreaOf(src), BusyScope{&self, &src},
                             [&](KdProgressProc p) { return self.RescaleImage(&src, p, lo, hi); }));
          },
          py::arg("src"), py::arg("progress") = py::none(), py::arg("lo") = 0, py::arg("hi") = 100,
          "Scales src to this image's size by area averaging.")
      .def(
          "ConvertImage",
          [](PKel& self, PKel& src, int32_t fromLevel, int32_t toLevel, int32_t dither,
             const py::object& progress, int32_t lo, int32_t hi) {
            RequireImage(self, "ConvertImage");
            if (src.IsEmpty()) Fail("ConvertImage", kdhost::Reason::kEmptySource);
            // The conversion goes pixel by pixel without scaling, so both sides must match.
            // RescaleImage is the call that changes the size.
            if (src.GetImageWidth() != self.GetImageWidth() ||
                src.GetImageHeight() != self.GetImageHeight())
              Fail("ConvertImage", kdhost::Reason::kOtherSize);
            return ToBool(WithProgress(progress, AreaOf(self) + AreaOf(src), BusyScope{&self, &src},
                                       [&](KdProgressProc p) {
                                         // With the default levels 0 and 255 the limit for a
                                         // one-bit image is (0 + 255 + 1) / 2 = 128: a grey of 127
                                         // sets the bit and a grey of 128 does not.
                                         return self.ConvertImage(&src, fromLevel, toLevel, dither,
                                                                  p, lo, hi);
                                       }));
          },
          py::arg("src"), py::arg("fromLevel") = 0, py::arg("toLevel") = 255, py::arg("dither") = 0,
          py::arg("progress") = py::none(), py::arg("lo") = 0, py::arg("hi") = 100,
          "Converts src (of this image's size) into this image's format; into a one-bit image "
          "the bit is set where src's grey is below (fromLevel + toLevel + 1) / 2.")
      // ---- repeat and sub-pixel flags
      .def(
          "EnableRepeat", [](PKel& self, bool enable) { self.EnableRepeat(enable); },
          py::arg("enable"), "Switches repeat on or off.")
      .def(
          "IsEnableRepeat", [](const PKel& self) { return ToBool(self.IsEnableRepeat()); },
          "True when the image repeats over the plane.")
      .def("SetRepeat", &PKel::SetRepeat, py::arg("x"), py::arg("y"),
           "Switches repeat on with the offset (x, y).")
      .def("GetXRepeat", &PKel::GetXRepeat, "The horizontal repeat offset.")
      .def("GetYRepeat", &PKel::GetYRepeat, "The vertical repeat offset.")
      .def(
          "SetSameRepeat", [](PKel& self, const PKel& other) { self.SetSameRepeat(&other); },
          py::arg("other"), "Copies the other image's repeat flag and offset.")
      .def(
          "EnableAntiAlias", [](PKel& self, bool enable) { self.EnableAntiAlias(enable); },
          py::arg("enable"), "Switches the sub-pixel flag: coordinates in eighths of a pixel.")
      .def(
          "IsEnableAntiAlias", [](const PKel& self) { return ToBool(self.IsEnableAntiAlias()); },
          "The sub-pixel flag.")
      // ---- Python
      .def("_pixels", &PixelArray,
           "A writable numpy view of the stored pixels without a copy, top row first.")
      .def_property_readonly(
          "_views", [](PKel& self) { return StateOf(self).views; },
          "The numpy views of the pixels alive now.")
      .def_property_readonly_static(
          "m_byMonoORBit",
          [](const py::object&) {
            // A bytes copy of the eight masks, so Python code cannot change the table that the
            // library uses. The length is given outright because the table is not a text that ends
            // in a zero byte.
            return py::bytes(reinterpret_cast<const char*>(PKel::m_byMonoORBit), 8);
          },
          "Bit masks of pixel x in a one-bit row, indexed x mod 8.");
}

}  // namespace kdpy
