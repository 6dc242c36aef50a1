// Image files through the library's readers and writers (BMP, and PNG and JPEG when built).
#include "bindings_p.h"

#include <string>

#include "keldraw/io/image_io.h"

namespace kdpy {
namespace {

// The data is copied into the Python object, so the caller's vector can go away on return. The
// length is passed along, since file data may hold zero bytes that would end a C string early.
py::bytes BytesOf(const std::vector<BYTE>& data) {
  return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
}

// A new image of the file's bytes; ValueError with the reader's reason.
py::object Decode(const py::bytes& data, const KdReadOptions& options) {
  // Copied while the interpreter lock is held, because the read below runs without it.
  const std::string bytes = data;
  // The unique_ptr frees the image if the read fails and the throw below leaves the function.
  auto image = std::make_unique<PyKel>();
  KdReadReport report;
  int32_t ok;
  {
    // Other Python threads may run during the read, whose target is still a private image. The
    // inner braces end the release early, since the cast further down builds a Python object and
    // needs the lock.
    py::gil_scoped_release release;
    ok = KdOpenImageFromMemory(image.get(), bytes.data(), bytes.size(), &options, &report);
  }
  if (!ok) throw py::value_error(report.message);
  // The cast goes through PKel, the class registered with pybind11. take_ownership makes the
  // Python object delete the pointer that release() gives up.
  return py::cast(static_cast<PKel*>(image.release()), py::return_value_policy::take_ownership);
}

// The bytes of a file of the format; ValueError with the writer's reason.
py::bytes Encode(const PKel& image, int32_t format, int32_t quality) {
  std::vector<BYTE> data;
  std::string error;
  KdWriteOptions options;
  options.jpegQuality = quality;
  // The lock stays held here: the image belongs to the caller, and another Python thread could
  // change it during the write.
  if (!KdSaveImageToMemory(&image, format, &data, &options, &error)) throw py::value_error(error);
  return BytesOf(data);
}

}  // namespace

// KdReadOptions has to be registered before _decode, whose default argument is turned into a
// Python object while def runs.
void BindFiles(py::module_& m) {
  m.attr("KD_FILE_UNKNOWN") = KD_FILE_UNKNOWN;
  m.attr("KD_FILE_BMP") = KD_FILE_BMP;
  m.attr("KD_FILE_PNG") = KD_FILE_PNG;
  m.attr("KD_FILE_JPEG") = KD_FILE_JPEG;
  m.attr("KD_ALPHA_DROP") = KD_ALPHA_DROP;
  m.attr("KD_ALPHA_COMPOSITE") = KD_ALPHA_COMPOSITE;
  m.attr("KD_JPEG_DEFAULT_QUALITY") = KD_JPEG_DEFAULT_QUALITY;

  // The keyword defaults drop alpha, use white as background and cap the picture at 1 << 28 =
  // 268,435,456 pixels, the area of a 16384 by 16384 square.
  py::class_<KdReadOptions>(m, "KdReadOptions")
      .def(py::init([](int32_t alpha, COLORREF background, int32_t maxSide, int64_t maxPixels) {
             KdReadOptions o;
             o.alpha = alpha;
             o.background = background;
             o.maxSide = maxSide;
             o.maxPixels = maxPixels;
             return o;
           }),
           py::arg("alpha") = KD_ALPHA_DROP, py::arg("background") = 0x00FFFFFF,
           py::arg("maxSide") = KD_MAX_IMAGE_SIDE, py::arg("maxPixels") = int64_t{1} << 28)
      .def_readwrite("alpha", &KdReadOptions::alpha)
      .def_readwrite("background", &KdReadOptions::background)
      .def_readwrite("maxSide", &KdReadOptions::maxSide)
      .def_readwrite("maxPixels", &KdReadOptions::maxPixels);
  // A script creates an empty report and passes it to an open call, which fills it through the
  // pointer; Python can read the fields but not assign them.
  py::class_<KdReadReport>(m, "KdReadReport")
      .def(py::init<>())
      .def_readonly("format", &KdReadReport::format)
      .def_readonly("hadAlpha", &KdReadReport::hadAlpha)
      .def_readonly("width", &KdReadReport::width)
      .def_readonly("height", &KdReadReport::height)
      .def_readonly("overLimits", &KdReadReport::overLimits)
      .def_readonly("message", &KdReadReport::message);
  py::class_<KdWriteOptions>(m, "KdWriteOptions")
      .def(py::init([](int32_t quality) {
             KdWriteOptions o;
             o.jpegQuality = quality;
             return o;
           }),
           py::arg("jpegQuality") = KD_JPEG_DEFAULT_QUALITY)
      .def_readwrite("jpegQuality", &KdWriteOptions::jpegQuality);

  m.def("KdImageFormatOfData", [](const py::bytes& data) {
    const std::string bytes = data;
    return KdImageFormatOfData(bytes.data(), bytes.size());
  });
  m.def("KdImageFormatOfPath", [](const std::string& path) { return KdImageFormatOfPath(path.c_str()); });
  m.def("KdHaveImageFormat", [](int32_t format) { return ToBool(KdHaveImageFormat(format)); });
  m.def("KdImageFormatName", &KdImageFormatName);
  m.def(
      "KdOpenImage",
      [](PKel& image, const std::string& path, const KdReadOptions* options,
         KdReadReport* report) {
        // The view check runs before the selections are dropped, so a refused call leaves them in
        // place. Past that point a failed read returns False instead of raising, and the
        // selections stay dropped.
        CheckReplaceable(image);
        DropSelections(image);
        return ToBool(KdOpenImage(&image, path.c_str(), options, report));
      },
      py::arg("image"), py::arg("path"), py::arg("options") = nullptr,
      py::arg("report") = nullptr, "Reads a file into the image; the report is filled in.");
  m.def(
      "KdOpenImageFromMemory",
      [](PKel& image, const py::bytes& data, const KdReadOptions* options, KdReadReport* report) {
        CheckReplaceable(image);
        DropSelections(image);
        const std::string bytes = data;
        return ToBool(KdOpenImageFromMemory(&image, bytes.data(), bytes.size(), options, report));
      },
      py::arg("image"), py::arg("data"), py::arg("options") = nullptr,
      py::arg("report") = nullptr);
  m.def(
      "KdSaveImage",
      [](const PKel& image, const std::string& path, const KdWriteOptions* options) {
        std::string error;
        // Failure raises, so True is the one value a caller gets back.
        if (!KdSaveImage(&image, path.c_str(), options, &error)) throw py::value_error(error);
        return true;
      },
      py::arg("image"), py::arg("path"), py::arg("options") = nullptr,
      "Writes the file in the format of its extension; ValueError with the reason.");
  m.def(
      "KdSaveImageToMemory",
      [](const PKel& image, int32_t format, const KdWriteOptions* options) {
        std::vector<BYTE> data;
        std::string error;
        if (!KdSaveImageToMemory(&image, format, &data, options, &error))
          throw py::value_error(error);
        return BytesOf(data);
      },
      py::arg("image"), py::arg("format"), py::arg("options") = nullptr);

  // The default is the struct's own initial state, not the keyword defaults given to the
  // KdReadOptions constructor above.
  m.def("_decode", &Decode, py::arg("data"), py::arg("options") = KdReadOptions{});
  m.def("_encode", &Encode, py::arg("image"), py::arg("format"),
        py::arg("quality") = KD_JPEG_DEFAULT_QUALITY);
}

}  // namespace kdpy
