// Image files through the library's readers and writers (BMP, and PNG and JPEG when built).
#include <string>

#include "bindings_p.h"
#include "keldraw/io/image_io.h"

namespace kdpy {
namespace {

// Copies the data, so the vector may go away afterwards; an empty vector gives empty bytes.
py::bytes BytesOf(const std::vector<BYTE>& data) {
  return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
}

// A new image of the file's bytes; ValueError with the reader's reason.
py::object Decode(const py::bytes& data, const KdReadOptions& options) {
  // A private copy made while the GIL is held, so that the decoding below reads no memory of a
  // Python object.
  const std::string bytes = data;
  // The unique_ptr frees the image if decoding fails and the throw below is taken.
  auto image = std::make_unique<PyKel>();
  KdReadReport report;
  // Declared outside the block so that the result outlives it.
  int32_t ok;
  {
    // Other Python threads can run during decoding. The closing brace takes the GIL back, which
    // the cast to a Python object needs.
    py::gil_scoped_release release;
    ok = KdOpenImageFromMemory(image.get(), bytes.data(), bytes.size(), &options, &report);
  }
  // Reaches Python as keldraw.Error, through the translator set up in BindErrors.
  if (!ok) throw Error(std::string("open: ") + report.message);
  // release() gives up the unique_ptr's hold and take_ownership hands the image to the Python
  // object, so it is deleted once, when that object dies.
  return py::cast(static_cast<PKel*>(image.release()), py::return_value_policy::take_ownership);
}

// The bytes of a file of the format; ValueError with the writer's reason.
py::bytes Encode(const PKel& image, int32_t format, int32_t quality, int32_t compression) {
  std::vector<BYTE> data;
  std::string error;
  KdWriteOptions options;
  // Both numbers are filled in whatever the format is. Fields not set here keep the defaults of
  // KdWriteOptions.
  options.jpegQuality = quality;
  options.pngCompression = compression;
  // Like Decode, this raises keldraw.Error, so no partial data is returned.
  if (!KdSaveImageToMemory(&image, format, &data, &options, &error)) throw Error("save: " + error);
  return BytesOf(data);
}

}  // namespace

// The order matters: the option classes are registered before the functions that use them, because
// pybind11 turns a default argument into a Python object while def runs.
void BindFiles(py::module_& m) {
  m.attr("KD_FILE_UNKNOWN") = KD_FILE_UNKNOWN;
  m.attr("KD_FILE_BMP") = KD_FILE_BMP;
  m.attr("KD_FILE_PNG") = KD_FILE_PNG;
  m.attr("KD_FILE_JPEG") = KD_FILE_JPEG;
  m.attr("KD_ALPHA_DROP") = KD_ALPHA_DROP;
  m.attr("KD_ALPHA_COMPOSITE") = KD_ALPHA_COMPOSITE;
  m.attr("KD_ALPHA_KEEP") = KD_ALPHA_KEEP;
  m.attr("KD_JPEG_DEFAULT_QUALITY") = KD_JPEG_DEFAULT_QUALITY;
  m.attr("KD_PNG_DEFAULT_COMPRESSION") = KD_PNG_DEFAULT_COMPRESSION;
  m.attr("KD_PNG_FAST_COMPRESSION") = KD_PNG_FAST_COMPRESSION;

  // The background default is a Colour, so Colour must already be convertible to Python when this
  // runs. The pixel limit of 2^28 is 268435456, as many as a 16384 by 16384 image has.
  py::class_<KdReadOptions>(m, "KdReadOptions", "How an image file is read.")
      .def(
          py::init([](int32_t alpha, const Colour& background, int32_t maxSide, int64_t maxPixels) {
            KdReadOptions o;
            o.alpha = alpha;
            // Only the number is taken from the Colour. The background attribute below then works
            // on this COLORREF, not on a Colour.
            o.background = static_cast<COLORREF>(background.value);
            o.maxSide = maxSide;
            o.maxPixels = maxPixels;
            return o;
          }),
          py::arg("alpha") = KD_ALPHA_KEEP, py::arg("background") = Colour{0x00FFFFFF, true},
          py::arg("maxSide") = KD_MAX_IMAGE_SIDE, py::arg("maxPixels") = int64_t{1} << 28,
          "Read options: what becomes of alpha (KD_ALPHA_...), the colour transparent pixels "
          "are composited over, and the largest side and pixel count accepted.")
      .def_readwrite("alpha", &KdReadOptions::alpha,
                     "KD_ALPHA_KEEP (type 10), KD_ALPHA_DROP or KD_ALPHA_COMPOSITE.")
      .def_readwrite("background", &KdReadOptions::background,
                     "The colour (red in bits 0-7) transparent pixels are composited over.")
      .def_readwrite("maxSide", &KdReadOptions::maxSide, "The largest width or height accepted.")
      .def_readwrite("maxPixels", &KdReadOptions::maxPixels, "The largest pixel count accepted.");
  // A script makes an empty report and passes it to one of the open functions, which fills it. The
  // fields are read-only from Python.
  py::class_<KdReadReport>(m, "KdReadReport", "What reading an image file found.")
      .def(py::init<>(), "An empty report.")
      .def_readonly("format", &KdReadReport::format, "The file's format, KD_FILE_...")
      .def_readonly("hadAlpha", &KdReadReport::hadAlpha, "True when the file had alpha.")
      .def_readonly("width", &KdReadReport::width, "The width the file declares.")
      .def_readonly("height", &KdReadReport::height, "The height the file declares.")
      .def_readonly("overLimits", &KdReadReport::overLimits,
                    "True when the file's size is beyond the read options' limits.")
      .def_readonly("message", &KdReadReport::message, "Why the file was refused.");
  py::class_<KdWriteOptions>(m, "KdWriteOptions", "How an image file is written.")
      .def(py::init([](int32_t quality, int32_t compression) {
             KdWriteOptions o;
             o.jpegQuality = quality;
             o.pngCompression = compression;
             return o;
           }),
           py::arg("jpegQuality") = KD_JPEG_DEFAULT_QUALITY,
           py::arg("pngCompression") = KD_PNG_DEFAULT_COMPRESSION,
           "Write options: JPEG's quality, PNG's compression level.")
      .def_readwrite("jpegQuality", &KdWriteOptions::jpegQuality, "JPEG's quality, 1 to 100.")
      .def_readwrite("pngCompression", &KdWriteOptions::pngCompression,
                     "PNG's compression level, 0 (stored) to 9; KD_PNG_FAST_COMPRESSION (1) is "
                     "the fast setting, KD_PNG_DEFAULT_COMPRESSION (6) the default.");

  m.def(
      "KdImageFormatOfData",
      [](const py::bytes& data) {
        // The string keeps the full length, zero bytes included, so the size must be passed along
        // with the pointer.
        const std::string bytes = data;
        return KdImageFormatOfData(bytes.data(), bytes.size());
      },
      py::arg("data"), "The format of a file's bytes, KD_FILE_... (KD_FILE_UNKNOWN: none).");
  m.def(
      "KdImageFormatOfPath",
      [](const std::string& path) { return KdImageFormatOfPath(path.c_str()); }, py::arg("path"),
      "The format of a file name's extension, KD_FILE_...");
  // ToBool makes the answer a Python bool instead of a number.
  m.def(
      "KdHaveImageFormat", [](int32_t format) { return ToBool(KdHaveImageFormat(format)); },
      py::arg("format"), "True when this build reads and writes the format.");
  m.def("KdImageFormatName", &KdImageFormatName, py::arg("format"),
        "The format's name: \"BMP\", \"PNG\" or \"JPEG\".");
  m.def(
      "KdOpenImage",
      [](PKel& image, const std::string& path, const KdReadOptions* options, KdReadReport* report) {
        // The check comes before anything is changed, so if it throws, DropSelections has not run
        // and the file has not been read.
        CheckReplaceable(image);
        // Runs before the read, so its effect remains even when the read then fails.
        DropSelections(image);
        KdReadReport own;
        // Without a report from the caller, a local one takes its place, so there is always a
        // message for the exception. A caller's report can still be examined after a failure.
        KdReadReport* filled = report != nullptr ? report : &own;
        // options is null when the script leaves it out, and is passed on as it is. Unlike Decode,
        // the GIL stays held during the read, so other Python threads cannot use the image
        // meanwhile.
        if (!KdOpenImage(&image, path.c_str(), options, filled))
          throw Error("KdOpenImage: " + std::string(filled->message));
        // Failure is raised as an exception, so a script never gets False from this call.
        return true;
      },
      py::arg("image"), py::arg("path"), py::arg("options") = nullptr, py::arg("report") = nullptr,
      "Reads a BMP, PNG or JPEG file into the image; the report, if given, is filled in.");
  m.def(
      "KdOpenImageFromMemory",
      [](PKel& image, const py::bytes& data, const KdReadOptions* options, KdReadReport* report) {
        // The same order as in KdOpenImage: check, drop the selections, then read.
        CheckReplaceable(image);
        DropSelections(image);
        // Copied with its length, so zero bytes inside the file do not cut it short.
        const std::string bytes = data;
        KdReadReport own;
        KdReadReport* filled = report != nullptr ? report : &own;
        if (!KdOpenImageFromMemory(&image, bytes.data(), bytes.size(), options, filled))
          throw Error("KdOpenImageFromMemory: " + std::string(filled->message));
        return true;
      },
      py::arg("image"), py::arg("data"), py::arg("options") = nullptr, py::arg("report") = nullptr,
      "Reads the bytes of a BMP, PNG or JPEG file into the image.");
  m.def(
      "KdSaveImage",
      [](const PKel& image, const std::string& path, const KdWriteOptions* options) {
        // Receives the writer's reason, which becomes the text of the exception.
        std::string error;
        if (!KdSaveImage(&image, path.c_str(), options, &error))
          throw Error("KdSaveImage: " + error);
        return true;
      },
      py::arg("image"), py::arg("path"), py::arg("options") = nullptr,
      "Writes the file in the format of its extension; keldraw.Error with the reason.");
  // The format is an argument here, since there is no file name whose extension could give it.
  // Failure raises an exception, so bytes returned are from a write that succeeded.
  m.def(
      "KdSaveImageToMemory",
      [](const PKel& image, int32_t format, const KdWriteOptions* options) {
        std::vector<BYTE> data;
        std::string error;
        if (!KdSaveImageToMemory(&image, format, &data, options, &error))
          throw Error("KdSaveImageToMemory: " + error);
        return BytesOf(data);
      },
      py::arg("image"), py::arg("format"), py::arg("options") = nullptr,
      "The bytes of the image as a file of the format (KD_FILE_...).");

  // The default options object is made once, here, and shared by later calls. Decode takes it by
  // const reference and does not change it.
  m.def("_decode", &Decode, py::arg("data"), py::arg("options") = KdReadOptions{},
        "A new image of a file's bytes.");
  // Takes quality and compression as plain numbers, from which Encode builds the KdWriteOptions
  // itself.
  m.def("_encode", &Encode, py::arg("image"), py::arg("format"),
        py::arg("quality") = KD_JPEG_DEFAULT_QUALITY,
        py::arg("compression") = KD_PNG_DEFAULT_COMPRESSION, "The bytes of the image as a file.");
}

}  // namespace kdpy
